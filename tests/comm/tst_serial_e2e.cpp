// The serial engine against the simulated drive over a pseudo-terminal: start-up order,
// queued writes, string uploads, faults injected on the drive's control channel, pacing
// from the drive's request log and a random-bytes robustness run.
#include "comm/rs232protocol.h"
#include "core/formula.h"
#include "core/global.h"
#include "core/mysubject.h"
#include "sim/simdrivehost.h"
#include "tests/comm/commtestutil.h"
#include "tests/support/testworkdir.h"

#include <QRandomGenerator>
#include <QtTest>
#include <limits>

namespace {
const uint kStatus = 0x604100, kPos = 0x606400, kVel = 0x606C00, kMode = 0x606000, kTarget = 0x607A00,
           kVersion = 0x100A00, kControl = 0x604000;

struct Request
{
    qint64 ms;
    quint8 cmd;
    uint od;
    quint32 data;
};
} // namespace

class TstSerialE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void writeAcknowledgements_data();
    void writeAcknowledgements();
    void startupOrderAndString();
    void queuedWrite();
    void faults_data();
    void faults();
    void silenceGoesOffline();
    void pacingFromLog();
    void randomBytes();

private:
    QList<Request> requests(); // serial request frames of the drive's log, in order
    void startLink(const QList<uint> &formula, const QList<uint> &listA, const QList<uint> &listB);
    // True when the last n requests are reads alternating between list A and list B.
    bool alternating(const QList<Request> &tail, const QList<uint> &listA, const QList<uint> &listB, QString *why);

    std::unique_ptr<TestWorkDir> m_work;
    std::unique_ptr<SimDriveHost> m_sim;
    RS232Protocol *m_engine = nullptr;
};

void TstSerialE2E::initTestCase()
{
    qRegisterMetaType<QByteArray>();
    m_work.reset(new TestWorkDir);
    QVERIFY(m_work->isValid());
    Global *g = Global::instance();
    g->m_datFilePath = QStringLiteral("./vorin.dat3");
    g->loadDatabase();
    QVERIFY(g->hasOD(kVersion));
    MySubject::instance();
    m_engine = RS232Protocol::instance();
}

void TstSerialE2E::init()
{
    m_sim.reset(new SimDriveHost);
    QString error;
    QVERIFY2(m_sim->start(QStringLiteral("vorin.dat3"), &error), qPrintable(error));
    QVERIFY2(m_sim->openPty(QString(), &error), qPrintable(error));
    QVERIFY2(m_engine->open(m_sim->ptyPath(), 115200, &error), qPrintable(error));
    Global *g = Global::instance();
    g->m_driverID = 1;
    g->m_connectionType = RS232;
    g->m_connectionState = Opened;
}

void TstSerialE2E::cleanup()
{
    Global *g = Global::instance();
    g->stopConnectCheck();
    g->m_connectionState = Closed;
    m_engine->close();
    m_sim.reset();
    resetPollState({}, {});
}

void TstSerialE2E::cleanupTestCase() { m_work.reset(); }

QList<Request> TstSerialE2E::requests()
{
    QList<Request> out;
    for (const SimDrive::LogEntry &e : m_sim->requestLog()) {
        if (e.link != QLatin1String("serial") || e.bytes.size() != 10)
            continue;
        const QByteArray p = e.bytes.mid(1, 8);
        out.append({e.ms, quint8(p.at(0)), ProtocolEngine::odFromPayload(p),
                    quint32(ProtocolEngine::decodeReply(QByteArray(1, char(0x43)) + p.mid(1), 0x23))});
    }
    return out;
}

void TstSerialE2E::startLink(const QList<uint> &formula, const QList<uint> &listA, const QList<uint> &listB)
{
    Global *g = Global::instance();
    resetPollState(listA, listB);
    {
        std::lock_guard<MySpinLock> lock(g->m_spinLock);
        g->m_formulaODList = formula;
    }
    g->updateFormulaODValue();
}

