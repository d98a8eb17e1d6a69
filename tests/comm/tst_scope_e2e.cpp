// Scope capture end to end on both links against the simulated drive: a drive recording
// of one to four channels decodes to the drive's ramps, PC sampling reads the channels in
// order with queued writes still going out, an abort in the middle of the upload ends it,
// and a re-read uploads the last recording again. A faulty upload (more or fewer bytes than
// announced, an announcement past the recording, a segment out of place, no end, a stall)
// ends as failed with only the rows that came in place, a slow one does not; a read the PC samples is checked as a polled one; the drive's answer
// to a segment request repeated after the upload is no value. The test plays the scope
// window's part.
#include "comm/canopenprotocol.h"
#include "comm/canthread.h"
#include "comm/commdialoglink.h"
#include "comm/rs232protocol.h"
#include "core/global.h"
#include "core/mysubject.h"
#include "sim/simsdoserver.h"
#include "tests/comm/commtestutil.h"
#include "tests/support/simdrivefixture.h"
#include "tests/support/testworkdir.h"

#include <QtTest>
#include <memory>

namespace {
// Channel objects: 8, 16 and 32 bits, signed and unsigned; none of them is polled.
const uint I8 = 0x606100, U16 = 0x230008, I16 = 0x230009, I32 = 0x23000D;
const uint kControl = 0x230007, kBuffer = 0x230010, kStatus = 0x604100, kTarget = 0x607A00;

struct Reply
{
    uint od;
    quint32 value;
    bool ok;
};
} // namespace

class TstScopeE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void driveRecording_data();
    void driveRecording();
    void pcSampling_data();
    void pcSampling();
    void abortMidUpload_data();
    void abortMidUpload();
    void reread_data();
    void reread();
    void uploadFaults_data();
    void uploadFaults();
    void pcSamplingChecks_data();
    void pcSamplingChecks();
    void segmentRequestAfterUpload_data();
    void segmentRequestAfterUpload();

private:
    void addLinkColumn();
    void openLink(int type);
    ProtocolEngine *engine() const;
    void setChannels(const QList<uint> &channels);
    // What the scope window does to start a drive recording (write false: a re-read).
    void arm(bool write);
    // The scope window's end of an upload: buffers emptied, capture over, reading restarted.
    void onFinished();
    // Channel samples received since from, in order.
    QList<Reply> samples(int from = 0) const;
    // The drive's ramp rows for the active channels.
    QList<Reply> ramp(const QList<uint> &channels, int rows) const;
    QList<SimDrive::LogEntry> requests();

    std::unique_ptr<TestWorkDir> m_work;
    std::unique_ptr<SimDriveFixture> m_sim;
    int m_type = RS232;
    QList<uint> m_channels;
    QList<Reply> m_replies;
    int m_finished = 0;
    // The end of an upload restarts reading at once, as the scope window does.
    bool m_restartOnFinish = true;
    QList<QMetaObject::Connection> m_connections;
};

void TstScopeE2E::initTestCase()
{
    qRegisterMetaType<QByteArray>();
    m_work.reset(new TestWorkDir);
    QVERIFY(m_work->isValid());
    Global *g = Global::instance();
    g->m_datFilePath = QStringLiteral("./vorin.dat3");
    g->loadDatabase();
    for (uint od : {I8, U16, I16, I32, kControl, kBuffer})
        QVERIFY(g->hasOD(od));
    MySubject::instance();
    RS232Protocol::instance();
    CANopenProtocol::instance();
    CommLink::connectReceivePaths();
    ProtocolEngine::setPacingOverride(0, 0);

    m_sim.reset(new SimDriveFixture(QFileInfo(QStringLiteral("vorin.dat3")).absoluteFilePath()));
    QString error;
    QVERIFY2(m_sim->startSerial(&error), qPrintable(error));
    QVERIFY2(m_sim->startCan(&error), qPrintable(error));
    const QString iface = m_sim->canInterface();
    qputenv("VT_CONTROLCAN_PLUGIN", "virtualcan");
    qputenv("VT_CONTROLCAN_INTERFACE", (iface.left(iface.size() - 1) + QStringLiteral("%1")).toUtf8());
}

