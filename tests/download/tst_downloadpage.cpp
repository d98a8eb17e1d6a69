// The download pages and the window on their own (no drive): the watch run in poll list A,
// the read-outs, start refusals, start with the link closed, stop, progress, messages and
// the error state, language, and the window's page per link type.
#include "comm/canopenprotocol.h"
#include "comm/commdialog.h"
#include "comm/downloadconnectionchecker.h"
#include "comm/rs232protocol.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "core/mysubject.h"
#include "download/candownloadwidget.h"
#include "download/downloadwidget.h"
#include "download/rs232_downloadwidget.h"
#include "download/rs485downloadwidget.h"
#include "tests/download/downloadpagetestutil.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/testworkdir.h"

#include <QTranslator>
#include <QtTest>
#include <memory>

using namespace DownloadPageTest;

namespace {

// A relative path, so it is resolved against the working directory of the moment.
const QString kSysIni = QStringLiteral("./sys/sys.ini");
const QString kPathKey = QStringLiteral("/Firmware/firmwareFilePath");
// The two entries init() puts in poll list A. They stand for what is polled besides the page's own
// objects, and the tests check that they survive when the page's entries come and go.
const uint kStatus = 0x604100, kPos = 0x606300;

// The page has no parent, so the caller owns it and has to delete it; the tests put it in a
// unique_ptr. Any family other than CAN and RS485 gives the RS232 page.
DownloadPage *makePage(int family)
{
    switch (family) {
    case DownloadPage::CanFamily:
        return new CANDownloadWidget;
    case DownloadPage::Rs485Family:
        return new RS485DownloadWidget;
    default:
        return new RS232_DownloadWidget;
    }
}

// The shared rows of the tests that run once per family. The enum values are stored as int because
// the column and makePage() use int.
void addFamilies()
{
    QTest::addColumn<int>("family");
    QTest::newRow("CAN") << int(DownloadPage::CanFamily);
    QTest::newRow("RS485") << int(DownloadPage::Rs485Family);
    QTest::newRow("RS232") << int(DownloadPage::Rs232Family);
}

// Gives a link type that belongs to the family, so that the global link and the page under test
// agree. ChuangxinCAN serves as the example of the CAN types.
int linkOf(int family)
{
    return family == DownloadPage::CanFamily     ? int(ChuangxinCAN)
           : family == DownloadPage::Rs485Family ? int(RS485)
                                                 : int(RS232);
}

// The Chinese catalogue installed for the lifetime of the object.
struct Chinese
{
    Chinese()
    {
        // A failed load shows only in "loaded", so the tests check that flag before they compare
        // Chinese texts; otherwise they would fail later with misleading differences.
        loaded = translator.load(QStringLiteral(":/VorinTune3_CN.qm"));
        QCoreApplication::installTranslator(&translator);
    }
    // The body of the destructor runs before the members are destroyed, so the application lets go
    // of the translator while it still exists.
    ~Chinese() { QCoreApplication::removeTranslator(&translator); }
    // Installed by address, so it must stay in place and alive for as long as it is installed.
    QTranslator translator;
    bool loaded = false;
};

} // namespace

// The engines, the connection checker and Global are singletons that outlive each page, so one
// test's mode, link type, stages and poll list would leak into the next. init() and cleanup() put
// them back around every test function and every data row.
class TstDownloadPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void watchRun_data();
    void watchRun();
    void readOuts_data();
    void readOuts();
    void blankImageRefused_data();
    void blankImageRefused();
    void bootImageRefused_data();
    void bootImageRefused();
    void startWithLinkClosedAndStop_data();
    void startWithLinkClosedAndStop();
    void progressAndClock_data();
    void progressAndClock();
    void newFileResetsBarAndClock();
    void messages_data();
    void messages();
    void linkLostDuringDownload();
    void languageInDownloadMode();
    void pageBuiltDuringDownload_data();
    void pageBuiltDuringDownload();
    void windowPagePerLinkType_data();
    void windowPagePerLinkType();
    void windowKeepsOrReplacesPage();
    void windowPassesLanguageOn();

private:
    // A firmware file of size image bytes, remembered so that new pages load it.
    QString rememberFirmware(int size);
    // Made once in initTestCase() and kept for all tests, so files written by one test remain for
    // the following ones. Tests therefore name the file they want in the settings.
    std::unique_ptr<TestWorkDir> m_work;
};

