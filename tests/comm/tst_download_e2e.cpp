// Firmware download end to end against the simulated drive: the object-based download on
// RS485 (pseudo-terminal) and CAN (ControlCAN adapter on a virtual bus), the text
// bootloader on RS232; the drive's received image, progress, messages, reading and
// supervision afterwards, and the faults: aborts, a silent drive, wrong data, a kind
// mismatch, a failed programming result, refused images and Stop.
#include "comm/canopenprotocol.h"
#include "comm/canthread.h"
#include "comm/commdialoglink.h"
#include "comm/downloadconnectionchecker.h"
#include "comm/rs232protocol.h"
#include "core/global.h"
#include "core/mysubject.h"
#include "tests/comm/commtestutil.h"
#include "tests/support/serialdrain.h"
#include "tests/support/simdrivefixture.h"
#include "tests/support/testworkdir.h"

#include <QtTest>
#include <memory>

namespace {

const uint kStatus = 0x604100;
const QString kKind = QStringLiteral("vt100");
// The watchdog's period where a fault is to end through it (three silent periods); every
// other download runs with the program's own period, so that a busy machine that holds
// the replies back for a moment is not taken for a silent drive.
constexpr int kQuickWatchdogMs = 250;
// The pauses of a download, shortened; longer than the drive's 20 ms frame gap, so that the
// greeting "hi" that reaches a running drive is dropped before the bootloader request comes
// (otherwise the two run together and only the watchdog's repeat gets the request through).
constexpr int kPauseMs = 100;

QByteArray testImage(int size)
{
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = char((i * 131 + 7) & 0xFF);
    return image;
}

DownloadConnectionChecker *checker() { return DownloadConnectionChecker::instance(); }

bool isCan(int type) { return type == PeakCAN || type == ChuangxinCAN; }

} // namespace

class TstDownloadE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void objectDownload_data();
    void objectDownload();
    void objectFaults_data();
    void objectFaults();
    void objectStop_data();
    void objectStop();
    void textDownload();
    void textChattyBootloader();
    void textFaults_data();
    void textFaults();
    void textImageRefused_data();
    void textImageRefused();
    void textStopBeforeBootloader_data();
    void textStopBeforeBootloader();
    void textStopDuringBlocks();
    void resumeOnLinkOpen_data();
    void resumeOnLinkOpen();

private:
    ProtocolEngine *engine(int type) const;
    std::atomic<int> &stageWord(int type) const;
    void openLink(int type);
    // What the download page does on its Download button.
    void pressDownload(int type, const QByteArray &image, const QString &kind = kKind);
    // Runs the event loop until pred holds (checked every few milliseconds).
    static bool waitFor(const std::function<bool()> &pred, int timeoutMs);
    void pressStop(int type);
    QStringList messages() const;
    // Requests the drive logged that belong to a download (anything but reads).
    int downloadRequests();
    bool readingResumes();

    std::unique_ptr<TestWorkDir> m_work;
    std::unique_ptr<SimDriveFixture> m_sim;
    std::unique_ptr<QSignalSpy> m_engineMsgs, m_checkerMsgs, m_progress, m_lost, m_values;
    QMetaObject::Connection m_resend, m_pageMsg[2];
    int m_type = RS485;
};

void TstDownloadE2E::initTestCase()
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
    CommLink::connectReceivePaths();
    ProtocolEngine::setDownloadPauseOverride(kPauseMs);
    RS232Protocol::setBootResultDelayOverride(120);
    DownloadConnectionChecker::setTickOverride(0);
}

void TstDownloadE2E::init()
{
    m_sim.reset(new SimDriveFixture(QFileInfo(QStringLiteral("vorin.dat3")).absoluteFilePath()));
    resetPollState({kStatus}, {});
    Global::instance()->m_connectionState = Closed;
}

