// Scope capture in the engine core, played reply by reply on an engine whose transport
// records what it sends: the upload of the drive's recording (stages, toggles, decoding of
// rows by channel width, aborts, interleaved requests, stray replies) and PC sampling
// (channel order, interleaved writes and read-once requests).
#include "tests/comm/commtestutil.h"

#include <QtTest>
#include <memory>

namespace {
const uint I8 = 0x606000, U16 = 0x604100, I16 = 0x607100, I32 = 0x607A00, U24 = 0x20F001, TXT = 0x100A00,
           W16 = 0x604000, kControl = 0x230007, kBuffer = 0x230010, kStatus = 0x604200;

using Sample = QPair<uint, quint32>;

quint8 cmdOf(const QByteArray &p) { return quint8(p.at(0)); }

// The drive's segment k of buffer (toggle alternating from 0); past the end an empty last one.
QByteArray segment(const QByteArray &buffer, int k)
{
    const int pos = k * 7;
    const int n = qBound(0, buffer.size() - pos, 7);
    const bool last = pos + n >= buffer.size();
    QByteArray p(8, '\0');
    p[0] = char(((k & 1) << 4) | ((7 - n) << 1) | (last ? 1 : 0));
    for (int i = 0; i < n; ++i)
        p[1 + i] = buffer.at(pos + i);
    return p;
}
} // namespace

Q_DECLARE_METATYPE(QList<Sample>)

class TstScope : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void upload_data();
    void upload();
    void abortEndsUpload_data();
    void abortEndsUpload();
    void noActiveChannel_data();
    void noActiveChannel();
    void requestBetweenSegments_data();
    void requestBetweenSegments();
    void strayReplyDuringUpload();
    void repeatedSegmentReply_data();
    void repeatedSegmentReply();
    void textReadOnceWaitsForUploadEnd();
    void channelWriteWaitsForUploadEnd();
    void stoppedWhileEnteringUpload_data();
    void stoppedWhileEnteringUpload();
    void resetRunsOnEngine();
    void pcSampling_data();
    void pcSampling();
    void pcSamplingStrayReply();
    void textReadBetweenChannels();

private:
    // Channel channels and row size as the scope window sets them.
    void setChannels(const QList<uint> &channels);
    // The drive reports its recording complete and answers the buffer read: the engine's
    // first segment request is out.
    void startUpload();
    // Answers the outstanding segment requests with the buffer's segments from segment
    // first on; stops at the end or after maxSegments. Returns the number answered.
    int feedSegments(const QByteArray &buffer, int first = 0, int maxSegments = 1 << 20);
    QList<Sample> samples(int from = 0) const;

    std::unique_ptr<CaptureEngine> m_engine;
    std::unique_ptr<QSignalSpy> m_replies;
    std::unique_ptr<QSignalSpy> m_finished;
};

void TstScope::initTestCase()
{
    qRegisterMetaType<QList<Sample>>();
    ProtocolEngine::setPacingOverride(0, 0);
    addTestObject(I8, QStringLiteral("Integer8"));
    addTestObject(U16, QStringLiteral("Unsigned16"));
    addTestObject(I16, QStringLiteral("Integer16"));
    addTestObject(I32, QStringLiteral("Integer32"));
    addTestObject(U24, QStringLiteral("Unsigned24"));
    addTestObject(TXT, QStringLiteral("Visible String"));
    addTestObject(W16, QStringLiteral("Unsigned16"));
    addTestObject(kStatus, QStringLiteral("Unsigned16"));
    addTestObject(kControl, QStringLiteral("Unsigned8"));
    addTestObject(kBuffer, QStringLiteral("Visible String"));
    Global::instance()->m_connectionState = Opened;
}

void TstScope::init()
{
    resetPollState({}, {});
    Global *g = Global::instance();
    g->m_scopeWriteState = 0;
    g->m_scopeChannelIndex = 0;
    m_engine.reset(new CaptureEngine);
    m_replies.reset(new QSignalSpy(m_engine.get(), &EngineInterface::sigReply));
    m_finished.reset(new QSignalSpy(m_engine.get(), &ProtocolEngine::sigDriverSampleFinished));
}

