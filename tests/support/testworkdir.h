#pragma once
#include <QString>
#include <QTemporaryDir>

// A fresh temporary working folder holding the generated dictionaries and sys/,
// made the current folder for the lifetime of the object.
class TestWorkDir
{
public:
    // withData = false leaves the folder empty (no dictionary, no sys/).
    explicit TestWorkDir(bool withData = true);
    ~TestWorkDir();

    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // The build's program folder (program, dictionaries, sys/).
    static QString binDir();
    // The source tree root.
    static QString sourceDir();
    // Copies a file or folder (recursively) from src to dst.
    static bool copyRecursively(const QString &src, const QString &dst);

private:
    QTemporaryDir m_dir;
    QString m_previous;
    bool m_valid = false;
};