void TstDownloadPage::initTestCase()
{
    m_work.reset(new TestWorkDir);
    QVERIFY(m_work->isValid());
    // The first calls to instance() are made here, after the work directory exists and before any
    // page does, so no test depends on which page happens to create an engine first.
    RS232Protocol::instance();
    CANopenProtocol::instance();
    MySubject::instance();
}

void TstDownloadPage::init()
{
    Global *g = Global::instance();
    g->m_connectionState = Closed;
    g->m_connectionType = RS232;
    g->m_protocolMode = NormalMode;
    {
        // The poll list is shared with code that takes the same spin lock, so it is replaced under
        // the lock. The inner braces release it before the settings file is written.
        std::lock_guard<MySpinLock> lock(g->m_spinLock);
        g->m_pollListA = {kStatus, kPos};
    }
    g->m_pollIndexA = 0;
    // A page loads the remembered file when it is built. An empty path gives each test a page
    // without firmware unless it calls rememberFirmware() or sets a path itself.
    MyIniFile::writeValue(kSysIni, kPathKey, QString());
}

// Runs after failed tests too, so it assumes nothing about how far a download got: it stops the
// check, clears the stage of every family and disarms whichever dialogue is still armed.
void TstDownloadPage::cleanup()
{
    Global *g = Global::instance();
    g->m_protocolMode = NormalMode;
    g->m_connectionState = Closed;
    DownloadConnectionChecker *c = DownloadConnectionChecker::instance();
    c->stopDownloadConnectCheck();
    c->RS232BootloaderStage = 0;
    c->m_rs485Stage = 0;
    c->m_canStage = 0;
    c->disarm(c->armedDialogue());
}

// Call it before the page is built, since the path is read then. Each call overwrites the same
// file, so a test that needs two files at once must write the second under another name.
QString TstDownloadPage::rememberFirmware(int size)
{
    const QString path = m_work->filePath(QStringLiteral("fw.vorin"));
    writeFile(path, firmwareText(size));
    MyIniFile::writeValue(kSysIni, kPathKey, path);
    return path;
}

void TstDownloadPage::watchRun_data() { addFamilies(); }

// Shown: the version and CRC objects join poll list A once, read next; hidden: they leave.
void TstDownloadPage::watchRun()
{
    QFETCH(int, family);
    Global *g = Global::instance();
    std::unique_ptr<DownloadPage> page(makePage(family));
    // Building the page adds nothing to the list; showing it does.
    QCOMPARE(g->pollList(Global::ListA), (QList<uint>{kStatus, kPos}));
    page->show();
    QCOMPARE(g->pollList(Global::ListA), (QList<uint>{kStatus, kPos, 0x100A00, 0x1F5601}));
    // Index 1 is kPos, the entry just before the new pair, so the next step of the cursor reaches
    // 0x100A00 at index 2.
    QCOMPARE(g->pollCursor(Global::ListA), 1);
    // A second show event without a hide in between must not add the two objects again.
    // sendEvent() delivers it before it returns, so the list can be compared at once.
    QShowEvent again;
    QApplication::sendEvent(page.get(), &again);
    QCOMPARE(g->pollList(Global::ListA), (QList<uint>{kStatus, kPos, 0x100A00, 0x1F5601}));
    page->hide();
    QCOMPARE(g->pollList(Global::ListA), (QList<uint>{kStatus, kPos}));
    page->show();
    QCOMPARE(g->pollList(Global::ListA).size(), 4);
    page.reset();
}

void TstDownloadPage::readOuts_data()
{
    QTest::addColumn<uint>("od");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("crc");
    QTest::addColumn<QString>("version");
    QTest::newRow("version text") << 0x100A00u << QStringLiteral("VORIN_V3_0_0") << true << QString()
                                  << QStringLiteral("VORIN_V3_0_0");
    QTest::newRow("version with a point")
        << 0x100A00u << QStringLiteral("3.1") << true << QString() << QStringLiteral("3.1");
    // The CRC arrives as decimal text and is shown as capital hex: 2712847316 = 0xA1B2C3D4. The
    // value lies above 2147483647, the largest signed 32-bit number, so it has to be parsed as
    // unsigned.
    QTest::newRow("CRC") << 0x1F5601u << QStringLiteral("2712847316") << true << QStringLiteral("A1B2C3D4")
                         << QString();
    QTest::newRow("CRC zero") << 0x1F5601u << QStringLiteral("0") << true << QStringLiteral("0") << QString();
    // Text that is no number reads as 0, while the failed read in the next row empties the box.
    // The two cases stay distinguishable on the page.
    QTest::newRow("CRC not a number") << 0x1F5601u << QStringLiteral("x1") << true << QStringLiteral("0") << QString();
    QTest::newRow("CRC read failed") << 0x1F5601u << QStringLiteral("Object_Not_Exist") << false << QString()
                                     << QString();
    QTest::newRow("other object") << kStatus << QStringLiteral("17") << true << QString() << QString();
}

