// The download window end to end against the simulated drive, on all three links: RS485 and
// RS232 over a pseudo-terminal, CAN through the ControlCAN adapter on a virtual bus, each
// link opened through the connection dialog. Load File, Download, and what the user sees:
// the drive's image, the bar, the clock, the log, the read-outs afterwards; the faults,
// Stop in each stage, a start with the link closed, refused images.
#include "comm/canopenprotocol.h"
#include "comm/canthread.h"
#include "comm/commdialog.h"
#include "comm/downloadconnectionchecker.h"
#include "comm/myserialport.h"
#include "comm/rs232protocol.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "core/mysubject.h"
#include "download/candownloadwidget.h"
#include "download/downloadwidget.h"
#include "tests/download/downloadpagetestutil.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/serialdrain.h"
#include "tests/support/settle.h"
#include "tests/support/simdrivefixture.h"
#include "tests/support/testworkdir.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtTest>
#include <memory>

using namespace DownloadPageTest;

namespace {

const uint kStatus = 0x604100;
constexpr int kBlock = RS232Protocol::kBootBlockSize;
// The watchdog's period where a fault is to end through it (three silent periods); every
// other download runs with the program's own period, so that a busy machine that holds
// the replies back for a moment is not taken for a silent drive.
constexpr int kQuickWatchdogMs = 250;
// The pauses of a download, shortened; longer than the drive's 20 ms frame gap, so that the
// greeting "hi" that reaches a running drive is dropped before the bootloader request comes
// (otherwise the two run together and only the watchdog's repeat gets the request through).
constexpr int kPauseMs = 100;

bool isCan(int type) { return type == ChuangxinCAN || type == PeakCAN; }

QString linkName(int type)
{
    return isCan(type) ? QStringLiteral("CAN") : type == RS485 ? QStringLiteral("RS485") : QStringLiteral("RS232");
}

quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

template <typename T>
T *dialogChild(const char *name)
{
    return CommDialog::instance()->findChild<T *>(QLatin1String(name));
}

} // namespace

class TstDownloadPageE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void download_data();
    void download();
    void faults_data();
    void faults();
    void stopInStage_data();
    void stopInStage();
    void stopDuringStartWait();
    void linkClosedAtStart_data();
    void linkClosedAtStart();
    void refusedImages_data();
    void refusedImages();
    void otherLinkAfterFailedDownload();
    void recoveryAfterFailedDownload();
    void noNewImageDuringTransfer_data();
    void noNewImageDuringTransfer();
    void clickBeforeEngineEnd_data();
    void clickBeforeEngineEnd();
    void rebuiltBeforeEngineEnd_data();
    void rebuiltBeforeEngineEnd();

private:
    // The drive serving a link: the CAN drive where a test has one beside the serial one.
    SimDriveFixture &sim(int type) const { return isCan(type) && m_canSim ? *m_canSim : *m_sim; }
    // Fills the connection dialog's tab of the link with the drive's port and clicks Open.
    void clickOpen(int type);
    void openLink(int type);
    // A firmware file whose image line is image; the recorder answers the next dialog with
    // it.
    QString firmwareFile(const QByteArray &image);
    void buildWindow();
    DownloadPage *page() const { return m_window->page(); }
    void loadFile(const QString &path);
    // Requests the drive logged that belong to a download (anything but reads).
    int downloadRequests() { return downloadRequests(*m_sim); }
    static int downloadRequests(SimDriveFixture &drive);
    // An RS485 download of file that fails: the drive falls silent while segments go out,
    // the watchdog gives up and the link is lost.
    void failRs485Download(const QString &file);
    QString lastLogLine() const;

    std::unique_ptr<TestWorkDir> m_work;
    std::unique_ptr<SimDriveFixture> m_sim;
    std::unique_ptr<SimDriveFixture> m_canSim;
    std::unique_ptr<PromptRecorder> m_prompts;
    std::unique_ptr<DownloadWidget> m_window;
};

void TstDownloadPageE2E::initTestCase()
{
    qRegisterMetaType<QByteArray>();
    m_work.reset(new TestWorkDir);
    QVERIFY(m_work->isValid());
    Global *g = Global::instance();
    g->m_datFilePath = QStringLiteral("./vorin.dat3");
    g->loadDatabase();
    g->initAbortCodeNames();
    QVERIFY(g->hasOD(kStatus));
    MySubject::instance();
    RS232Protocol::instance();
    CANopenProtocol::instance();
    ProtocolEngine::setDownloadPauseOverride(kPauseMs);
    RS232Protocol::setBootResultDelayOverride(120);
    DownloadConnectionChecker::setTickOverride(0);
}