void TstDownloadE2E::cleanup()
{
    Global *g = Global::instance();
    checker()->stopDownloadConnectCheck();
    g->stopConnectCheck();
    g->m_connectionState = Closed;
    g->m_protocolMode = FormulaMode;
    RS232Protocol::instance()->stopDownloadTimer();
    CANopenProtocol::instance()->stopDownloadTimer();
    RS232Protocol::instance()->close();
    CANThread::instance()->closeCAN();
    QObject::disconnect(m_resend);
    QObject::disconnect(m_pageMsg[0]);
    QObject::disconnect(m_pageMsg[1]);
    m_engineMsgs.reset();
    m_checkerMsgs.reset();
    m_progress.reset();
    m_lost.reset();
    m_values.reset();
    m_sim.reset();
    checker()->RS232BootloaderStage = 0;
    checker()->m_rs485Stage = 0;
    checker()->m_canStage = 0;
    checker()->disarm(checker()->armedDialogue());
    ProtocolEngine::setDownloadPauseOverride(kPauseMs);
    DownloadConnectionChecker::setTickOverride(0);
    QTest::qWait(20);
}

void TstDownloadE2E::cleanupTestCase() { m_work.reset(); }

ProtocolEngine *TstDownloadE2E::engine(int type) const
{
    return isCan(type) ? static_cast<ProtocolEngine *>(CANopenProtocol::instance()) : RS232Protocol::instance();
}

std::atomic<int> &TstDownloadE2E::stageWord(int type) const
{
    DownloadConnectionChecker *c = checker();
    return type == RS232 ? c->RS232BootloaderStage : type == RS485 ? c->m_rs485Stage : c->m_canStage;
}

void TstDownloadE2E::openLink(int type)
{
    m_type = type;
    QString error;
    Global *g = Global::instance();
    g->m_driverID = 1;
    g->m_connectionType = type;
    if (isCan(type)) {
        QVERIFY2(m_sim->startCan(&error), qPrintable(error));
        const QString iface = m_sim->canInterface();
        qputenv("VT_CONTROLCAN_PLUGIN", "virtualcan");
        qputenv("VT_CONTROLCAN_INTERFACE", (iface.left(iface.size() - 1) + QStringLiteral("%1")).toUtf8());
        QVERIFY(CommLink::controlCanOpen(4, 0, 500, 0));
        CommLink::resetEngineBuffers(type);
        // The bus clients connect in the background: probe until a request gets through
        // (replies meet a failed stage and are dropped).
        g->m_protocolMode = DownloadMode;
        stageWord(type) = RS485_232DownloadState::Failed;
        bool through = false;
        for (int i = 0; i < 50 && !through; ++i) {
            CANopenProtocol::instance()->write(kStatus, 0x40, 0);
            through = waitFor([this] { return !m_sim->host().requestLog().isEmpty(); }, 100);
        }
        QVERIFY(through);
        QTest::qWait(20);
        m_sim->host().call([](SimDrive &d) { d.clearLog(); });
    } else {
        QVERIFY2(m_sim->startSerial(&error), qPrintable(error));
        QVERIFY2(RS232Protocol::instance()->open(m_sim->serialPath(), 115200, &error), qPrintable(error));
    }
    g->m_connectionState = Opened;
    ProtocolEngine *e = engine(type);
    m_engineMsgs.reset(new QSignalSpy(e, &ProtocolEngine::sigShowMsg));
    m_checkerMsgs.reset(new QSignalSpy(checker(), &DownloadConnectionChecker::sigShowMsg));
    m_progress.reset(new QSignalSpy(e, &ProtocolEngine::sigProgress));
    m_lost.reset(new QSignalSpy(g, &Global::sigDisconnected));
    m_values.reset(new QSignalSpy(MySubject::instance(), &MySubject::updateData));
    m_resend = QObject::connect(checker(), &DownloadConnectionChecker::sigResend, e, [e] { e->resend(); });
    // The page stops the clock when it shows a warning.
    auto onMessage = [e](const QString &title, const QString &) {
        if (title == QLatin1String("Warning"))
            e->stopDownloadTimer();
    };
    m_pageMsg[0] = QObject::connect(e, &ProtocolEngine::sigShowMsg, e, onMessage);
    m_pageMsg[1] = QObject::connect(checker(), &DownloadConnectionChecker::sigShowMsg, e, onMessage);
}

bool TstDownloadE2E::waitFor(const std::function<bool()> &pred, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!pred() && clock.elapsed() < timeoutMs)
        QTest::qWait(2);
    return pred();
}