void TstScope::cleanup()
{
    m_replies.reset();
    m_finished.reset();
    m_engine.reset();
}

void TstScope::setChannels(const QList<uint> &channels)
{
    Global *g = Global::instance();
    int row = 0;
    for (uint od : channels)
        row += od ? g->getODBitLength(od) / 8 : 0;
    {
        MySpinLockGuard lock(&g->m_spinLock);
        g->m_scopeODList = channels;
    }
    g->m_scopeRowBytes = row;
}

void TstScope::startUpload()
{
    Global *g = Global::instance();
    g->m_driverScopeState = ControlRead;
    m_engine->request(kControl, 0x40, 0);
    m_engine->reply(payload(0x4F, kControl, 0));
    QCOMPARE(m_engine->lastSent(), payload(0x40, kBuffer, 0));
    QCOMPARE(g->m_protocolMode.load(), int(DriverScopeMode));
    QCOMPARE(g->m_driverScopeState.load(), int(UploadInit));
    m_engine->reply(payload(0x41, kBuffer, 100));
    QCOMPARE(m_engine->lastSent(), payload(0x60, 0x230060, 0));
    QCOMPARE(g->m_driverScopeState.load(), int(Read60));
    // The buffer's reply is passed on before any sample: the scope window starts there.
    QCOMPARE(samples(), QList<Sample>({{kBuffer, 100}}));
    m_replies->clear();
}

int TstScope::feedSegments(const QByteArray &buffer, int first, int maxSegments)
{
    for (int k = first; k < first + maxSegments; ++k) {
        const QByteArray request = m_engine->lastSent();
        const int before = m_engine->sentCount();
        // Toggle 0 asks with 230060, toggle 1 with 230070.
        const quint8 expected = (k & 1) ? 0x70 : 0x60;
        if (cmdOf(request) != expected || ProtocolEngine::odFromPayload(request) != (k & 1 ? 0x230070u : 0x230060u)) {
            qWarning("segment %d requested by %s", k, request.toHex().constData());
            return -1;
        }
        m_engine->reply(segment(buffer, k));
        if (m_engine->sentCount() == before)
            return k + 1 - first; // the upload ended
    }
    return maxSegments;
}

QList<Sample> TstScope::samples(int from) const
{
    QList<Sample> out;
    for (int i = from; i < m_replies->size(); ++i) {
        const QList<QVariant> &args = m_replies->at(i);
        out.append({args.at(0).toUInt(), args.at(1).toUInt()});
    }
    return out;
}

void TstScope::upload_data()
{
    QTest::addColumn<QList<uint>>("channels");
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<QList<Sample>>("expected");
    QTest::addColumn<int>("segments");

    QTest::newRow("two 16-bit channels, a row across two segments")
        << QList<uint>{U16, I16, 0, 0} << QByteArray::fromHex("0100FFFF0200FEFF")
        << QList<Sample>{{U16, 1}, {I16, 0xFFFF}, {U16, 2}, {I16, 0xFFFE}} << 2;
    QTest::newRow("8 and 32 bits with an empty slot between, no sign extension")
        << QList<uint>{I8, 0, I32, 0} << QByteArray::fromHex("80785634127FFFFFFFFF")
        << QList<Sample>{{I8, 0x80}, {I32, 0x12345678}, {I8, 0x7F}, {I32, 0xFFFFFFFF}} << 2;
    QTest::newRow("four channels of mixed widths")
        << QList<uint>{I8, U16, I32, I16} << QByteArray::fromHex("FE3412EFBEADDE0080" "01020003000000FFFF")
        << QList<Sample>{{I8, 0xFE}, {U16, 0x1234}, {I32, 0xDEADBEEF}, {I16, 0x8000},
                         {I8, 0x01}, {U16, 0x0002}, {I32, 0x00000003}, {I16, 0xFFFF}}
        << 3;
    QTest::newRow("channel 4 only") << QList<uint>{0, 0, 0, I16} << QByteArray::fromHex("0A000B00")
                                    << QList<Sample>{{I16, 10}, {I16, 11}} << 1;
    QTest::newRow("incomplete last row dropped") << QList<uint>{U16, 0, 0, 0} << QByteArray::fromHex("0100020003")
                                                 << QList<Sample>{{U16, 1}, {U16, 2}} << 1;
    QTest::newRow("seven bytes: one more request, an empty last segment")
        << QList<uint>{I8, 0, 0, 0} << QByteArray::fromHex("01020304050607")
        << QList<Sample>{{I8, 1}, {I8, 2}, {I8, 3}, {I8, 4}, {I8, 5}, {I8, 6}, {I8, 7}} << 2;
    QTest::newRow("a width not 1, 2 or 4 reads 0 and keeps its bytes")
        << QList<uint>{U24, I8, 0, 0} << QByteArray::fromHex("AABBCC05DDEEFF06")
        << QList<Sample>{{U24, 0}, {I8, 5}, {U24, 0}, {I8, 6}} << 2;
}