void TstDownloadPageE2E::init()
{
    m_prompts.reset(new PromptRecorder);
    m_sim.reset(new SimDriveFixture(QFileInfo(QStringLiteral("vorin.dat3")).absoluteFilePath()));
    Global *g = Global::instance();
    {
        std::lock_guard<MySpinLock> lock(g->m_spinLock);
        g->m_pollListA = {kStatus};
        g->m_pollListB.clear();
    }
    g->m_pollIndexA = 0;
    g->m_connectionState = Closed;
    g->m_protocolMode = FormulaMode;
    CommDialog::resetInstance();
}

void TstDownloadPageE2E::cleanup()
{
    m_window.reset();
    CommDialog::resetInstance();
    Global *g = Global::instance();
    DownloadConnectionChecker *c = DownloadConnectionChecker::instance();
    c->stopDownloadConnectCheck();
    g->stopConnectCheck();
    g->m_connectionState = Closed;
    g->m_protocolMode = FormulaMode;
    RS232Protocol::instance()->stopDownloadTimer();
    CANopenProtocol::instance()->stopDownloadTimer();
    RS232Protocol::instance()->close();
    CANThread::instance()->closeCAN();
    m_sim.reset();
    m_canSim.reset();
    m_prompts.reset();
    c->RS232BootloaderStage = 0;
    c->m_rs485Stage = 0;
    c->m_canStage = 0;
    c->disarm(c->armedDialogue());
    ProtocolEngine::setDownloadPauseOverride(kPauseMs);
    RS232Protocol::setBootResultDelayOverride(120);
    DownloadConnectionChecker::setTickOverride(0);
    qunsetenv(MySerialPort::kExtraPortsVariable);
    QTest::qWait(20);
}

void TstDownloadPageE2E::cleanupTestCase() { m_work.reset(); }

void TstDownloadPageE2E::clickOpen(int type)
{
    CommDialog *d = CommDialog::instance();
    if (isCan(type)) {
        const QString iface = sim(type).canInterface();
        qputenv("VT_CONTROLCAN_PLUGIN", "virtualcan");
        qputenv("VT_CONTROLCAN_INTERFACE", (iface.left(iface.size() - 1) + QStringLiteral("%1")).toUtf8());
        dialogChild<QComboBox>("comboBoxCANTypes")->setCurrentText(QStringLiteral("chuangxinCAN"));
        d->updateCANPort();
        dialogChild<QComboBox>("comboBoxCANBauds")->setCurrentText(QStringLiteral("500 KBit/s"));
        dialogChild<QLineEdit>("lineEditCANDriverID")->setText(QStringLiteral("1"));
        QTest::mouseClick(dialogChild<QPushButton>("pushButtonOpenCAN"), Qt::LeftButton);
        return;
    }
    qputenv(MySerialPort::kExtraPortsVariable, sim(type).serialPath().toLocal8Bit());
    const QString tab = type == RS485 ? QStringLiteral("RS485") : QStringLiteral("RS232");
    d->updateSerialPort();
    d->findChild<QComboBox *>(QStringLiteral("comboBox%1Ports").arg(tab))->setCurrentText(sim(type).serialPath());
    d->findChild<QComboBox *>(QStringLiteral("comboBox%1Baud").arg(tab))->setCurrentText(QStringLiteral("115200"));
    d->findChild<QLineEdit *>(QStringLiteral("lineEdit%1DriverID").arg(tab))->setText(QStringLiteral("1"));
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("pushButtonOpen%1").arg(tab)), Qt::LeftButton);
}

void TstDownloadPageE2E::openLink(int type)
{
    QString error;
    SimDriveFixture &drive = sim(type);
    QVERIFY2(isCan(type) ? drive.startCan(&error) : drive.startSerial(&error), qPrintable(error));
    clickOpen(type);
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->texts().join(QLatin1Char('|'))));
    Global *g = Global::instance();
    QTRY_COMPARE(g->m_connectionState.load(), int(Opened));
    QCOMPARE(g->m_connectionType.load(), type);
    // The link reads: the drive has answered requests of the poll.
    QTRY_VERIFY_WITH_TIMEOUT(g->m_protocolMode.load() == NormalMode && drive.host().requestLog().size() > 3, 10000);
}

QString TstDownloadPageE2E::firmwareFile(const QByteArray &image)
{
    static int n = 0;
    const QString path = m_work->filePath(QStringLiteral("fw%1.vorin").arg(++n));
    writeFile(path, header() + image);
    return path;
}

