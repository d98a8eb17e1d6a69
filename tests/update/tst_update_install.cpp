// The update download and installation against a loopback server: the archive lands in
// the program folder byte for byte, hostile archives and failed transfers change nothing.
#include "core/apppaths.h"
#include "core/myinifile.h"
#include "tests/support/httpserver.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/testworkdir.h"
#include "tests/update/updatetestutil.h"
#include "update/downloader.h"
#include "update/updateinstaller.h"
#include "update/updatenetwork.h"
#include "update/updaterdialog.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Relative to the current folder, which is the work folder during a test. It is a different file
// from sys/sys.ini in the program folder, which is reached through program();
// updateInstallsEndToEnd() depends on telling the two apart.
const QString kSysIni = QStringLiteral("./sys/sys.ini");

// A file that cannot be opened reads as empty, the same as an empty file. Comparing with a
// non-empty text therefore also proves that the file exists.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the folders on the way and returns true only if the file took every byte.
bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Makes n bytes that look random but are the same for the same n and seed, so a test can compare
// them after the transfer. They hardly compress, which keeps an archive of them about as large as
// the data.
QByteArray bytes(int n, int seed)
{
    QByteArray out(n, '\0');
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < n; ++i) {
        // Unsigned arithmetic wraps round by definition, so the sequence is the same on every
        // platform.
        x = x * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after few steps.
        out[i] = char(x >> 24);
    }
    return out;
}

} // namespace

// Three folders are kept apart: the work folder is the current one, the program folder is the
// installation being updated, and the downloads folder receives the transfer. Most tests start a
// Downloader directly; updateInstallsEndToEnd() comes in through UpdaterDialog. Prompts, started
// programs and the request to quit go to recorders, so a test can wait for a quit or a message and
// then compare the files on disk.
class TestUpdateInstall : public QObject
{
    Q_OBJECT
    enum Kind {
        // The first four values, 0 to 3, are used as indexes into the list of entry names in
        // hostileArchiveChangesNothing(), so their order has to match that list.
        ClimbOut,
        Absolute,
        Backslashes,
        DriveLetter,
        SymlinkEntry,
        Truncated,
        FlippedByte,
        NotAZip,
        DuplicateName,
        FileAndFolder,
        FileOverSys,
        FileOverBackup,
        FolderOverFile,
        ThroughLink,
        OverLink,
        PastBound,
        MoveFails,
        BackupEntry,
        BackupEntryOtherCase,
        CaseOnlyNames,
        CaseOnlyFolders
    };

private:
    std::unique_ptr<TestWorkDir> m_work;
    std::unique_ptr<QTemporaryDir> m_program;
    std::unique_ptr<QTemporaryDir> m_downloads;
    std::unique_ptr<HttpServer> m_server;
    // A test queues answers here before the prompt appears. With none queued, the install prompt
    // is accepted, and the tests that go straight through to the quit rely on that.
    std::unique_ptr<PromptRecorder> m_prompts;
    std::unique_ptr<UpdateDesktopRecorder> m_desktop;
    // Turns null if the downloader is deleted elsewhere, so cleanup() can delete through it in any
    // case.
    QPointer<Downloader> m_downloader;

    QString program(const QString &name) const { return QDir(m_program->path()).filePath(name); }

    // The response is a copy whose body is replaced, so a caller can use one response for several
    // paths and change single fields in between.
    void serve(const QString &path, const QByteArray &body, HttpServer::Response r = HttpServer::Response())
    {
        r.body = body;
        m_server->setResponse(path, r);
    }
    // Each call writes the same file anew, so its bytes have to be read before the next call. On
    // failure the returned path is empty.
    QString makeArchive(const QList<ZipEntry> &entries)
    {
        const QString path = QDir(m_work->path()).filePath(QStringLiteral("made.zip"));
        QFile::remove(path);
        if (!makeZip(path, entries))
            return QString();
        return path;
    }
    // Sets up a downloader as the dialog would, with the dictionary ticked, but storing into the
    // temporary downloads folder.
    Downloader *newDownloader(const QString &fileName = QStringLiteral("VorinTune3_update.zip"))
    {
        m_downloader = new Downloader(nullptr);
        m_downloader->setDownloadDir(m_downloads->path());
        m_downloader->setFileName(fileName);
        m_downloader->setUpdateDat(true);
        return m_downloader;
    }
    // Looks in the current m_downloader, so a downloader must have been made first.
    QLabel *label(const char *name) const { return m_downloader->findChild<QLabel *>(QString::fromLatin1(name)); }

private slots:
    void initTestCase()
    {
        // The loopback server is reached directly, whatever proxy the machine names.
        UpdateNetwork::setSystemProxyUsed(false);
    }
    // Builds a small installed program. Each file has a text of its own, so a test can tell
    // afterwards which one was replaced, kept or moved into the backup.
    void init()
    {
        m_work = std::make_unique<TestWorkDir>();
        QVERIFY(m_work->isValid());
        MyIniFile::writeValue(kSysIni, QStringLiteral("/Update/moduleVersion"), QStringLiteral("3.0.0"));
        MyIniFile::writeValue(kSysIni, QStringLiteral("/Update/skipVersion"), QStringLiteral("0.0.0"));
        m_program = std::make_unique<QTemporaryDir>();
        m_downloads = std::make_unique<QTemporaryDir>();
        // From here on the installer works on the temporary folder and not on the folder of the
        // test program.
        AppPaths::setProgramDirOverride(m_program->path());
        QVERIFY(writeFile(program(QStringLiteral("VorinTune3")), "old program"));
        QVERIFY(writeFile(program(QStringLiteral("vorin.dat3")), "old dictionary"));
        // An install starts this script at its end; without it the user is asked to start the
        // program by hand.
        QVERIFY(writeFile(program(QStringLiteral("update_restart.sh")), "#!/bin/sh\n"));
        // Holds a setting but no update version, so the version found here after an install was
        // written by the install, and the language line shows that the rest was kept.
        QVERIFY(writeFile(program(QStringLiteral("sys/sys.ini")), "[sys]\nlanguage=1\n"));
        // A backup from an earlier update. The next install has to set it aside before it stores
        // the present dictionary under the same name.
        QVERIFY(writeFile(program(QStringLiteral("backup/vorin.dat3")), "older backup"));
        m_server = std::make_unique<HttpServer>();
        QVERIFY(m_server->listen());
        m_prompts = std::make_unique<PromptRecorder>();
        m_desktop = std::make_unique<UpdateDesktopRecorder>();
    }
    void cleanup()
    {
        // In the end-to-end test this is the dialog's downloader, which no longer belongs to the
        // dialog once the download has started.
        delete m_downloader.data();
        // Deleting one window may take others with it; their pointers then read null and are
        // passed over.
        QList<QPointer<QWidget>> tops;
        for (QWidget *w : QApplication::topLevelWidgets())
            tops.append(w);
        for (const QPointer<QWidget> &w : tops)
            delete w.data();
        UpdaterDialog::setManifestUrlsOverride(QString(), QString());
        // Hook, limit and folder are static. A test that fails halfway returns before its own
        // reset, and without these lines the next one would inherit them.
        UpdateInstaller::setBeforeMoveHook(nullptr);
        UpdateInstaller::setUnpackLimitOverride(0);
        AppPaths::setProgramDirOverride(QString());
        // Released in the reverse order of init(), after every widget that might still use the
        // server or the recorders.
        m_desktop.reset();
        m_prompts.reset();
        m_server.reset();
        m_downloads.reset();
        m_program.reset();
        m_work.reset();
    }

