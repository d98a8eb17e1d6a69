// The object-based firmware download's stage machine on an engine that records what it
// sends (segments, acknowledgement forms, aborts, Stop during a pause, the clock), the
// download watchdog's ticks and the text bootloader's image check.
#include "comm/downloadconnectionchecker.h"
#include "comm/rs232protocol.h"
#include "tests/comm/commtestutil.h"

#include <QtTest>
#include <memory>

namespace {

constexpr uint kProgramData = 0x1F5001, kProgramControl = 0x1F5101, kProgramId = 0x1F5601;

enum AckForm { WithObjectKey, Standard, WriteReply };

QByteArray segmentAck(const QByteArray &segment, AckForm form)
{
    const quint8 toggle = quint8(segment.at(0)) & 0x10;
    switch (form) {
    case WithObjectKey:
        return payload(0x20 | toggle, kProgramData, 0);
    case Standard: {
        QByteArray ack(8, '\0');
        ack[0] = char(0x20 | toggle);
        return ack;
    }
    case WriteReply:
        return payload(0x60, kProgramData, 0);
    }
    return QByteArray();
}

QByteArray testImage(int size)
{
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = char((i * 37 + 5) & 0xFF);
    return image;
}

DownloadConnectionChecker *checker() { return DownloadConnectionChecker::instance(); }

} // namespace

class TstDownload : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void segments_data();
    void segments();
    void acknowledgements_data();
    void acknowledgements();
    void aborts_data();
    void aborts();
    void nothingSentAfterStop_data();
    void nothingSentAfterStop();
    void stageZeroStartsNothing_data();
    void stageZeroStartsNothing();
    void endDisarms_data();
    void endDisarms();
    void clockAtMostEvery10ms();
    void badInputRepeatsTheSegment();
    void watchdogGivesUp_data();
    void watchdogGivesUp();
    void watchdogCountsSilentTicksOnly();
    void watchdogStopsOnClosedLink();
    void watchdogOnItsThread();
    void watchdogStartAfterQuickStop();
    void bootImageCheck_data();
    void bootImageCheck();

private:
    int stage() const { return checker()->m_canStage.load(); }
    // The download page's start: image, position, mode 4, stage 0 and the read of 1F5601.
    void begin(const QByteArray &image);
    // Runs the dialogue from the start until the stage is reached (3: the initiate was
    // answered and the first segment sent); false when a step did not happen.
    bool driveTo(int target, AckForm form = WithObjectKey);
    bool sentSoon(const QByteArray &p, int timeoutMs = 2000);

    std::unique_ptr<CaptureEngine> m_engine;
    std::unique_ptr<QSignalSpy> m_msgs;
    std::unique_ptr<QSignalSpy> m_progress;
};

void TstDownload::initTestCase()
{
    qRegisterMetaType<QByteArray>();
    Global::instance()->initAbortCodeNames();
    addTestObject(kProgramId, QStringLiteral("Unsigned32"));
    addTestObject(kProgramControl, QStringLiteral("Unsigned8"));
    // The watchdog does not tick on its own unless a test asks for it.
    DownloadConnectionChecker::setTickOverride(3600 * 1000);
}

void TstDownload::init()
{
    ProtocolEngine::setDownloadPauseOverride(0);
    Global *g = Global::instance();
    g->m_connectionType = PeakCAN;
    g->m_connectionState = Opened;
    g->m_protocolMode = DownloadMode;
    m_engine.reset(new CaptureEngine);
    m_msgs.reset(new QSignalSpy(m_engine.get(), &ProtocolEngine::sigShowMsg));
    m_progress.reset(new QSignalSpy(m_engine.get(), &ProtocolEngine::sigProgress));
}

void TstDownload::cleanup()
{
    checker()->stopDownloadConnectCheck();
    m_msgs.reset();
    m_progress.reset();
    m_engine.reset();
    Global *g = Global::instance();
    g->stopConnectCheck();
    g->m_connectionState = Closed;
    resetPollState({}, {});
    checker()->m_canStage = 0;
    checker()->m_rs485Stage = 0;
    checker()->RS232BootloaderStage = 0;
    checker()->disarm(checker()->armedDialogue());
}