void TstScope::upload()
{
    QFETCH(QList<uint>, channels);
    QFETCH(QByteArray, buffer);
    QFETCH(QList<Sample>, expected);
    QFETCH(int, segments);
    setChannels(channels);
    startUpload();
    QCOMPARE(feedSegments(buffer), segments);

    QCOMPARE(samples(), expected);
    for (int i = 0; i < m_replies->size(); ++i) {
        QVERIFY(m_replies->at(i).at(2).toByteArray().isEmpty());
        QVERIFY(m_replies->at(i).at(3).toBool());
    }
    QCOMPARE(m_finished->size(), 1);
    // Each segment was taken once; nothing is asked after the last one.
    QCOMPARE(m_engine->onEngine<QByteArray>([&] { return m_engine->scopeBuffer(); }), buffer);
    const int sent = m_engine->sentCount();
    QTest::qWait(20);
    QCOMPARE(m_engine->sentCount(), sent);
    // Signed objects show their sign from the type.
    if (expected.last().first == I16)
        QCOMPARE(Global::instance()->getODValue(I16), QString::number(qint16(expected.last().second)));
}

void TstScope::abortEndsUpload_data()
{
    QTest::addColumn<int>("goodSegments");
    QTest::addColumn<QList<Sample>>("expected");
    QTest::newRow("buffer read refused") << -1 << QList<Sample>{};
    QTest::newRow("first segment refused") << 0 << QList<Sample>{};
    QTest::newRow("third segment refused") << 2 << QList<Sample>{{U16, 1}, {U16, 2}, {U16, 3}, {U16, 4}, {U16, 5},
                                                                 {U16, 6}, {U16, 7}};
}

void TstScope::abortEndsUpload()
{
    QFETCH(int, goodSegments);
    QFETCH(QList<Sample>, expected);
    setChannels({U16, 0, 0, 0});
    const QByteArray buffer = QByteArray::fromHex("0100020003000400050006000700080009000A00");
    const quint32 code = 0x08000020;
    QByteArray abort;
    if (goodSegments < 0) {
        Global::instance()->m_driverScopeState = ControlRead;
        m_engine->request(kControl, 0x40, 0);
        m_engine->reply(payload(0x4F, kControl, 0));
        m_replies->clear();
        abort = payload(0x80, kBuffer, code);
    } else {
        startUpload();
        QCOMPARE(feedSegments(buffer, 0, goodSegments), goodSegments);
        abort = payload(0x80, goodSegments & 1 ? 0x230070 : 0x230060, code);
    }
    const int sent = m_engine->sentCount();
    m_engine->reply(abort);

    // The abort is passed on for the buffer, no sample comes from its bytes, the upload ends.
    QList<Sample> got = samples();
    QVERIFY(!got.isEmpty());
    QCOMPARE(got.takeLast(), Sample(kBuffer, code));
    QVERIFY(!m_replies->last().at(3).toBool());
    QCOMPARE(got, expected);
    QCOMPARE(m_finished->size(), 1);
    QCOMPARE(m_engine->sentCount(), sent);
    QCOMPARE(m_engine->onEngine<int>([&] { return m_engine->scopeBuffer().size(); }), qMax(0, goodSegments) * 7);
}