void TstScopeE2E::init()
{
    resetPollState({kStatus, kControl}, {});
    Global *g = Global::instance();
    g->m_scopeWriteState = 0;
    g->m_scopeChannelIndex = 0;
    g->m_driverID = 1;
    m_replies.clear();
    m_finished = 0;
    m_restartOnFinish = true;
    g->m_scopeUploadFailed = false;
    m_sim->host().command(QStringLiteral("scope time 30"));
    m_sim->host().command(QStringLiteral("log clear"));
}

void TstScopeE2E::cleanup()
{
    for (const QMetaObject::Connection &c : m_connections)
        QObject::disconnect(c);
    m_connections.clear();
    // The request chain ends with nothing left to read; replies on their way arrive first.
    Global *g = Global::instance();
    g->stopConnectCheck();
    resetPollState({}, {});
    QTest::qWait(30);
    g->m_connectionState = Closed;
    RS232Protocol::instance()->close();
    CANThread::instance()->closeCAN();
    CANopenProtocol::instance()->resetBuffers();
    RS232Protocol::instance()->resetScopeBuffers();
    CANopenProtocol::instance()->resetScopeBuffers();
    m_sim->host().command(QStringLiteral("abort 230070 off"));
    m_sim->host().command(QStringLiteral("clear"));
    ProtocolEngine::setScopeStallOverride(-1);
}

void TstScopeE2E::cleanupTestCase()
{
    m_sim.reset();
    m_work.reset();
}

void TstScopeE2E::addLinkColumn() { QTest::addColumn<int>("link"); }

void TstScopeE2E::openLink(int type)
{
    m_type = type;
    Global *g = Global::instance();
    g->m_connectionType = type;
    if (type == RS232) {
        QString error;
        QVERIFY2(RS232Protocol::instance()->open(m_sim->serialPath(), 115200, &error), qPrintable(error));
    } else {
        CANThread *a = CANThread::instance();
        a->m_devType = 4;
        a->m_devIndex = 0;
        a->m_baudRate = 500;
        a->m_channel = 0;
        QVERIFY(a->openCAN());
    }
    g->m_connectionState = Opened;
    ProtocolEngine *e = engine();
    m_connections << connect(
        e, &EngineInterface::sigReply, this,
        [this](uint od, uint data, QByteArray, bool ok) { m_replies.append({od, data, ok}); }, Qt::QueuedConnection);
    m_connections << connect(
        e, &ProtocolEngine::sigDriverSampleFinished, this,
        [this] {
            ++m_finished;
            if (m_restartOnFinish)
                onFinished();
        },
        Qt::QueuedConnection);
}

ProtocolEngine *TstScopeE2E::engine() const
{
    if (m_type == RS232)
        return RS232Protocol::instance();
    return CANopenProtocol::instance();
}

void TstScopeE2E::setChannels(const QList<uint> &channels)
{
    Global *g = Global::instance();
    m_channels = channels;
    int row = 0;
    QStringList widths;
    for (uint od : channels) {
        if (od) {
            row += g->getODBitLength(od) / 8;
            widths << QString::number(g->getODBitLength(od) / 8);
        }
    }
    {
        MySpinLockGuard lock(&g->m_spinLock);
        g->m_scopeODList = channels;
    }
    g->m_scopeRowBytes = row;
    QVERIFY(m_sim->host().command(QStringLiteral("scope channels ") + widths.join(QLatin1Char(','))).startsWith(QLatin1String("ok")));
}

void TstScopeE2E::arm(bool write)
{
    Global *g = Global::instance();
    g->m_isScopeRunning = true;
    g->m_isScopeSingle = true;
    g->m_driverScopeState = ControlRead;
    if (write)
        QVERIFY(g->insertWriteOD(kControl, QStringLiteral("1"), QStringLiteral("DEC")));
    MySpinLockGuard lock(&g->m_spinLock);
    if (!g->m_pollListA.contains(kControl))
        g->m_pollListA.append(kControl);
}