void TstDownloadPageE2E::buildWindow()
{
    m_window.reset(new DownloadWidget);
    m_window->resize(777, 440);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TstDownloadPageE2E::loadFile(const QString &path)
{
    m_prompts->files << path;
    QTest::mouseClick(loadButton(page()), Qt::LeftButton);
    QCOMPARE(pathBox(page())->toPlainText(), path);
    QVERIFY(downloadButton(page())->isEnabled());
}

int TstDownloadPageE2E::downloadRequests(SimDriveFixture &drive)
{
    int n = 0;
    for (const SimDrive::LogEntry &e : drive.host().requestLog()) {
        if (e.link == QLatin1String("text")) {
            ++n;
            continue;
        }
        const QByteArray p = e.link == QLatin1String("serial") ? e.bytes.mid(1, 1) : e.bytes.left(1);
        const quint8 c = p.isEmpty() ? 0 : quint8(p.at(0));
        if (e.link != QLatin1String("drive") && c != 0x40 && c != 0x60 && c != 0x70)
            ++n;
    }
    return n;
}

QString TstDownloadPageE2E::lastLogLine() const
{
    return log(m_window->page())->toPlainText().split(QLatin1Char('\n')).last();
}

void TstDownloadPageE2E::download_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("RS485") << int(RS485);
    QTest::newRow("RS232") << int(RS232);
    QTest::newRow("CAN") << int(ChuangxinCAN);
}

// A whole download through the page: the drive holds the file's image, the bar reaches 100,
// the clock stands at the time taken, the log ends with the success message, and reading
// resumes with the drive's new CRC and its version in the read-outs.
void TstDownloadPageE2E::download()
{
    QFETCH(int, type);
    openLink(type);
    buildWindow();
    QCOMPARE(QString::fromLatin1(page()->metaObject()->className()),
             type == RS232   ? QStringLiteral("RS232_DownloadWidget")
             : type == RS485 ? QStringLiteral("RS485DownloadWidget")
                             : QStringLiteral("CANDownloadWidget"));
    QByteArray image;
    for (int i = 0; i < (type == RS232 ? 2 * kBlock : 3001); ++i)
        image.append("0123456789ABCDEFabcdef"[(i * 7 + i / 22) % 22]);
    const QString path = firmwareFile(image + "\r\n");
    loadFile(path);
    const QByteArray expected = image.toLower() + '\n';

    QTest::mouseClick(downloadButton(page()), Qt::LeftButton);
    QCOMPARE(downloadButton(page())->text(), QStringLiteral("Stop"));
    QVERIFY(!loadButton(page())->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(lastLogLine(), QStringLiteral("Download Status: Download Finished!"), 30000);
    QVERIFY(log(page())->toHtml().contains(QStringLiteral(">Download Status</span>: Download Finished!")));
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->texts().join(QLatin1Char('|'))));
    if (type == RS232)
        QCOMPARE(m_sim->host().bootloaderImage(), image.toLower());
    else
        QCOMPARE(m_sim->host().firmwareImage(), expected);
    QCOMPARE(bar(page())->value(), 100);
    QVERIFY(!barIsRed(page()));
    // Idle again a moment after progress 100 (the tests' short pauses may bring the closing
    // message first).
    QTRY_COMPARE(downloadButton(page())->text(), QStringLiteral("Download"));
    QVERIFY(loadButton(page())->isEnabled());
    const double clock = lcd(page())->value();
    QVERIFY2(clock > 0, qPrintable(QString::number(clock)));
    QTest::qWait(300);
    QCOMPARE(lcd(page())->value(), clock);

    // Reading again: the read-outs show the drive's new identification and its version.
    const QString crc =
        QString::number(type == RS232 ? m_sim->host().numericValue(0x1F5601) : crc32(expected), 16).toUpper();
    QTRY_COMPARE_WITH_TIMEOUT(crcBox(page())->text(), crc, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(versionBox(page())->text(), QStringLiteral("VORIN_V3_0_0"), 10000);
    QVERIFY(Global::instance()->m_connectTimer->isActive());
}