bool TstSerialE2E::alternating(const QList<Request> &tail, const QList<uint> &listA, const QList<uint> &listB,
                               QString *why)
{
    for (int i = 0; i < tail.size(); ++i) {
        const Request &r = tail.at(i);
        if (r.cmd != 0x40) {
            *why = QStringLiteral("request %1 is not a read").arg(i);
            return false;
        }
        if (i > 0) {
            const bool prevA = listA.contains(tail.at(i - 1).od);
            if (prevA == listA.contains(r.od) || (!listA.contains(r.od) && !listB.contains(r.od))) {
                *why = QStringLiteral("requests %1 and %2 (%3, %4) do not alternate")
                           .arg(i - 1)
                           .arg(i)
                           .arg(tail.at(i - 1).od, 6, 16)
                           .arg(r.od, 6, 16);
                return false;
            }
        }
    }
    return true;
}

void TstSerialE2E::startupOrderAndString()
{
    QSignalSpy data(MySubject::instance(), &MySubject::updateData);
    const QByteArray version = m_sim->bytesValue(kVersion);
    QVERIFY(version.size() > 7); // needs more than one segment
    startLink({kMode, kTarget}, {kStatus, kPos}, {kVersion});

    // Wait until the version string has been read twice.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            int n = 0;
            for (const QList<QVariant> &args : data)
                n += args.at(0).toUInt() == kVersion;
            return n >= 2;
        }(),
        5000);
    const QList<Request> log = requests();
    QVERIFY(log.size() > 8);
    QCOMPARE(log.at(0).od, kMode);
    QCOMPARE(log.at(1).od, kTarget);
    QCOMPARE(log.at(2).od, kStatus); // normal polling starts at the head of list A
    QCOMPARE(log.at(2).cmd, quint8(0x40));
    QCOMPARE(Global::instance()->m_protocolMode.load(), int(NormalMode));

    // The string arrives whole, over 0x60 / 0x70 segment requests, and is cached.
    QString shown;
    for (const QList<QVariant> &args : data) {
        if (args.at(0).toUInt() == kVersion) {
            QVERIFY(args.at(2).toBool());
            shown = args.at(1).toString();
        }
    }
    QCOMPARE(shown, QString::fromLatin1(version.left(version.indexOf('\0') < 0 ? version.size() : version.indexOf('\0'))));
    QCOMPARE(Global::instance()->getODValue(kVersion), shown);
    bool seg60 = false, seg70 = false;
    for (const Request &r : log) {
        seg60 |= r.cmd == 0x60;
        seg70 |= r.cmd == 0x70;
    }
    QVERIFY(seg60 && seg70);

    // Numbers reach the listeners too.
    bool status = false;
    for (const QList<QVariant> &args : data)
        status |= args.at(0).toUInt() == kStatus && args.at(2).toBool();
    QVERIFY(status);
}

void TstSerialE2E::queuedWrite()
{
    startLink({}, {kStatus, kPos}, {kVel});
    QTRY_VERIFY_WITH_TIMEOUT(requests().size() > 5, 3000);
    Global *g = Global::instance();
    QVERIFY(g->insertWriteOD(kTarget, QStringLiteral("-100"), QStringLiteral("DEC")));
    QVERIFY(g->insertWriteOD(kControl, QStringLiteral("000F"), QStringLiteral("HEX")));
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->numericValue(kControl), 0x0Fu, 3000);
    QCOMPARE(qint32(m_sim->numericValue(kTarget)), -100);
    const QList<Request> log = requests();
    int target = -1, control = -1;
    for (int i = 0; i < log.size(); ++i) {
        if (log.at(i).od == kTarget && log.at(i).cmd == 0x23)
            target = i;
        if (log.at(i).od == kControl && log.at(i).cmd == 0x2B)
            control = i;
    }
    QVERIFY(target > 0);
    QCOMPARE(control, target + 1); // in the order queued, one per reply
    QCOMPARE(log.at(target).data, quint32(-100));
    QCOMPARE(g->writeQueueSize(), 0);
}