void TstDownloadPage::readOuts()
{
    QFETCH(uint, od);
    QFETCH(QString, value);
    QFETCH(bool, ok);
    QFETCH(QString, crc);
    QFETCH(QString, version);
    RS485DownloadWidget page;
    // Fills the box first (123 is shown as 7B), so that the empty text expected below proves the
    // failed read cleared it and not that it was never filled.
    if (od == 0x1F5601u && !ok)
        emit MySubject::instance()->updateData(od, QStringLiteral("123"), true); // an earlier value
    emit MySubject::instance()->updateData(od, value, ok);
    QCOMPARE(crcBox(&page)->text(), crc);
    QCOMPARE(versionBox(&page)->text(), version);
}

void TstDownloadPage::blankImageRefused_data() { addFamilies(); }

// An image of blanks and line ends is no firmware: the warning, nothing else changes.
void TstDownloadPage::blankImageRefused()
{
    QFETCH(int, family);
    const QString path = m_work->filePath(QStringLiteral("blank.vorin"));
    QVERIFY(writeFile(path, header() + " \t \n"));
    MyIniFile::writeValue(kSysIni, kPathKey, path);
    Global::instance()->m_connectionType = linkOf(family);
    PromptRecorder prompts;
    std::unique_ptr<DownloadPage> page(makePage(family));
    // A marker value. The refused start must return before it touches the stage, so 6 has to be
    // there at the end.
    page->stageWord() = 6;
    downloadButton(page.get())->click();
    QCOMPARE(prompts.titles(), QStringList{QStringLiteral("Warning")});
    QCOMPARE(prompts.texts(), QStringList{QStringLiteral("You should load firmware first!")});
    QCOMPARE(downloadButton(page.get())->text(), QStringLiteral("Download"));
    QVERIFY(loadButton(page.get())->isEnabled());
    QCOMPARE(Global::instance()->m_protocolMode.load(), int(NormalMode));
    QCOMPARE(page->stageWord().load(), 6);
}

void TstDownloadPage::bootImageRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("problem");
    // Exactly one full block, the base for the cases below: less than a block, a block and two
    // characters more, and a good block whose header names no kind.
    const QByteArray block(RS232Protocol::kBootBlockSize, 'A');
    // The expected text comes from the engine's own check, so the test proves that the page passes
    // the reason on, whatever its wording. The image is given there in small letters because
    // loading a file lowers its case.
    QTest::newRow("shorter than a block") << header() + "ABC\n"
                                          << RS232Protocol::bootImageProblem("abc\n", QStringLiteral("vt100"));
    QTest::newRow("partial block") << header() + block + "AB\n"
                                   << RS232Protocol::bootImageProblem(block + "ab\n", QStringLiteral("vt100"));
    // The header line lacks the "is ... firmware" part that names the kind, so the kind is empty
    // and the image is refused although its length fits.
    QTest::newRow("no kind") << QByteArray("Drive.ff.V1\n") + block + '\n'
                             << RS232Protocol::bootImageProblem(block + '\n', QString());
}

// RS232: an image the bootloader cannot take is refused before the start.
void TstDownloadPage::bootImageRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, problem);
    // An empty text means that the engine accepts the image, and the row would then test no
    // refusal.
    QVERIFY(!problem.isEmpty());
    const QString path = m_work->filePath(QStringLiteral("boot.vorin"));
    QVERIFY(writeFile(path, file));
    MyIniFile::writeValue(kSysIni, kPathKey, path);
    PromptRecorder prompts;
    RS232_DownloadWidget page;
    page.stageWord() = 7;
    downloadButton(&page)->click();
    QCOMPARE(prompts.titles(), QStringList{QStringLiteral("Warning")});
    QCOMPARE(prompts.texts(), QStringList{problem});
    QCOMPARE(downloadButton(&page)->text(), QStringLiteral("Download"));
    QCOMPARE(Global::instance()->m_protocolMode.load(), int(NormalMode));
    QCOMPARE(page.stageWord().load(), 7);
}

