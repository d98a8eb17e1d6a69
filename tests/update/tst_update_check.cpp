// The update check: versions, the manifest at the primary and the fallback address,
// what a silent and a manual check show, and the settings it keeps.
#include "core/myinifile.h"
#include "tests/support/httpserver.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/testworkdir.h"
#include "tests/update/updatetestutil.h"
#include "update/downloader.h"
#include "update/updatenetwork.h"
#include "update/updaterdialog.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QTranslator>
#include <QtTest>

namespace {

// The path is relative, so each read or write lands under whatever folder is current at that
// moment. init() creates the work folder before its first write for this reason.
const QString kSysIni = QStringLiteral("./sys/sys.ini");

// Builds a manifest for the "windows" entry. The version fills both the archive name and the
// changelog: "3.1.0" gives VorinTune3_3.1.0.zip and the heading "Changes in 3.1.0". The extra text
// goes in right behind the changelog's closing quote, so it has to start with a comma, as in
// ,"mandatory-update":true.
QByteArray manifest(const QString &latest, const QString &extra = QString())
{
    // Both arguments are filled in by one arg() call, so a percent sign inside the extra text is
    // not taken for a placeholder.
    return QStringLiteral("{\"updates\":{\"windows\":{\"latest-version\":\"%1\",\"download-url\":"
                          "\"http://127.0.0.1:9/files/VorinTune3_%1.zip\",\"changelog\":\"# Changes in %1\"%2}}}")
        .arg(latest, extra)
        .toUtf8();
}

} // namespace

// Each test gets a fresh work folder, loopback server and recorders from init(), and so does each
// row of a data table. A test first sets what the server answers, then runs a check, then looks at
// the dialog, the recorders, the request counts and sys.ini. A check is silent when the dialog is
// not shown beforehand and manual when it is; a silent check with nothing to offer ends with the
// dialog deleting itself, so dialogs are held through QPointer.
class TestUpdateCheck : public QObject
{
    Q_OBJECT
private:
    // These four are made in init() and released by hand in cleanup(), because the widgets have to
    // go before them.
    std::unique_ptr<TestWorkDir> m_work;
    std::unique_ptr<HttpServer> m_server;
    std::unique_ptr<PromptRecorder> m_prompts;
    std::unique_ptr<UpdateDesktopRecorder> m_desktop;

