/*
 * Builds a throwaway folder and makes it the process's current folder, so relative paths resolve
 * inside it. The constructor fills it through copyRecursively before switching; the destructor
 * switches back before m_dir is destroyed and deletes the folder.
 */
#include "tests/support/testworkdir.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

QString TestWorkDir::binDir() { return QStringLiteral(VT_BIN_DIR); }
QString TestWorkDir::sourceDir() { return QStringLiteral(VT_SOURCE_DIR); }

bool TestWorkDir::copyRecursively(const QString &src, const QString &dst)
{
    const QFileInfo info(src);
    if (!info.exists())
        return false;
    if (info.isDir()) {
        if (!QDir().mkpath(dst))
            return false;
        const QDir dir(src);
        for (const QString &name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (!copyRecursively(dir.filePath(name), QDir(dst).filePath(name)))
                return false;
        }
        return true;
    }
    // QFile::copy refuses to overwrite, so an existing target has to go first.
    QFile::remove(dst);
    return QFile::copy(src, dst);
}

TestWorkDir::TestWorkDir(bool withData)
{
    if (!m_dir.isValid())
        return;
    m_valid = true;
    if (withData) {
        const QDir bin(binDir());
        for (const QString &name : bin.entryList({QStringLiteral("*.dat3")}, QDir::Files))
            m_valid &= copyRecursively(bin.filePath(name), m_dir.filePath(name));
        if (bin.exists(QStringLiteral("sys")))
            m_valid &= copyRecursively(bin.filePath(QStringLiteral("sys")), m_dir.filePath(QStringLiteral("sys")));
    }
    m_previous = QDir::currentPath();
    m_valid &= QDir::setCurrent(m_dir.path());
}

TestWorkDir::~TestWorkDir()
{
    // m_previous is still empty when the constructor returned early, and the current folder was
    // then never changed.
    if (!m_previous.isEmpty())
        QDir::setCurrent(m_previous);
}