void TstDownload::begin(const QByteArray &image)
{
    m_engine->m_firmwareImage = image;
    m_engine->m_downloadPos = 0;
    Global::instance()->m_protocolMode = DownloadMode;
    checker()->m_canStage = CANDownloadState::Firmware;
    checker()->arm(DownloadConnectionChecker::CanDialogue);
    m_engine->request(kProgramId, 0x40, 0);
}

bool TstDownload::sentSoon(const QByteArray &p, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (m_engine->lastSent() != p && clock.elapsed() < timeoutMs)
        QTest::qWait(2);
    return m_engine->lastSent() == p;
}

bool TstDownload::driveTo(int target, AckForm form)
{
    begin(testImage(30));
    if (target == CANDownloadState::Firmware)
        return true;
    m_engine->reply(payload(0x43, kProgramId, 0x1234));
    if (!sentSoon(payload(0x2F, kProgramControl, 0)))
        return false;
    if (target == CANDownloadState::Bootloader)
        return true;
    m_engine->reply(payload(0x60, kProgramControl, 0));
    if (!sentSoon(payload(0x2F, kProgramControl, 3)))
        return false;
    if (target == CANDownloadState::Erase)
        return true;
    m_engine->reply(payload(0x60, kProgramControl, 3));
    if (!sentSoon(payload(0x20, kProgramData, 0)))
        return false;
    m_engine->reply(payload(0x60, kProgramData, 0));
    while (stage() < target
           && (stage() == CANDownloadState::Downloading || stage() == CANDownloadState::Finished))
        m_engine->reply(segmentAck(m_engine->lastSent(), form));
    return stage() == target;
}

void TstDownload::segments_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("form");
    QTest::addColumn<QByteArray>("controls");
    QTest::addColumn<QList<int>>("progress");

    QTest::newRow("14: two full, empty last") << 14 << int(WithObjectKey) << QByteArray("\x00\x10\x0F", 3)
                                              << QList<int>{0, 50, 100};
    QTest::newRow("10: full, 3 bytes last") << 10 << int(WithObjectKey) << QByteArray("\x00\x19", 2)
                                            << QList<int>{0, 100};
    QTest::newRow("7: full, empty last") << 7 << int(Standard) << QByteArray("\x00\x1F", 2) << QList<int>{0, 100};
    QTest::newRow("1 byte") << 1 << int(WithObjectKey) << QByteArray("\x0D", 1) << QList<int>{100};
    QTest::newRow("21 = 7k") << 21 << int(Standard) << QByteArray("\x00\x10\x00\x1F", 4)
                             << QList<int>{0, 33, 66, 100};
    QTest::newRow("22 = 7k+1") << 22 << int(WriteReply) << QByteArray("\x00\x10\x00\x1D", 4)
                               << QList<int>{0, 31, 63, 100};
}