void TstScopeE2E::onFinished()
{
    Global *g = Global::instance();
    engine()->resetScopeBuffers();
    g->m_isScopeRunning = false;
    g->m_driverScopeState = Idle;
    g->m_protocolMode = NormalMode;
    g->updateFormulaODValue();
    g->stopConnectCheck();
}

QList<Reply> TstScopeE2E::samples(int from) const
{
    QList<Reply> out;
    for (int i = from; i < m_replies.size(); ++i) {
        if (m_replies.at(i).od != 0 && m_channels.contains(m_replies.at(i).od))
            out.append(m_replies.at(i));
    }
    return out;
}

QList<Reply> TstScopeE2E::ramp(const QList<uint> &channels, int rows) const
{
    QList<Reply> out;
    for (int r = 0; r < rows; ++r) {
        int c = 0;
        for (uint od : channels) {
            if (!od)
                continue;
            out.append({od, SimSdoServer::rampValue(r, c++, Global::instance()->getODBitLength(od) / 8), true});
        }
    }
    return out;
}

QList<SimDrive::LogEntry> TstScopeE2E::requests()
{
    QList<SimDrive::LogEntry> out;
    const QString link = m_type == RS232 ? QStringLiteral("serial") : QStringLiteral("can");
    for (const SimDrive::LogEntry &e : m_sim->host().requestLog()) {
        if (e.link == link)
            out.append(e);
    }
    return out;
}

namespace {
QByteArray payloadOf(const SimDrive::LogEntry &e) { return e.bytes.size() == 10 ? e.bytes.mid(1, 8) : e.bytes; }

bool sameSamples(const QList<Reply> &a, const QList<Reply> &b, QString *why)
{
    if (a.size() != b.size()) {
        *why = QStringLiteral("%1 samples, expected %2").arg(a.size()).arg(b.size());
        return false;
    }
    for (int i = 0; i < a.size(); ++i) {
        if (a.at(i).od != b.at(i).od || a.at(i).value != b.at(i).value || a.at(i).ok != b.at(i).ok) {
            *why = QStringLiteral("sample %1: %2 = %3, expected %4 = %5")
                       .arg(i)
                       .arg(a.at(i).od, 6, 16)
                       .arg(a.at(i).value)
                       .arg(b.at(i).od, 6, 16)
                       .arg(b.at(i).value);
            return false;
        }
    }
    return true;
}
} // namespace

void TstScopeE2E::driveRecording_data()
{
    addLinkColumn();
    QTest::addColumn<QList<uint>>("channels");
    QTest::addColumn<int>("rows");
    const QList<QPair<const char *, QList<uint>>> configs{
        {"1 channel, 16 bits", {0, U16, 0, 0}},
        {"2 channels, 8 and 32 bits signed", {I8, 0, I32, 0}},
        {"3 channels", {I8, I16, 0, I32}},
        {"4 channels of mixed widths", {I32, I8, I16, U16}},
    };
    for (int type : {int(RS232), int(ChuangxinCAN)}) {
        int rows = 37;
        for (const auto &c : configs) {
            QTest::addRow("%s, %s", type == RS232 ? "serial" : "CAN", c.first) << type << c.second << rows;
            rows += 11;
        }
    }
}

void TstScopeE2E::driveRecording()
{
    QFETCH(int, link);
    QFETCH(QList<uint>, channels);
    QFETCH(int, rows);
    openLink(link);
    setChannels(channels);
    m_sim->host().command(QStringLiteral("scope rows %1").arg(rows));
    arm(true);
    Global::instance()->updateFormulaODValue();
    Global::instance()->stopConnectCheck();
    QTRY_COMPARE_WITH_TIMEOUT(m_finished, 1, 10000);

    QString why;
    QVERIFY2(sameSamples(samples(), ramp(channels, rows), &why), qPrintable(why));
    // The signed 8-bit object shows its last sample with its sign.
    if (channels.contains(I8)) {
        quint32 last = 0;
        for (const Reply &r : samples())
            last = r.od == I8 ? r.value : last;
        QCOMPARE(Global::instance()->getODValue(I8), QString::number(qint8(quint8(last))));
    }
    // The recording was started once, by the queued write.
    int starts = 0;
    for (const SimDrive::LogEntry &e : requests()) {
        const QByteArray p = payloadOf(e);
        starts += quint8(p.at(0)) == 0x2F && ProtocolEngine::odFromPayload(p) == kControl;
    }
    QCOMPARE(starts, 1);
}

