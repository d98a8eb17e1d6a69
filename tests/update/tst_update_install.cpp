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
#include "update/updaterdialog.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kSysIni = QStringLiteral("./sys/sys.ini");

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QByteArray bytes(int n, int seed)
{
    QByteArray out(n, '\0');
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        out[i] = char(x >> 24);
    }
    return out;
}

} // namespace

class TestUpdateInstall : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestWorkDir> m_work;
    std::unique_ptr<QTemporaryDir> m_program;
    std::unique_ptr<QTemporaryDir> m_downloads;
    std::unique_ptr<HttpServer> m_server;
    std::unique_ptr<PromptRecorder> m_prompts;
    std::unique_ptr<UpdateDesktopRecorder> m_desktop;
    QPointer<Downloader> m_downloader;

    QString program(const QString &name) const { return QDir(m_program->path()).filePath(name); }

    void serve(const QString &path, const QByteArray &body, HttpServer::Response r = HttpServer::Response())
    {
        r.body = body;
        m_server->setResponse(path, r);
    }
    QString makeArchive(const QList<ZipEntry> &entries)
    {
        const QString path = QDir(m_work->path()).filePath(QStringLiteral("made.zip"));
        QFile::remove(path);
        if (!makeZip(path, entries))
            return QString();
        return path;
    }
    Downloader *newDownloader(const QString &fileName = QStringLiteral("VorinTune3_update.zip"))
    {
        m_downloader = new Downloader(nullptr);
        m_downloader->setDownloadDir(m_downloads->path());
        m_downloader->setFileName(fileName);
        m_downloader->setUpdateDat(true);
        return m_downloader;
    }
    QLabel *label(const char *name) const { return m_downloader->findChild<QLabel *>(QString::fromLatin1(name)); }