// The whole dialogue: stop, clear, initiate, the segments with alternating toggles, start,
// and the end with the message, the stage and the position back at 0 and reading again.
void TstDownload::segments()
{
    QFETCH(int, size);
    QFETCH(int, form);
    QFETCH(QByteArray, controls);
    QFETCH(QList<int>, progress);
    const QByteArray image = testImage(size);

    begin(image);
    m_engine->reply(payload(0x43, kProgramId, 0x1234));
    QCOMPARE(stage(), int(CANDownloadState::Bootloader));
    QVERIFY(checker()->isChecking());
    QVERIFY(m_engine->isDownloadClockRunning());
    QVERIFY(sentSoon(payload(0x2F, kProgramControl, 0)));
    m_engine->reply(payload(0x60, kProgramControl, 0));
    QVERIFY(sentSoon(payload(0x2F, kProgramControl, 3)));
    m_engine->reply(payload(0x60, kProgramControl, 3));
    QVERIFY(sentSoon(payload(0x20, kProgramData, 0)));
    m_engine->clearSent();
    m_engine->reply(payload(0x60, kProgramData, 0));

    QByteArray received, seen;
    for (int guard = 0; guard < 100 && stage() != CANDownloadState::Success; ++guard) {
        const QByteArray segment = m_engine->lastSent();
        QCOMPARE(segment.size(), 8);
        const quint8 c = quint8(segment.at(0));
        seen.append(char(c));
        received.append(segment.mid(1, (c & 1) ? 7 - ((c >> 1) & 7) : 7));
        if (c & 1)
            QVERIFY(segment.mid(1 + 7 - ((c >> 1) & 7)).count('\0') == ((c >> 1) & 7)); // zero-filled
        m_engine->reply(segmentAck(segment, AckForm(form)));
    }
    QCOMPARE(seen, controls);
    QCOMPARE(received, image);
    QList<int> got;
    for (const QList<QVariant> &args : *m_progress)
        got << args.at(0).toInt();
    QCOMPARE(got, progress);
    QCOMPARE(m_engine->lastSent(), payload(0x2F, kProgramControl, 1));
    QCOMPARE(m_engine->m_downloadPos.load(), 0);

    m_engine->reply(payload(0x60, kProgramControl, 1));
    QTRY_COMPARE(m_msgs->size(), 1);
    QCOMPARE(m_msgs->at(0).at(0).toString(), QStringLiteral("Download Status"));
    QCOMPARE(m_msgs->at(0).at(1).toString(), QStringLiteral("Download Finished!"));
    QCOMPARE(stage(), int(CANDownloadState::Firmware));
    QVERIFY(!checker()->isChecking());
    QTRY_VERIFY(!m_engine->isDownloadClockRunning());
    QTRY_VERIFY(Global::instance()->m_protocolMode.load() != DownloadMode);
    QVERIFY(Global::instance()->m_connectTimer->isActive()); // supervision resumes
}

void TstDownload::acknowledgements_data()
{
    QTest::addColumn<int>("atStage");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("advances");

    const QByteArray standardWrongToggle("\x30\0\0\0\0\0\0\0", 8); // first segment had toggle 0
    QTest::newRow("stop: another object") << 1 << payload(0x60, 0x604100, 0) << false;
    QTest::newRow("stop: acknowledged") << 1 << payload(0x60, kProgramControl, 0) << true;
    QTest::newRow("clear: program data") << 2 << payload(0x60, kProgramData, 0) << false;
    QTest::newRow("segment: standard, toggle wrong") << 3 << standardWrongToggle << false;
    QTest::newRow("segment: key, toggle wrong") << 3 << payload(0x30, kProgramData, 0) << false;
    QTest::newRow("segment: another object") << 3 << payload(0x20, 0x604100, 0) << false;
    QTest::newRow("segment: standard") << 3 << QByteArray("\x20\0\0\0\0\0\0\0", 8) << true;
    QTest::newRow("segment: with key") << 3 << payload(0x20, kProgramData, 0) << true;
}

// Only the reply that answers the request last sent moves the dialogue on.
void TstDownload::acknowledgements()
{
    QFETCH(int, atStage);
    QFETCH(QByteArray, reply);
    QFETCH(bool, advances);
    QVERIFY(driveTo(atStage));
    const QByteArray before = m_engine->lastSent();
    const int sentBefore = m_engine->sentCount();
    m_engine->reply(reply);
    QTest::qWait(20);
    if (advances) {
        QVERIFY(stage() > atStage || m_engine->lastSent() != before);
    } else {
        QCOMPARE(stage(), atStage);
        QCOMPARE(m_engine->sentCount(), sentBefore);
    }
    QVERIFY(m_msgs->isEmpty());
}