void TstScopeE2E::pcSampling_data()
{
    addLinkColumn();
    QTest::newRow("serial") << int(RS232);
    QTest::newRow("CAN") << int(ChuangxinCAN);
}

void TstScopeE2E::pcSampling()
{
    QFETCH(int, link);
    openLink(link);
    const QList<uint> channels{I8, U16, I16, I32};
    setChannels(channels);
    m_sim->host().command(QStringLiteral("set 607A00 0"));
    Global *g = Global::instance();
    resetPollState({kStatus}, {});
    g->updateFormulaODValue();
    g->stopConnectCheck();
    QTRY_VERIFY_WITH_TIMEOUT(!m_replies.isEmpty(), 3000);
    g->m_protocolMode = PcScopeMode;
    QTRY_VERIFY_WITH_TIMEOUT(samples().size() >= 10, 3000);
    QVERIFY(g->insertWriteOD(kTarget, QStringLiteral("-100"), QStringLiteral("DEC")));
    QTRY_COMPARE_WITH_TIMEOUT(qint32(m_sim->host().numericValue(kTarget)), -100, 3000);
    const int afterWrite = samples().size();
    QTRY_VERIFY_WITH_TIMEOUT(samples().size() >= afterWrite + 8, 3000);
    g->m_protocolMode = NormalMode;
    QTest::qWait(20);

    // The samples arrive in channel order, from channel 1.
    const QList<Reply> got = samples();
    for (int i = 0; i < got.size(); ++i)
        QCOMPARE(got.at(i).od, channels.at(i % channels.size()));
    // The write went out between two channel reads; the next read is the next channel.
    QList<uint> reads;
    int writeAt = -1;
    for (const SimDrive::LogEntry &e : requests()) {
        const QByteArray p = payloadOf(e);
        const uint od = ProtocolEngine::odFromPayload(p);
        if (quint8(p.at(0)) == 0x23 && od == kTarget)
            writeAt = reads.size();
        else if (quint8(p.at(0)) == 0x40 && channels.contains(od))
            reads.append(od);
    }
    QVERIFY2(writeAt > 0 && writeAt < reads.size(), qPrintable(QStringLiteral("write after read %1 of %2").arg(writeAt).arg(reads.size())));
    QCOMPARE(reads.at(writeAt), channels.at((channels.indexOf(reads.at(writeAt - 1)) + 1) % channels.size()));
}

void TstScopeE2E::abortMidUpload_data() { pcSampling_data(); }

void TstScopeE2E::abortMidUpload()
{
    QFETCH(int, link);
    openLink(link);
    const QList<uint> channels{U16, I16, 0, 0};
    setChannels(channels);
    m_sim->host().command(QStringLiteral("scope rows 20"));
    // The first segment comes, the second (toggle 1) is refused.
    QVERIFY(m_sim->host().command(QStringLiteral("abort 230070 0x08000020")).startsWith(QLatin1String("ok")));
    arm(true);
    Global::instance()->updateFormulaODValue();
    Global::instance()->stopConnectCheck();
    QTRY_COMPARE_WITH_TIMEOUT(m_finished, 1, 10000);

    // One whole row came with the first seven bytes; the abort is passed on for the buffer.
    QString why;
    QVERIFY2(sameSamples(samples(), ramp(channels, 1), &why), qPrintable(why));
    bool abortSeen = false;
    for (const Reply &r : m_replies)
        abortSeen |= r.od == kBuffer && !r.ok && r.value == 0x08000020;
    QVERIFY(abortSeen);
    // No segment is asked for after it, reading goes on.
    QTest::qWait(50);
    int segments = 0;
    for (const SimDrive::LogEntry &e : requests()) {
        const quint8 c = quint8(payloadOf(e).at(0));
        segments += c == 0x60 || c == 0x70;
    }
    QCOMPARE(segments, 2);
    QCOMPARE(m_finished, 1);
    QCOMPARE(samples().size(), 2);
}