void TstDownloadPage::startWithLinkClosedAndStop_data() { addFamilies(); }

// Download with the link closed: the page waits in download mode with the first stage set;
// Stop returns it to reading and says so in the log.
void TstDownloadPage::startWithLinkClosedAndStop()
{
    QFETCH(int, family);
    // Two whole blocks, because the RS232 page refuses an image that ends in a partial block.
    rememberFirmware(2 * RS232Protocol::kBootBlockSize);
    Global *g = Global::instance();
    g->m_connectionType = linkOf(family);
    PromptRecorder prompts;
    std::unique_ptr<DownloadPage> page(makePage(family));
    // The stage and the bar get values that a start has to replace, so the checks below cannot
    // pass on leftovers.
    page->stageWord() = 6;
    bar(page.get())->setValue(40);
    QTest::mouseClick(downloadButton(page.get()), Qt::LeftButton);
    QVERIFY(prompts.messages.isEmpty());
    QCOMPARE(downloadButton(page.get())->text(), QStringLiteral("Stop"));
    QVERIFY(!loadButton(page.get())->isEnabled());
    QCOMPARE(bar(page.get())->value(), 0);
    QCOMPARE(g->m_protocolMode.load(), int(DownloadMode));
    // The RS232 dialogue begins at stage 1, the other two at 0.
    QCOMPARE(page->stageWord().load(), family == DownloadPage::Rs232Family ? 1 : 0);

    QTest::mouseClick(downloadButton(page.get()), Qt::LeftButton);
    QCOMPARE(downloadButton(page.get())->text(), QStringLiteral("Download"));
    QVERIFY(loadButton(page.get())->isEnabled());
    QVERIFY(log(page.get())->toPlainText().endsWith(QStringLiteral("\nDownload stopped!")));
    // Leaving download mode is the rule checked here; which of the other modes follows is left
    // open.
    QVERIFY(g->m_protocolMode.load() != DownloadMode);
}

void TstDownloadPage::progressAndClock_data() { addFamilies(); }

// The bar follows the engine; the clock shows seconds with three decimals. At 100 the image
// is sent but the engine's end is still to come: the page stays busy and takes no click
// until the engine reports its end.
void TstDownloadPage::progressAndClock()
{
    QFETCH(int, family);
    rememberFirmware(2 * RS232Protocol::kBootBlockSize);
    Global::instance()->m_connectionType = linkOf(family);
    std::unique_ptr<DownloadPage> page(makePage(family));
    downloadButton(page.get())->click();
    QCOMPARE(downloadButton(page.get())->text(), QStringLiteral("Stop"));
    // The test emits the engine's signals itself, so no drive is needed. The QTRY checks run the
    // event loop and hold whether the page's slot is called directly or through the queue.
    emit page->engine()->sigProgress(37);
    QTRY_COMPARE(bar(page.get())->value(), 37);
    QCOMPARE(downloadButton(page.get())->text(), QStringLiteral("Stop"));
    // The engine reports milliseconds: 1500 shows as 1.5, and 61234 as 61.234, without a change to
    // minutes.
    emit page->engine()->updateDownloadTime(1500);
    QTRY_COMPARE(lcd(page.get())->value(), 1.5);
    emit page->engine()->updateDownloadTime(61234);
    QTRY_COMPARE(lcd(page.get())->value(), 61.234);
    emit page->engine()->sigProgress(100);
    QTRY_COMPARE(bar(page.get())->value(), 100);
    QVERIFY(!downloadButton(page.get())->isEnabled());
    QVERIFY(!loadButton(page.get())->isEnabled());
    // A mouse click goes through the widget's event handling, where a disabled button ignores it,
    // so the text, the log and the mode must all stay as they were.
    QTest::mouseClick(downloadButton(page.get()), Qt::LeftButton);
    QCOMPARE(downloadButton(page.get())->text(), QStringLiteral("Stop"));
    QVERIFY(!log(page.get())->toPlainText().contains(QStringLiteral("Download stopped!")));
    QCOMPARE(Global::instance()->m_protocolMode.load(), int(DownloadMode));

    emit page->engine()->sigShowMsg(QStringLiteral("Download Status"), QStringLiteral("Download Finished!"));
    QTRY_COMPARE(downloadButton(page.get())->text(), QStringLiteral("Download"));
    QVERIFY(downloadButton(page.get())->isEnabled());
    QVERIFY(loadButton(page.get())->isEnabled());
    QVERIFY(!barIsRed(page.get()));
    // The end frees the buttons but leaves the bar at 100 and the clock at its last reading, so
    // the result of the run can still be read.
    QCOMPARE(bar(page.get())->value(), 100);
    QCOMPARE(lcd(page.get())->value(), 61.234);
}