void TstDownload::aborts_data()
{
    QTest::addColumn<int>("atStage");
    QTest::addColumn<uint>("od");
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("version") << 0 << kProgramId << 0x06060000u << QStringLiteral("Firmware version error!");
    QTest::newRow("read refused") << 0 << kProgramId << 0x06020000u
                                  << QStringLiteral("The drive refused the download in stage Firmware: Invalid_Index");
    QTest::newRow("stop refused") << 1 << kProgramControl << 0x08000022u
                                  << QStringLiteral("The drive refused the download in stage Bootloader: Fail_Device_State");
    QTest::newRow("clear refused") << 2 << kProgramControl << 0x08000022u
                                   << QStringLiteral("The drive refused the download in stage Erase: Fail_Device_State");
    QTest::newRow("segment refused") << 3 << kProgramData << 0x05040001u
                                     << QStringLiteral("The drive refused the download in stage Downloading: Invalid_Command");
    QTest::newRow("last segment refused") << 4 << kProgramData << 0x08000000u
                                          << QStringLiteral("The drive refused the download in stage Finished: General_Error");
    QTest::newRow("start refused") << 5 << kProgramControl << 0x08000022u
                                   << QStringLiteral("The drive refused the download in stage Success: Fail_Device_State");
}

// Any abort ends the download: stage Failed, watchdog and clock stopped, one message,
// and nothing is sent afterwards, whatever else arrives.
void TstDownload::aborts()
{
    QFETCH(int, atStage);
    QFETCH(uint, od);
    QFETCH(uint, code);
    QFETCH(QString, message);
    QVERIFY(driveTo(atStage));
    const int sent = m_engine->sentCount();
    m_engine->reply(payload(0x80, od, code));
    QCOMPARE(stage(), int(CANDownloadState::Failed));
    QVERIFY(!checker()->isChecking());
    QTRY_VERIFY(!m_engine->isDownloadClockRunning());
    QCOMPARE(m_msgs->size(), 1);
    QCOMPARE(m_msgs->at(0).at(0).toString(), QStringLiteral("Warning"));
    QCOMPARE(m_msgs->at(0).at(1).toString(), message);

    m_engine->reply(payload(0x60, kProgramControl, 0));
    m_engine->reply(payload(0x80, od, code));
    QTest::qWait(30);
    QCOMPARE(m_engine->sentCount(), sent);
    QCOMPARE(m_msgs->size(), 1);
    QVERIFY(!m_engine->isDownloadClockRunning()); // late replies do not start it again
}

void TstDownload::nothingSentAfterStop_data()
{
    QTest::addColumn<int>("atStage");
    QTest::addColumn<QString>("how");
    for (int s : {1, 2, 3, 5}) {
        for (const char *how : {"stop button", "link lost", "mode changed", "restarted"})
            QTest::newRow(qPrintable(QStringLiteral("stage %1, %2").arg(s).arg(QLatin1String(how))))
                << s << QString::fromLatin1(how);
    }
}

// A pause that was running when the download was stopped sends nothing afterwards (and
// the closing pause ends nothing): a cancelled download never stops, erases or starts
// the drive's program later.
void TstDownload::nothingSentAfterStop()
{
    QFETCH(int, atStage);
    QFETCH(QString, how);
    QVERIFY(driveTo(atStage == 5 ? 5 : atStage - 1));
    ProtocolEngine::setDownloadPauseOverride(250);
    // The reply that starts the pause before the next stage's request.
    switch (atStage) {
    case 1:
        begin(testImage(30));
        m_engine->reply(payload(0x43, kProgramId, 0x1234));
        break;
    case 2:
        m_engine->reply(payload(0x60, kProgramControl, 0));
        break;
    case 3:
        m_engine->reply(payload(0x60, kProgramControl, 3));
        break;
    case 5:
        m_engine->reply(payload(0x60, kProgramControl, 1));
        break;
    }
    QCOMPARE(stage(), atStage);
    const int sent = m_engine->sentCount();
    Global *g = Global::instance();
    if (how == QLatin1String("stop button")) {
        m_engine->stopDownloadTimer();
        checker()->stopDownloadConnectCheck();
        g->m_protocolMode = FormulaMode;
    } else if (how == QLatin1String("link lost")) {
        g->m_connectionState = Offline;
    } else if (how == QLatin1String("mode changed")) {
        g->m_protocolMode = NormalMode;
    } else {
        m_engine->stopDownloadTimer();
        checker()->m_canStage = atStage; // a new run that happens to stand in the same stage
    }
    QTest::qWait(450);
    QCOMPARE(m_engine->sentCount(), sent);
    QVERIFY(m_msgs->isEmpty());
}