void TstDownloadE2E::pressDownload(int type, const QByteArray &image, const QString &kind)
{
    Global *g = Global::instance();
    ProtocolEngine *e = engine(type);
    e->m_firmwareImage = image;
    e->m_downloadPos = 0;
    g->m_protocolMode = DownloadMode;
    checker()->arm(DownloadConnectionChecker::dialogueOf(type));
    if (type == RS232) {
        RS232Protocol::instance()->m_firmwareKind = kind;
        stageWord(type) = 1;
        g->stopConnectCheck();
        if (g->m_connectionState.load() == Opened)
            RS232Protocol::instance()->greetBootLoader();
        return;
    }
    stageWord(type) = 0;
    if (g->m_connectionState.load() != Opened)
        return;
    g->stopConnectCheck();
    e->write(0x1F5601, 0x40, 0);
}

void TstDownloadE2E::pressStop(int type)
{
    checker()->disarm(DownloadConnectionChecker::dialogueOf(type));
    engine(type)->stopDownloadTimer();
    checker()->stopDownloadConnectCheck();
    Global::instance()->updateFormulaODValue();
}

QStringList TstDownloadE2E::messages() const
{
    QStringList out;
    for (QSignalSpy *spy : {m_engineMsgs.get(), m_checkerMsgs.get()}) {
        for (const QList<QVariant> &args : *spy)
            out << args.at(0).toString() + QStringLiteral(": ") + args.at(1).toString();
    }
    return out;
}

int TstDownloadE2E::downloadRequests()
{
    int n = 0;
    for (const SimDrive::LogEntry &e : m_sim->host().requestLog()) {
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

bool TstDownloadE2E::readingResumes()
{
    Global *g = Global::instance();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        int good = 0;
        for (const QList<QVariant> &args : *m_values)
            good += args.at(0).toUInt() == kStatus && args.at(2).toBool();
        if (good >= 2 && g->m_protocolMode.load() != DownloadMode && g->m_connectTimer->isActive())
            return true;
        QTest::qWait(10);
    }
    return false;
}

// ---- object-based download ---------------------------------------------------------------------

void TstDownloadE2E::objectDownload_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("standardAck");
    QTest::newRow("RS485, 7k") << int(RS485) << 2100 << false;
    QTest::newRow("RS485, 7k+1, plain acks") << int(RS485) << 2101 << true;
    QTest::newRow("RS485, 1 byte") << int(RS485) << 1 << false;
    QTest::newRow("CAN, 7k+1") << int(ChuangxinCAN) << 2101 << false;
    QTest::newRow("CAN, 7k, plain acks") << int(ChuangxinCAN) << 2100 << true;
}

// The drive ends with the file's image byte for byte; progress reaches 100, the page hears
// "Download Finished!", and reading with its supervision starts again.
void TstDownloadE2E::objectDownload()
{
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(bool, standardAck);
    openLink(type);
    if (standardAck)
        QVERIFY(m_sim->host().command(QStringLiteral("option download-ack standard")).startsWith(QLatin1String("ok")));
    const QByteArray image = testImage(size);
    pressDownload(type, image);
    QTRY_COMPARE_WITH_TIMEOUT(messages().size(), 1, 15000);
    QCOMPARE(messages().first(), QStringLiteral("Download Status: Download Finished!"));
    QCOMPARE(m_sim->host().firmwareImage(), image);
    QVERIFY(!m_progress->isEmpty());
    QCOMPARE(m_progress->last().at(0).toInt(), 100);
    QCOMPARE(stageWord(type).load(), 0);
    QCOMPARE(engine(type)->m_downloadPos.load(), 0);
    QVERIFY(!checker()->isChecking());
    QVERIFY(readingResumes());
    QVERIFY(m_lost->isEmpty());
}

void TstDownloadE2E::objectFaults_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("linkClosed");
    for (int type : {int(RS485), int(ChuangxinCAN)}) {
        const QString link = type == RS485 ? QStringLiteral("RS485") : QStringLiteral("CAN");
        QTest::newRow(qPrintable(link + QStringLiteral(", version abort")))
            << type << QStringLiteral("option version-abort on") << QStringLiteral("Warning: Firmware version error!")
            << false;
        QTest::newRow(qPrintable(link + QStringLiteral(", stop refused")))
            << type << QStringLiteral("abort 1F5101 0x08000022")
            << QStringLiteral("Warning: The drive refused the download in stage Bootloader: Fail_Device_State") << false;
        QTest::newRow(qPrintable(link + QStringLiteral(", initiate refused")))
            << type << QStringLiteral("abort 1F5001 0x08000000")
            << QStringLiteral("Warning: The drive refused the download in stage Downloading: General_Error") << false;
        QTest::newRow(qPrintable(link + QStringLiteral(", silent while downloading")))
            << type << QStringLiteral("silence")
            << QStringLiteral("Warning: Downloading with no response! Please Check Connection!") << true;
    }
}