private slots:
    void init()
    {
        m_work = std::make_unique<TestWorkDir>();
        QVERIFY(m_work->isValid());
        MyIniFile::writeValue(kSysIni, QStringLiteral("/Update/moduleVersion"), QStringLiteral("3.0.0"));
        MyIniFile::writeValue(kSysIni, QStringLiteral("/Update/skipVersion"), QStringLiteral("0.0.0"));
        m_program = std::make_unique<QTemporaryDir>();
        m_downloads = std::make_unique<QTemporaryDir>();
        AppPaths::setProgramDirOverride(m_program->path());
        QVERIFY(writeFile(program(QStringLiteral("VorinTune3")), "old program"));
        QVERIFY(writeFile(program(QStringLiteral("vorin.dat3")), "old dictionary"));
        QVERIFY(writeFile(program(QStringLiteral("update_restart.sh")), "#!/bin/sh\n"));
        m_server = std::make_unique<HttpServer>();
        QVERIFY(m_server->listen());
        m_prompts = std::make_unique<PromptRecorder>();
        m_desktop = std::make_unique<UpdateDesktopRecorder>();
    }
    void cleanup()
    {
        delete m_downloader.data();
        QList<QPointer<QWidget>> tops;
        for (QWidget *w : QApplication::topLevelWidgets())
            tops.append(w);
        for (const QPointer<QWidget> &w : tops)
            delete w.data();
        UpdaterDialog::setManifestUrlsOverride(QString(), QString());
        AppPaths::setProgramDirOverride(QString());
        m_desktop.reset();
        m_prompts.reset();
        m_server.reset();
        m_downloads.reset();
        m_program.reset();
        m_work.reset();
    }

    void sizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("total");
        QTest::addColumn<QString>("text");
        QTest::newRow("1023") << qint64(1023) << true << "1023 bytes";
        QTest::newRow("1024") << qint64(1024) << true << "1 KB";
        QTest::newRow("1536 truncated") << qint64(1536) << true << "1 KB";
        QTest::newRow("1048575") << qint64(1048575) << true << "1023 KB";
        QTest::newRow("1048576") << qint64(1048576) << true << "1 MB";
        QTest::newRow("received 5000") << qint64(5000) << false << "4 KB";
        QTest::newRow("50 MB") << qint64(50) * 1048576 + 7 << true << "50 MB";
    }
    void sizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(bool, total);
        QFETCH(QString, text);
        QCOMPARE(Downloader::sizeText(bytes, total), text);
    }

    void timeRemaining_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<uint>("elapsed");
        QTest::addColumn<QString>("text");
        // 100 bytes/s: the remaining bytes / 100 give the seconds.
        QTest::newRow("0 s") << qint64(1000) << qint64(1000) << 10u << "1 second";
        QTest::newRow("1 s") << qint64(1000) << qint64(1100) << 10u << "1 second";
        QTest::newRow("60 s") << qint64(1000) << qint64(7000) << 10u << "60 seconds";
        QTest::newRow("89 s") << qint64(1000) << qint64(9900) << 10u << "1 minute";
        QTest::newRow("90 s") << qint64(1000) << qint64(10000) << 10u << "2 minutes";
        QTest::newRow("7200 s") << qint64(1000) << qint64(721000) << 10u << "120 minutes";
        QTest::newRow("7201 s") << qint64(1000) << qint64(721100) << 10u << "about 2 hours";
        QTest::newRow("9000 s") << qint64(1000) << qint64(901000) << 10u << "about 3 hours";
        QTest::newRow("speed 0") << qint64(5) << qint64(1000) << 10u << "unknown";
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

    void fileNames_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "VorinTune3_3.1.zip" << "VorinTune3_3.1.zip";
        QTest::newRow("query and fragment") << "u.zip?token=1#x" << "u.zip";
        QTest::newRow("folders") << "../../etc/u.zip" << "u.zip";
        QTest::newRow("backslashes") << "..\\..\\u.zip" << "u.zip";
        QTest::newRow("empty") << "" << "QSU_Update.bin";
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
        QVERIFY(writeFile(program(QStringLiteral("backup/vorin.dat3")), "older backup"));
        const QByteArray big = bytes(300000, 1);
        const QString zip = makeArchive({
            {QStringLiteral("plugins/"), QByteArray(), ZipEntry::Folder},
            {QStringLiteral("plugins/lib.so"), big},
            {QStringLiteral("doc/manual/readme.txt"), "nested without folder entries"},
            {QStringLiteral("VorinTune3"), "new program"},
            {QStringLiteral("vorin.dat3"), "new dictionary"},
            {QStringLiteral("update_restart.sh"), "#!/bin/sh\necho restart\n"},
        });
        QVERIFY(!zip.isEmpty());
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
        m_downloader = dialog->downloader();
        QSignalSpy finished(m_downloader.data(), &Downloader::downloadFinished);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButtonUpdate")), Qt::LeftButton);

        QTRY_COMPARE_WITH_TIMEOUT(m_desktop->quits, 1, 20000);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(readFile(program(QStringLiteral("plugins/lib.so"))), big);
        QCOMPARE(readFile(program(QStringLiteral("doc/manual/readme.txt"))), QByteArray("nested without folder entries"));
        QCOMPARE(readFile(program(QStringLiteral("VorinTune3"))), QByteArray("new program"));
        QCOMPARE(readFile(program(QStringLiteral("vorin.dat3"))), QByteArray("new dictionary"));
        QCOMPARE(readFile(program(QStringLiteral("backup/vorin.dat3"))), QByteArray("old dictionary"));
        QCOMPARE(readFile(program(QStringLiteral("VorinTune3_3.1.0.zip"))), readFile(zip));
        const QStringList older = QDir(program(QStringLiteral("backup"))).entryList({QStringLiteral("vorin_*.dat3")});
        QCOMPARE(older.size(), 1);
        QCOMPARE(readFile(program(QStringLiteral("backup/") + older.first())), QByteArray("older backup"));
        QVERIFY(!QFileInfo::exists(program(UpdateInstaller::stagingFolderName())));
        QCOMPARE(MyIniFile::readValue(kSysIni, QStringLiteral("/Update/moduleVersion")), QStringLiteral("3.1.0"));
        QCOMPARE(m_desktop->programs, QList<QStringList>{(QStringList{"/bin/sh", "update_restart.sh"})});
        QCOMPARE(m_desktop->folders, QStringList{m_program->path()});
        // The install prompt was asked once, and nothing else.
        QCOMPARE(m_prompts->messages.size(), 1);
        QCOMPARE(m_prompts->messages.first().informativeText,
                 QStringLiteral("Click \"OK\" to begin installing the update"));
    }

    void untickedDictionaryIsKept()
    {
        const QString zip = makeArchive({{QStringLiteral("vorin.dat3"), "new dictionary"},
                                         {QStringLiteral("VorinTune3"), "new program"}});
        serve(QStringLiteral("/u.zip"), readFile(zip));
        Downloader *d = newDownloader();
        d->setUpdateDat(false);
        d->startDownload(QUrl(m_server->url(QStringLiteral("/u.zip"))));
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop->quits, 1, 20000);
        QCOMPARE(readFile(program(QStringLiteral("vorin.dat3"))), QByteArray("old dictionary"));
        QCOMPARE(readFile(program(QStringLiteral("VorinTune3"))), QByteArray("new program"));
    }

    void missingRestartScriptAsksForAManualStart()
    {
        QFile::remove(program(QStringLiteral("update_restart.sh")));
        serve(QStringLiteral("/u.zip"), readFile(makeArchive({{QStringLiteral("a.txt"), "a"}})));
        newDownloader()->startDownload(QUrl(m_server->url(QStringLiteral("/u.zip"))));
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop->quits, 1, 20000);
        QVERIFY(m_desktop->programs.isEmpty());
        QCOMPARE(m_prompts->texts().last(), QStringLiteral("The update is installed. Please start the program again."));
    }

    void hostileArchiveChangesNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("../evil") << 0;
        QTest::newRow("/abs") << 1;
        QTest::newRow("a\\..\\..\\x") << 2;
        QTest::newRow("C:/x") << 3;
        QTest::newRow("symlink") << 4;
        QTest::newRow("truncated zip") << 5;
        QTest::newRow("flipped byte") << 6;
        QTest::newRow("not a zip") << 7;
    }
    void hostileArchiveChangesNothing()
    {
        QFETCH(int, kind);
        const QByteArray payload = bytes(20000, 7);
        QByteArray archive;
        const QList<ZipEntry> good{{QStringLiteral("VorinTune3"), "new program"},
                                   {QStringLiteral("vorin.dat3"), "new dictionary"},
                                   {QStringLiteral("data.bin"), payload}};
        switch (kind) {
        case 0:
        case 1:
        case 2:
        case 3: {
            const QString names[] = {QStringLiteral("../evil"), QStringLiteral("/abs"),
                                     QStringLiteral("a\\..\\..\\x"), QStringLiteral("C:/x")};
            archive = readFile(makeArchive(QList<ZipEntry>(good) << ZipEntry{names[kind], "x"}));
            break;
        }
        case 4:
            archive = readFile(
                makeArchive(QList<ZipEntry>(good) << ZipEntry{QStringLiteral("link"), "/etc/passwd", ZipEntry::Symlink}));
            break;
        case 5:
            archive = readFile(makeArchive(good));
            archive.truncate(archive.size() / 2);
            break;
        case 6: {
            archive = readFile(makeArchive(good));
            // A byte inside the stored data of the large entry: its CRC no longer matches.
            const int at = archive.indexOf("data.bin") + 8 + 10000;
            archive[at] = char(archive.at(at) ^ 0x5A);
            break;
        }
        default:
            archive = "this is not a zip file at all";
        }
        const auto before = treeOf(m_program->path());
        serve(QStringLiteral("/u.zip"), archive);
        newDownloader()->startDownload(QUrl(m_server->url(QStringLiteral("/u.zip"))));
        QTRY_VERIFY_WITH_TIMEOUT(m_prompts->messages.size() >= 2, 20000);
        QCOMPARE(m_prompts->messages.last().title, QStringLiteral("Error"));
        QVERIFY2(m_prompts->messages.last().text.startsWith(QStringLiteral("The update could not be installed: ")),
                 qPrintable(m_prompts->messages.last().text));
        QCOMPARE(treeOf(m_program->path()), before);
        QCOMPARE(m_desktop->quits, 0);
        QVERIFY(m_desktop->programs.isEmpty());
        QCOMPARE(MyIniFile::readValue(kSysIni, QStringLiteral("/Update/moduleVersion")), QStringLiteral("3.0.0"));
    }

    void failedTransferLeavesNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("closeAfter");
        QTest::newRow("404") << 404 << -1;
        QTest::newRow("500") << 500 << -1;
        QTest::newRow("closed mid-body") << 200 << 5000;
    }
    void failedTransferLeavesNothing()
    {
        QFETCH(int, status);
        QFETCH(int, closeAfter);
        HttpServer::Response r;
        r.status = status;
        r.closeAfter = closeAfter;
        serve(QStringLiteral("/u.zip"), bytes(50000, 3), r);
        Downloader *d = newDownloader();
        QSignalSpy finished(d, &Downloader::downloadFinished);
        d->startDownload(QUrl(m_server->url(QStringLiteral("/u.zip"))));
        QTRY_VERIFY_WITH_TIMEOUT(m_server->requestCount(QStringLiteral("/u.zip")) == 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(QDir(m_downloads->path()).entryList(QDir::Files).isEmpty(), 10000);
        QTest::qWait(200);
        QCOMPARE(finished.size(), 0);
        QVERIFY(m_prompts->messages.isEmpty());
        QVERIFY(QDir(m_downloads->path()).entryList(QDir::Files).isEmpty());
    }

    void cancelWithYesRemovesThePartialFile()
    {
        HttpServer::Response slow;
        slow.chunkBytes = 1000;
        slow.chunkDelayMs = 20;
        serve(QStringLiteral("/u.zip"), bytes(200000, 4), slow);
        Downloader *d = newDownloader();
        QSignalSpy finished(d, &Downloader::downloadFinished);
        d->startDownload(QUrl(m_server->url(QStringLiteral("/u.zip"))));
        const QString part = QDir(m_downloads->path()).filePath(QStringLiteral("VorinTune3_update.zip.part"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(part).size() > 0, 10000);
        m_prompts->answers << QMessageBox::Yes;
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("stopButton")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(part), 10000);
        QVERIFY(!d->isVisible());
        QCOMPARE(finished.size(), 0);
        QCOMPARE(m_prompts->messages.size(), 1); // the cancel question only
        QCOMPARE(m_desktop->quits, 0);
    }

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
        if (cancelTransfer) {
            r.chunkBytes = 1000;
            r.chunkDelayMs = 20;
        }
        serve(QStringLiteral("/u.zip"), readFile(makeArchive({{QStringLiteral("a.txt"), bytes(100000, 9)}})), r);
        Downloader *d = newDownloader();
        d->setMandatoryUpdate(true);
        if (!cancelTransfer)
            m_prompts->answers << QMessageBox::Cancel;
        d->startDownload(QUrl(m_server->url(QStringLiteral("/u.zip"))));
        if (cancelTransfer) {
            QTRY_VERIFY_WITH_TIMEOUT(
                QFileInfo(QDir(m_downloads->path()).filePath(QStringLiteral("VorinTune3_update.zip.part"))).size() > 0,
                10000);
            m_prompts->answers << QMessageBox::Yes;
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("stopButton")), Qt::LeftButton);
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop->quits, 1, 10000);
        QVERIFY(m_prompts->messages.first().text.contains(QStringLiteral("mandatory")));
        QCOMPARE(treeOf(m_program->path()).value(QStringLiteral("a.txt")), QByteArray());
    }

    void declinedInstallKeepsTheWindowWithOpen()
    {
        serve(QStringLiteral("/u.zip"), readFile(makeArchive({{QStringLiteral("a.txt"), "a"}})));
        Downloader *d = newDownloader();
        m_prompts->answers << QMessageBox::Cancel;
        d->startDownload(QUrl(m_server->url(QStringLiteral("/u.zip"))));
        QTRY_COMPARE_WITH_TIMEOUT(m_prompts->messages.size(), 1, 10000);
        QPushButton *open = d->findChild<QPushButton *>(QStringLiteral("openButton"));
        QTRY_VERIFY(open->isVisible());
        QVERIFY(d->isVisible());
        QCOMPARE(label("timeLabel")->text(), QStringLiteral("Click the \"Open\" button to apply the update"));
        // Open installs after all.
        QTest::mouseClick(open, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop->quits, 1, 10000);
        QCOMPARE(readFile(program(QStringLiteral("a.txt"))), QByteArray("a"));
    }

    void customInstallOnlyReports()
    {
        serve(QStringLiteral("/u.zip"), "payload");
        Downloader *d = newDownloader();
        d->setUseCustomInstallProcedures(true);
        d->setUrlId(QStringLiteral("id-1"));
        QSignalSpy finished(d, &Downloader::downloadFinished);
        d->startDownload(QUrl(m_server->url(QStringLiteral("/u.zip"))));
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().at(0).toString(), QStringLiteral("id-1"));
        QCOMPARE(readFile(finished.first().at(1).toString()), QByteArray("payload"));
        QVERIFY(m_prompts->messages.isEmpty());
        QTRY_VERIFY(!d->isVisible());
    }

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
        QCOMPARE(QDir(m_downloads->path()).entryList(QDir::Files), QStringList{QStringLiteral("my update.zip")});
    }

    void withoutLengthShowsBusyAndStoresEverything()
    {
        HttpServer::Response r;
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
        QCOMPARE(d->findChild<QProgressBar *>()->maximum(), 0);
        QVERIFY(finished.isEmpty());
        m_server->release(QStringLiteral("/u.zip"));
        QVERIFY(finished.wait(10000));
        QCOMPARE(readFile(finished.first().at(1).toString()), body);
    }
};

QTEST_MAIN(TestUpdateInstall)
#include "tst_update_install.moc"