void TstDownload::stageZeroStartsNothing_data()
{
    QTest::addColumn<int>("armed");
    QTest::addColumn<uint>("od"); // of the request the reply answers
    QTest::addColumn<int>("cmd");
    QTest::addColumn<QByteArray>("reply");
    const int can = DownloadConnectionChecker::CanDialogue;
    // The reply to the program start arriving after the end of a download (mode still 4).
    QTest::newRow("late reply") << can << kProgramControl << 0x2F << payload(0x60, kProgramControl, 1);
    // The reply to the read that starts a download, as a failed download of another link
    // leaves mode, stage and image behind, with no Download press for this link.
    const QByteArray idReply = payload(0x43, kProgramId, 0x1234);
    QTest::newRow("nothing armed") << int(DownloadConnectionChecker::NoDialogue) << kProgramId << 0x40 << idReply;
    QTest::newRow("RS485 armed, CAN link") << int(DownloadConnectionChecker::Rs485Dialogue) << kProgramId << 0x40
                                           << idReply;
    QTest::newRow("RS232 armed, CAN link") << int(DownloadConnectionChecker::Rs232Dialogue) << kProgramId << 0x40
                                           << idReply;
}

// Stage 0 is left only by the reply to the page's read, and only when the user's Download
// press armed this link's dialogue: otherwise nothing of a download is sent, and no clock
// or watchdog starts.
void TstDownload::stageZeroStartsNothing()
{
    QFETCH(int, armed);
    QFETCH(uint, od);
    QFETCH(int, cmd);
    QFETCH(QByteArray, reply);
    m_engine->m_firmwareImage = testImage(30);
    checker()->m_canStage = CANDownloadState::Firmware;
    checker()->arm(armed);
    m_engine->request(od, quint8(cmd), cmd == 0x2F ? 1 : 0);
    const int sent = m_engine->sentCount();
    m_engine->reply(reply);
    QTest::qWait(30);
    QCOMPARE(stage(), int(CANDownloadState::Firmware));
    QCOMPARE(m_engine->sentCount(), sent);
    QVERIFY(!checker()->isChecking());
    QVERIFY(!m_engine->isDownloadClockRunning());
}

void TstDownload::endDisarms_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("atStage");
    QTest::newRow("refused in Firmware") << "abort" << int(CANDownloadState::Firmware);
    QTest::newRow("refused in Downloading") << "abort" << int(CANDownloadState::Downloading);
    QTest::newRow("refused in Success") << "abort" << int(CANDownloadState::Success);
    QTest::newRow("drive silent") << "watchdog" << int(CANDownloadState::Downloading);
    QTest::newRow("finished") << "finish" << int(CANDownloadState::Success);
}

