#pragma once
// The DCF tests' ground: a fresh working folder with the shipped dictionary loaded in
// English, prompts answered by a recorder, the clock fixed.
#include "core/global.h"
#include "dcf/dcfwriter.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/testworkdir.h"

#include <QFile>
#include <QtTest>

class DcfFixture
{
public:
    DcfFixture()
    {
        Global *g = Global::instance();
        g->m_datFilePath = QStringLiteral("./vorin.dat3");
        g->loadDatabase();
        g->m_language = 1;
        DcfWriter::setNowOverride(QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7)));
    }
    ~DcfFixture() { DcfWriter::setNowOverride(QDateTime()); }

    bool isValid() const { return m_dir.isValid(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
        return f.fileName();
    }
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A golden file of tests/dcf/data.
    static QByteArray golden(const QString &name)
    {
        return readFile(TestWorkDir::sourceDir() + QStringLiteral("/tests/dcf/data/") + name);
    }

    PromptRecorder prompts;

private:
    TestWorkDir m_dir;
};