// Every fault ends the download with its message; an abort sends nothing more, a silent
// drive gets the last frame twice more and then the link is closed.
void TstDownloadE2E::objectFaults()
{
    QFETCH(int, type);
    QFETCH(QString, command);
    QFETCH(QString, message);
    QFETCH(bool, linkClosed);
    openLink(type);
    const bool silence = command == QLatin1String("silence");
    if (silence) {
        DownloadConnectionChecker::setTickOverride(kQuickWatchdogMs);
        QVERIFY(m_sim->host().command(QStringLiteral("delay 5")).startsWith(QLatin1String("ok")));
    } else {
        QVERIFY(m_sim->host().command(command).startsWith(QLatin1String("ok")));
    }
    pressDownload(type, testImage(20000));
    if (silence) {
        QTRY_VERIFY_WITH_TIMEOUT(m_progress->size() > 5, 10000);
        QVERIFY(m_sim->host().command(QStringLiteral("silence 60000")).startsWith(QLatin1String("ok")));
    }
    QTRY_COMPARE_WITH_TIMEOUT(messages().size(), 1, 10000);
    QCOMPARE(messages().first(), message);
    QCOMPARE(stageWord(type).load(), int(RS485_232DownloadState::Failed));
    QCOMPARE(m_lost->size(), linkClosed ? 1 : 0);
    QTRY_VERIFY(!checker()->isChecking());
    QTRY_VERIFY(!engine(type)->isDownloadClockRunning());
    if (silence) {
        int ignored = 0;
        for (const SimDrive::LogEntry &e : m_sim->host().requestLog())
            ignored += e.note.contains(QLatin1String("silent"));
        QCOMPARE(ignored, 3); // the segment that went unanswered and its two resends
    }
    const int sent = downloadRequests();
    QTest::qWait(300);
    QCOMPARE(downloadRequests(), sent);
    QCOMPARE(messages().size(), 1);
}

void TstDownloadE2E::objectStop_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("stopAt");
    for (int type : {int(RS485), int(ChuangxinCAN)}) {
        for (int s : {1, 2, 3})
            QTest::newRow(qPrintable(QStringLiteral("%1, stage %2").arg(type == RS485 ? "RS485" : "CAN").arg(s)))
                << type << s;
    }
}

// Stop in any stage: nothing of the download reaches the drive afterwards, reading resumes.
void TstDownloadE2E::objectStop()
{
    QFETCH(int, type);
    QFETCH(int, stopAt);
    openLink(type);
    ProtocolEngine::setDownloadPauseOverride(400);
    QVERIFY(m_sim->host().command(QStringLiteral("delay 5")).startsWith(QLatin1String("ok")));
    pressDownload(type, testImage(20000));
    QVERIFY(waitFor([&] { return stageWord(type).load() >= stopAt; }, 10000));
    QCOMPARE(stageWord(type).load(), stopAt);
    pressStop(type);
    QTest::qWait(50);
    const int sent = downloadRequests();
    QVERIFY(readingResumes());
    QTest::qWait(500); // longer than the pause that was running
    QCOMPARE(downloadRequests(), sent);
    QVERIFY(messages().isEmpty());
    QVERIFY(!checker()->isChecking());
}

// ---- RS232 text bootloader ------------------------------------------------------------------------

// Two blocks and the file's line end: the drive gets the two blocks, progress 50 then 100,
// "Download Finished!", and the drive is read again.
void TstDownloadE2E::textDownload()
{
    openLink(RS232);
    const QByteArray blocks = testImage(2 * RS232Protocol::kBootBlockSize);
    pressDownload(RS232, blocks + "\n");
    QTRY_COMPARE_WITH_TIMEOUT(messages().size(), 1, 15000);
    QCOMPARE(messages().first(), QStringLiteral("Download Status: Download Finished!"));
    QCOMPARE(m_sim->host().bootloaderImage(), blocks);
    QList<int> progress;
    for (const QList<QVariant> &args : *m_progress)
        progress << args.at(0).toInt();
    QCOMPARE(progress, (QList<int>{50, 100}));
    QCOMPARE(stageWord(RS232).load(), 0);
    QVERIFY(!checker()->isChecking());
    QVERIFY(readingResumes());
    QVERIFY(m_lost->isEmpty());
}