// The bar and the clock of the last run stay until another file is loaded, which resets
// them; a file that cannot be opened is no new file and keeps them.
void TstDownloadPage::newFileResetsBarAndClock()
{
    // 100 bytes are enough here: the whole-block rule is checked on the RS232 page, and this test
    // uses RS485.
    rememberFirmware(100);
    Global::instance()->m_connectionType = RS485;
    RS485DownloadWidget page;
    downloadButton(&page)->click();
    emit page.engine()->updateDownloadTime(2500);
    emit page.engine()->sigProgress(100);
    emit page.engine()->sigShowMsg(QStringLiteral("Download Status"), QStringLiteral("Download Finished!"));
    // The end was emitted last, so once Load File is free the time and the progress sent before it
    // have been handled too.
    QTRY_VERIFY(loadButton(&page)->isEnabled());
    QCOMPARE(bar(&page)->value(), 100);
    QCOMPARE(lcd(&page)->value(), 2.5);

    PromptRecorder prompts;
    // The recorder answers the page's file dialog with this path, which names no existing file.
    // Without the recorder the click would open a real dialog and block the test.
    prompts.files << m_work->filePath(QStringLiteral("missing.vorin"));
    QTest::mouseClick(loadButton(&page), Qt::LeftButton);
    QCOMPARE(bar(&page)->value(), 100);
    QCOMPARE(lcd(&page)->value(), 2.5);

    const QString other = m_work->filePath(QStringLiteral("other.vorin"));
    QVERIFY(writeFile(other, firmwareText(50)));
    prompts.files << other;
    QTest::mouseClick(loadButton(&page), Qt::LeftButton);
    QCOMPARE(pathBox(&page)->toPlainText(), other);
    QCOMPARE(bar(&page)->value(), 0);
    QCOMPARE(lcd(&page)->value(), 0.0);
}

// The rows fix when the bar turns red: the title is the English "Warning", or its translation in
// the language now installed. Hence the English title is red on a Chinese page, but the Chinese
// title is not red on an English one.
void TstDownloadPage::messages_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("red");
    QTest::newRow("English warning") << false << QStringLiteral("Warning") << true;
    QTest::newRow("status") << false << QStringLiteral("Download Status") << false;
    QTest::newRow("Chinese warning") << true << QStringLiteral("警告") << true;
    QTest::newRow("English warning, Chinese page") << true << QStringLiteral("Warning") << true;
    QTest::newRow("Chinese status") << true << QStringLiteral("下载状态") << false;
    QTest::newRow("Chinese warning, English page") << false << QStringLiteral("警告") << false;
}

// Every message is the end of the download: it goes to the log, frees Load File, stops the
// clock and shows the button idle; a warning also turns the bar red.
void TstDownloadPage::messages()
{
    QFETCH(bool, chinese);
    QFETCH(QString, title);
    QFETCH(bool, red);
    // Declared before the page, so the catalogue is installed when the page is built and is
    // removed after the page is gone.
    std::unique_ptr<Chinese> cn(chinese ? new Chinese : nullptr);
    QVERIFY(!cn || cn->loaded);
    rememberFirmware(100);
    Global::instance()->m_connectionType = ChuangxinCAN;
    CANDownloadWidget page;
    page.changeLanguage();
    downloadButton(&page)->click();
    const QString stop = chinese ? QStringLiteral("停止") : QStringLiteral("Stop");
    QCOMPARE(downloadButton(&page)->text(), stop);
    // Sent by the checker and not by the engine, since the page has to listen to both. The angle
    // brackets show that the text reaches the log literally; taken as markup, "<something>" would
    // vanish from it.
    emit DownloadConnectionChecker::instance()->sigShowMsg(title, QStringLiteral("<something> happened"));
    QTRY_VERIFY(loadButton(&page)->isEnabled());
    QVERIFY(log(&page)->toPlainText().endsWith(title + QStringLiteral(": <something> happened")));
    // The title is bold: this is the style Qt writes into the HTML just before bold text.
    QVERIFY(log(&page)->toHtml().contains(QStringLiteral("font-weight:600;\">") + title));
    QCOMPARE(barIsRed(&page), red);
    QCOMPARE(downloadButton(&page)->text(), chinese ? QStringLiteral("下载") : QStringLiteral("Download"));
    QVERIFY(downloadButton(&page)->isEnabled());
    // A tick the engine sent before it heard of the end leaves the clock where it stopped.
    emit page.engine()->updateDownloadTime(4321);
    // The check is that nothing happens, so it needs a real wait for a late tick to arrive; a QTRY
    // check would pass at once, before the tick could do harm.
    QTest::qWait(20);
    QCOMPARE(lcd(&page)->value(), 0.0);
    // The bar as the user sees it: a red or green chunk.
    bar(&page)->setValue(50);
    // At 50 of 100 the chunk fills about the left 100 of the 200 pixels, so the point (20, 20)
    // lies inside it at half height. The colour limits leave room for shading by the style: the
    // red of the error state is 237, 14, 12.
    bar(&page)->resize(200, 40);
    const QColor chunk = bar(&page)->grab().toImage().pixelColor(20, 20);
    QVERIFY2(red ? chunk.red() > 200 && chunk.green() < 60 : chunk.green() > 150 && chunk.red() < 100,
             qPrintable(chunk.name()));
}