// However a download ends, the engine (or its watchdog) disarms it with no page open: a link
// opened later in download mode does not start the transfer again by itself.
void TstDownload::endDisarms()
{
    QFETCH(QString, how);
    QFETCH(int, atStage);
    QVERIFY(driveTo(atStage));
    QCOMPARE(checker()->armedDialogue(), int(DownloadConnectionChecker::CanDialogue));
    Global *g = Global::instance();
    if (how == QLatin1String("abort")) {
        m_engine->reply(payload(0x80, atStage == CANDownloadState::Downloading ? kProgramData : kProgramControl,
                                0x08000022u));
        QCOMPARE(stage(), int(CANDownloadState::Failed));
        QCOMPARE(m_msgs->size(), 1);
        QCOMPARE(m_msgs->at(0).at(0).toString(), QStringLiteral("Warning"));
    } else if (how == QLatin1String("watchdog")) {
        g->m_replySeen = false;
        for (int tick = 0; tick < DownloadConnectionChecker::kGiveUpTick; ++tick)
            checker()->checkDownloadConnection();
        QCOMPARE(stage(), int(CANDownloadState::Failed));
    } else {
        m_engine->reply(payload(0x60, kProgramControl, 1));
        QTRY_COMPARE(m_msgs->size(), 1);
        QCOMPARE(m_msgs->at(0).at(1).toString(), QStringLiteral("Download Finished!"));
        // Reading starts again (posted to Global's thread).
        QTRY_VERIFY(g->m_protocolMode.load() != DownloadMode);
    }
    QCOMPARE(checker()->armedDialogue(), int(DownloadConnectionChecker::NoDialogue));

    // The link comes back in download mode and the drive answers the first read: nothing of
    // a download follows.
    g->m_connectionState = Opened;
    g->m_protocolMode = DownloadMode;
    checker()->m_canStage = CANDownloadState::Firmware;
    m_engine->request(kProgramId, 0x40, 0);
    const int sent = m_engine->sentCount();
    m_engine->reply(payload(0x43, kProgramId, 0x1234));
    QCOMPARE(stage(), int(CANDownloadState::Firmware));
    QCOMPARE(m_engine->sentCount(), sent);
    QVERIFY(!checker()->isChecking());
}

// The clock emits the elapsed milliseconds at most every 10 ms and stops when the page
// stops it from its own thread.
void TstDownload::clockAtMostEvery10ms()
{
    QSignalSpy times(m_engine.get(), &ProtocolEngine::updateDownloadTime);
    QElapsedTimer wall;
    wall.start();
    QVERIFY(driveTo(CANDownloadState::Bootloader));
    QVERIFY(m_engine->isDownloadClockRunning());
    QTRY_VERIFY(times.size() >= 6);
    m_engine->stopDownloadTimer();
    QTRY_VERIFY(!m_engine->isDownloadClockRunning());
    const qint64 elapsed = wall.elapsed();
    QTest::qWait(30); // ticks still on their way to this thread
    // However late single ticks come, they are due every 10 ms from the start at most.
    QVERIFY2(times.size() <= elapsed / ProtocolEngine::kDownloadClockMs + 1,
             qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(times.size()).arg(elapsed)));
    QVERIFY(times.last().at(0).toLongLong() <= elapsed);
    const int count = times.size();
    QTest::qWait(40);
    QCOMPARE(times.size(), count);
}

void TstDownload::watchdogGivesUp_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("stage");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("after");

    QTest::newRow("RS232 greeting") << int(RS232) << 1
                                    << QStringLiteral("Shake hands with no response! Please Check Connection!") << 7;
    QTest::newRow("RS232 kind") << int(RS232) << 2 << QStringLiteral("Firmware not match!") << 7;
    QTest::newRow("RS232 block") << int(RS232) << 5 << QStringLiteral("Programming overtime! Please Check Connection!")
                                 << 7;
    QTest::newRow("RS232 result") << int(RS232) << 6 << QString() << 7;
    QTest::newRow("RS485 stop") << int(RS485) << 1
                                << QStringLiteral("Bootloader with no response! Please Check Connection!") << 6;
    QTest::newRow("RS485 downloading") << int(RS485) << 3
                                       << QStringLiteral("Downloading with no response! Please Check Connection!") << 6;
    QTest::newRow("RS485 last segment") << int(RS485) << 4
                                        << QStringLiteral("Download finished but no response! Please Check Connection!")
                                        << 6;
    QTest::newRow("RS485 beyond") << int(RS485) << 7
                                  << QStringLiteral("Unknown error during download! Please Check Connection!") << 6;
    QTest::newRow("PEAK clear") << int(PeakCAN) << 2 << QStringLiteral("Erase with no response! Please Check Connection!")
                                << 6;
    QTest::newRow("ControlCAN start") << int(ChuangxinCAN) << 5 << QString() << 6;
    QTest::newRow("other link") << int(ZlgCAN) << 3 << QString() << 3;
}