void TstScopeE2E::reread_data() { pcSampling_data(); }

void TstScopeE2E::reread()
{
    QFETCH(int, link);
    openLink(link);
    const QList<uint> channels{I8, 0, 0, I32};
    setChannels(channels);
    m_sim->host().command(QStringLiteral("scope rows 30"));
    arm(true);
    Global::instance()->updateFormulaODValue();
    Global::instance()->stopConnectCheck();
    QTRY_COMPARE_WITH_TIMEOUT(m_finished, 1, 10000);
    const QList<Reply> first = samples();
    QString why;
    QVERIFY2(sameSamples(first, ramp(channels, 30), &why), qPrintable(why));

    // Re-read: no new recording, the same buffer once more.
    const int mark = m_replies.size();
    arm(false);
    QTRY_COMPARE_WITH_TIMEOUT(m_finished, 2, 10000);
    QVERIFY2(sameSamples(samples(mark), first, &why), qPrintable(why));
    int starts = 0;
    for (const SimDrive::LogEntry &e : requests()) {
        const QByteArray p = payloadOf(e);
        starts += quint8(p.at(0)) == 0x2F && ProtocolEngine::odFromPayload(p) == kControl;
    }
    QCOMPARE(starts, 1);
}

// Faults of the drive inside the upload of its recording. The upload ends once, as failed
// where the drive sent more or fewer bytes than announced, announced more than the recorder
// was set to record, a segment out of place, no end or stalled (a slow drive is no fault); the samples are the drive's rows in their place, never a row past the
// size, of a misplaced segment or of a second pass; no segment is asked for past the bound
// and reading goes on.
void TstScopeE2E::uploadFaults_data()
{
    addLinkColumn();
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QList<uint>>("channels");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("failed");
    // Rows decoded: all in place, in the drive's order; -1: fewer than recorded, as many
    // as came in place before the fault showed.
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("stallMs");
    const QList<uint> one{0, U16, 0, 0};
    const QList<uint> two{U16, I16, 0, 0};
    for (int type : {int(RS232), int(ChuangxinCAN)}) {
        const char *link = type == RS232 ? "serial" : "CAN";
        // 74 bytes announced: 10 full segments and 4 bytes; the eleventh comes full.
        QTest::addRow("%s, one segment more than announced", link) << type << QStringList{"segment extra 1"} << one << 37 << true << 35 << -1;
        // 140 bytes announced, 20 full segments: the upload ends there, the extra ones are never asked for.
        QTest::addRow("%s, three more segments after a size of whole segments", link)
            << type << QStringList{"segment extra 3"} << two << 35 << false << 35 << -1;
        // No size announced: bounded by the 40 rows of 2 bytes the recorder was set to.
        QTest::addRow("%s, an upload without end", link) << type << QStringList{"segment endless"} << one << 40 << true << 38 << -1;
        // The second segment (toggle 1) says it holds 2 bytes and comes without the last flag.
        QTest::addRow("%s, a short segment before the end", link) << type << QStringList{"reply 230070 0x1A"} << one << 37 << true << 4 << -1;
        QTest::addRow("%s, the first segment with the wrong toggle", link) << type << QStringList{"segment toggle 1"} << one << 37 << true << 0 << -1;
        // Each reply comes again 150 ms later, while the reply two requests on is awaited.
        QTest::addRow("%s, a copy of a segment two segments late", link)
            << type << QStringList{"delay 100", "duplicate 150 100000"} << one << 37 << true << -1 << -1;
        // 4 GB announced, full segments without end: bounded by the 40 rows recorded.
        QTest::addRow("%s, 4 GB announced and no end", link)
            << type << QStringList{"segment endless", "segment announce 0xFFFFFFFF"} << one << 40 << true << 38 << -1;
        // Twice the 80 bytes recorded announced, the recording sent whole.
        QTest::addRow("%s, twice the recording announced", link)
            << type << QStringList{"segment announce 160"} << one << 40 << true << 40 << -1;
        // The drive answers every request after the fifth segment with that segment again.
        QTest::addRow("%s, stalled after five segments", link)
            << type << QStringList{"segment stall 5"} << one << 37 << true << 17 << 300;
        // Eleven segments 40 ms apart take far longer than the stall time: no fault.
        QTest::addRow("%s, slow, each segment within the stall time", link)
            << type << QStringList{"delay 40"} << one << 37 << false << 37 << 150;
    }
}