// The link closes during a download: error state, Load File free.
void TstDownloadPage::linkLostDuringDownload()
{
    rememberFirmware(100);
    Global *g = Global::instance();
    g->m_connectionType = RS485;
    RS485DownloadWidget page;
    downloadButton(&page)->click();
    QCOMPARE(downloadButton(&page)->text(), QStringLiteral("Stop"));
    // commSignal() carries no value; the page reads the state from Global, so the state has to be
    // set before the signal is emitted.
    g->m_connectionState = Offline;
    emit CommDialog::instance()->commSignal();
    QVERIFY(barIsRed(&page));
    QCOMPARE(downloadButton(&page)->text(), QStringLiteral("Download"));
    QVERIFY(loadButton(&page)->isEnabled());
    // The error state does not leave download mode. The mode alone therefore does not tell that a
    // download is running, which matters for a page built later.
    QCOMPARE(g->m_protocolMode.load(), int(DownloadMode));
    // Opened again: nothing changes.
    g->m_connectionState = Opened;
    // Takes the red away by hand, so that a signal for the opened link which wrongly set the error
    // state again would show.
    bar(&page)->setStyleSheet(QString());
    emit CommDialog::instance()->commSignal();
    QVERIFY(!barIsRed(&page));
}

// A language switch while in download mode: "Stop" in the new language, read-outs empty.
void TstDownloadPage::languageInDownloadMode()
{
    rememberFirmware(100);
    Global::instance()->m_connectionType = ChuangxinCAN;
    CANDownloadWidget page;
    emit MySubject::instance()->updateData(0x100A00, QStringLiteral("VORIN_V3_0_0"), true);
    // Decimal 255 shows as FF, which proves that the box was filled before the language switch
    // empties it.
    emit MySubject::instance()->updateData(0x1F5601, QStringLiteral("255"), true);
    QCOMPARE(crcBox(&page)->text(), QStringLiteral("FF"));
    // The mode is set directly and no download is started: changeLanguage() chooses between "Stop"
    // and "Download" by the mode, as the second switch at the end confirms with the normal mode.
    Global::instance()->m_protocolMode = DownloadMode;
    Chinese cn;
    QVERIFY(cn.loaded);
    page.changeLanguage();
    QCOMPARE(downloadButton(&page)->text(), QStringLiteral("停止"));
    QCOMPARE(loadButton(&page)->text(), QStringLiteral("加载文件"));
    QVERIFY(crcBox(&page)->text().isEmpty());
    QVERIFY(versionBox(&page)->text().isEmpty());
    Global::instance()->m_protocolMode = NormalMode;
    page.changeLanguage();
    QCOMPARE(downloadButton(&page)->text(), QStringLiteral("下载"));
}

// "armed" is the family whose dialogue the checker holds when the new page is built, or
// NoDialogue. Only with its own family armed may the page take over the engine's file.
void TstDownloadPage::pageBuiltDuringDownload_data()
{
    QTest::addColumn<int>("armed");
    QTest::addColumn<bool>("ownFile");
    QTest::newRow("own family armed") << int(DownloadPage::CanFamily) << true;
    QTest::newRow("mode left from a failed download") << int(DownloadConnectionChecker::NoDialogue) << false;
    QTest::newRow("other family armed") << int(DownloadPage::Rs485Family) << false;
}