void TstScope::noActiveChannel_data()
{
    QTest::addColumn<QList<uint>>("channels");
    QTest::addColumn<int>("rowBytes");
    QTest::newRow("four empty channels") << QList<uint>{0, 0, 0, 0} << 0;
    QTest::newRow("row size 0") << QList<uint>{U16, 0, 0, 0} << 0;
    QTest::newRow("empty channels, row size set") << QList<uint>{0, 0, 0, 0} << 2;
}

void TstScope::noActiveChannel()
{
    QFETCH(QList<uint>, channels);
    QFETCH(int, rowBytes);
    Global *g = Global::instance();
    {
        MySpinLockGuard lock(&g->m_spinLock);
        g->m_scopeODList = channels;
    }
    g->m_scopeRowBytes = rowBytes;

    // The upload ends at its start, with nothing decoded and no segment asked for.
    g->m_driverScopeState = ControlRead;
    m_engine->request(kControl, 0x40, 0);
    m_engine->reply(payload(0x4F, kControl, 0));
    const int sent = m_engine->sentCount();
    m_engine->reply(payload(0x41, kBuffer, 14));
    QCOMPARE(m_finished->size(), 1);
    QCOMPARE(m_engine->sentCount(), sent);

    // PC sampling with the same channels reads nothing.
    for (uint od : channels) {
        if (od != 0)
            return;
    }
    g->m_protocolMode = PcScopeMode;
    m_engine->request(kStatus, 0x40, 0);
    const int before = m_engine->sentCount();
    m_engine->reply(payload(0x4B, kStatus, 7));
    QCOMPARE(m_engine->sentCount(), before);
}

void TstScope::requestBetweenSegments_data()
{
    QTest::addColumn<bool>("isWrite");
    QTest::addColumn<int>("atSegment");
    QTest::newRow("write after the first segment") << true << 0;
    QTest::newRow("write after the second segment") << true << 1;
    QTest::newRow("read-once after the first segment") << false << 0;
    QTest::newRow("write while the buffer read is answered") << true << -1;
}

void TstScope::requestBetweenSegments()
{
    QFETCH(bool, isWrite);
    QFETCH(int, atSegment);
    Global *g = Global::instance();
    setChannels({U16, 0, 0, 0});
    const QByteArray buffer = QByteArray::fromHex("0100020003000400050006000700");
    const QList<Sample> rows{{U16, 1}, {U16, 2}, {U16, 3}, {U16, 4}, {U16, 5}, {U16, 6}, {U16, 7}};
    auto queue = [&] {
        if (isWrite) {
            QVERIFY(g->insertWriteOD(W16, QStringLiteral("15"), QStringLiteral("DEC")));
        } else {
            MySpinLockGuard lock(&g->m_spinLock);
            g->m_readOnceList.append(kStatus);
        }
    };
    const QByteArray interleaved = isWrite ? payload(0x2B, W16, 15) : payload(0x40, kStatus, 0);
    const QByteArray answer = isWrite ? payload(0x60, W16, 15) : payload(0x4B, kStatus, 0x1234);

    if (atSegment < 0) {
        g->m_driverScopeState = ControlRead;
        m_engine->request(kControl, 0x40, 0);
        m_engine->reply(payload(0x4F, kControl, 0));
        queue();
        m_engine->reply(payload(0x41, kBuffer, 14));
        QCOMPARE(m_engine->lastSent(), interleaved);
        QCOMPARE(g->m_driverScopeState.load(), int(ReadWrite));
        m_replies->clear();
        m_engine->reply(answer);
        QCOMPARE(m_engine->lastSent(), payload(0x60, 0x230060, 0));
        QCOMPARE(g->m_driverScopeState.load(), int(Read60));
        // Its reply, then the buffer's, which the interleaved request held back.
        QCOMPARE(samples(), (QList<Sample>{{isWrite ? W16 : kStatus, isWrite ? 15u : 0x1234u}, {kBuffer, 14}}));
        m_replies->clear();
        // The upload ends with the 14 bytes announced: no request for an empty last segment.
        QCOMPARE(feedSegments(buffer), 2);
        QCOMPARE(samples(), rows);
        return;
    }

    startUpload();
    QCOMPARE(feedSegments(buffer, 0, atSegment), atSegment);
    queue();
    const int before = m_replies->size();
    m_engine->reply(segment(buffer, atSegment));
    // The request goes out before the next segment; the segment waits undecoded.
    QCOMPARE(m_engine->lastSent(), interleaved);
    QCOMPARE(g->m_driverScopeState.load(), int(ReadWrite));
    QCOMPARE(m_replies->size(), before);
    m_engine->reply(answer);
    // Its reply is passed on, then the kept segment is decoded and the toggle goes on.
    const QList<Sample> after = samples(before);
    QVERIFY(!after.isEmpty());
    QCOMPARE(after.first(), Sample(isWrite ? W16 : kStatus, isWrite ? 15u : 0x1234u));
    QCOMPARE(feedSegments(buffer, atSegment + 1), 2 - atSegment);
    QCOMPARE(m_finished->size(), 1);
    QList<Sample> got = samples();
    got.removeAll(after.first());
    QCOMPARE(got, rows);
    QCOMPARE(m_engine->onEngine<QByteArray>([&] { return m_engine->scopeBuffer(); }), buffer);
    QVERIFY(!g->hasPendingWrite());
}