void TstDownloadPageE2E::faults_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("byWatchdog"); // the fault ends through the watchdog's give-up
    for (int type : {int(RS485), int(ChuangxinCAN)}) {
        const QString link = linkName(type);
        QTest::newRow(qPrintable(link + QStringLiteral(", version abort")))
            << type << QStringLiteral("option version-abort on") << QStringLiteral("Warning: Firmware version error!")
            << false;
        QTest::newRow(qPrintable(link + QStringLiteral(", erase refused")))
            << type << QStringLiteral("abort 1F5101 0x08000022")
            << QStringLiteral("Warning: The drive refused the download in stage Bootloader: Fail_Device_State") << false;
        QTest::newRow(qPrintable(link + QStringLiteral(", silent while downloading")))
            << type << QStringLiteral("silence")
            << QStringLiteral("Warning: Downloading with no response! Please Check Connection!") << true;
    }
    QTest::newRow("RS232, kind refused") << int(RS232) << QStringLiteral("boot kind other")
                                         << QStringLiteral("Warning: Firmware not match!") << true;
    QTest::newRow("RS232, boot corrupt") << int(RS232) << QStringLiteral("boot corrupt 1")
                                         << QStringLiteral("Warning: Firmware data is wrong, please check!") << false;
    QTest::newRow("RS232, silent at the greeting")
        << int(RS232) << QStringLiteral("silence")
        << QStringLiteral("Warning: Shake hands with no response! Please Check Connection!") << true;
}

// Every fault ends with its message in the log, the bar red, the clock stopped, the page
// idle; a silent drive also loses the link. Nothing more goes out afterwards.
void TstDownloadPageE2E::faults()
{
    QFETCH(int, type);
    QFETCH(QString, command);
    QFETCH(QString, message);
    QFETCH(bool, byWatchdog);
    if (byWatchdog)
        DownloadConnectionChecker::setTickOverride(kQuickWatchdogMs);
    openLink(type);
    // More CAN pages built (and kept): the watchdog's repeat still sends one frame a tick.
    std::unique_ptr<CANDownloadWidget> extra1, extra2;
    if (isCan(type)) {
        extra1.reset(new CANDownloadWidget);
        extra2.reset(new CANDownloadWidget);
    }
    buildWindow();
    QByteArray image(type == RS232 ? 2 * kBlock : 20000, 'A');
    loadFile(firmwareFile(image + '\n'));
    const bool silence = command == QLatin1String("silence");
    if (silence && type != RS232)
        QVERIFY(m_sim->host().command(QStringLiteral("delay 5")).startsWith(QLatin1String("ok")));
    else if (silence)
        QVERIFY(m_sim->host().command(QStringLiteral("silence 60000")).startsWith(QLatin1String("ok")));
    else
        QVERIFY(m_sim->host().command(command).startsWith(QLatin1String("ok")));
    QTest::mouseClick(downloadButton(page()), Qt::LeftButton);
    if (silence && type != RS232) {
        QTRY_VERIFY_WITH_TIMEOUT(bar(page())->value() > 3, 15000);
        QVERIFY(m_sim->host().command(QStringLiteral("silence 60000")).startsWith(QLatin1String("ok")));
    }
    QTRY_COMPARE_WITH_TIMEOUT(lastLogLine(), message, 15000);
    QVERIFY(barIsRed(page()));
    QCOMPARE(downloadButton(page())->text(), QStringLiteral("Download"));
    QVERIFY(loadButton(page())->isEnabled());
    QVERIFY(m_prompts->messages.isEmpty());
    Global *g = Global::instance();
    if (silence) {
        QTRY_VERIFY(g->m_connectionState.load() != Opened);
        int ignored = 0;
        for (const SimDrive::LogEntry &e : m_sim->host().requestLog())
            ignored += e.note.contains(QLatin1String("silent"));
        // The frame that went unanswered and one repeat on each of two silent ticks.
        if (type != RS232)
            QCOMPARE(ignored, 3);
    }
    const double clock = lcd(page())->value();
    const int sent = settledCount([this] { return downloadRequests(); });
    QTest::qWait(400);
    QCOMPARE(downloadRequests(), sent);
    QCOMPARE(lcd(page())->value(), clock);
}

void TstDownloadPageE2E::stopInStage_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("stage");
    for (int type : {int(RS485), int(ChuangxinCAN)}) {
        for (int s : {1, 2, 3})
            QTest::newRow(qPrintable(QStringLiteral("%1, stage %2").arg(linkName(type)).arg(s))) << type << s;
    }
    QTest::newRow("RS232, greeting") << int(RS232) << 1;
    QTest::newRow("RS232, blocks") << int(RS232) << 4;
}