// A CAN page started a download of file A (link closed, waiting for it) and went away; file
// B is remembered now. A CAN page built then shows A, the file its engine flashes, busy
// with Load File off, while the download is still armed; otherwise it shows B and its
// engine holds B's image, never A's.
void TstDownloadPage::pageBuiltDuringDownload()
{
    QFETCH(int, armed);
    QFETCH(bool, ownFile);
    Global *g = Global::instance();
    g->m_connectionType = ChuangxinCAN;
    const QString fileA = rememberFirmware(100);
    std::unique_ptr<CANDownloadWidget> first(new CANDownloadWidget);
    downloadButton(first.get())->click();
    QCOMPARE(downloadButton(first.get())->text(), QStringLiteral("Stop"));
    // Destroys the page without pressing Stop, so the mode stays at download and the checker stays
    // armed for CAN.
    first.reset();
    DownloadConnectionChecker *checker = DownloadConnectionChecker::instance();
    if (armed != DownloadPage::CanFamily) {
        // Ends the CAN dialogue and arms the one this row asks for. The mode is left alone, so the
        // rows differ in the armed dialogue alone.
        checker->disarm(checker->armedDialogue());
        checker->arm(armed);
    }
    const QString fileB = m_work->filePath(QStringLiteral("b.vorin"));
    // File B differs from A in kind, CRC, version and image, so the log and the engine's image
    // each show which file was loaded.
    QVERIFY(writeFile(fileB, QByteArrayLiteral("VT200 is vt200 firmware.b2.V4_0_0\nBBBBBBBB\n")));
    MyIniFile::writeValue(kSysIni, kPathKey, fileB);

    CANDownloadWidget page;
    CANopenProtocol *e = CANopenProtocol::instance();
    // Download mode holds in every row, so it cannot be what decides between the two files.
    QCOMPARE(g->m_protocolMode.load(), int(DownloadMode));
    if (ownFile) {
        QCOMPARE(pathBox(&page)->toPlainText(), fileA);
        QVERIFY(log(&page)->toPlainText().startsWith(QStringLiteral("VT100")));
        // The engine holds what follows the header line, in small letters and with the final line
        // end: 100 image characters and one '\n'.
        QCOMPARE(engineImage(e), firmwareText(100).mid(header().size()).toLower());
        QCOMPARE(downloadButton(&page)->text(), QStringLiteral("Stop"));
        QVERIFY(downloadButton(&page)->isEnabled());
        QVERIFY(!loadButton(&page)->isEnabled());
        // Stop ends it, as on the page that started it.
        downloadButton(&page)->click();
        QCOMPARE(downloadButton(&page)->text(), QStringLiteral("Download"));
        // Stop on the new page has to disarm the dialogue the first page armed, or the checker
        // would go on waiting for a link.
        QCOMPARE(checker->armedDialogue(), int(DownloadConnectionChecker::NoDialogue));
    } else {
        QCOMPARE(pathBox(&page)->toPlainText(), fileB);
        QVERIFY(log(&page)->toPlainText().startsWith(QStringLiteral("VT200")));
        QCOMPARE(engineImage(e), QByteArray("bbbbbbbb\n"));
        QCOMPARE(downloadButton(&page)->text(), QStringLiteral("Download"));
        QVERIFY(loadButton(&page)->isEnabled());
    }
    // Response supervision stays off in download mode.
    QVERIFY(!g->m_connectTimer || !g->m_connectTimer->isActive());
}

// The types are given as plain numbers so that values outside the known range can be tested: 2 to
// 4 share the CAN page, and 7 and -1 fall back to the RS232 page.
void TstDownloadPage::windowPagePerLinkType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("page");
    QTest::newRow("RS232") << 0 << QStringLiteral("RS232_DownloadWidget");
    QTest::newRow("RS485") << 1 << QStringLiteral("RS485DownloadWidget");
    QTest::newRow("PeakCAN") << 2 << QStringLiteral("CANDownloadWidget");
    QTest::newRow("ChuangxinCAN") << 3 << QStringLiteral("CANDownloadWidget");
    QTest::newRow("ZlgCAN") << 4 << QStringLiteral("CANDownloadWidget");
    QTest::newRow("above the CAN types") << 7 << QStringLiteral("RS232_DownloadWidget");
    QTest::newRow("negative") << -1 << QStringLiteral("RS232_DownloadWidget");
}