void TstScopeE2E::uploadFaults()
{
    QFETCH(int, link);
    QFETCH(QStringList, faults);
    QFETCH(QList<uint>, channels);
    QFETCH(int, rows);
    QFETCH(bool, failed);
    QFETCH(int, kept);
    QFETCH(int, stallMs);
    openLink(link);
    setChannels(channels);
    Global *g = Global::instance();
    // The recorder's sample count as the scope window has read it.
    g->setODValue(0x23000A, QString::number(rows));
    m_sim->host().command(QStringLiteral("scope rows %1").arg(rows));
    ProtocolEngine::setScopeStallOverride(stallMs);
    for (const QString &f : faults)
        QVERIFY2(m_sim->host().command(f).startsWith(QLatin1String("ok")), qPrintable(f));
    arm(true);
    g->updateFormulaODValue();
    // A stalled drive's answers carry nothing on: supervision's repeats ask again, as in the
    // program.
    if (stallMs < 0)
        g->stopConnectCheck();
    QTRY_COMPARE_WITH_TIMEOUT(m_finished, 1, 20000);
    QCOMPARE(g->m_scopeUploadFailed.load(), failed);
    const int mark = m_replies.size();

    const QList<Reply> got = samples();
    const int active = int(std::count_if(channels.cbegin(), channels.cend(), [](uint od) { return od != 0; }));
    QCOMPARE(got.size() % active, 0);
    const int decoded = got.size() / active;
    if (kept >= 0)
        QCOMPARE(decoded, kept);
    else
        QVERIFY2(decoded < rows, qPrintable(QString::number(decoded)));
    QString why;
    QVERIFY2(sameSamples(got, ramp(channels, decoded), &why), qPrintable(why));

    // Reading goes on; no segment is asked for past the bytes the recorder holds.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(m_replies.cbegin() + mark, m_replies.cend(), [](const Reply &r) { return r.od == kStatus && r.ok; }),
                             10000);
    const int rowBytes = g->m_scopeRowBytes;
    int segments = 0;
    for (const SimDrive::LogEntry &e : requests()) {
        const quint8 c = quint8(payloadOf(e).at(0));
        segments += c == 0x60 || c == 0x70;
    }
    QVERIFY2(segments <= (rows * rowBytes + 6) / 7 + 1, qPrintable(QString::number(segments)));
    QCOMPARE(m_finished, 1);
}

// A channel read the PC samples that the drive answers with a write acknowledgement, or on
// CAN with a reply of the wrong size, is a failed read: no sample, no value stored. On
// serial a reply naming fewer bytes than the object holds is read as those bytes.
void TstScopeE2E::pcSamplingChecks_data()
{
    addLinkColumn();
    QTest::addColumn<QString>("byte");
    QTest::addColumn<bool>("sampled");
    QTest::newRow("serial, write acknowledgement") << int(RS232) << "0x60" << false;
    QTest::newRow("CAN, write acknowledgement") << int(ChuangxinCAN) << "0x60" << false;
    QTest::newRow("CAN, one byte for a 32-bit object") << int(ChuangxinCAN) << "0x4F" << false;
    QTest::newRow("serial, one byte for a 32-bit object") << int(RS232) << "0x4F" << true;
}