    // The body is served exactly as given, so broken JSON and plain error texts can be passed as
    // well. The path is the same key that requestCount() is asked with later.
    void serveManifest(const QString &path, const QByteArray &body, int status = 200)
    {
        HttpServer::Response r;
        r.status = status;
        r.body = body;
        m_server->setResponse(path, r);
    }
    // Takes paths and turns them into full addresses of the running server, so the server must
    // already be listening. Both addresses are replaced together.
    void useAddresses(const QString &primary, const QString &fallback)
    {
        UpdaterDialog::setManifestUrlsOverride(m_server->url(primary), m_server->url(fallback));
    }
    // A manual check: the dialog is shown while the manifest is on its way.
    QPointer<UpdaterDialog> manualCheck()
    {
        // A QPointer turns null when the dialog deletes itself, which lets the caller test for
        // that instead of using a dangling pointer.
        QPointer<UpdaterDialog> dialog = new UpdaterDialog(nullptr);
        // The spy is connected before the check starts; a signal sent earlier would be missed and
        // the wait would run into its limit.
        QSignalSpy finished(dialog.data(), &UpdaterDialog::checkingFinished);
        dialog->show();
        dialog->checkForUpdates();
        // The wait runs the event loop, which the network replies need. A timeout can only warn
        // here: QVERIFY leaves a function with a plain return, which one that returns a value does
        // not allow. The caller's own checks then fail.
        if (!finished.wait(10000))
            qWarning("the check did not finish");
        return dialog;
    }
    // The plain text has the formatting removed, so a heading written as "# Changes in 3.1.0" is
    // found without its mark.
    static QString shownText(UpdaterDialog *dialog)
    {
        return dialog->findChild<QTextBrowser *>(QStringLiteral("textBrowser"))->toPlainText();
    }
    // Finds a button by its object name. Callers mostly ask isVisible(), which is true just while
    // the button and all its parents are shown, so a hidden dialog makes its buttons count as
    // hidden too.
    static QPushButton *button(UpdaterDialog *dialog, const char *name)
    {
        return dialog->findChild<QPushButton *>(QString::fromLatin1(name));
    }

private slots:
    // Runs once for the whole class. systemProxyIsUsed() turns the setting on for its own check
    // and must turn it off again, since init() does not repeat this.
    void initTestCase()
    {
        // The loopback servers are reached directly, whatever proxy the machine names.
        UpdateNetwork::setSystemProxyUsed(false);
    }
    void init()
    {
        // The folder comes first, because the two ini values below are written through a relative
        // path.
        m_work = std::make_unique<TestWorkDir>();
        QVERIFY(m_work->isValid());
        // The installed version that the manifests are measured against: 3.0.1 or 3.1.0 is an
        // update, 3.0.0 is not.
        MyIniFile::writeValue(kSysIni, QStringLiteral("/Update/moduleVersion"), QStringLiteral("3.0.0"));
        // Matches no version offered in these tests, so an offer is held back only where a test
        // stores a skipped version itself.
        MyIniFile::writeValue(kSysIni, QStringLiteral("/Update/skipVersion"), QStringLiteral("0.0.0"));
        m_server = std::make_unique<HttpServer>();
        QVERIFY(m_server->listen());
        m_prompts = std::make_unique<PromptRecorder>();
        m_desktop = std::make_unique<UpdateDesktopRecorder>();
        // This only names the addresses. What they answer is up to each test.
        useAddresses(QStringLiteral("/primary/updates.json"), QStringLiteral("/fallback/updates.json"));
    }
    // A failed QVERIFY or QCOMPARE returns from the test at once, so dialogs may still be open
    // here and have to be removed for it.
    void cleanup()
    {
        // Deleting one window can delete others that belong to it. The QPointers of those turn
        // null, and deleting null does nothing, so no window is deleted twice.
        QList<QPointer<QWidget>> tops;
        for (QWidget *w : QApplication::topLevelWidgets())
            tops.append(w);
        for (const QPointer<QWidget> &w : tops)
            delete w.data();
        // The override is static and outlives the test's objects, so it is taken back before the
        // server it points to goes away.
        UpdaterDialog::setManifestUrlsOverride(QString(), QString());
        // With the widgets gone, the rest is released in the reverse order of init(), the work
        // folder last.
        m_desktop.reset();
        m_prompts.reset();
        m_server.reset();
        m_work.reset();
    }