void TstScope::strayReplyDuringUpload()
{
    setChannels({U16, 0, 0, 0});
    const QByteArray buffer = QByteArray::fromHex("01000200030004000500060007000800");
    startUpload();
    QCOMPARE(feedSegments(buffer, 0, 1), 1);
    const int sent = m_engine->sentCount();
    const int bytes = m_engine->onEngine<int>([&] { return m_engine->scopeBuffer().size(); });
    // A reply to some other request: neither a sample nor a new request.
    m_engine->reply(payload(0x4B, kStatus, 0x0102));
    QCOMPARE(m_engine->sentCount(), sent);
    QCOMPARE(m_engine->onEngine<int>([&] { return m_engine->scopeBuffer().size(); }), bytes);
    QVERIFY(samples().isEmpty());
    // A repeat by the supervision asks for the same segment.
    m_engine->supervisionRepeat();
    QCOMPARE(m_engine->lastSent(), payload(0x70, 0x230070, 0));
    m_engine->reply(segment(buffer, 1));
    // The first request's answer never came: the next segment is asked for once the line
    // has been quiet.
    QCOMPARE(m_engine->sentCount(), sent + 1);
    QTRY_COMPARE(m_engine->sentCount(), sent + 2);
    QCOMPARE(m_engine->lastSent(), payload(0x60, 0x230060, 0));
    m_engine->reply(segment(buffer, 2));
    QCOMPARE(m_finished->size(), 1);
    QCOMPARE(samples().size(), 8);
}

void TstScope::repeatedSegmentReply_data()
{
    QTest::addColumn<int>("atSegment");
    QTest::addColumn<bool>("afterRepeat");
    // A reply that came late makes the supervision ask again: the drive then sends the same
    // segment twice, the second copy after the engine has asked for the next one.
    QTest::newRow("first segment twice") << 0 << false;
    QTest::newRow("a toggle-1 segment twice") << 1 << false;
    QTest::newRow("a segment twice after a supervision repeat") << 2 << true;
    QTest::newRow("the last segment twice, after the end") << 4 << false;
}

void TstScope::repeatedSegmentReply()
{
    QFETCH(int, atSegment);
    QFETCH(bool, afterRepeat);
    setChannels({U16, I16, 0, 0});
    // Seven rows of two channels: 28 bytes in four full segments and an empty last one.
    QByteArray buffer;
    QList<Sample> rows;
    for (int r = 0; r < 7; ++r) {
        buffer += QByteArray::fromHex(QByteArray::number(0x10 + r, 16) + "00") + QByteArray::fromHex(QByteArray::number(0x20 + r, 16) + "00");
        rows << Sample(U16, 0x10 + r) << Sample(I16, 0x20 + r);
    }
    startUpload();
    QCOMPARE(feedSegments(buffer, 0, atSegment), atSegment);
    if (afterRepeat) {
        m_engine->supervisionRepeat();
        QCOMPARE(cmdOf(m_engine->lastSent()), quint8(atSegment & 1 ? 0x70 : 0x60));
    }
    m_engine->reply(segment(buffer, atSegment));
    const int sent = m_engine->sentCount();
    const int finished = m_finished->size();
    // The copy answers no request outstanding: no sample, no second end. After a repeat it
    // is the answer the next request waited for, which leaves then.
    m_engine->reply(segment(buffer, atSegment));
    QCOMPARE(m_engine->sentCount(), sent + (afterRepeat ? 1 : 0));
    QCOMPARE(m_finished->size(), finished);
    if (atSegment < 4)
        QCOMPARE(feedSegments(buffer, atSegment + 1), 4 - atSegment);
    QCOMPARE(m_finished->size(), 1);
    QCOMPARE(samples(), rows);
    QCOMPARE(m_engine->onEngine<QByteArray>([&] { return m_engine->scopeBuffer(); }), buffer);
}