void TstSerialE2E::faults_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("faultOd"); // an object to watch, empty for none
    QTest::addColumn<bool>("readOk");     // how replies of faultOd arrive

    QTest::newRow("corrupt checksum") << "corrupt 2" << "" << true;
    QTest::newRow("split reply") << "split 3 2" << "" << true;
    QTest::newRow("two replies in one read") << "coalesce" << "" << true;
    QTest::newRow("stray reply") << "stray 606C00 5" << "" << true;
    QTest::newRow("lost reply") << "drop 1" << "" << true;
    QTest::newRow("late duplicate reply") << "duplicate 30" << "" << true;
    QTest::newRow("abort") << "abort 606400 0x06020000" << "606400" << false;
    QTest::newRow("0x42 reply") << "reply 606400 0x42" << "606400" << true;
    // A reply byte the read table does not know is a failed read, never a value.
    QTest::newRow("0x47 reply") << "reply 606400 0x47" << "606400" << false;
}

void TstSerialE2E::faults()
{
    QFETCH(QString, command);
    QFETCH(QString, faultOd);
    QFETCH(bool, readOk);
    const QList<uint> listA{kStatus, kPos}, listB{kVel};
    QSignalSpy data(MySubject::instance(), &MySubject::updateData);
    startLink({}, listA, listB);
    QTRY_VERIFY_WITH_TIMEOUT(requests().size() > 5, 3000);

    Global *g = Global::instance();
    QVERIFY(m_sim->command(command).startsWith(QLatin1String("ok")));
    QVERIFY(g->insertWriteOD(kTarget, QStringLiteral("1234"), QStringLiteral("DEC")));
    QTest::qWait(600); // the fault plays out

    // Nothing lost: the write reaches the drive, a watched object's replies arrive as the
    // fault makes them; then polling goes on as one request stream and the link stays open.
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->numericValue(kTarget), 1234u, 10000);
    if (!faultOd.isEmpty()) {
        const uint od = faultOd.toUInt(nullptr, 16);
        auto seen = [&] {
            for (const QList<QVariant> &args : data) {
                if (args.at(0).toUInt() == od && args.at(2).toBool() == readOk)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(seen(), 10000);
    }
    m_sim->command(QStringLiteral("clear"));
    // Twelve requests after the write: those judged below are the poll's alone.
    const int before = requests().size();
    QTRY_VERIFY_WITH_TIMEOUT(requests().size() - before >= 12, 10000);
    QCOMPARE(g->m_connectionState.load(), int(Opened));
    const QList<Request> log = requests();
    QString why;
    QVERIFY2(alternating(log.mid(log.size() - 12), listA, listB, &why), qPrintable(why));
}

void TstSerialE2E::silenceGoesOffline()
{
    Global *g = Global::instance();
    QSignalSpy lost(g, &Global::sigDisconnected);
    startLink({}, {kStatus}, {kPos});
    QTRY_VERIFY_WITH_TIMEOUT(requests().size() > 3, 3000);
    m_sim->command(QStringLiteral("silence 5000"));
    QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 4000);
    QCOMPARE(g->m_connectionState.load(), int(Offline));
    // The supervision repeated the last request five times, nothing else was sent.
    const QList<Request> log = requests();
    QVERIFY(log.size() >= 6);
    const Request last = log.last();
    for (int i = log.size() - 5; i < log.size(); ++i)
        QCOMPARE(log.at(i).od, last.od);
    QTest::qWait(300);
    QCOMPARE(requests().size(), log.size());
    QCOMPARE(lost.size(), 1);
}