void TstDownloadPage::windowPagePerLinkType()
{
    QFETCH(int, type);
    QFETCH(QString, page);
    Global::instance()->m_connectionType = type;
    DownloadWidget window;
    QCOMPARE(window.objectName(), QStringLiteral("DownloadWidget"));
    QVERIFY(window.page());
    QCOMPARE(QString::fromLatin1(window.page()->metaObject()->className()), page);
    QCOMPARE(window.findChildren<DownloadPage *>().size(), 1);
    QCOMPARE(window.page()->parentWidget(), &window);
}

// A link of the same family keeps the page with its log and bar; another family gets a new
// page (RS232 to RS485 too, although both use the serial engine).
void TstDownloadPage::windowKeepsOrReplacesPage()
{
    rememberFirmware(100);
    Global *g = Global::instance();
    g->m_connectionType = PeakCAN;
    DownloadWidget window;
    window.show();
    // A QPointer turns null when its page is deleted, so it tells a kept page from a replaced one
    // without touching freed memory.
    QPointer<DownloadPage> first = window.page();
    emit DownloadConnectionChecker::instance()->sigShowMsg(QStringLiteral("Note"), QStringLiteral("kept"));
    QTRY_VERIFY(log(first)->toPlainText().endsWith(QStringLiteral("Note: kept")));
    // Together with the log line, 42 marks this page: a new page would start with the bar at 0.
    bar(first)->setValue(42);
    // From one CAN type to another, with the link opened and closed again. Neither signal may
    // replace the page.
    g->m_connectionType = ChuangxinCAN;
    g->m_connectionState = Opened;
    emit CommDialog::instance()->commSignal();
    g->m_connectionState = Closed;
    emit CommDialog::instance()->commSignal();
    QCOMPARE(window.page(), first.data());
    QVERIFY(log(first)->toPlainText().endsWith(QStringLiteral("Note: kept")));
    QCOMPARE(bar(first)->value(), 42);

    g->m_connectionType = RS232;
    emit CommDialog::instance()->commSignal();
    // Checked straight after the signal, without running the event loop, so the old page has to be
    // deleted at once and not by a deferred delete.
    QVERIFY(first.isNull());
    QPointer<DownloadPage> serial = window.page();
    QCOMPARE(QString::fromLatin1(serial->metaObject()->className()), QStringLiteral("RS232_DownloadWidget"));
    g->m_connectionType = RS485;
    emit CommDialog::instance()->commSignal();
    QVERIFY(serial.isNull());
    QCOMPARE(QString::fromLatin1(window.page()->metaObject()->className()), QStringLiteral("RS485DownloadWidget"));
    QCOMPARE(bar(window.page())->value(), 0);
    // The window is already visible, so a page put in later has to be shown explicitly; a child
    // added to a visible parent stays hidden otherwise.
    QTRY_VERIFY(window.page()->isVisible());
    // The replaced pages left one watch run behind, which the page shown now owns.
    const QList<uint> listA = g->pollList(Global::ListA);
    QCOMPARE(listA.count(0x1F5601), 1);
    window.hide();
    QCOMPARE(g->pollList(Global::ListA), (QList<uint>{kStatus, kPos}));
}

// The window passes a language switch on to whichever page it shows.
void TstDownloadPage::windowPassesLanguageOn()
{
    Global *g = Global::instance();
    // A type outside the known range, so the window starts with its fallback page, and the switch
    // must reach that one as well.
    g->m_connectionType = 9;
    DownloadWidget window;
    // Installed after the window was built, so the page begins in English and the Chinese text can
    // come from the signal alone.
    Chinese cn;
    QVERIFY(cn.loaded);
    emit window.sigLanguageChanged();
    QCOMPARE(downloadButton(window.page())->text(), QStringLiteral("下载"));
    g->m_connectionType = RS485;
    emit CommDialog::instance()->commSignal();
    // The page was replaced by the commSignal() above, so this emit shows that the window forwards
    // to the present page and not to the one it started with.
    emit window.sigLanguageChanged();
    QCOMPARE(loadButton(window.page())->text(), QStringLiteral("加载文件"));
}

QTEST_MAIN(TstDownloadPage)
#include "tst_downloadpage.moc"