void TstScope::textReadOnceWaitsForUploadEnd()
{
    // A text object is read by a segmented upload of its own, which would end the drive's
    // upload of the recording, and a channel object's value would be taken for a sample:
    // both stay in the read-once list, a number behind them is read.
    Global *g = Global::instance();
    setChannels({U16, 0, 0, 0});
    const QByteArray buffer = QByteArray::fromHex("0100020003000400050006000700");
    startUpload();
    {
        MySpinLockGuard lock(&g->m_spinLock);
        g->m_readOnceList = {TXT, U16, kStatus};
    }
    m_engine->reply(segment(buffer, 0));
    QCOMPARE(m_engine->lastSent(), payload(0x40, kStatus, 0));
    m_engine->reply(payload(0x4B, kStatus, 0x1234));
    QCOMPARE(m_engine->lastSent(), payload(0x70, 0x230070, 0));
    QCOMPARE(feedSegments(buffer, 1), 2);
    QCOMPARE(m_finished->size(), 1);
    QList<Sample> got = samples();
    got.removeAll(Sample(kStatus, 0x1234));
    QCOMPARE(got, (QList<Sample>{{U16, 1}, {U16, 2}, {U16, 3}, {U16, 4}, {U16, 5}, {U16, 6}, {U16, 7}}));
    QCOMPARE(g->pollList(Global::ReadOnce), QList<uint>({TXT, U16}));
    for (const QByteArray &p : m_engine->sent()) {
        const uint od = ProtocolEngine::odFromPayload(p);
        QVERIFY(cmdOf(p) != 0x40 || (od != TXT && od != U16));
    }
}

void TstScope::channelWriteWaitsForUploadEnd()
{
    // The scope window takes every reply of a channel object during the upload for a sample:
    // a queued write of a channel object waits for the end, a write of another goes out.
    Global *g = Global::instance();
    setChannels({W16, 0, 0, 0});
    const QByteArray buffer = QByteArray::fromHex("0100020003000400050006000700");
    startUpload();
    QVERIFY(g->insertWriteOD(W16, QStringLiteral("15"), QStringLiteral("DEC")));
    QVERIFY(g->insertWriteOD(I32, QStringLiteral("9"), QStringLiteral("DEC")));
    m_engine->reply(segment(buffer, 0));
    QCOMPARE(m_engine->lastSent(), payload(0x23, I32, 9));
    m_engine->reply(payload(0x60, I32, 0));
    QCOMPARE(m_engine->lastSent(), payload(0x70, 0x230070, 0));
    QCOMPARE(feedSegments(buffer, 1), 2);
    QCOMPARE(m_finished->size(), 1);
    QList<Sample> got = samples();
    got.removeAll(Sample(I32, 9));
    QCOMPARE(got, (QList<Sample>{{W16, 1}, {W16, 2}, {W16, 3}, {W16, 4}, {W16, 5}, {W16, 6}, {W16, 7}}));
    for (const QByteArray &p : m_engine->sent())
        QVERIFY(ProtocolEngine::odFromPayload(p) != W16);
    QCOMPARE(g->pendingWrites(), (QList<QPair<uint, quint32>>{{W16, 15}}));
}

void TstScope::stoppedWhileEnteringUpload_data()
{
    QTest::addColumn<bool>("atSegment");
    QTest::newRow("buffer read answered") << false;
    QTest::newRow("segment answered") << true;
}

