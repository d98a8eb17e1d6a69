// The serial engine's receive path against a pseudo-terminal whose other side the test
// plays byte by byte: reassembly, checksum, too many bytes, stray replies, opening.
#include "comm/rs232protocol.h"
#include "tests/comm/commtestutil.h"

#include <QtTest>

namespace {
const uint kStatus = 0x604100, kPos = 0x606400, kVersion = 0x100A00;
const quint8 kNode = 3;

// Serves for both directions: the replies the test plays and the requests it expects. A frame is
// ten bytes, the last of them the checksum.
QByteArray frame(quint8 cmd, uint od, quint32 data) { return RS232Protocol::buildFrame(od, cmd, data, kNode); }
} // namespace

// Each test gets a fresh pseudo-terminal and a fresh engine opened on it, so no half-received
// bytes or pending request carry over from one row to the next.
class TstSerial : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void openFailure();
    void requestFrame();
    void receivePath_data();
    void receivePath();
    void pacedRequests();

private:
    std::unique_ptr<PtyPeer> m_peer;
    std::unique_ptr<RS232Protocol> m_engine;
};

void TstSerial::initTestCase()
{
    qRegisterMetaType<QByteArray>();
    addTestObject(kStatus, QStringLiteral("Unsigned16"));
    addTestObject(kPos, QStringLiteral("Integer32"));
    addTestObject(kVersion, QStringLiteral("Visible String"));
    Global::instance()->m_driverID = kNode;
    Global::instance()->m_connectionType = RS232;
}

void TstSerial::init()
{
    // Without pacing a request leaves at once, so the short listening times in receivePath are
    // enough to see it.
    ProtocolEngine::setPacingOverride(0, 0);
    // The order matters: once kStatus is answered the engine polls kPos, which is the next request
    // the good rows expect.
    resetPollState({kStatus, kPos}, {kVersion});
    m_peer.reset(new PtyPeer);
    QVERIFY(m_peer->isValid());
    m_engine.reset(new RS232Protocol);
    QString error;
    QVERIFY2(m_engine->open(m_peer->slavePath(), 115200, &error), qPrintable(error));
    QVERIFY(m_engine->isOpen());
}

void TstSerial::cleanup()
{
    // The engine goes first, while the other side of its port still exists.
    m_engine.reset();
    m_peer.reset();
    ProtocolEngine::setPacingOverride(-1, -1);
}