// Two silent ticks resend, the third closes the link with the stage's message and ends
// the stage.
void TstDownload::watchdogGivesUp()
{
    QFETCH(int, type);
    QFETCH(int, stage);
    QFETCH(QString, message);
    QFETCH(int, after);
    Global *g = Global::instance();
    g->m_connectionType = type;
    DownloadConnectionChecker *c = checker();
    std::atomic<int> &word = type == RS232 ? c->RS232BootloaderStage : type == RS485 ? c->m_rs485Stage : c->m_canStage;
    word = stage;
    QSignalSpy resends(c, &DownloadConnectionChecker::sigResend);
    QSignalSpy msgs(c, &DownloadConnectionChecker::sigShowMsg);
    QSignalSpy lost(g, &Global::sigDisconnected);
    c->startDownloadConnectCheck();
    g->m_replySeen = false;

    c->checkDownloadConnection();
    c->checkDownloadConnection();
    QCOMPARE(resends.size(), 2);
    QCOMPARE(lost.size(), 0);
    QCOMPARE(c->silentTicks(), 2);
    c->checkDownloadConnection();
    QCOMPARE(resends.size(), 2);
    QCOMPARE(lost.size(), 1);
    QCOMPARE(word.load(), after);
    QVERIFY(!c->isChecking());
    QCOMPARE(c->silentTicks(), 0);
    if (message.isEmpty()) {
        QVERIFY(msgs.isEmpty());
    } else {
        QCOMPARE(msgs.size(), 1);
        QCOMPARE(msgs.at(0).at(0).toString(), QStringLiteral("Warning"));
        QCOMPARE(msgs.at(0).at(1).toString(), message);
    }
}

// Bytes that are no reply while a segment awaits its acknowledgement: the segment is sent
// again, never the initiate or a command that began the download.
void TstDownload::badInputRepeatsTheSegment()
{
    QVERIFY(driveTo(CANDownloadState::Downloading));
    const QByteArray segment = m_engine->lastSent();
    QCOMPARE(quint8(segment.at(0)) & 0xE0, 0x00);
    const int sent = m_engine->sentCount();
    m_engine->badInput();
    QTRY_COMPARE(m_engine->sentCount(), sent + 1);
    QCOMPARE(m_engine->lastSent().toHex(), segment.toHex());
}

// A frame between ticks resets the count; so do a stop and a start.
void TstDownload::watchdogCountsSilentTicksOnly()
{
    Global *g = Global::instance();
    g->m_connectionType = RS485;
    DownloadConnectionChecker *c = checker();
    c->m_rs485Stage = 3;
    QSignalSpy resends(c, &DownloadConnectionChecker::sigResend);
    QSignalSpy lost(g, &Global::sigDisconnected);
    c->startDownloadConnectCheck();
    g->m_replySeen = false;
    c->checkDownloadConnection();
    c->checkDownloadConnection();
    g->m_replySeen = true;
    c->checkDownloadConnection();
    QCOMPARE(c->silentTicks(), 0);
    QVERIFY(!g->m_replySeen);
    c->checkDownloadConnection();
    c->checkDownloadConnection();
    QCOMPARE(resends.size(), 4);
    // Stopped by the page and started again by the next download: the count starts over.
    c->stopDownloadConnectCheck();
    c->startDownloadConnectCheck();
    QCOMPARE(c->silentTicks(), 0);
    c->checkDownloadConnection();
    QCOMPARE(resends.size(), 5);
    QCOMPARE(lost.size(), 0);
    QCOMPARE(c->m_rs485Stage.load(), 3);
}