// Stop in any stage: after the frame already on its way, nothing more of the download
// reaches the drive; the page is idle and reading resumes.
void TstDownloadPageE2E::stopInStage()
{
    QFETCH(int, type);
    QFETCH(int, stage);
    openLink(type);
    buildWindow();
    loadFile(firmwareFile(QByteArray(type == RS232 ? 3 * kBlock : 20000, 'B') + '\n'));
    ProtocolEngine::setDownloadPauseOverride(type == RS232 && stage == 1 ? 500 : 400);
    if (type != RS232)
        QVERIFY(m_sim->host().command(QStringLiteral("delay 5")).startsWith(QLatin1String("ok")));
    QTest::mouseClick(downloadButton(page()), Qt::LeftButton);
    QElapsedTimer clock;
    clock.start();
    while (page()->stageWord().load() < stage && clock.elapsed() < 15000)
        QTest::qWait(2);
    // The bootloader moves from command to block quickly: any stage from there on.
    if (type == RS232)
        QVERIFY(page()->stageWord().load() >= stage);
    else
        QCOMPARE(page()->stageWord().load(), stage);
    QTest::mouseClick(downloadButton(page()), Qt::LeftButton);
    QCOMPARE(downloadButton(page())->text(), QStringLiteral("Download"));
    QCOMPARE(lastLogLine(), QStringLiteral("Download stopped!"));
    QVERIFY(loadButton(page())->isEnabled());
    const int atStop = downloadRequests();
    // The frame or block already written may still be on its way; on a serial link it is
    // in once the link is drained (the drive logs a broken frame when its gap ends).
    if (!isCan(type))
        QVERIFY(drainSerialLink(m_sim->host()));
    const int sent = settledCount([this] { return downloadRequests(); });
    // The greeting "hi\r" meets the running drive as a broken frame, which it logs when its
    // gap ends; from the bootloader dialogue on only the piece on its way may follow.
    if (!(type == RS232 && stage == 1))
        QVERIFY2(sent - atStop <= 1, qPrintable(QString::number(sent - atStop)));
    QTest::qWait(600); // longer than the pause that was running
    QCOMPARE(downloadRequests(), sent);
    QCOMPARE(lastLogLine(), QStringLiteral("Download stopped!"));
    QVERIFY(!DownloadConnectionChecker::instance()->isChecking());
    // Reading resumes (a drive left in its bootloader answers no frame of the reading).
    if (!(type == RS232 && stage > 1))
        QTRY_VERIFY_WITH_TIMEOUT(Global::instance()->m_protocolMode.load() == NormalMode, 5000);
    // An RS232 stop during the greeting never sends the drive into its bootloader.
    if (type == RS232 && stage == 1) {
        for (const SimDrive::LogEntry &e : m_sim->host().requestLog())
            QVERIFY(!(e.link == QLatin1String("serial") && RS232Protocol::odFromFrame(e.bytes) == 0x2FFF00));
    }
}

// Stop during the wait before the first request: nothing of the download is sent.
void TstDownloadPageE2E::stopDuringStartWait()
{
    openLink(ChuangxinCAN);
    buildWindow();
    loadFile(firmwareFile(QByteArray(500, 'C') + '\n'));
    QTest::mouseClick(downloadButton(page()), Qt::LeftButton);
    QTest::mouseClick(downloadButton(page()), Qt::LeftButton);
    QTest::qWait(500);
    QCOMPARE(downloadRequests(), 0);
    QCOMPARE(page()->stageWord().load(), 0);
    QCOMPARE(lastLogLine(), QStringLiteral("Download stopped!"));
}

void TstDownloadPageE2E::linkClosedAtStart_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("RS485") << int(RS485);
    QTest::newRow("RS232") << int(RS232);
    QTest::newRow("CAN") << int(ChuangxinCAN);
}

// Download pressed with the link closed: nothing goes out; opening the link through the
// connection dialog runs the transfer from its beginning.
void TstDownloadPageE2E::linkClosedAtStart()
{
    QFETCH(int, type);
    Global *g = Global::instance();
    g->m_connectionType = type;
    buildWindow();
    const QByteArray image(type == RS232 ? kBlock : 700, 'D');
    loadFile(firmwareFile(image + '\n'));
    QTest::mouseClick(downloadButton(page()), Qt::LeftButton);
    QCOMPARE(downloadButton(page())->text(), QStringLiteral("Stop"));
    QCOMPARE(g->m_protocolMode.load(), int(DownloadMode));
    QString error;
    QVERIFY2(isCan(type) ? m_sim->startCan(&error) : m_sim->startSerial(&error), qPrintable(error));
    QTest::qWait(200);
    QVERIFY(m_sim->host().requestLog().isEmpty());

    // Open the link as the user does; the dialog resumes the download.
    clickOpen(type);
    QTRY_COMPARE_WITH_TIMEOUT(lastLogLine(), QStringLiteral("Download Status: Download Finished!"), 30000);
    if (type == RS232)
        QCOMPARE(m_sim->host().bootloaderImage(), image.toLower());
    else
        QCOMPARE(m_sim->host().firmwareImage(), image.toLower() + '\n');
    QCOMPARE(bar(page())->value(), 100);
}