void TstSerial::openFailure()
{
    QString error;
    // The engine is already open from init(); a failed open must leave it closed, not on the
    // earlier port.
    QVERIFY(!m_engine->open(QStringLiteral("/nonexistent/ttyNOPE"), 9600, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!m_engine->isOpen());
    // Requests on a closed link go nowhere and break nothing.
    m_engine->write(kStatus, 0x40, 0);
    // The empty job makes the test wait for the engine thread, so the write is dealt with before
    // the test ends.
    m_engine->runOnEngineThread([] {});
}

void TstSerial::requestFrame()
{
    m_engine->write(kStatus, 0x40, 0);
    QCOMPARE(m_peer->read(10).toHex(' '), frame(0x40, kStatus, 0).toHex(' '));
    // The first request was never answered and this object is not registered; the frame must go
    // out all the same.
    m_engine->write(0x2FFF00, 0x2B, 0x55AA);
    QCOMPARE(m_peer->read(10).toHex(' '), frame(0x2B, 0x2FFF00, 0x55AA).toHex(' '));
    m_engine->close();
    QVERIFY(!m_engine->isOpen());
}

void TstSerial::receivePath_data()
{
    QTest::addColumn<uint>("requestOd");
    QTest::addColumn<QList<QByteArray>>("pieces"); // written by the drive side, with a pause between
    QTest::addColumn<QByteArray>("next");          // what the engine sends next (empty: nothing)
    QTest::addColumn<int>("replies");              // replies passed on

    const QByteArray status = frame(0x4B, kStatus, 0x0237);
    const QByteArray readPos = frame(0x40, kPos, 0);
    const QByteArray readStatus = frame(0x40, kStatus, 0);
    QTest::newRow("whole reply") << kStatus << QList<QByteArray>{status} << readPos << 1;
    // Cut into 2, 5 and 3 bytes: only the third piece completes the ten.
    QTest::newRow("reply in three pieces") << kStatus << QList<QByteArray>{status.left(2), status.mid(2, 5), status.mid(7)}
                                           << readPos << 1;
    QByteArray corrupt = status;
    // Only the checksum byte changes, so nothing but the checksum test can reject this frame.
    corrupt[9] = char(corrupt.at(9) + 1);
    QTest::newRow("wrong checksum: last frame again") << kStatus << QList<QByteArray>{corrupt} << readStatus << 0;
    // Twenty bytes arrive where ten are due. Both frames are dropped, even though the second is
    // the awaited one, and kStatus is asked for again.
    QTest::newRow("two replies at once: last frame again")
        << kStatus << QList<QByteArray>{frame(0x43, kPos, 1) + status} << readStatus << 0;
    // The frame is intact but names another object than the one requested, so it neither counts as
    // a reply nor triggers a repeat.
    QTest::newRow("stray reply: nothing sent") << kStatus << QList<QByteArray>{frame(0x43, kPos, 1)} << QByteArray() << 0;
    QTest::newRow("stray, then the reply") << kStatus << QList<QByteArray>{frame(0x43, kPos, 1), status} << readPos << 1;
    QTest::newRow("nine bytes: waits") << kStatus << QList<QByteArray>{status.left(9)} << QByteArray() << 0;
    // A string upload that loses its bytes starts over from its read request.
    QTest::newRow("too many bytes in a string upload")
        << kVersion << QList<QByteArray>{frame(0x41, kVersion, 20), frame(0x00, 0x454443, 0x49484746) + QByteArray("x")}
        << frame(0x40, kVersion, 0) << 0;
}

void TstSerial::receivePath()
{
    QFETCH(uint, requestOd);
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QByteArray, next);
    QFETCH(int, replies);
    QSignalSpy spy(m_engine.get(), &EngineInterface::sigReply);
    m_engine->write(requestOd, 0x40, 0);
    QCOMPARE(m_peer->read(10).toHex(' '), frame(0x40, requestOd, 0).toHex(' '));
    QByteArray sent;
    // Listening after each piece also keeps the pieces apart. Sent back to back, the stray frame
    // and the reply could arrive as twenty bytes, which is the case of two replies at once.
    for (const QByteArray &piece : pieces) {
        m_peer->send(piece);
        sent += m_peer->readFor(40); // the engine has handled the piece meanwhile
    }
    sent += m_peer->readFor(60);
    // Two requests are collected here, ten bytes each: the segment request, then the read request
    // that starts the upload over. Cutting the first leaves the one to compare.
    if (requestOd == kVersion) // the segment request after the initiate reply
        sent = sent.mid(10);
    // Compares all that was sent, so a surplus request fails the row as well as a missing one.
    QCOMPARE(sent.toHex(' '), next.toHex(' '));
    QCOMPARE(spy.size(), replies);
}

void TstSerial::pacedRequests()
{
    // Brings back the normal pacing that init() switched off.
    ProtocolEngine::setPacingOverride(-1, -1);
    // A fresh engine: its very first request waits like any other.
    const qint64 asked = ProtocolEngine::monotonicNs();
    for (int i = 0; i < 8; ++i)
        m_engine->write(kStatus, 0x40, quint32(i)); // asked for at once; leave 10 ms apart, in order
    // The loop index travels as the data, so a swapped or lost request shows up as a mismatch.
    for (int i = 0; i < 8; ++i)
        QCOMPARE(m_peer->read(10).toHex(' '), frame(0x40, kStatus, quint32(i)).toHex(' '));
    QList<qint64> sent;
    // The list is fetched on the engine's own thread; the call returns once the job has run, so it
    // is filled when checked below.
    m_engine->runOnEngineThread([&] { sent = m_engine->sendTimes(); });
    QCOMPARE(sent.size(), 8);
    // Milliseconds to nanoseconds: a window of 10 ms gives 10000000.
    const qint64 rule = qint64(ProtocolEngine::kPacingWindowMs) * 1000000;
    QVERIFY2(sent.first() - asked >= rule, qPrintable(QString::number(sent.first() - asked)));
    for (int i = 1; i < sent.size(); ++i)
        QVERIFY2(sent.at(i) - sent.at(i - 1) >= rule,
                 qPrintable(QStringLiteral("gap %1: %2 ns").arg(i).arg(sent.at(i) - sent.at(i - 1))));
}

QTEST_GUILESS_MAIN(TstSerial)
#include "tst_serial.moc"