void TstScope::stoppedWhileEnteringUpload()
{
    // The scope window stops the capture (stage Idle) from its own thread just as the engine
    // enters the upload (mode 3 stored after the window's): the next reply goes back to
    // polling instead of leaving the link without a request.
    QFETCH(bool, atSegment);
    Global *g = Global::instance();
    resetPollState({kStatus}, {});
    setChannels({U16, 0, 0, 0});
    const QByteArray buffer = QByteArray::fromHex("0100020003000400050006000700080009000A00");
    if (atSegment) {
        startUpload();
    } else {
        g->m_driverScopeState = ControlRead;
        m_engine->request(kControl, 0x40, 0);
        m_engine->reply(payload(0x4F, kControl, 0));
        QCOMPARE(m_engine->lastSent(), payload(0x40, kBuffer, 0));
    }
    g->m_driverScopeState = Idle;
    QCOMPARE(g->m_protocolMode.load(), int(DriverScopeMode));
    const int sent = m_engine->sentCount();
    m_engine->reply(atSegment ? segment(buffer, 0) : payload(0x41, kBuffer, 20));
    QCOMPARE(g->m_protocolMode.load(), int(NormalMode));
    QCOMPARE(g->m_driverScopeState.load(), int(Idle));
    QCOMPARE(m_engine->sentCount(), sent + 1);
    QCOMPARE(m_engine->lastSent(), payload(0x40, kStatus, 0));
    QCOMPARE(m_finished->size(), 0);
    QVERIFY(samples().isEmpty());
}

void TstScope::resetRunsOnEngine()
{
    setChannels({U16, 0, 0, 0});
    startUpload();
    QCOMPARE(feedSegments(QByteArray::fromHex("010002000300")), 1);
    QVERIFY(m_engine->onEngine<int>([&] { return m_engine->scopeBuffer().size(); }) > 0);
    // Asked from this thread, done on the engine's thread before a later request.
    m_engine->resetScopeBuffers();
    m_engine->request(kStatus, 0x40, 0);
    QVERIFY(m_engine->onEngine<bool>([&] {
        return m_engine->scopeBuffer().isEmpty() && m_engine->scopeParsePos() == 0 && m_engine->uploadBuffer().isEmpty();
    }));
}

void TstScope::pcSampling_data()
{
    QTest::addColumn<QList<uint>>("channels");
    QTest::addColumn<int>("queueAfter"); // reply after which a request is queued (-1: none)
    QTest::addColumn<bool>("isWrite");
    QTest::addColumn<QList<uint>>("expected"); // objects requested, in order
    QTest::newRow("channels 1 and 3") << QList<uint>{U16, 0, I32, 0} << -1 << true
                                      << QList<uint>{U16, I32, U16, I32, U16};
    QTest::newRow("channel 1 off: starts at channel 2") << QList<uint>{0, I16, 0, I8} << -1 << true
                                                         << QList<uint>{I16, I8, I16, I8};
    QTest::newRow("channel 3 only") << QList<uint>{0, 0, I32, 0} << -1 << true << QList<uint>{I32, I32, I32};
    QTest::newRow("four channels in order") << QList<uint>{I8, U16, I32, I16} << -1 << true
                                            << QList<uint>{I8, U16, I32, I16, I8, U16};
    QTest::newRow("write after channel 2") << QList<uint>{I8, U16, I32, I16} << 2 << true
                                           << QList<uint>{I8, U16, W16, I32, I16, I8};
    QTest::newRow("read-once after channel 2") << QList<uint>{I8, U16, I32, I16} << 2 << false
                                               << QList<uint>{I8, U16, kStatus, I32, I16, I8};
    QTest::newRow("write after the last channel") << QList<uint>{I8, 0, I32, 0} << 2 << true
                                                  << QList<uint>{I8, I32, W16, I8, I32};
    QTest::newRow("write after the first reply of the mode") << QList<uint>{0, U16, I32, 0} << 0 << true
                                                             << QList<uint>{W16, U16, I32, U16};
}