void TstSerialE2E::pacingFromLog()
{
    const qint64 start = ProtocolEngine::monotonicNs();
    startLink({kMode}, {kStatus, kPos}, {kVel, kVersion});
    QTRY_VERIFY_WITH_TIMEOUT(requests().size() > 150, 5000);
    // The rule: at least 10 ms between requests, every gap. The engine's own send times
    // are what it did; the drive's log stamps arrivals, which a busy machine delays.
    QList<qint64> sent;
    m_engine->runOnEngineThread([&] {
        for (qint64 t : m_engine->sendTimes())
            if (t >= start)
                sent << t;
    });
    QVERIFY(sent.size() > 150);
    const qint64 rule = qint64(ProtocolEngine::kPacingWindowMs) * 1000000;
    qint64 smallest = std::numeric_limits<qint64>::max();
    for (int i = 1; i < sent.size(); ++i) {
        const qint64 gap = sent.at(i) - sent.at(i - 1);
        smallest = qMin(smallest, gap);
        QVERIFY2(gap >= rule, qPrintable(QStringLiteral("gap %1: %2 ns").arg(i).arg(gap)));
    }
    qInfo() << "smallest gap between requests" << smallest / 1000 << "us over" << sent.size() << "requests";
    // What the drive received is what was sent, in order: its log has every request.
    QVERIFY(requests().size() >= 150);
}

void TstSerialE2E::randomBytes()
{
    const QList<uint> listA{kStatus, kPos}, listB{kVel};
    startLink({}, listA, listB);
    QTRY_VERIFY_WITH_TIMEOUT(requests().size() > 5, 3000);

    QRandomGenerator rng(20261212);
    // The receive path reports every bad frame on the debug stream: keep the output short.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    m_engine->runOnEngineThread([&] {
        for (int i = 0; i < 100000; ++i) {
            QByteArray chunk(int(rng.bounded(1, 13)), '\0');
            for (char &c : chunk)
                c = char(rng.bounded(256));
            m_engine->receiveBytes(chunk);
        }
    });
    qInstallMessageHandler(previous);
    QCOMPARE(Global::instance()->m_protocolMode.load(), int(NormalMode));
    QTest::qWait(500);
    // Polling goes on: fifteen requests more, however long a busy machine takes for them.
    const int before = requests().size();
    QTRY_VERIFY_WITH_TIMEOUT(requests().size() - before >= 15, 10000);
    const QList<Request> log = requests();
    QString why;
    QVERIFY2(alternating(log.mid(log.size() - 12), listA, listB, &why), qPrintable(why));
    QCOMPARE(Global::instance()->m_connectionState.load(), int(Opened));
}

void TstSerialE2E::writeAcknowledgements_data()
{
    QTest::addColumn<QString>("ack");
    QTest::addColumn<QString>("value");
    QTest::newRow("echo of the value") << "echo" << "7";
    QTest::newRow("standard, no data") << "standard" << "7";
    QTest::newRow("standard, zero written") << "standard" << "0";
}

// A standard drive acknowledges a write with zero data: the value written is what the
// windows and the value cache get, as with a drive that echoes it.
void TstSerialE2E::writeAcknowledgements()
{
    QFETCH(QString, ack);
    QFETCH(QString, value);
    const uint mode = 0x606000;
    QVERIFY(m_sim->command(QStringLiteral("option write-ack ") + ack).startsWith(QLatin1String("ok")));
    QSignalSpy relayed(MySubject::instance(), &MySubject::updateData);
    startLink({}, {kStatus, kPos}, {kVel});
    QTRY_VERIFY_WITH_TIMEOUT(requests().size() > 5, 3000);
    Global *g = Global::instance();
    g->setODValue(mode, QStringLiteral("99"));
    QVERIFY(g->insertWriteOD(mode, value, QStringLiteral("DEC")));
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->numericValue(mode), value.toUInt(), 3000);
    const QString shown = Formula::valueToString(mode, value.toUInt(), QByteArray());
    QTRY_VERIFY_WITH_TIMEOUT(!relayedFor(relayed, mode).isEmpty(), 3000);
    for (const auto &text : relayedFor(relayed, mode))
        QCOMPARE(text, qMakePair(shown, true));
    QCOMPARE(g->getODValue(mode), shown);
}

QTEST_MAIN(TstSerialE2E)
#include "tst_serial_e2e.moc"
