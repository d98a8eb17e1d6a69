// The shipped restart script, really started: it waits for the running program of its
// folder to end, then starts the program again.
#include "tests/support/testworkdir.h"

#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestUpdateScript : public QObject
{
    Q_OBJECT
private slots:
    void restartsAfterTheOldProgramEnded()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = QFileInfo(dir.path()).canonicalFilePath();
        QVERIFY(QFile::copy(QDir(TestWorkDir::binDir()).filePath(QStringLiteral("update_restart.sh")),
                            QDir(folder).filePath(QStringLiteral("update_restart.sh"))));
        // A stand-in program: "--old" runs for a while, without it it leaves a marker.
        const QString program = QDir(folder).filePath(QStringLiteral("VorinTune3"));
        QFile standIn(program);
        QVERIFY(standIn.open(QIODevice::WriteOnly));
        standIn.write("#!/bin/sh\n"
                      "if [ \"$1\" = \"--old\" ]; then sleep 2; exit 0; fi\n"
                      "date +%s%N > \"$(dirname \"$0\")/marker\"\n");
        standIn.close();
        QVERIFY(standIn.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        QProcess old;
        old.start(program, {QStringLiteral("--old")});
        QVERIFY(old.waitForStarted(10000));
        QVERIFY(QProcess::startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("update_restart.sh")}, folder));

        const QString marker = QDir(folder).filePath(QStringLiteral("marker"));
        QVERIFY(old.waitForFinished(20000));
        const qint64 endedNs = QDateTime::currentMSecsSinceEpoch() * 1000000;
        // The script scans every process once per pass; on a busy machine with many processes a pass
        // takes seconds, so the wait is generous.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(marker).size() > 0, 120000);
        QFile f(marker);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const qint64 startedNs = f.readAll().trimmed().toLongLong();
        // Started only once the old program had gone (a little slack for the clock read).
        QVERIFY2(startedNs >= endedNs - 200000000LL, qPrintable(QStringLiteral("%1 < %2").arg(startedNs).arg(endedNs)));
    }
};

QTEST_GUILESS_MAIN(TestUpdateScript)
#include "tst_update_script.moc"