    // The expected value answers "is a newer than b", so equal versions give false in either
    // order.
    void compareVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("newer");
        // As text "1.2.10" would sort before "1.2.9"; as numbers 10 is greater than 9.
        QTest::newRow("numeric per part") << "1.2.10" << "1.2.9" << true;
        QTest::newRow("shorter but greater") << "2" << "1.9.9" << true;
        // When all shared parts are equal, the version with more parts counts as newer, even if
        // the extra part is 0. The next row is the same pair turned round.
        QTest::newRow("more parts") << "1.2.0" << "1.2" << true;
        QTest::newRow("fewer parts") << "1.2" << "1.2.0" << false;
        QTest::newRow("equal") << "3.0.0" << "3.0.0" << false;
        // The x is read as 0, which makes both sides 1.2.0 and therefore equal.
        QTest::newRow("non-number part counts 0") << "1.2.x" << "1.2.0" << false;
        // The empty middle part is kept as a 0 and not dropped: 1..3 is 1.0.3, equal to the other
        // side. Dropped, it would be 1.3 and count as newer.
        QTest::newRow("empty part counts 0") << "1..3" << "1.0.3" << false;
        QTest::newRow("empty text") << "" << "0.0.1" << false;
        QTest::newRow("older") << "2.9.9" << "3.0.0" << false;
    }
    void compareVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, newer);
        QCOMPARE(UpdaterDialog::compareVersions(a, b), newer);
    }

    // Checks that the Chinese translation reaches the dialog, one of its buttons and the
    // downloader window it owns.
    void chineseTexts()
    {
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(":/VorinTune3_CN.qm")));
        // The translator has to be installed before the dialog is built, because its texts are
        // looked up during construction.
        QCoreApplication::installTranslator(&translator);
        UpdaterDialog dialog;
        const QString downloaderTitle = dialog.downloader()->windowTitle();
        // The downloader's title was read while the translator was active. The dialog's title and
        // button are read after its removal and still show what was set at construction.
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("远程更新"));
        QCOMPARE(button(&dialog, "pushButtonSkip")->text(), QStringLiteral("忽略本次更新"));
        QCOMPARE(downloaderTitle, QStringLiteral("远程更新"));
    }

    // Building the dialog is enough to store the defaults; no check is started. The installed
    // version becomes 0.0.1 and the skipped one 0.0.0, so the two differ from the start.
    void firstRunWritesDefaultVersions()
    {
        // Blanks the values that init() wrote, to stand for an ini file that has none yet.
        MyIniFile::writeValue(kSysIni, QStringLiteral("/Update/moduleVersion"), QString());
        MyIniFile::writeValue(kSysIni, QStringLiteral("/Update/skipVersion"), QString());
        UpdaterDialog dialog;
        QCOMPARE(MyIniFile::readValue(kSysIni, QStringLiteral("/Update/moduleVersion")), QStringLiteral("0.0.1"));
        QCOMPARE(MyIniFile::readValue(kSysIni, QStringLiteral("/Update/skipVersion")), QStringLiteral("0.0.0"));
        QCOMPARE(dialog.moduleVersion(), QStringLiteral("0.0.1"));
    }

    // Follows one version through two silent checks: the first offers it and the user skips it,
    // the second finds it skipped and stays hidden.
    void silentCheckOffersNewerVersionAndSkipKeepsItQuiet()
    {
        serveManifest(QStringLiteral("/primary/updates.json"), manifest(QStringLiteral("3.1.0")));
        QPointer<UpdaterDialog> dialog = new UpdaterDialog(nullptr);
        dialog->checkForUpdates();
        // The test does not call show(), so the dialog becomes visible by its own decision. The
        // pointer is tested first because a dialog with nothing to offer deletes itself, and
        // isVisible() on null would crash.
        QTRY_VERIFY_WITH_TIMEOUT(dialog && dialog->isVisible(), 10000);
        QVERIFY(button(dialog, "pushButtonSkip")->isVisible());
        QVERIFY(button(dialog, "pushButtonUpdate")->isVisible());
        QVERIFY(shownText(dialog).contains(QStringLiteral("Changes in 3.1.0")));

        // Skipping stores the offered version itself, 3.1.0, which is what the next check compares
        // with.
        QTest::mouseClick(button(dialog, "pushButtonSkip"), Qt::LeftButton);
        QCOMPARE(MyIniFile::readValue(kSysIni, QStringLiteral("/Update/skipVersion")), QStringLiteral("3.1.0"));
        QTRY_VERIFY(dialog.isNull()); // closed and deleted

        // The next silent check of the same manifest shows nothing and leaves.
        QPointer<UpdaterDialog> next = new UpdaterDialog(nullptr);
        // Taken before the check, since the dialog cannot be asked for it afterwards. A downloader
        // that was not started has to go together with its dialog.
        QPointer<Downloader> downloader = next->downloader();
        next->checkForUpdates();
        QTRY_VERIFY_WITH_TIMEOUT(next.isNull(), 10000);
        QVERIFY(downloader.isNull());
        // One request for each dialog: the second check did fetch the manifest and stayed quiet
        // because of the version in it.
        QCOMPARE(m_server->requestCount(QStringLiteral("/primary/updates.json")), 2);
    }

    // A skipped version silences only the silent check. Asked by hand, the dialog still offers
    // Update, but no longer Skip, as the version is already skipped.
    void manualCheckOfSkippedVersionHidesSkip()
    {
        MyIniFile::writeValue(kSysIni, QStringLiteral("/Update/skipVersion"), QStringLiteral("3.1.0"));
        serveManifest(QStringLiteral("/primary/updates.json"), manifest(QStringLiteral("3.1.0")));
        QPointer<UpdaterDialog> dialog = manualCheck();
        QVERIFY(dialog);
        QVERIFY(button(dialog, "pushButtonUpdate")->isVisible());
        QVERIFY(!button(dialog, "pushButtonSkip")->isVisible());
    }

    // A 404 at the primary address sends the check on to the fallback, and the version found
    // there, 3.0.1 against 3.0.0, is offered.
    void fallbackAnswersWhenPrimaryFails()
    {
        serveManifest(QStringLiteral("/primary/updates.json"), "gone", 404);
        serveManifest(QStringLiteral("/fallback/updates.json"), manifest(QStringLiteral("3.0.1")));
        QPointer<UpdaterDialog> dialog = new UpdaterDialog(nullptr);
        // The spy is kept here instead of using manualCheck(), because the test needs the number
        // of signals and their argument.
        QSignalSpy finished(dialog.data(), &UpdaterDialog::checkingFinished);
        dialog->show();
        dialog->checkForUpdates();
        QVERIFY(finished.wait(10000));
        // The signal comes once for the whole check, not once per address, and carries the address
        // that gave the manifest.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toString(), m_server->url(QStringLiteral("/fallback/updates.json")));
        QCOMPARE(dialog->latestVersion(), QStringLiteral("3.0.1"));
        QVERIFY(dialog->updateAvailable());
    }

    // The expected fallback count shows which failures move on. An error status or a refused
    // redirect asks the second address once; a 200 answer with a bad body ends the check, so the
    // count stays 0.
    void failedManualCheckSaysWhy_data()
    {
        QTest::addColumn<int>("primaryStatus");
        QTest::addColumn<QByteArray>("primaryBody");
        QTest::addColumn<QByteArray>("primaryLocation"); // for a redirect
        QTest::addColumn<int>("fallbackRequests");
        QTest::addColumn<QString>("reason"); // what follows "Cannot check for updates: "
        QTest::newRow("both addresses fail") << 500 << QByteArray("error") << QByteArray() << 1 << QString();
        QTest::newRow("invalid JSON: no fallback") << 200 << QByteArray("{not json") << QByteArray() << 0
                                                   << "The update information is not readable.";
        // The body is 1048586 bytes, ten more than 1 MiB. Spaces alone are not valid JSON either,
        // so this message also shows that the size is judged before the content.
        QTest::newRow("over 1 MiB") << 200 << QByteArray(1024 * 1024 + 10, ' ') << QByteArray() << 0
                                    << "The update information is too large.";
        // A redirect to a refused scheme is named as such (not "Unknown protocol specified").
        QTest::newRow("redirect to ftp") << 302 << QByteArray() << QByteArray("ftp://127.0.0.1/updates.json") << 1
                                         << "only http and https addresses are followed, not \"ftp:";
        // The expected text stops inside the quoted address, as the rest of the message is not
        // compared.
        QTest::newRow("redirect to file") << 301 << QByteArray() << QByteArray("file:///etc/hostname") << 1
                                          << "only http and https addresses are followed, not \"file:";
    }
    // A failed check says so: its own heading, the reason, and a button that closes it.
    void failedManualCheckSaysWhy()
    {
        QFETCH(int, primaryStatus);
        QFETCH(QByteArray, primaryBody);
        QFETCH(QByteArray, primaryLocation);
        QFETCH(int, fallbackRequests);
        QFETCH(QString, reason);
        HttpServer::Response r;
        r.status = primaryStatus;
        r.body = primaryBody;
        r.location = primaryLocation;
        m_server->setResponse(QStringLiteral("/primary/updates.json"), r);
        // In the redirect rows both addresses redirect to the same place, so the last failure is
        // still the refused scheme and the message can name it. In the other rows the fallback
        // answers 503.
        if (!primaryLocation.isEmpty())
            m_server->setResponse(QStringLiteral("/fallback/updates.json"), r);
        else
            serveManifest(QStringLiteral("/fallback/updates.json"), "down", 503);
        // The ini file is kept byte for byte from before the dialog is built, to show that neither
        // building it nor the failed check writes anything.
        QFile ini(kSysIni);
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray before = ini.readAll();
        // Closed so that the same object can be opened again below and read from the start.
        ini.close();

        QPointer<UpdaterDialog> dialog = manualCheck();
        QVERIFY(dialog);
        QVERIFY2(shownText(dialog).startsWith(QStringLiteral("Cannot check for updates: ") + reason),
                 qPrintable(shownText(dialog)));
        QVERIFY(!dialog->updateAvailable());
        QCOMPARE(m_server->requestCount(QStringLiteral("/fallback/updates.json")), fallbackRequests);
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QCOMPARE(ini.readAll(), before);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("labelNewVersion"))->text(),
                 QStringLiteral("Update check failed"));
        for (const char *offer : {"pushButtonUpdate", "pushButtonSkip"})
            QVERIFY(!button(dialog, offer)->isVisible());
        // The button that postpones an update serves as the closing button after a failure, with
        // its text changed to "Close".
        QPushButton *close = button(dialog, "pushButtonLater");
        QVERIFY(close->isVisible());
        QCOMPARE(close->text(), QStringLiteral("Close"));
        QTest::mouseClick(close, Qt::LeftButton);
        // Waits for the deletion, since it need not have happened by the time the click returns.
        QTRY_VERIFY(dialog.isNull());
    }

    // The same kind of broken body that a manual check reports gives no window and no message
    // here; the dialog just deletes itself.
    void silentFailureStaysSilent()
    {
        serveManifest(QStringLiteral("/primary/updates.json"), "{broken");
        QPointer<UpdaterDialog> dialog = new UpdaterDialog(nullptr);
        dialog->checkForUpdates();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 10000);
        QVERIFY(m_prompts->messages.isEmpty());
    }

    // The manifest names exactly the installed version, 3.0.0. Equal is not newer, so the
    // up-to-date text appears without an Update button.
    void lowerOrEqualVersionIsUpToDate()
    {
        serveManifest(QStringLiteral("/primary/updates.json"), manifest(QStringLiteral("3.0.0")));
        QPointer<UpdaterDialog> dialog = manualCheck();
        QCOMPARE(shownText(dialog), QStringLiteral("VorinTune3 is up to date!\n"));
        QVERIFY(!button(dialog, "pushButtonUpdate")->isVisible());
    }

    // The manifest holds both a download address and an open-url, and open-url wins: the click
    // hands it to the desktop and leaves the downloader alone. The stored version stays 3.0.0, as
    // nothing was installed.
    void openUrlGoesToTheDesktop()
    {
        serveManifest(QStringLiteral("/primary/updates.json"),
                      manifest(QStringLiteral("3.2.0"), QStringLiteral(",\"open-url\":\"https://www.example.com/get\"")));
        QPointer<UpdaterDialog> dialog = manualCheck();
        QTest::mouseClick(button(dialog, "pushButtonUpdate"), Qt::LeftButton);
        QCOMPARE(m_desktop->urls, QList<QUrl>{QUrl(QStringLiteral("https://www.example.com/get"))});
        QCOMPARE(MyIniFile::readValue(kSysIni, QStringLiteral("/Update/moduleVersion")), QStringLiteral("3.0.0"));
        QVERIFY(!dialog->downloader()->hasStarted());
    }

    // Only the JSON value true makes an update mandatory. A missing key and the text "yes" both
    // count as false; text is not converted.
    void mandatoryFlag_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("mandatory");
        QTest::newRow("absent") << QString() << false;
        QTest::newRow("true") << QStringLiteral(",\"mandatory-update\":true") << true;
        QTest::newRow("text yes") << QStringLiteral(",\"mandatory-update\":\"yes\"") << false;
    }
    void mandatoryFlag()
    {
        QFETCH(QString, extra);
        QFETCH(bool, mandatory);
        serveManifest(QStringLiteral("/primary/updates.json"), manifest(QStringLiteral("3.2.0"), extra));
        QPointer<UpdaterDialog> dialog = manualCheck();
        QCOMPARE(dialog->mandatoryUpdate(), mandatory);
    }

    // A newer version without an address, 3.5 against 3.0.0, is still offered. The click then ends
    // in a message, and neither the downloader nor the stored version changes.
    void offerWithoutDownloadAddressStartsNothing()
    {
        // Written out by hand because manifest() puts in a download address every time.
        serveManifest(QStringLiteral("/primary/updates.json"),
                      "{\"updates\":{\"windows\":{\"latest-version\":\"3.5\",\"changelog\":\"x\"}}}");
        QPointer<UpdaterDialog> dialog = manualCheck();
        QTest::mouseClick(button(dialog, "pushButtonUpdate"), Qt::LeftButton);
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("The update has no download address!")});
        QVERIFY(!dialog->downloader()->hasStarted());
        QCOMPARE(MyIniFile::readValue(kSysIni, QStringLiteral("/Update/moduleVersion")), QStringLiteral("3.0.0"));
    }

    // The second column is the address that named the first one, either a manifest or the start of
    // a redirect. The reason is a part of the expected refusal.
    void addressRule_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("reason"); // empty: followed
        const QString scheme = QStringLiteral("only http and https addresses are followed");
        const QString lessSafe = QStringLiteral("is not encrypted, while the one it came from is");
        QTest::newRow("https from https") << "https://a.example.com/u.zip" << "https://b.example.com/updates.json" << "";
        QTest::newRow("http from http") << "http://127.0.0.1:8080/u.zip" << "http://127.0.0.1/updates.json" << "";
        QTest::newRow("https from http") << "https://a.example.com/u.zip" << "http://127.0.0.1/updates.json" << "";
        // Without a source there is no encrypted address to fall back from, so plain http is
        // accepted.
        QTest::newRow("http without a source") << "http://127.0.0.1/u.zip" << "" << "";
        // From https the way may not lead to http. The next row applies the same rule to a
        // redirect within one server.
        QTest::newRow("http from https") << "http://a.example.com/u.zip" << "https://b.example.com/updates.json" << lessSafe;
        QTest::newRow("redirect https to http") << "http://a.example.com/u.zip" << "https://a.example.com/u.zip" << lessSafe;
        QTest::newRow("file") << "file:///etc/passwd" << "http://127.0.0.1/updates.json" << scheme;
        QTest::newRow("data") << "data:application/zip;base64,UEsFBgAAAAAAAAAAAAAAAAAAAAAAAA==" << "" << scheme;
        QTest::newRow("ftp") << "ftp://127.0.0.1/u.zip" << "http://127.0.0.1/updates.json" << scheme;
        QTest::newRow("no scheme") << "u.zip" << "" << scheme;
        // The scheme is http and passes the first rule, but the text after the colon is a path, so
        // there is no host to ask.
        QTest::newRow("no server") << "http:u.zip" << "" << "names no server";
    }
    // An accepted address gives an empty refusal; otherwise the text has to contain the expected
    // part.
    void addressRule()
    {
        QFETCH(QString, address);
        QFETCH(QString, from);
        QFETCH(QString, reason);
        const QString refused = UpdateNetwork::refusal(QUrl(address), QUrl(from));
        if (reason.isEmpty())
            QVERIFY2(refused.isEmpty(), qPrintable(refused));
        else
            QVERIFY2(refused.contains(reason), qPrintable(refused));
    }

    // Addresses of a manifest read over http from the loopback server: only http and
    // https ones are offered; any other refuses the check with the reason and starts
    // nothing.
    void manifestAddresses_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("offered");
        QTest::newRow("download http") << "download-url" << "http://127.0.0.1:9/u.zip" << true;
        QTest::newRow("download https") << "download-url" << "https://127.0.0.1:9/u.zip" << true;
        QTest::newRow("download file") << "download-url" << "file:///etc/passwd" << false;
        QTest::newRow("download data") << "download-url" << "data:application/zip;base64,UEsFBgAAAAAAAAAAAAAAAAAAAAAAAA=="
                                       << false;
        QTest::newRow("download ftp") << "download-url" << "ftp://127.0.0.1/u.zip" << false;
        // The download address beside it is a good one, so this row shows that one refused address
        // is enough to refuse the whole check.
        QTest::newRow("open file") << "open-url" << "file:///etc/passwd" << false;
        QTest::newRow("open https") << "open-url" << "https://www.example.com/get" << true;
    }
    void manifestAddresses()
    {
        QFETCH(QString, key);
        QFETCH(QString, address);
        QFETCH(bool, offered);
        // A row for open-url also gets a valid download address. Without it the check could fail
        // for a second reason.
        const QString entry = key == QLatin1String("download-url")
                                  ? QStringLiteral("\"download-url\":\"%1\"").arg(address)
                                  : QStringLiteral("\"download-url\":\"http://127.0.0.1:9/u.zip\",\"open-url\":\"%1\"")
                                        .arg(address);
        serveManifest(QStringLiteral("/primary/updates.json"),
                      QStringLiteral("{\"updates\":{\"windows\":{\"latest-version\":\"3.2.0\",%1,\"changelog\":\"x\"}}}")
                          .arg(entry)
                          .toUtf8());
        QPointer<UpdaterDialog> dialog = manualCheck();
        QVERIFY(dialog);
        // The Update button must be visible exactly in the rows that are offered.
        QCOMPARE(button(dialog, "pushButtonUpdate")->isVisible(), offered);
        if (offered) {
            QVERIFY(dialog->updateAvailable());
            // The checks below describe a refusal and do not hold for an offer.
            return;
        }
        QVERIFY2(shownText(dialog).startsWith(QStringLiteral("Cannot check for updates: only http and https addresses "
                                                             "are followed, not \"")),
                 qPrintable(shownText(dialog)));
        QVERIFY(m_desktop->urls.isEmpty());
        QVERIFY(!dialog->downloader()->hasStarted());
        QCOMPARE(MyIniFile::readValue(kSysIni, QStringLiteral("/Update/moduleVersion")), QStringLiteral("3.0.0"));
    }

    // Redirects of the manifest request: five are followed, the sixth is refused.
    void redirects_data()
    {
        QTest::addColumn<int>("hops");
        QTest::addColumn<bool>("read");
        QTest::newRow("five") << 5 << true;
        QTest::newRow("six") << 6 << false;
    }
    void redirects()
    {
        QFETCH(int, hops);
        QFETCH(bool, read);
        // The chain starts at /r0 and has to end at /r5 or /r6, where the next line puts the
        // manifest.
        serveRedirects(*m_server, hops);
        serveManifest(QStringLiteral("/r%1").arg(hops), manifest(QStringLiteral("3.1.0")));
        // Both addresses enter the same chain, so with six redirects the fallback cannot rescue
        // the check.
        useAddresses(QStringLiteral("/r0"), QStringLiteral("/r0"));
        QPointer<UpdaterDialog> dialog = manualCheck();
        QVERIFY(dialog);
        QCOMPARE(dialog->updateAvailable(), read);
        // With five redirects the manifest is fetched once and the fallback is not needed. With
        // six, the last address is not even requested.
        QCOMPARE(m_server->requestCount(QStringLiteral("/r%1").arg(hops)), read ? 1 : 0);
        if (!read)
            QVERIFY2(shownText(dialog).startsWith(QStringLiteral("Cannot check for updates: ")),
                     qPrintable(shownText(dialog)));
    }

    // The system's proxy settings carry the check: a manifest address no server answers
    // is reached through the proxy named in the environment.
    void systemProxyIsUsed()
    {
        HttpServer proxy;
        QVERIFY(proxy.listen());
        const QString unanswered = QStringLiteral("http://127.0.0.1:9/updates.json");
        HttpServer::Response r;
        r.body = manifest(QStringLiteral("3.4.0"));
        // A client sends a proxy the whole address in its request, so the answer is stored under
        // the full address and not under a path.
        proxy.setResponse(unanswered, r);
        // qgetenv() gives a null array for an unset variable and an empty one for a variable set
        // to nothing. The isNull() tests below need that difference to restore the old state
        // exactly.
        const QByteArray oldProxy = qgetenv("http_proxy");
        const QByteArray oldNoProxy = qgetenv("no_proxy");
        qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(proxy.port()).toUtf8());
        qunsetenv("no_proxy");
        UpdateNetwork::setSystemProxyUsed(true);
        UpdaterDialog::setManifestUrlsOverride(unanswered, unanswered);
        QPointer<UpdaterDialog> dialog = manualCheck();
        // Setting and environment are put back before the first QVERIFY below; a failing one
        // returns at once and would leave them changed for later tests.
        UpdateNetwork::setSystemProxyUsed(false);
        if (oldProxy.isNull())
            qunsetenv("http_proxy");
        else
            qputenv("http_proxy", oldProxy);
        if (!oldNoProxy.isNull())
            qputenv("no_proxy", oldNoProxy);
        QVERIFY(dialog);
        // The request is counted at the proxy under the full address, and once, so the primary
        // attempt succeeded through it.
        QCOMPARE(proxy.requestCount(unanswered), 1);
        QCOMPARE(dialog->latestVersion(), QStringLiteral("3.4.0"));
    }

    void updateHandsTheVersionToTheDownloader()
    {
        serveManifest(QStringLiteral("/primary/updates.json"), manifest(QStringLiteral("3.3.0")));
        QPointer<UpdaterDialog> dialog = manualCheck();
        // Held separately because the dialog is deleted further down while the downloader has to
        // live on.
        QPointer<Downloader> downloader = dialog->downloader();
        QTest::mouseClick(button(dialog, "pushButtonUpdate"), Qt::LeftButton);
        QVERIFY(downloader->hasStarted());
        // The name is the last part of the manifest's download address, which carries the version.
        QCOMPARE(downloader->fileName(), QStringLiteral("VorinTune3_3.3.0.zip"));
        // Recorded only once the new files are in place, not before the download.
        QCOMPARE(MyIniFile::readValue(kSysIni, QStringLiteral("/Update/moduleVersion")), QStringLiteral("3.0.0"));
        // A started download outlives the dialog.
        delete dialog.data();
        // Once started, the downloader no longer belongs to the dialog, so the test deletes it
        // itself.
        QVERIFY(downloader);
        delete downloader.data();
    }
};

// Supplies main() with the application object that the widgets need. The moc output is included
// below because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestUpdateCheck)
#include "tst_update_check.moc"