void TstScope::pcSampling()
{
    QFETCH(QList<uint>, channels);
    QFETCH(int, queueAfter);
    QFETCH(bool, isWrite);
    QFETCH(QList<uint>, expected);
    Global *g = Global::instance();
    setChannels(channels);
    // The mode starts while a normal poll is outstanding; its reply starts the sampling.
    m_engine->request(kStatus, 0x40, 0);
    g->m_protocolMode = PcScopeMode;
    m_engine->clearSent();
    QList<uint> requested;
    QList<uint> answeredChannels;
    for (int i = 0; i < expected.size(); ++i) {
        if (i == queueAfter) {
            if (isWrite) {
                QVERIFY(g->insertWriteOD(W16, QStringLiteral("3"), QStringLiteral("DEC")));
            } else {
                MySpinLockGuard lock(&g->m_spinLock);
                g->m_readOnceList.append(kStatus);
            }
        }
        // Answer the outstanding request.
        const QByteArray last = i == 0 ? payload(0x40, kStatus, 0) : m_engine->lastSent();
        const uint od = ProtocolEngine::odFromPayload(last);
        const int width = g->getODBitLength(od) / 8;
        const quint8 c = cmdOf(last) == 0x40 ? (width == 1 ? 0x4F : width == 2 ? 0x4B : 0x43) : 0x60;
        if (i > 0 && channels.contains(od))
            answeredChannels.append(od);
        m_engine->reply(payload(c, od, 40 + i));
        const QByteArray sent = m_engine->lastSent();
        QVERIFY(!sent.isEmpty());
        requested.append(ProtocolEngine::odFromPayload(sent));
    }
    QCOMPARE(requested, expected);
    QVERIFY(!requested.contains(0u));
    // Every channel reply was passed on as a sample, in the order read.
    QList<uint> passed;
    for (const QList<QVariant> &args : *m_replies) {
        if (channels.contains(args.at(0).toUInt()))
            passed.append(args.at(0).toUInt());
    }
    QCOMPARE(passed, answeredChannels);
    if (queueAfter >= 0)
        QCOMPARE(g->m_scopeWriteState.load(), 2);
}

void TstScope::pcSamplingStrayReply()
{
    Global *g = Global::instance();
    setChannels({U16, I32, 0, 0});
    m_engine->request(kStatus, 0x40, 0);
    g->m_protocolMode = PcScopeMode;
    m_engine->reply(payload(0x4B, kStatus, 1));
    QCOMPARE(m_engine->lastSent(), payload(0x40, U16, 0));
    const int sent = m_engine->sentCount();
    // A reply for an object not asked for starts no second request chain.
    m_engine->reply(payload(0x43, I32, 5));
    QCOMPARE(m_engine->sentCount(), sent);
    m_engine->reply(payload(0x4B, U16, 6));
    QCOMPARE(m_engine->lastSent(), payload(0x40, I32, 0));
    QCOMPARE(m_engine->sentCount(), sent + 1);
}

void TstScope::textReadBetweenChannels()
{
    Global *g = Global::instance();
    setChannels({U16, 0, 0, 0});
    m_engine->request(U16, 0x40, 0);
    g->m_protocolMode = PcScopeMode;
    {
        MySpinLockGuard lock(&g->m_spinLock);
        g->m_readOnceList.append(TXT);
    }
    m_engine->reply(payload(0x4B, U16, 1));
    QCOMPARE(m_engine->lastSent(), payload(0x40, TXT, 0));
    // The text arrives in segments before sampling goes on; not read before on the link, it
    // is taken when a second read gives it again.
    for (int read = 0; read < 2; ++read) {
        m_engine->reply(payload(0x41, TXT, 3));
        QCOMPARE(m_engine->lastSent(), payload(0x60, TXT, 0));
        m_engine->reply(QByteArray::fromHex("0941424300000000"));
        QCOMPARE(m_engine->lastSent(), read == 0 ? payload(0x40, TXT, 0) : payload(0x40, U16, 0));
    }
    const QList<QVariant> text = m_replies->last();
    QCOMPARE(text.at(0).toUInt(), TXT);
    QCOMPARE(text.at(2).toByteArray(), QByteArray("ABC"));
    QCOMPARE(g->getODValue(TXT), QStringLiteral("ABC"));
}

QTEST_GUILESS_MAIN(TstScope)
#include "tst_scope.moc"