void TstDownloadPageE2E::refusedImages_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("text");
    for (int type : {int(RS485), int(RS232), int(ChuangxinCAN)})
        QTest::newRow(qPrintable(linkName(type) + QStringLiteral(", blank")))
            << type << QByteArray("   \n") << QStringLiteral("You should load firmware first!");
    QTest::newRow("RS232, partial block")
        << int(RS232) << QByteArray(kBlock + 10, 'E') + '\n'
        << RS232Protocol::bootImageProblem(QByteArray(kBlock + 10, 'e') + '\n', QStringLiteral("vt100"));
}

// Images that must not reach the drive are refused with a warning; nothing is sent and the
// link keeps reading.
void TstDownloadPageE2E::refusedImages()
{
    QFETCH(int, type);
    QFETCH(QByteArray, image);
    QFETCH(QString, text);
    openLink(type);
    buildWindow();
    loadFile(firmwareFile(image));
    QTest::mouseClick(downloadButton(page()), Qt::LeftButton);
    QCOMPARE(m_prompts->texts(), QStringList{text});
    QCOMPARE(m_prompts->titles(), QStringList{QStringLiteral("Warning")});
    QCOMPARE(downloadButton(page())->text(), QStringLiteral("Download"));
    QTest::qWait(400);
    QCOMPARE(downloadRequests(), 0);
    QVERIFY(Global::instance()->m_protocolMode.load() != DownloadMode);
    QVERIFY(Global::instance()->m_connectTimer->isActive());
}

void TstDownloadPageE2E::failRs485Download(const QString &file)
{
    DownloadConnectionChecker::setTickOverride(kQuickWatchdogMs);
    if (Global::instance()->m_connectionState.load() != Opened)
        openLink(RS485);
    if (!m_window)
        buildWindow();
    QCOMPARE(QString::fromLatin1(page()->metaObject()->className()), QStringLiteral("RS485DownloadWidget"));
    loadFile(file);
    QVERIFY(m_sim->host().command(QStringLiteral("delay 5")).startsWith(QLatin1String("ok")));
    QTest::mouseClick(downloadButton(page()), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(bar(page())->value() > 3, 15000);
    QVERIFY(m_sim->host().command(QStringLiteral("silence 60000")).startsWith(QLatin1String("ok")));
    QTRY_COMPARE_WITH_TIMEOUT(lastLogLine(),
                              QStringLiteral("Warning: Downloading with no response! Please Check Connection!"), 15000);
    QTRY_VERIFY(Global::instance()->m_connectionState.load() != Opened);
    QCOMPARE(downloadButton(page())->text(), QStringLiteral("Download"));
    DownloadConnectionChecker::setTickOverride(0);
}

// Two drives, one on the serial line and one on the CAN bus. The CAN page was built with
// file A (the CAN engine holds its image); on RS485 a download of file B fails. A CAN link
// opened then starts no transfer: nothing of a download reaches the CAN drive, the page
// shows its own file, whose image its engine holds, and the link reads normally.
void TstDownloadPageE2E::otherLinkAfterFailedDownload()
{
    m_canSim.reset(new SimDriveFixture(QFileInfo(QStringLiteral("vorin.dat3")).absoluteFilePath()));
    Global *g = Global::instance();
    g->m_connectionType = ChuangxinCAN;
    buildWindow();
    QCOMPARE(QString::fromLatin1(page()->metaObject()->className()), QStringLiteral("CANDownloadWidget"));
    loadFile(firmwareFile(QByteArray(700, 'A') + '\n'));
    QCOMPARE(engineImage(CANopenProtocol::instance()), QByteArray(700, 'a') + '\n');

    openLink(RS485);
    const QString fileB = firmwareFile(QByteArray(3000, 'B') + '\n');
    failRs485Download(fileB);
    QCOMPARE(g->m_protocolMode.load(), int(DownloadMode)); // an error leaves download mode on

    openLink(ChuangxinCAN); // waits for the normal poll's replies from the CAN drive
    QCOMPARE(QString::fromLatin1(page()->metaObject()->className()), QStringLiteral("CANDownloadWidget"));
    QCOMPARE(pathBox(page())->toPlainText(), fileB);
    QCOMPARE(engineImage(CANopenProtocol::instance()), QByteArray(3000, 'b') + '\n');
    QCOMPARE(downloadButton(page())->text(), QStringLiteral("Download"));
    QVERIFY(loadButton(page())->isEnabled());
    QVERIFY(g->m_connectTimer->isActive());
    const int polled = m_canSim->host().requestLog().size();
    QTRY_VERIFY(m_canSim->host().requestLog().size() > polled + 3);
    // No stop, clear, initiate, segment or program start (the page's own poll reads 1F5601).
    QCOMPARE(downloadRequests(*m_canSim), 0);
    QCOMPARE(bar(page())->value(), 0);
}

// The recovery the page's note tells of: after a failed download the drive is powered up
// again, Download is pressed while the link is closed, then the link is opened: the
// transfer runs again from its beginning and the drive holds the file's image.
void TstDownloadPageE2E::recoveryAfterFailedDownload()
{
    const QByteArray image(3000, 'R');
    const QString file = firmwareFile(image + '\n');
    failRs485Download(file);
    QVERIFY(m_sim->host().command(QStringLiteral("clear")).startsWith(QLatin1String("ok")));
    QTest::mouseClick(downloadButton(page()), Qt::LeftButton);
    QCOMPARE(downloadButton(page())->text(), QStringLiteral("Stop"));
    QVERIFY(!loadButton(page())->isEnabled());
    clickOpen(RS485);
    QTRY_COMPARE_WITH_TIMEOUT(lastLogLine(), QStringLiteral("Download Status: Download Finished!"), 30000);
    QCOMPARE(m_sim->host().firmwareImage(), image.toLower() + '\n');
    QCOMPARE(bar(page())->value(), 100);
    QVERIFY(!barIsRed(page()));
}

void TstDownloadPageE2E::noNewImageDuringTransfer_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("RS485") << int(RS485);
    QTest::newRow("CAN") << int(ChuangxinCAN);
    QTest::newRow("RS232") << int(RS232);
}