// A bootloader that echoes every command and prints a line before its answer to the kind:
// the lines are kept until the awaited answer comes, and the download goes through.
void TstDownloadE2E::textChattyBootloader()
{
    openLink(RS232);
    QVERIFY(m_sim->host().command(QStringLiteral("boot chatty on")).startsWith(QLatin1String("ok")));
    const QByteArray blocks = testImage(2 * RS232Protocol::kBootBlockSize);
    pressDownload(RS232, blocks + "\n");
    QTRY_COMPARE_WITH_TIMEOUT(messages().size(), 1, 15000);
    QCOMPARE(messages().first(), QStringLiteral("Download Status: Download Finished!"));
    QCOMPARE(m_sim->host().bootloaderImage(), blocks);
    QCOMPARE(stageWord(RS232).load(), 0);
    QVERIFY(m_lost->isEmpty());
}

void TstDownloadE2E::textFaults_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("linkClosed");
    QTest::addColumn<bool>("byWatchdog"); // the fault ends through the watchdog's give-up
    QTest::newRow("wrong data") << QStringLiteral("boot corrupt 1")
                                << QStringLiteral("Warning: Firmware data is wrong, please check!") << true << false;
    // The bootloader's answer is not "right": nothing else awaited comes, and the watchdog
    // gives up in stage 2 with its message (and closes the link), after a few repeats.
    QTest::newRow("kind mismatch") << QStringLiteral("boot kind other") << QStringLiteral("Warning: Firmware not match!")
                                   << true << true;
    QTest::newRow("kind mismatch, chatty bootloader")
        << QStringLiteral("boot kind other;boot chatty on") << QStringLiteral("Warning: Firmware not match!") << true
        << true;
    QTest::newRow("programming error") << QStringLiteral("boot result 3")
                                       << QStringLiteral("Warning: Programming error! Please Check Connection and Firmware!")
                                       << false << false;
}

void TstDownloadE2E::textFaults()
{
    QFETCH(QString, command);
    QFETCH(QString, message);
    QFETCH(bool, linkClosed);
    QFETCH(bool, byWatchdog);
    if (byWatchdog)
        DownloadConnectionChecker::setTickOverride(kQuickWatchdogMs);
    openLink(RS232);
    for (const QString &one : command.split(QLatin1Char(';')))
        QVERIFY(m_sim->host().command(one).startsWith(QLatin1String("ok")));
    pressDownload(RS232, testImage(2 * RS232Protocol::kBootBlockSize) + "\n");
    QTRY_COMPARE_WITH_TIMEOUT(messages().size(), 1, 15000);
    QCOMPARE(messages().first(), message);
    QCOMPARE(stageWord(RS232).load(), 7);
    QCOMPARE(m_lost->size(), linkClosed ? 1 : 0);
    QTRY_VERIFY(!checker()->isChecking());
    QTRY_VERIFY(!engine(RS232)->isDownloadClockRunning());
    const int sent = downloadRequests();
    QTest::qWait(300);
    QCOMPARE(downloadRequests(), sent);
}

void TstDownloadE2E::textImageRefused_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("kind");
    const QByteArray block = testImage(RS232Protocol::kBootBlockSize);
    QTest::newRow("shorter than a block") << block.left(2000) + "\n" << kKind;
    QTest::newRow("truncated block") << block + block.left(300) << kKind;
    QTest::newRow("no kind") << block + "\n" << QString();
}

// An image the bootloader cannot take is refused with a warning before anything is sent.
void TstDownloadE2E::textImageRefused()
{
    QFETCH(QByteArray, image);
    QFETCH(QString, kind);
    openLink(RS232);
    pressDownload(RS232, image, kind);
    QTRY_VERIFY(!m_engineMsgs->isEmpty());
    QCOMPARE(m_engineMsgs->last().at(0).toString(), QStringLiteral("Warning"));
    QCOMPARE(stageWord(RS232).load(), 7);
    QTest::qWait(300);
    QVERIFY(m_sim->host().requestLog().isEmpty());
    QVERIFY(!checker()->isChecking());
}

void TstDownloadE2E::textStopBeforeBootloader_data()
{
    QTest::addColumn<bool>("linkClosedFirst");
    QTest::newRow("stop during the greeting pause") << false;
    QTest::newRow("stop while retrying on a closed link") << true;
}

