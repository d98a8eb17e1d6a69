// The real program, started offscreen from a temporary copy of its folder.
#include "core/apppaths.h"
#include "core/shutdownhooks.h"
#include "tests/support/testworkdir.h"
#include <QtTest>

// Two tests run the program as a child process and judge it by its output, its files and how it
// ends. The other two call ShutdownHooks and AppPaths inside the test process.
class TstStartup : public QObject
{
    Q_OBJECT
private slots:
    void startsAndLoadsDictionary_data()
    {
        QTest::addColumn<bool>("withDictionary");
        QTest::addColumn<QString>("marker"); // a line the start-up must log
        // The pattern wants at least one number in the brackets: "(12)" and "(12, 7)" match, an
        // empty "()" does not.
        QTest::newRow("dictionary present") << true << "^m_formulaODList is ======== \\(\\d+(, \\d+)*\\)$";
        QTest::newRow("no dictionary") << false << "^open dat fail$";
    }
    void startsAndLoadsDictionary()
    {
        QFETCH(bool, withDictionary);
        QFETCH(QString, marker);
        TestWorkDir dir(true);
        QVERIFY(dir.isValid());
        const QString program = dir.filePath(QStringLiteral("VorinTune3"));
        // QFile::copy carries the permissions over, so the copy can be executed.
        QVERIFY(QFile::copy(TestWorkDir::binDir() + QStringLiteral("/VorinTune3"), program));
        if (!withDictionary) {
            for (const QString &name : QDir(dir.path()).entryList({QStringLiteral("*.dat3")}, QDir::Files))
                QVERIFY(QFile::remove(dir.filePath(name)));
        }

        QProcess process;
        process.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Qt's offscreen platform lets a program with windows run on a machine without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(program, QStringList());
        QVERIFY(process.waitForStarted());

        // The marker describes one line, but the match runs over the whole output; MultilineOption
        // makes ^ and $ hold at each line.
        const QRegularExpression markerLine(marker, QRegularExpression::MultilineOption);
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        // Output arrives in pieces, so the match is repeated on everything collected so far. A
        // child that dies ends the loop before the 30 s are over, and the check below then shows
        // what it had printed.
        while (!markerLine.match(QString::fromLocal8Bit(out)).hasMatch() && clock.elapsed() < 30000
               && process.state() == QProcess::Running) {
            process.waitForReadyRead(200);
            out += process.readAllStandardOutput();
        }
        QVERIFY2(markerLine.match(QString::fromLocal8Bit(out)).hasMatch(), out.constData());
        QVERIFY(out.contains("--------11111--------------------- \"./vorin.dat3\"\n"));

        // Stays up.
        QVERIFY2(!process.waitForFinished(1000), process.readAllStandardError().constData());
        QCOMPARE(process.state(), QProcess::Running);
        // The program would run on by itself, so it is ended and waited for before the folder is
        // examined and dir is destroyed.
        process.kill();
        process.waitForFinished();

        // A missing dictionary is not created.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.dat3")}, QDir::Files).isEmpty(), !withDictionary);
    }

    // The user closes the main window: the program ends by itself with exit code 0 and
    // leaves no folder of table copies behind.
    void closingTheWindowExitsWithZero()
    {
        TestWorkDir dir(true);
        QVERIFY(dir.isValid());
        const QString program = dir.filePath(QStringLiteral("VorinTune3"));
        QVERIFY(QFile::copy(TestWorkDir::binDir() + QStringLiteral("/VorinTune3"), program));
        QProcess process;
        process.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Nothing else in this test asks the child to end; it only waits, so the close has to come
        // from this setting.
        env.insert(QStringLiteral("VT_CLOSE_MAIN_WINDOW_AFTER_MS"), QStringLiteral("1500"));
        process.setProcessEnvironment(env);
        // Puts standard error into the same stream, so that readAll() below collects both and a
        // failure message can show them.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, QStringList());
        QVERIFY(process.waitForStarted());
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        // Each pass waits up to 200 ms and then empties the pipe. When the child ends, the same
        // pass still picks up its last output; after 60 s the loop gives up and the state check
        // fails.
        while (process.state() == QProcess::Running && clock.elapsed() < 60000) {
            process.waitForFinished(200);
            out += process.readAll();
        }
        QCOMPARE(process.state(), QProcess::NotRunning);
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == 0, out.right(2000).constData());
        QVERIFY(out.contains("MainWindow"));
        QVERIFY(!QDir(dir.filePath(QStringLiteral("Temporary"))).exists());
    }

    void shutdownHooksRunLastFirstAndOnce()
    {
        QStringList ran;
        ShutdownHooks::add([&ran] { ran << "engine"; });
        ShutdownHooks::add([&ran] {
            ran << "watcher";
            ShutdownHooks::add([&ran] { ran << "added while running"; });
        });
        ShutdownHooks::add(nullptr);
        // The first run takes "watcher", the newest hook. The hook it adds is then the newest, so
        // it runs before "engine". The null hook leaves no trace, and the second run finds nothing
        // left to do.
        ShutdownHooks::runAll();
        ShutdownHooks::runAll();
        QCOMPARE(ran, (QStringList{"watcher", "added while running", "engine"}));
    }

    void programFolders()
    {
        QCOMPARE(AppPaths::programDir(), QCoreApplication::applicationDirPath());
        QCOMPARE(AppPaths::temporaryDir(), QCoreApplication::applicationDirPath() + "/Temporary");
        TestWorkDir dir(false);
        QCOMPARE(AppPaths::workDir(), QDir::currentPath());
        // The override belongs to the whole process and moves temporaryDir() along with the
        // program folder.
        AppPaths::setProgramDirOverride(dir.path());
        QCOMPARE(AppPaths::temporaryDir(), dir.path() + "/Temporary");
        // An empty override brings back the executable's own folder, so the setting does not
        // outlive this test.
        AppPaths::setProgramDirOverride(QString());
        QCOMPARE(AppPaths::programDir(), QCoreApplication::applicationDirPath());
    }
};

// A QCoreApplication is enough here, as the windows belong to the child; applicationDirPath()
// needs one to exist.
QTEST_GUILESS_MAIN(TstStartup)
#include "tst_startup.moc"