    // Sizes are cut down to whole units, not rounded: 1536 bytes are 1.5 KB and show as 1 KB. The
    // unit changes exactly at 1024 and 1048576.
    void sizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("total");
        QTest::addColumn<QString>("text");
        QTest::newRow("1023") << qint64(1023) << true << "1023 bytes";
        QTest::newRow("1024") << qint64(1024) << true << "1 KB";
        QTest::newRow("1536 truncated") << qint64(1536) << true << "1 KB";
        // One byte short of a megabyte: 1048575 / 1024 is 1023.99, shown as 1023 KB.
        QTest::newRow("1048575") << qint64(1048575) << true << "1023 KB";
        QTest::newRow("1048576") << qint64(1048576) << true << "1 MB";
        // The received amount follows the same rule: 5000 / 1024 is 4.88, shown as 4 KB.
        QTest::newRow("received 5000") << qint64(5000) << false << "4 KB";
        QTest::newRow("50 MB") << qint64(50) * 1048576 + 7 << true << "50 MB";
    }
    void sizes()
    {
        // Within this test the name hides the helper bytes().
        QFETCH(qint64, bytes);
        QFETCH(bool, total);
        QFETCH(QString, text);
        QCOMPARE(Downloader::sizeText(bytes, total), text);
    }

    // The speed is the bytes received divided by the seconds passed. 1000 bytes in 10 seconds give
    // 100 bytes per second.
    void timeRemaining_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<uint>("elapsed");
        QTest::addColumn<QString>("text");
        // 100 bytes/s: the remaining bytes / 100 give the seconds.
        QTest::newRow("0 s") << qint64(1000) << qint64(1000) << 10u << "1 second";
        QTest::newRow("1 s") << qint64(1000) << qint64(1100) << 10u << "1 second";
        // 6000 bytes are left, which takes 60 seconds, and that is still given in seconds.
        QTest::newRow("60 s") << qint64(1000) << qint64(7000) << 10u << "60 seconds";
        // 8900 bytes left take 89 seconds, or 1.48 minutes, which rounds down to 1.
        QTest::newRow("89 s") << qint64(1000) << qint64(9900) << 10u << "1 minute";
        // 90 seconds are exactly 1.5 minutes and round up to 2.
        QTest::newRow("90 s") << qint64(1000) << qint64(10000) << 10u << "2 minutes";
        // Two full hours are still given in minutes; one second more, in the next row, changes the
        // unit to hours.
        QTest::newRow("7200 s") << qint64(1000) << qint64(721000) << 10u << "120 minutes";
        QTest::newRow("7201 s") << qint64(1000) << qint64(721100) << 10u << "about 2 hours";
        // 9000 seconds are 2.5 hours, rounded up to 3.
        QTest::newRow("9000 s") << qint64(1000) << qint64(901000) << 10u << "about 3 hours";
        // 5 bytes in 10 seconds are 0 in whole bytes per second. There is no speed to divide by,
        // so the time is unknown.
        QTest::newRow("speed 0") << qint64(5) << qint64(1000) << 10u << "unknown";
        // Qt reports a total of -1 when the server gives no length.
        QTest::newRow("no total") << qint64(5000) << qint64(-1) << 10u << "unknown";
    }
    void timeRemaining()
    {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(uint, elapsed);
        QFETCH(QString, text);
        QCOMPARE(Downloader::timeRemainingText(received, total, elapsed), text);
    }

    // The name may come from outside, so only its last part is kept and the file cannot leave the
    // downloads folder. Names that leave nothing usable get the default name.
    void fileNames_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "VorinTune3_3.1.zip" << "VorinTune3_3.1.zip";
        // Everything from the question mark on belongs to the address and not to the file.
        QTest::newRow("query and fragment") << "u.zip?token=1#x" << "u.zip";
        QTest::newRow("folders") << "../../etc/u.zip" << "u.zip";
        // Backslashes separate folders here too, also on systems where they are ordinary
        // characters in a name.
        QTest::newRow("backslashes") << "..\\..\\u.zip" << "u.zip";
        QTest::newRow("empty") << "" << "QSU_Update.bin";
        // A dot and two dots stand for folders, so neither can be the name of a file.
        QTest::newRow("dot") << "." << "QSU_Update.bin";
        QTest::newRow("dot dot") << ".." << "QSU_Update.bin";
    }
    void fileNames()
    {
        QFETCH(QString, given);
        QFETCH(QString, stored);
        Downloader *d = newDownloader(given);
        QCOMPARE(d->fileName(), stored);
    }

    // The whole road: check, Update, download, install, restart script, quit.
    void updateInstallsEndToEnd()
    {
        const QByteArray big = bytes(300000, 1);
        // The entries cover a folder named on its own, a nested file whose folders have no entry,
        // and new versions of three files that init() put in place.
        const QString zip = makeArchive({
            {QStringLiteral("plugins/"), QByteArray(), ZipEntry::Folder},
            {QStringLiteral("plugins/lib.so"), big},
            {QStringLiteral("doc/manual/readme.txt"), "nested without folder entries"},
            {QStringLiteral("VorinTune3"), "new program"},
            {QStringLiteral("vorin.dat3"), "new dictionary"},
            {QStringLiteral("update_restart.sh"), "#!/bin/sh\necho restart\n"},
        });
        QVERIFY(!zip.isEmpty());
        // The version in the served name is also the name under which the copy is later found
        // beside the program.
        serve(QStringLiteral("/files/VorinTune3_3.1.0.zip"), readFile(zip));
        serve(QStringLiteral("/updates.json"),
              QStringLiteral("{\"updates\":{\"windows\":{\"latest-version\":\"3.1.0\",\"download-url\":\"%1\","
                             "\"changelog\":\"new\"}}}")
                  .arg(m_server->url(QStringLiteral("/files/VorinTune3_3.1.0.zip")))
                  .toUtf8());
        UpdaterDialog::setManifestUrlsOverride(m_server->url(QStringLiteral("/updates.json")),
                                               m_server->url(QStringLiteral("/updates.json")));
        QPointer<UpdaterDialog> dialog = new UpdaterDialog(nullptr);
        dialog->setDownloadDir(m_downloads->path());
        QSignalSpy checked(dialog.data(), &UpdaterDialog::checkingFinished);
        dialog->show();
        dialog->checkForUpdates();
        QVERIFY(checked.wait(10000));
        // Taken before the click, so the downloader stays within reach of the test and of
        // cleanup() when it parts from the dialog.
        m_downloader = dialog->downloader();
        QSignalSpy finished(m_downloader.data(), &Downloader::downloadFinished);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButtonUpdate")), Qt::LeftButton);

        // The quit is the last step of an install. Once it is recorded, the files below are in
        // their final state.
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop->quits, 1, 20000);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(readFile(program(QStringLiteral("plugins/lib.so"))), big);
        QCOMPARE(readFile(program(QStringLiteral("doc/manual/readme.txt"))), QByteArray("nested without folder entries"));
        QCOMPARE(readFile(program(QStringLiteral("VorinTune3"))), QByteArray("new program"));
        QCOMPARE(readFile(program(QStringLiteral("vorin.dat3"))), QByteArray("new dictionary"));
        // The backup now holds the dictionary that was just replaced. The backup from before has
        // moved to a name with an addition, matched by vorin_*.dat3.
        QCOMPARE(readFile(program(QStringLiteral("backup/vorin.dat3"))), QByteArray("old dictionary"));
        // The archive itself is also kept beside the program, under its download name.
        QCOMPARE(readFile(program(QStringLiteral("VorinTune3_3.1.0.zip"))), readFile(zip));
        const QStringList older = QDir(program(QStringLiteral("backup"))).entryList({QStringLiteral("vorin_*.dat3")});
        QCOMPARE(older.size(), 1);
        QCOMPARE(readFile(program(QStringLiteral("backup/") + older.first())), QByteArray("older backup"));
        // No staging folder may remain. Its name starts with a dot and is hidden on Unix, so
        // hidden entries have to be listed too.
        QVERIFY(QDir(m_program->path()).entryList({QStringLiteral(".update*")}, QDir::AllEntries | QDir::Hidden).isEmpty());
        // The version goes where the restarted program reads it: the restart script starts
        // it in the program folder. The working folder is left alone.
        QCOMPARE(MyIniFile::readValue(kSysIni, QStringLiteral("/Update/moduleVersion")), QStringLiteral("3.0.0"));
        // The dialog reads its version through a relative path, so the program folder must be
        // current while it is built.
        QVERIFY(QDir::setCurrent(m_program->path()));
        const QString seen = UpdaterDialog().moduleVersion();
        // The old folder is restored before the comparison; a failure there returns at once and
        // would leave the test standing in a folder about to be deleted.
        QVERIFY(QDir::setCurrent(m_work->path()));
        QCOMPARE(seen, QStringLiteral("3.1.0"));
        // Writing the version must keep the settings that were already in the file.
        QCOMPARE(readFile(program(QStringLiteral("sys/sys.ini"))).contains("language=1"), true);
        // The parentheses around the inner list are needed because QCOMPARE is a macro and would
        // split its arguments at the comma.
        QCOMPARE(m_desktop->programs, QList<QStringList>{(QStringList{"/bin/sh", "update_restart.sh"})});
        // The script is named without a path, so it is found only if it is started in the program
        // folder.
        QCOMPARE(m_desktop->folders, QStringList{m_program->path()});
        // The install prompt was asked once, and nothing else.
        QCOMPARE(m_prompts->messages.size(), 1);
        QCOMPARE(m_prompts->messages.first().informativeText,
                 QStringLiteral("Click \"OK\" to begin installing the update"));
    }

    // Unticked, the dictionary stays, in whatever letter case the archive names it (a
    // case-insensitive file system would take "VORIN.DAT3" for it).
    void untickedDictionaryIsKept_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("vorin.dat3") << "vorin.dat3";
        QTest::newRow("VORIN.DAT3") << "VORIN.DAT3";
    }
    void untickedDictionaryIsKept()
    {
        QFETCH(QString, entry);
        const QString zip = makeArchive({{entry, "new dictionary"}, {QStringLiteral("VorinTune3"), "new program"}});
        serve(QStringLiteral("/u.zip"), readFile(zip));
        Downloader *d = newDownloader();
        d->setUpdateDat(false);
        d->startDownload(QUrl(m_server->url(QStringLiteral("/u.zip"))));
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop->quits, 1, 20000);
        QCOMPARE(readFile(program(QStringLiteral("vorin.dat3"))), QByteArray("old dictionary"));
        QCOMPARE(readFile(program(QStringLiteral("VorinTune3"))), QByteArray("new program"));
        // On a case-sensitive file system a wrongly accepted entry would appear as a second file
        // beside the dictionary.
        QVERIFY(!QFileInfo::exists(program(QStringLiteral("VORIN.DAT3"))));
    }

    // Without the script nothing can be started again. The update is installed all the same, the
    // user is told to start the program, and the program quits.
    void missingRestartScriptAsksForAManualStart()
    {
        QFile::remove(program(QStringLiteral("update_restart.sh")));
        serve(QStringLiteral("/u.zip"), readFile(makeArchive({{QStringLiteral("a.txt"), "a"}})));
        newDownloader()->startDownload(QUrl(m_server->url(QStringLiteral("/u.zip"))));
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop->quits, 1, 20000);
        QVERIFY(m_desktop->programs.isEmpty());
        QCOMPARE(m_prompts->texts().last(), QStringLiteral("The update is installed. Please start the program again."));
    }

    // Each row names one way an archive can be refused or fail, with a part of the expected
    // message. The test checks that nothing at all was changed.
    void hostileArchiveChangesNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason"); // part of the message shown
        QTest::newRow("../evil") << int(ClimbOut) << "is not allowed";
        QTest::newRow("/abs") << int(Absolute) << "is not allowed";
        QTest::newRow("a\\..\\..\\x") << int(Backslashes) << "is not allowed";
        QTest::newRow("C:/x") << int(DriveLetter) << "is not allowed";
        QTest::newRow("symlink") << int(SymlinkEntry) << "is a symbolic link";
        const QString notAZip = QStringLiteral("the archive cannot be opened: the file is empty, cut short or not a zip archive");
        // A zip archive keeps its directory at the end, so a file cut in half has lost it and
        // cannot be opened at all.
        QTest::newRow("truncated zip") << int(Truncated) << notAZip;
        QTest::newRow("flipped byte") << int(FlippedByte) << "is damaged";
        QTest::newRow("not a zip") << int(NotAZip) << notAZip;
        // The second entry is written "./VorinTune3", so names are compared after they have been
        // simplified.
        QTest::newRow("program named twice") << int(DuplicateName) << "names \"VorinTune3\" twice";
        QTest::newRow("file and folder of one name") << int(FileAndFolder) << "as a file and as a folder";
        QTest::newRow("file over folder sys") << int(FileOverSys) << "would replace a folder";
        QTest::newRow("file over folder backup") << int(FileOverBackup) << "would replace a folder";
        QTest::newRow("folder over a file") << int(FolderOverFile) << "would replace a file";
        QTest::newRow("entry through a link") << int(ThroughLink) << "is a symbolic link";
        QTest::newRow("file over a link") << int(OverLink) << "is a symbolic link";
        QTest::newRow("past the bound") << int(PastBound) << "unpacks to more than 1 MB";
        QTest::newRow("move fails halfway") << int(MoveFails) << "\"sub/b.txt\" cannot be put in place";
        // The backup taken before the update survives it: nothing of the archive goes there.
        const QString backup = QStringLiteral("would go into the folder \"backup\", which keeps the dictionary as it was "
                                              "before the update");
        QTest::newRow("backup/vorin.dat3") << int(BackupEntry) << "the entry \"backup/vorin.dat3\" " + backup;
        QTest::newRow("Backup/Vorin.dat3") << int(BackupEntryOtherCase) << "the entry \"Backup/Vorin.dat3\" " + backup;
        // Names that only a case-sensitive file system tells apart are refused everywhere.
        QTest::newRow("names differing in case") << int(CaseOnlyNames)
                                                 << "names \"VorinTune3\" and \"vorintune3\", which differ only in letter case";
        QTest::newRow("folders differing in case") << int(CaseOnlyFolders)
                                                   << "names \"Lib\" and \"lib\", which differ only in letter case";
    }
    // The hostile entry is put behind three good ones, so an installer that stops only when it
    // reaches the bad entry would leave traces. The switch prepares archive and folders, then the
    // whole program folder is compared before and after the attempt.
    void hostileArchiveChangesNothing()
    {
        QFETCH(int, kind);
        QFETCH(QString, reason);
        const QByteArray payload = bytes(20000, 7);
        QByteArray archive;
        QList<ZipEntry> good{{QStringLiteral("VorinTune3"), "new program"},
                             {QStringLiteral("vorin.dat3"), "new dictionary"},
                             {QStringLiteral("data.bin"), payload}};
        // A folder outside the program folder that a link inside it may lead to.
        QTemporaryDir outside;
        // Compared at the end in every row, though only the two link rows lead there.
        QVERIFY(writeFile(QDir(outside.path()).filePath(QStringLiteral("keep.txt")), "outside"));
        switch (Kind(kind)) {
        case ClimbOut:
        case Absolute:
        case Backslashes:
        case DriveLetter: {
            // The order is that of the first four Kind values: ClimbOut is 0 and picks "../evil",
            // DriveLetter is 3 and picks "C:/x".
            const QString names[] = {QStringLiteral("../evil"), QStringLiteral("/abs"),
                                     QStringLiteral("a\\..\\..\\x"), QStringLiteral("C:/x")};
            // The list is copied first because << appends to the object it is used on.
            archive = readFile(makeArchive(QList<ZipEntry>(good) << ZipEntry{names[kind], "x"}));
            break;
        }
        case SymlinkEntry:
            archive = readFile(
                makeArchive(QList<ZipEntry>(good) << ZipEntry{QStringLiteral("link"), "/etc/passwd", ZipEntry::Symlink}));
            break;
        case Truncated:
            archive = readFile(makeArchive(good));
            archive.truncate(archive.size() / 2);
            break;
        case FlippedByte: {
            archive = readFile(makeArchive(good));
            // A byte inside the stored data of the large entry: its CRC no longer matches.
            const int at = archive.indexOf("data.bin") + 8 + 10000;
            // XOR with a value other than zero changes the byte whatever it was. The place is
            // 10000 bytes behind the entry's name, about the middle of its 20000 bytes.
            archive[at] = char(archive.at(at) ^ 0x5A);
            break;
        }
        case NotAZip:
            archive = "this is not a zip file at all";
            break;
        case DuplicateName:
            // Written differently from the first entry, but both lead to the same file.
            archive = readFile(makeArchive(QList<ZipEntry>(good) << ZipEntry{QStringLiteral("./VorinTune3"), "again"}));
            break;
        case FileAndFolder:
            // The second entry needs lib to be a folder, while the first makes it a file.
            archive = readFile(makeArchive(QList<ZipEntry>(good) << ZipEntry{QStringLiteral("lib"), "a file"}
                                                                 << ZipEntry{QStringLiteral("lib/x.so"), "in it"}));
            break;
        case FileOverSys:
            archive = readFile(makeArchive(QList<ZipEntry>(good) << ZipEntry{QStringLiteral("sys"), "a file"}));
            break;
        case FileOverBackup:
            archive = readFile(makeArchive(QList<ZipEntry>(good) << ZipEntry{QStringLiteral("backup"), "a file"}));
            break;
        case FolderOverFile:
            // init() has put update_restart.sh there as a file, so it cannot be the folder this
            // entry asks for.
            archive = readFile(makeArchive(QList<ZipEntry>(good) << ZipEntry{QStringLiteral("update_restart.sh/x"), "x"}));
            break;
        case ThroughLink:
        case OverLink:
            // The link is made before the folder is recorded, so it belongs to the state that has
            // to remain.
            QVERIFY(QFile::link(outside.path(), program(QStringLiteral("data"))));
            // An entry "data/x" would be written through the link into the outside folder, and an
            // entry "data" would take the link's own place.
            archive = readFile(makeArchive(
                QList<ZipEntry>(good) << ZipEntry{Kind(kind) == ThroughLink ? QStringLiteral("data/x")
                                                                              : QStringLiteral("data"),
                                                  "through the link"}));
            break;
        case PastBound:
            // 3 MB of zeros pack into a few KB; the bound is set to 1 MB for this row.
            UpdateInstaller::setUnpackLimitOverride(1024 * 1024);
            archive = readFile(makeArchive(QList<ZipEntry>(good) << ZipEntry{QStringLiteral("zeros.bin"),
                                                                             QByteArray(3 * 1024 * 1024, '\0')}));
            break;
        case MoveFails:
            // The program, the dictionary, the archive copy and the backup have changed
            // when the fourth file cannot be moved: everything goes back.
            QVERIFY(writeFile(program(QStringLiteral("sub/b.txt")), "old b"));
            // c.txt comes behind the entry that fails, so neither the replaced b.txt nor a new
            // c.txt may be there afterwards.
            archive = readFile(makeArchive(QList<ZipEntry>(good) << ZipEntry{QStringLiteral("sub/b.txt"), "new b"}
                                                                 << ZipEntry{QStringLiteral("sub/c.txt"), "new c"}));
            // The hook runs before a move. Removing the source of this one file makes its move
            // fail as a real file error would.
            UpdateInstaller::setBeforeMoveHook([](const QString &from, const QString &to) {
                if (to.endsWith(QLatin1String("sub/b.txt")))
                    QFile::remove(from);
            });
            break;
        case BackupEntry:
        case BackupEntryOtherCase:
            // Both spellings are refused, because on a case-insensitive file system the second one
            // is the same backup.
            archive = readFile(makeArchive(QList<ZipEntry>(good) << ZipEntry{Kind(kind) == BackupEntry
                                                                                 ? QStringLiteral("backup/vorin.dat3")
                                                                                 : QStringLiteral("Backup/Vorin.dat3"),
                                                                             "the archive's backup"}));
            break;
        case CaseOnlyNames:
            archive = readFile(makeArchive(QList<ZipEntry>(good) << ZipEntry{QStringLiteral("vorintune3"), "again"}));
            break;
        case CaseOnlyFolders:
            // The files have different names, a.so and b.so; only their folders collide. The
            // comparison therefore has to cover the folders in a path as well.
            archive = readFile(makeArchive(QList<ZipEntry>(good) << ZipEntry{QStringLiteral("Lib/a.so"), "a"}
                                                                 << ZipEntry{QStringLiteral("lib/b.so"), "b"}));
            break;
        }
        // Recorded after the switch, so the link or file that a row adds is part of the expected
        // state.
        const auto before = treeOf(m_program->path());
        serve(QStringLiteral("/u.zip"), archive);
        newDownloader()->startDownload(QUrl(m_server->url(QStringLiteral("/u.zip"))));
        // Two messages are expected: the question whether to install, then the error.
        QTRY_VERIFY_WITH_TIMEOUT(m_prompts->messages.size() >= 2, 20000);
        // Both are put back before the comparisons, which return from the test when they fail.
        UpdateInstaller::setBeforeMoveHook(nullptr);
        UpdateInstaller::setUnpackLimitOverride(0);
        QCOMPARE(m_prompts->messages.last().title, QStringLiteral("Error"));
        const QString text = m_prompts->messages.last().text;
        QVERIFY2(text.startsWith(QStringLiteral("The update could not be installed: ")), qPrintable(text));
        QVERIFY2(text.contains(reason), qPrintable(text));
        // Covers everything in the folder at once: replaced files, new ones, the copy of the
        // archive and the backup.
        QCOMPARE(treeOf(m_program->path()), before);
        QCOMPARE(treeOf(outside.path()), (QMap<QString, QByteArray>{{QStringLiteral("keep.txt"), "outside"}}));
        QCOMPARE(m_desktop->quits, 0);
        QVERIFY(m_desktop->programs.isEmpty());
        QCOMPARE(MyIniFile::readValue(kSysIni, QStringLiteral("/Update/moduleVersion")), QStringLiteral("3.0.0"));
    }

    // A download whose name is that of a file the program needs is kept beside the
    // program under the default name; the dictionary backup holds the old dictionary.
    void archiveCopyNeverReplacesProgramFiles_data()
    {
        // Each row takes a name that init() has already used in the program folder, the last one
        // being a folder.
        QTest::addColumn<QString>("downloadName");
        QTest::newRow("vorin.dat3") << "vorin.dat3";
        QTest::newRow("VorinTune3") << "VorinTune3";
        QTest::newRow("update_restart.sh") << "update_restart.sh";
        QTest::newRow("sys") << "sys";
    }
    void archiveCopyNeverReplacesProgramFiles()
    {
        QFETCH(QString, downloadName);
        const QString zip = makeArchive({{QStringLiteral("a.txt"), "a"}});
        serve(QStringLiteral("/u.zip"), readFile(zip));
        // Starts as the present state and is then changed into the expected one, so files that are
        // not mentioned have to stay as they are.
        auto before = treeOf(m_program->path());
        Downloader *d = newDownloader(downloadName);
        // Even with the dictionary unticked and absent from the archive, the backup is made; the
        // expected entries below include it.
        d->setUpdateDat(false);
        d->startDownload(QUrl(m_server->url(QStringLiteral("/u.zip"))));
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop->quits, 1, 20000);
        const auto after = treeOf(m_program->path());
        // Only the new file, the archive under the default name and the backup were added.
        before.insert(QStringLiteral("a.txt"), "a");
        before.insert(QStringLiteral("QSU_Update.bin"), readFile(zip));
        before.insert(QStringLiteral("backup/vorin.dat3"), "old dictionary");
        // The name of the older backup has a part that is not known beforehand, so it is looked up
        // by its pattern.
        const QStringList older = QDir(program(QStringLiteral("backup"))).entryList({QStringLiteral("vorin_*.dat3")});
        QCOMPARE(older.size(), 1);
        before.insert(QStringLiteral("backup/") + older.first(), "older backup");
        QCOMPARE(after, before);
    }

    // An archive may carry a folder of any name, also the one staging once used.
    void entriesUnderTheOldStagingNameAreInstalled()
    {
        // The entry's folder starts like a staging folder. It has to be installed as ordinary
        // content and must survive the tidying up afterwards.
        serve(QStringLiteral("/u.zip"), readFile(makeArchive({{QStringLiteral(".update_staging/kept.txt"), "kept"},
                                                              {QStringLiteral("a.txt"), "a"}})));
        newDownloader()->startDownload(QUrl(m_server->url(QStringLiteral("/u.zip"))));
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop->quits, 1, 20000);
        QCOMPARE(readFile(program(QStringLiteral(".update_staging/kept.txt"))), QByteArray("kept"));
        QCOMPARE(readFile(program(QStringLiteral("a.txt"))), QByteArray("a"));
        // No staging folder is left behind.
        QCOMPARE(QDir(m_program->path()).entryList({QStringLiteral(".update*")}, QDir::AllEntries | QDir::Hidden),
                 QStringList{QStringLiteral(".update_staging")});
    }

    // A download that brings no archive: the window says why, Close closes it, nothing is
    // stored or installed.
    void failedDownloadSaysWhy_data()
    {
        // The server's port is not known when the table is made, so local addresses are given as
        // paths and completed in the test.
        QTest::addColumn<QString>("address"); // a path of the loopback server, or a whole address
        QTest::addColumn<QString>("source");  // the manifest's address
        QTest::addColumn<QString>("reason");
        QTest::newRow("404") << "/404.zip" << "" << "404.zip - server replied";
        QTest::newRow("500") << "/500.zip" << "" << "500.zip - server replied";
        // No reason is given, as here only some text is required; the same holds for the six
        // redirects.
        QTest::newRow("closed mid-body") << "/closed.zip" << "" << "";
        QTest::newRow("file address") << "file:///etc/hostname" << "" << "only http and https addresses are followed";
        QTest::newRow("data address") << "data:application/zip;base64,UEsFBgAAAAAAAAAAAAAAAAAAAAAAAA==" << ""
                                      << "only http and https addresses are followed";
        // The file is there and could be sent, but an https manifest may not lead to an http
        // download.
        QTest::newRow("http from an https manifest") << "/u.zip" << "https://127.0.0.1/updates.json"
                                                     << "is not encrypted, while the one it came from is";
        QTest::newRow("six redirects") << "/r0" << "" << "";
        // Said as what they are: a redirect to a refused scheme, nothing or part of the archive.
        QTest::newRow("redirect to ftp") << "/toftp" << "" << "only http and https addresses are followed, not \"ftp:";
        QTest::newRow("redirect to file") << "/tofile" << "" << "only http and https addresses are followed, not \"file:";
        QTest::newRow("empty body") << "/empty.zip" << "" << "the server sent an empty file";
    }
    void failedDownloadSaysWhy()
    {
        QFETCH(QString, address);
        QFETCH(QString, source);
        QFETCH(QString, reason);
        // One response is reused for several paths. Each field keeps its value until it is
        // changed, so the limit set for /closed.zip has to be lifted again further down.
        HttpServer::Response r;
        r.status = 404;
        serve(QStringLiteral("/404.zip"), "gone", r);
        r.status = 500;
        serve(QStringLiteral("/500.zip"), "broken", r);
        r.status = 200;
        // The connection closes after 5000 of the 50000 bytes, so only part of the body arrives.
        r.closeAfter = 5000;
        serve(QStringLiteral("/closed.zip"), bytes(50000, 3), r);
        serve(QStringLiteral("/u.zip"), readFile(makeArchive({{QStringLiteral("a.txt"), "a"}})));
        // The chain leads from /r0 to /r6, where a good archive is waiting. Only the number of
        // redirects can make this row fail.
        serveRedirects(*m_server, 6);
        serve(QStringLiteral("/r6"), readFile(makeArchive({{QStringLiteral("a.txt"), "a"}})));
        r.closeAfter = -1;
        r.status = 302;
        r.location = "ftp://127.0.0.1/u.zip";
        serve(QStringLiteral("/toftp"), QByteArray(), r);
        r.location = "file:///etc/hostname";
        serve(QStringLiteral("/tofile"), QByteArray(), r);
        serve(QStringLiteral("/empty.zip"), QByteArray());
        const auto before = treeOf(m_program->path());

        Downloader *d = newDownloader();
        // The downloader judges the address against the one that named it, so the source is set
        // before the start.
        d->setSourceUrl(QUrl(source));
        QSignalSpy finished(d, &Downloader::downloadFinished);
        const bool local = address.startsWith(QLatin1Char('/'));
        d->startDownload(QUrl(local ? m_server->url(address) : address));
        QTRY_COMPARE_WITH_TIMEOUT(label("downloadLabel")->text(), QStringLiteral("Download failed"), 10000);
        QVERIFY(d->isVisible());
        QVERIFY2(label("timeLabel")->text().contains(reason), qPrintable(label("timeLabel")->text()));
        // Needed for the rows without a reason, where the check above is met by any text.
        QVERIFY(!label("timeLabel")->text().isEmpty());
        QPushButton *stop = d->findChild<QPushButton *>(QStringLiteral("stopButton"));
        QCOMPARE(stop->text(), QStringLiteral("Close"));
        // After a failure the stop button only closes the window. It asks nothing, which the empty
        // message list below confirms.
        QTest::mouseClick(stop, Qt::LeftButton);
        QVERIFY(!d->isVisible());
        QCOMPARE(finished.size(), 0);
        QVERIFY(m_prompts->messages.isEmpty());
        // Neither a finished archive nor a partial file may be left in the downloads folder.
        QVERIFY(QDir(m_downloads->path()).entryList(QDir::Files).isEmpty());
        QCOMPARE(treeOf(m_program->path()), before);
        QCOMPARE(m_desktop->quits, 0);
        // Requests to the end of the chain are counted, to show that the sixth redirect was not
        // followed at all.
        if (QTest::currentDataTag() == QLatin1String("six redirects"))
            QCOMPARE(m_server->requestCount(QStringLiteral("/r6")), 0);
        if (!local || !source.isEmpty())
            QCOMPARE(m_server->requestCount(QStringLiteral("/u.zip")), 0); // refused before any request
    }

    // Stops a running transfer, confirms the question and expects no trace: no partial file, no
    // window, no finished signal and no quit.
    void cancelWithYesRemovesThePartialFile()
    {
        HttpServer::Response slow;
        // 200000 bytes in pieces of 1000 with 20 ms between them take about 4 seconds, long enough
        // to stop the transfer while it runs.
        slow.chunkBytes = 1000;
        slow.chunkDelayMs = 20;
        serve(QStringLiteral("/u.zip"), bytes(200000, 4), slow);
        Downloader *d = newDownloader();
        QSignalSpy finished(d, &Downloader::downloadFinished);
        d->startDownload(QUrl(m_server->url(QStringLiteral("/u.zip"))));
        // While a transfer is running, the data is stored under the archive's name with ".part"
        // added.
        const QString part = QDir(m_downloads->path()).filePath(QStringLiteral("VorinTune3_update.zip.part"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(part).size() > 0, 10000);
        // The answer is queued before the click, because the question appears while the click is
        // being handled.
        m_prompts->answers << QMessageBox::Yes;
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("stopButton")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(part), 10000);
        QVERIFY(!d->isVisible());
        QCOMPARE(finished.size(), 0);
        QCOMPARE(m_prompts->messages.size(), 1); // the cancel question only
        QCOMPARE(m_desktop->quits, 0);
    }

    // A mandatory update can be refused at two points, during the transfer and at the install
    // prompt. Either way the program has to quit.
    void mandatoryUpdateQuitsWhenRefused_data()
    {
        QTest::addColumn<bool>("cancelTransfer");
        QTest::newRow("cancel confirmed") << true;
        QTest::newRow("install declined") << false;
    }
    void mandatoryUpdateQuitsWhenRefused()
    {
        QFETCH(bool, cancelTransfer);
        HttpServer::Response r;
        // Only the row that cancels needs time for its click. The other lets the transfer run
        // through to the install prompt.
        if (cancelTransfer) {
            r.chunkBytes = 1000;
            r.chunkDelayMs = 20;
        }
        serve(QStringLiteral("/u.zip"), readFile(makeArchive({{QStringLiteral("a.txt"), bytes(100000, 9)}})), r);
        Downloader *d = newDownloader();
        d->setMandatoryUpdate(true);
        // Queued before the start, since the install prompt appears by itself when the transfer
        // ends.
        if (!cancelTransfer)
            m_prompts->answers << QMessageBox::Cancel;
        d->startDownload(QUrl(m_server->url(QStringLiteral("/u.zip"))));
        if (cancelTransfer) {
            QTRY_VERIFY_WITH_TIMEOUT(
                QFileInfo(QDir(m_downloads->path()).filePath(QStringLiteral("VorinTune3_update.zip.part"))).size() > 0,
                10000);
            // Queued only once the partial file has grown, so it answers the question about
            // stopping.
            m_prompts->answers << QMessageBox::Yes;
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("stopButton")), Qt::LeftButton);
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop->quits, 1, 10000);
        QVERIFY(m_prompts->messages.first().text.contains(QStringLiteral("mandatory")));
        // value() gives an empty array for a missing file, so this shows that a.txt was not
        // installed.
        QCOMPARE(treeOf(m_program->path()).value(QStringLiteral("a.txt")), QByteArray());
    }

    // Declining an ordinary update is no end: the archive stays, the window remains open, and its
    // Open button starts the install later. This is the counterpart to the mandatory case, where
    // declining quits.
    void declinedInstallKeepsTheWindowWithOpen()
    {
        serve(QStringLiteral("/u.zip"), readFile(makeArchive({{QStringLiteral("a.txt"), "a"}})));
        Downloader *d = newDownloader();
        m_prompts->answers << QMessageBox::Cancel;
        d->startDownload(QUrl(m_server->url(QStringLiteral("/u.zip"))));
        QTRY_COMPARE_WITH_TIMEOUT(m_prompts->messages.size(), 1, 10000);
        QPushButton *open = d->findChild<QPushButton *>(QStringLiteral("openButton"));
        // Polled, because the button may appear a moment after the prompt has been answered.
        QTRY_VERIFY(open->isVisible());
        QVERIFY(d->isVisible());
        QCOMPARE(label("timeLabel")->text(), QStringLiteral("Click the \"Open\" button to apply the update"));
        // Open installs after all.
        QTest::mouseClick(open, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop->quits, 1, 10000);
        QCOMPARE(readFile(program(QStringLiteral("a.txt"))), QByteArray("a"));
    }

    // With custom procedures the downloader stores the file and reports it. The body is not a zip
    // archive, so any attempt to install it would end in an error message.
    void customInstallOnlyReports()
    {
        serve(QStringLiteral("/u.zip"), "payload");
        Downloader *d = newDownloader();
        d->setUseCustomInstallProcedures(true);
        d->setUrlId(QStringLiteral("id-1"));
        QSignalSpy finished(d, &Downloader::downloadFinished);
        d->startDownload(QUrl(m_server->url(QStringLiteral("/u.zip"))));
        QVERIFY(finished.wait(10000));
        // The signal carries the id given above first, then the path of the stored file.
        QCOMPARE(finished.first().at(0).toString(), QStringLiteral("id-1"));
        QCOMPARE(readFile(finished.first().at(1).toString()), QByteArray("payload"));
        QVERIFY(m_prompts->messages.isEmpty());
        QTRY_VERIFY(!d->isVisible());
    }

    // The name in the server's header takes the place of the one set by newDownloader(), and %20
    // is decoded to a space.
    void contentDispositionNamesTheArchive()
    {
        HttpServer::Response r;
        r.contentDisposition = "attachment; filename=\"my%20update.zip\"";
        serve(QStringLiteral("/u.zip"), "payload", r);
        Downloader *d = newDownloader();
        d->setUseCustomInstallProcedures(true);
        QSignalSpy finished(d, &Downloader::downloadFinished);
        d->startDownload(QUrl(m_server->url(QStringLiteral("/u.zip"))));
        QVERIFY(finished.wait(10000));
        QCOMPARE(QFileInfo(finished.first().at(1).toString()).fileName(), QStringLiteral("my update.zip"));
        // Exactly one file is expected, so neither a partial file nor one under the first name may
        // remain.
        QCOMPARE(QDir(m_downloads->path()).entryList(QDir::Files), QStringList{QStringLiteral("my update.zip")});
    }

    // Without a length there is no total, so neither the progress nor the remaining time can be
    // worked out. The file still has to arrive complete.
    void withoutLengthShowsBusyAndStoresEverything()
    {
        HttpServer::Response r;
        // The server leaves out the length, so the end of the body is known only when the transfer
        // ends.
        r.withLength = false;
        r.chunkBytes = 4096;
        r.chunkDelayMs = 5;
        // Half the body, then the transfer stands until the busy texts have been seen: a
        // busy machine may otherwise end it before they are first shown.
        r.holdAfter = 50000;
        const QByteArray body = bytes(100000, 5);
        serve(QStringLiteral("/u.zip"), body, r);
        Downloader *d = newDownloader();
        d->setUseCustomInstallProcedures(true);
        QSignalSpy finished(d, &Downloader::downloadFinished);
        d->startDownload(QUrl(m_server->url(QStringLiteral("/u.zip"))));
        QTRY_COMPARE_WITH_TIMEOUT(label("downloadLabel")->text(), QStringLiteral("Downloading Updates..."), 10000);
        QCOMPARE(label("timeLabel")->text(), QStringLiteral("Time Remaining: Unknown"));
        // A progress bar whose minimum and maximum are both 0 shows a busy movement and no
        // percentage.
        QCOMPARE(d->findChild<QProgressBar *>()->maximum(), 0);
        // The server is still holding back the second half, so the texts above were seen during
        // the transfer.
        QVERIFY(finished.isEmpty());
        // Lets the server send the remaining 50000 bytes. Without this call the download would not
        // finish.
        m_server->release(QStringLiteral("/u.zip"));
        QVERIFY(finished.wait(10000));
        // The comparison covers all 100000 bytes, so a piece lost or doubled around the pause
        // would show.
        QCOMPARE(readFile(finished.first().at(1).toString()), body);
    }
};

// Each of the two test sources has its own main() and becomes a program of its own.
QTEST_MAIN(TestUpdateInstall)
#include "tst_update_install.moc"