// A Stop before the bootloader request, or a link used normally afterwards, never sends
// the drive into its bootloader.
void TstDownloadE2E::textStopBeforeBootloader()
{
    QFETCH(bool, linkClosedFirst);
    openLink(RS232);
    ProtocolEngine::setDownloadPauseOverride(500);
    Global *g = Global::instance();
    if (linkClosedFirst)
        g->m_connectionState = Closed;
    pressDownload(RS232, testImage(RS232Protocol::kBootBlockSize) + "\n");
    if (linkClosedFirst)
        RS232Protocol::instance()->startBootLoader(); // retries while the link is closed
    QTest::qWait(60);
    pressStop(RS232);
    if (linkClosedFirst) {
        g->m_connectionState = Opened;
        g->updateFormulaODValue();
    }
    QVERIFY(readingResumes());
    QTest::qWait(400);
    for (const SimDrive::LogEntry &e : m_sim->host().requestLog())
        QVERIFY2(!(e.link == QLatin1String("serial") && e.bytes.size() == 10 && quint8(e.bytes.at(1)) == 0x2B
                   && RS232Protocol::odFromFrame(e.bytes) == 0x2FFF00),
                 "bootloader requested after Stop");
    QVERIFY(!checker()->isChecking());
}

// Stop while the blocks go out: no further command or block of the dialogue reaches the
// drive, and the timed read of the result never comes.
void TstDownloadE2E::textStopDuringBlocks()
{
    openLink(RS232);
    // Each block takes the bootloader a while, so the Stop falls among the blocks even on a
    // busy machine, and the answer to the last block comes after it.
    QVERIFY(m_sim->host().command(QStringLiteral("boot delays 50 300 20")).startsWith(QLatin1String("ok")));
    pressDownload(RS232, testImage(3 * RS232Protocol::kBootBlockSize) + "\n");
    QVERIFY(waitFor([] { return checker()->RS232BootloaderStage.load() >= 4; }, 10000));
    pressStop(RS232);
    auto dialogue = [this] {
        int n = 0;
        for (const SimDrive::LogEntry &e : m_sim->host().requestLog()) {
            n += e.link == QLatin1String("text") && !e.note.startsWith(QLatin1String("block stalled"))
                 && !e.note.contains(QLatin1String("ignored"));
        }
        return n;
    };
    const int atStop = dialogue();
    // The command or block already written may still be on its way; after it, nothing more.
    QVERIFY(drainSerialLink(m_sim->host()));
    const int sent = dialogue();
    QVERIFY2(sent - atStop <= 1, qPrintable(QString::number(sent - atStop)));
    QTest::qWait(500); // longer than the bootloader takes to answer a block
    QCOMPARE(dialogue(), sent);
    QVERIFY(m_sim->host().bootloaderImage().size() < 3 * RS232Protocol::kBootBlockSize);
    QVERIFY(messages().isEmpty());
    QVERIFY(!checker()->isChecking());
}

void TstDownloadE2E::resumeOnLinkOpen_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("RS485") << int(RS485);
    QTest::newRow("RS232") << int(RS232);
    QTest::newRow("CAN") << int(ChuangxinCAN);
}

// Download pressed while the link is closed: opening the link runs it.
void TstDownloadE2E::resumeOnLinkOpen()
{
    QFETCH(int, type);
    openLink(type);
    Global *g = Global::instance();
    g->m_connectionState = Closed;
    const QByteArray image = testImage(type == RS232 ? RS232Protocol::kBootBlockSize : 500);
    pressDownload(type, image);
    QVERIFY(CommLink::downloadPending(type));
    g->m_connectionState = Opened;
    if (type == RS232) {
        CommLink::resumeRS232Download();
    } else {
        g->stopConnectCheck();
        CommLink::sendRequest(type, 0x1F5601, 0x40, 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(messages().size(), 1, 15000);
    QCOMPARE(messages().first(), QStringLiteral("Download Status: Download Finished!"));
    QCOMPARE(type == RS232 ? m_sim->host().bootloaderImage() : m_sim->host().firmwareImage(), image);
    QTRY_VERIFY(Global::instance()->m_protocolMode.load() != DownloadMode);
}

QTEST_MAIN(TstDownloadE2E)
#include "tst_download_e2e.moc"