// While a transfer runs, neither the page that started it nor a page built during it (the
// window opened again, another file remembered meanwhile) takes a new file: Load File is
// off, the engine refuses another image, and the new page shows the file being sent. The
// drive ends with the image of the file loaded before the start.
void TstDownloadPageE2E::noNewImageDuringTransfer()
{
    QFETCH(int, type);
    openLink(type);
    buildWindow();
    QByteArray imageA, imageB;
    const int size = type == RS232 ? 3 * kBlock : 3000;
    for (int i = 0; i < size; ++i) {
        imageA.append("0123456789ABCDEF"[(i * 5 + i / 16) % 16]);
        imageB.append("FEDCBA9876543210"[(i * 3 + i / 7) % 16]);
    }
    const QString fileA = firmwareFile(imageA + '\n');
    const QString fileB = firmwareFile(imageB + '\n');
    loadFile(fileA);
    if (type == RS232)
        QVERIFY(m_sim->host().command(QStringLiteral("boot delays 50 400 20")).startsWith(QLatin1String("ok")));
    else
        QVERIFY(sim(type).host().command(QStringLiteral("delay 5")).startsWith(QLatin1String("ok")));
    QTest::mouseClick(downloadButton(page()), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(bar(page())->value() > 0 || page()->stageWord().load() >= (type == RS232 ? 5 : 3),
                             15000);

    // The page that started it.
    QVERIFY(!loadButton(page())->isEnabled());
    m_prompts->files << fileB;
    QTest::mouseClick(loadButton(page()), Qt::LeftButton);
    QCOMPARE(pathBox(page())->toPlainText(), fileA);
    QVERIFY(!page()->engine()->setFirmware(imageB.toLower(), QStringLiteral("vt100")));

    // A page built during the transfer, with B remembered now.
    MyIniFile::writeValue(QStringLiteral("./sys/sys.ini"), QStringLiteral("/Firmware/firmwareFilePath"), fileB);
    m_window.reset();
    buildWindow();
    QCOMPARE(pathBox(page())->toPlainText(), fileA);
    QVERIFY(log(page())->toPlainText().startsWith(QStringLiteral("VT100")));
    QCOMPARE(downloadButton(page())->text(), QStringLiteral("Stop"));
    QVERIFY(!loadButton(page())->isEnabled());
    QTest::mouseClick(loadButton(page()), Qt::LeftButton);
    QCOMPARE(pathBox(page())->toPlainText(), fileA);

    QTRY_COMPARE_WITH_TIMEOUT(lastLogLine(), QStringLiteral("Download Status: Download Finished!"), 30000);
    if (type == RS232)
        QCOMPARE(m_sim->host().bootloaderImage(), imageA.toLower());
    else
        QCOMPARE(sim(type).host().firmwareImage(), imageA.toLower() + '\n');
    QCOMPARE(m_prompts->files, QStringList{fileB}); // the file dialog never came up
    QCOMPARE(bar(page())->value(), 100);
    QVERIFY(loadButton(page())->isEnabled());
}

void TstDownloadPageE2E::clickBeforeEngineEnd_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("RS485") << int(RS485);
    QTest::newRow("CAN") << int(ChuangxinCAN);
    QTest::newRow("RS232") << int(RS232);
}