void TstDownload::watchdogStopsOnClosedLink()
{
    Global *g = Global::instance();
    g->m_connectionType = RS485;
    DownloadConnectionChecker *c = checker();
    c->m_rs485Stage = 3;
    QSignalSpy resends(c, &DownloadConnectionChecker::sigResend);
    QSignalSpy msgs(c, &DownloadConnectionChecker::sigShowMsg);
    c->startDownloadConnectCheck();
    g->m_replySeen = false;
    g->m_connectionState = Offline;
    c->checkDownloadConnection();
    QVERIFY(!c->isChecking());
    QVERIFY(resends.isEmpty() && msgs.isEmpty());
    QCOMPARE(c->m_rs485Stage.load(), 3);
}

// The real timer on the checker's thread: resends, gives up, and stays quiet once stopped.
void TstDownload::watchdogOnItsThread()
{
    DownloadConnectionChecker::setTickOverride(20);
    Global *g = Global::instance();
    g->m_connectionType = PeakCAN;
    DownloadConnectionChecker *c = checker();
    c->m_canStage = 3;
    QSignalSpy resends(c, &DownloadConnectionChecker::sigResend);
    QSignalSpy msgs(c, &DownloadConnectionChecker::sigShowMsg);
    QSignalSpy lost(g, &Global::sigDisconnected);
    g->m_replySeen = false;
    c->startDownloadConnectCheck();
    c->startDownloadConnectCheck(); // a second start adds nothing
    QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 3000);
    QCOMPARE(resends.size(), 2);
    QCOMPARE(msgs.size(), 1);
    QCOMPARE(c->m_canStage.load(), int(CANDownloadState::Failed));
    QTest::qWait(100);
    QCOMPARE(resends.size(), 2);
    QCOMPARE(lost.size(), 1);
    DownloadConnectionChecker::setTickOverride(3600 * 1000);
}

// A stop and a new start that both reach the checker's thread late: the new start still
// runs the timer afresh with its own period, instead of leaving the old one ticking.
void TstDownload::watchdogStartAfterQuickStop()
{
    Global *g = Global::instance();
    g->m_connectionType = PeakCAN;
    DownloadConnectionChecker *c = checker();
    c->m_canStage = 3;
    QSignalSpy lost(g, &Global::sigDisconnected);
    g->m_replySeen = false;
    DownloadConnectionChecker::setTickOverride(3600 * 1000);
    c->startDownloadConnectCheck(); // the timer runs with a period of an hour
    // Hold the checker's thread while the stop and the next start are asked for.
    QSemaphore held, release;
    QMetaObject::invokeMethod(c, [&] {
        held.release();
        release.acquire();
    });
    held.acquire();
    c->stopDownloadConnectCheck();
    DownloadConnectionChecker::setTickOverride(20);
    c->startDownloadConnectCheck();
    release.release();
    QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 5000);
    QCOMPARE(c->m_canStage.load(), int(CANDownloadState::Failed));
    DownloadConnectionChecker::setTickOverride(3600 * 1000);
}

void TstDownload::bootImageCheck_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("usable");
    const QByteArray block = testImage(RS232Protocol::kBootBlockSize);
    QTest::newRow("one block") << block << QStringLiteral("abc") << true;
    QTest::newRow("block and line end") << block + "\n" << QStringLiteral("abc") << true;
    QTest::newRow("two blocks, CR LF") << block + block + "\r\n" << QStringLiteral("abc") << true;
    QTest::newRow("empty") << QByteArray() << QStringLiteral("abc") << false;
    QTest::newRow("short of a block") << block.left(4119) << QStringLiteral("abc") << false;
    QTest::newRow("truncated second block") << block + block.left(100) << QStringLiteral("abc") << false;
    QTest::newRow("one byte more") << block + "x" << QStringLiteral("abc") << false;
    QTest::newRow("no kind") << block << QString() << false;
    QTest::newRow("blank kind") << block << QStringLiteral("  ") << false;
}

void TstDownload::bootImageCheck()
{
    QFETCH(QByteArray, image);
    QFETCH(QString, kind);
    QFETCH(bool, usable);
    QCOMPARE(RS232Protocol::bootImageProblem(image, kind).isEmpty(), usable);
}

QTEST_MAIN(TstDownload)
#include "tst_download.moc"