void TstScopeE2E::pcSamplingChecks()
{
    QFETCH(int, link);
    QFETCH(QString, byte);
    QFETCH(bool, sampled);
    openLink(link);
    const QList<uint> channels{I8, U16, 0, I32};
    setChannels(channels);
    m_sim->host().command(QStringLiteral("set 23000D 0x12345"));
    QVERIFY(m_sim->host().command(QStringLiteral("reply 23000D ") + byte).startsWith(QLatin1String("ok")));
    Global *g = Global::instance();
    g->setODValue(I32, QStringLiteral("-7"));
    resetPollState({kStatus}, {});
    g->updateFormulaODValue();
    g->stopConnectCheck();
    QTRY_VERIFY_WITH_TIMEOUT(!m_replies.isEmpty(), 3000);
    g->m_protocolMode = PcScopeMode;
    auto count = [this](uint od) {
        return std::count_if(m_replies.cbegin(), m_replies.cend(), [od](const Reply &r) { return r.od == od; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(count(I32) >= 5 && count(U16) >= 5, 5000);
    g->m_protocolMode = NormalMode;
    QTest::qWait(20);

    int good = 0;
    for (const Reply &r : qAsConst(m_replies)) {
        if (r.od != I32)
            continue;
        QCOMPARE(r.ok, sampled);
        if (r.ok) {
            QCOMPARE(r.value, 0x45u);
            ++good;
        }
    }
    QCOMPARE(g->getODValue(I32), sampled ? QStringLiteral("69") : QStringLiteral("-7"));
    QVERIFY(sampled == (good > 0));
    // The other channels go on in turn.
    for (const Reply &r : qAsConst(m_replies)) {
        if (r.od == U16)
            QVERIFY(r.ok);
    }
}

// After the upload ended the last segment request is sent again in normal reading (as a
// repeat of the supervision would): the drive's answer is no value of 230060 or 230070,
// and reading goes on.
void TstScopeE2E::segmentRequestAfterUpload_data() { pcSampling_data(); }

void TstScopeE2E::segmentRequestAfterUpload()
{
    QFETCH(int, link);
    openLink(link);
    const QList<uint> channels{0, U16, 0, 0};
    setChannels(channels);
    m_sim->host().command(QStringLiteral("scope rows 37"));
    m_restartOnFinish = false;
    arm(true);
    Global *g = Global::instance();
    g->updateFormulaODValue();
    g->stopConnectCheck();
    QTRY_COMPARE_WITH_TIMEOUT(m_finished, 1, 10000);
    QString why;
    QVERIFY2(sameSamples(samples(), ramp(channels, 37), &why), qPrintable(why));
    engine()->resetScopeBuffers();
    g->m_isScopeRunning = false;
    g->m_driverScopeState = Idle;
    g->m_protocolMode = NormalMode;
    const int mark = m_replies.size();
    const int logMark = requests().size();
    engine()->postResend();
    // The segment request goes out again and is answered; then the next poll.
    auto pollAfterRepeat = [&] {
        const QList<SimDrive::LogEntry> log = requests();
        bool repeated = false;
        for (int i = logMark; i < log.size(); ++i) {
            const QByteArray p = payloadOf(log.at(i));
            const quint8 c = quint8(p.at(0));
            repeated = repeated || c == 0x60 || c == 0x70;
            if (repeated && c == 0x40)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(pollAfterRepeat(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(m_replies.cbegin() + mark, m_replies.cend(), [](const Reply &r) { return r.od == kStatus; }),
                             10000);
    for (int i = mark; i < m_replies.size(); ++i)
        QVERIFY2(m_replies.at(i).od != 0x230060 && m_replies.at(i).od != 0x230070,
                 qPrintable(QString::number(m_replies.at(i).od, 16)));
}

QTEST_GUILESS_MAIN(TstScopeE2E)
#include "tst_scope_e2e.moc"