// Between progress 100 and the engine's end (the last acknowledgement, the program start,
// the closing pause) the page stays busy: a click on Download there changes nothing, and
// the finish message comes.
void TstDownloadPageE2E::clickBeforeEngineEnd()
{
    QFETCH(int, type);
    // A closing pause long enough to click into.
    constexpr int kEndMs = 800;
    openLink(type);
    buildWindow();
    const QByteArray image(type == RS232 ? kBlock : 600, 'F');
    loadFile(firmwareFile(image + '\n'));
    if (type == RS232)
        RS232Protocol::setBootResultDelayOverride(kEndMs);
    else
        ProtocolEngine::setDownloadPauseOverride(kEndMs);
    QTest::mouseClick(downloadButton(page()), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(bar(page())->value(), 100, 30000);
    QVERIFY2(!lastLogLine().contains(QLatin1String("Download Finished!")), "the end came before the click");
    QVERIFY(!downloadButton(page())->isEnabled());
    QVERIFY(!loadButton(page())->isEnabled());
    QTest::mouseClick(downloadButton(page()), Qt::LeftButton);
    QCOMPARE(downloadButton(page())->text(), QStringLiteral("Stop"));

    QTRY_COMPARE_WITH_TIMEOUT(lastLogLine(), QStringLiteral("Download Status: Download Finished!"), 15000);
    QVERIFY(!log(page())->toPlainText().contains(QLatin1String("Download stopped!")));
    if (type == RS232)
        QCOMPARE(m_sim->host().bootloaderImage(), image.toLower());
    else
        QCOMPARE(sim(type).host().firmwareImage(), image.toLower() + '\n');
    QCOMPARE(downloadButton(page())->text(), QStringLiteral("Download"));
    QVERIFY(downloadButton(page())->isEnabled());
    QVERIFY(loadButton(page())->isEnabled());
}

void TstDownloadPageE2E::rebuiltBeforeEngineEnd_data() { clickBeforeEngineEnd_data(); }

// The window closed and opened again between progress 100 and the engine's end: the new page
// is as busy as the one that started the download (the bar full, Stop shown but off, Load
// File off), a click changes nothing, and the finish message comes.
void TstDownloadPageE2E::rebuiltBeforeEngineEnd()
{
    QFETCH(int, type);
    // Long enough for the window to be built again under load.
    constexpr int kEndMs = 2000;
    openLink(type);
    buildWindow();
    const QByteArray image(type == RS232 ? kBlock : 600, 'E');
    loadFile(firmwareFile(image + '\n'));
    if (type == RS232)
        RS232Protocol::setBootResultDelayOverride(kEndMs);
    else
        ProtocolEngine::setDownloadPauseOverride(kEndMs);
    QTest::mouseClick(downloadButton(page()), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(bar(page())->value(), 100, 30000);
    QVERIFY(!downloadButton(page())->isEnabled());

    m_window.reset();
    buildWindow();
    QVERIFY2(!log(page())->toPlainText().contains(QLatin1String("Download Finished!")),
             "the end came before the window was opened again");
    QCOMPARE(downloadButton(page())->text(), QStringLiteral("Stop"));
    QVERIFY(!downloadButton(page())->isEnabled());
    QVERIFY(!loadButton(page())->isEnabled());
    QCOMPARE(bar(page())->value(), 100);
    QTest::mouseClick(downloadButton(page()), Qt::LeftButton);
    QCOMPARE(downloadButton(page())->text(), QStringLiteral("Stop"));

    QTRY_COMPARE_WITH_TIMEOUT(lastLogLine(), QStringLiteral("Download Status: Download Finished!"), 15000);
    QVERIFY(!log(page())->toPlainText().contains(QLatin1String("Download stopped!")));
    if (type == RS232)
        QCOMPARE(m_sim->host().bootloaderImage(), image.toLower());
    else
        QCOMPARE(sim(type).host().firmwareImage(), image.toLower() + '\n');
    QCOMPARE(downloadButton(page())->text(), QStringLiteral("Download"));
    QVERIFY(downloadButton(page())->isEnabled());
    QVERIFY(loadButton(page())->isEnabled());
    QVERIFY(!barIsRed(page()));
}

QTEST_MAIN(TstDownloadPageE2E)
#include "tst_downloadpage_e2e.moc"
