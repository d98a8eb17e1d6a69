// A drive slower than supervision's tick, end to end on both links against the simulated
// drive: supervision sends a request again while the drive is still answering it, so the
// drive answers it twice. The other answer is never taken for the next request: writes in a
// row to one object, each followed by a read of it, are each told with their own value and
// no read fails; a text of several segments is read, one that takes the drive longer than the
// upload's time bound too; a command is sent once, also when its answer cannot be read.
#include "tests/comm/latetexts.h"
#include "tests/comm/simlinktest.h"

using namespace latetexts;

namespace {
const uint kSamples = 0x23000A; // Unsigned16, read and written
// 40 bytes: six segments (7 7 7 7 7 5). Read and six segment requests answered 450 ms each
// take the drive longer than the 3 s an upload may take on the program's side.
const QString kLongText = QStringLiteral("EKFGPITMGXQISJAQVBXGYSGZCNPWVPLRHDUOYTBN");
} // namespace

class TstSlowDriveE2E : public SimLinkTest
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(setUpLinks()); }
    void init() { QVERIFY(resetDrive()); }
    void cleanup() { closeLinks(); }
    void cleanupTestCase() { tearDownLinks(); }

    void writesInARow_data();
    void writesInARow();
    void textOfSeveralSegments_data();
    void textOfSeveralSegments();
    void commandSentOnce_data();
    void commandSentOnce();
    void commandAnsweredUnreadably_data();
    void commandAnsweredUnreadably();

private:
    static void linkAndDelayRows()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("delayMs");
        for (int link : {int(RS232), int(ChuangxinCAN)}) {
            for (int delay : {0, 250, 450})
                QTest::addRow("%s, %d ms", link == RS232 ? "serial" : "CAN", delay) << link << delay;
        }
    }
    // Opens link and polls od (list A) and listB from a drive answering delayMs after each
    // request, supervision on.
    bool startPolling(int link, int delayMs, uint od, const QList<uint> &listB = {})
    {
        if (!openLink(link))
            return false;
        resetPollState({od}, listB);
        if (!command(QStringLiteral("delay %1").arg(delayMs)))
            return false;
        engine()->postWrite(od, 0x40, 0);
        Global::instance()->startConnectCheck();
        return true;
    }
    // The writes of od the drive received, in order (a value repeated by supervision is one).
    QList<quint32> writesReceived(uint od, int first) const
    {
        QList<quint32> out;
        for (const SimDrive::LogEntry &e : requests().mid(first)) {
            const QByteArray p = m_link == RS232 ? e.bytes.mid(1, 8) : e.bytes;
            if (p.size() != 8 || ProtocolEngine::odFromPayload(p) != od || quint8(p.at(0)) != 0x2B)
                continue;
            const quint32 value = qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(p.constData() + 4));
            if (out.isEmpty() || out.last() != value)
                out << value;
        }
        return out;
    }
    // Write requests of value to od from the entry first of the link's log on.
    int writeRequests(uint od, quint32 value, int first) const
    {
        int n = 0;
        for (const SimDrive::LogEntry &e : requests().mid(first)) {
            const QByteArray p = m_link == RS232 ? e.bytes.mid(1, 8) : e.bytes;
            n += p.size() == 8 && ProtocolEngine::odFromPayload(p) == od && (quint8(p.at(0)) & 0xE0) == 0x20
                 && quint8(p.at(4)) == (value & 0xFF);
        }
        return n;
    }
};

// The object alone is polled, so every write of it is followed by a read of it. Each value is
// typed once the drive has the one before and the program was told so, whose answers to its
// repeats may still be on their way; from then until the next is typed, only that value is
// relayed. The program is told each write with its own value, in order; no read
// of the object fails; the drive received each value once in turn; the value kept and every
// value relayed after the last write are the last value.
void TstSlowDriveE2E::writesInARow_data() { linkAndDelayRows(); }

void TstSlowDriveE2E::writesInARow()
{
    QFETCH(int, link);
    QFETCH(int, delayMs);
    Global *g = Global::instance();
    QVERIFY(command(QStringLiteral("set 23000A 100")));
    QVERIFY(startPolling(link, delayMs, kSamples));
    QTRY_VERIFY_WITH_TIMEOUT(count(kSamples, true) >= 2, 15000);
    QSignalSpy told(MySubject::instance(), &MySubject::writeReplied);
    const int first = requests().size();

    const QList<quint32> values{101, 102, 103, 104, 105};
    for (int i = 0; i < values.size(); ++i) {
        const quint32 v = values.at(i);
        QVERIFY(g->insertWriteOD(kSamples, QString::number(v), QStringLiteral("DEC")));
        QTRY_VERIFY_WITH_TIMEOUT(writeRequests(kSamples, v, first) >= 1, 15000);
        // From the moment the program is told the drive's answer to the write until the next
        // value is written (a few requests later), every value the windows are given for the
        // object is this one.
        QTRY_VERIFY_WITH_TIMEOUT(told.size() >= i + 1, 15000);
        const int relayedFrom = relayed(kSamples).size();
        const int asked = requests().size();
        QTRY_VERIFY_WITH_TIMEOUT(requests().size() >= asked + 4, 15000);
        const QList<QPair<QString, bool>> since = relayed(kSamples).mid(relayedFrom);
        for (const auto &r : since)
            QVERIFY2(r == qMakePair(QString::number(v), true), qPrintable(relayedText(kSamples)));
    }
    QTRY_VERIFY_WITH_TIMEOUT(told.size() >= values.size(), 15000);
    // Every value relayed from here on was read after the last write was answered; a few
    // reads more, and answers still due have come by then.
    const int relayedBefore = relayed(kSamples).size();
    QTRY_VERIFY_WITH_TIMEOUT(relayed(kSamples).size() >= relayedBefore + 4, 20000);

    QStringList toldValues;
    for (const QList<QVariant> &args : told) {
        if (args.at(0).toUInt() == kSamples)
            toldValues << args.at(1).toString() + (args.at(2).toBool() ? QString() : QStringLiteral(" (failed)"));
    }
    QCOMPARE(toldValues, QStringList({"101", "102", "103", "104", "105"}));
    QCOMPARE(count(kSamples, false), 0);
    const QList<QPair<QString, bool>> all = relayed(kSamples);
    for (int i = relayedBefore; i < all.size(); ++i)
        QVERIFY2(all.at(i) == qMakePair(QStringLiteral("105"), true), qPrintable(relayedText(kSamples)));
    QCOMPARE(writesReceived(kSamples, first), values);
    QCOMPARE(g->getODValue(kSamples), QStringLiteral("105"));
    QCOMPARE(g->m_connectionState.load(), int(Opened));
}

// A text of five segments from a drive that takes up to 450 ms for each answer, and one of six
// segments from a drive that takes 450 ms: read, as the drive holds it, with no failed read.
void TstSlowDriveE2E::textOfSeveralSegments_data()
{
    QTest::addColumn<int>("link");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<QString>("text");
    for (int link : {int(RS232), int(ChuangxinCAN)}) {
        const char *name = link == RS232 ? "serial" : "CAN";
        for (int delay : {0, 250, 450})
            QTest::addRow("%s, %d ms", name, delay) << link << delay << kNameText;
        QTest::addRow("%s, 450 ms, six segments", name) << link << 450 << kLongText;
    }
}

void TstSlowDriveE2E::textOfSeveralSegments()
{
    QFETCH(int, link);
    QFETCH(int, delayMs);
    QFETCH(QString, text);
    Global *g = Global::instance();
    QVERIFY(command(QStringLiteral("set 100800 \"%1\"").arg(text)));
    g->setODValue(kName, kMarker);
    QVERIFY(startPolling(link, delayMs, kPos, {kName}));
    QTRY_VERIFY_WITH_TIMEOUT(count(kName, true) + count(kName, false) >= 1, 40000);
    QVERIFY2(count(kName, false) == 0, qPrintable(relayedText(kName)));
    verifyText(kName, text, kMarker);
    QCOMPARE(g->getODValue(kName), text);
    QCOMPARE(g->m_connectionState.load(), int(Opened));
}

// The recorder's start and stop are commands: one write of each reaches the drive, however
// slow it answers, and the program is told each outcome once.
void TstSlowDriveE2E::commandSentOnce_data() { linkAndDelayRows(); }

void TstSlowDriveE2E::commandSentOnce()
{
    QFETCH(int, link);
    QFETCH(int, delayMs);
    Global *g = Global::instance();
    QVERIFY(command(QStringLiteral("scope time 5000")));
    QVERIFY(startPolling(link, delayMs, kPos));
    QTRY_VERIFY_WITH_TIMEOUT(count(kPos, true) >= 2, 15000);
    QSignalSpy told(MySubject::instance(), &MySubject::writeReplied);
    const int first = requests().size();
    // The recorder started and stopped twice, each once the drive has told the one before.
    const QStringList values{"1", "0", "1", "0"};
    for (int i = 0; i < values.size(); ++i) {
        QVERIFY(g->insertWriteOD(0x230007, values.at(i), QStringLiteral("DEC")));
        QTRY_VERIFY_WITH_TIMEOUT(told.size() >= i + 1, 15000);
    }
    const int reads = count(kPos, true);
    QTRY_VERIFY_WITH_TIMEOUT(count(kPos, true) >= reads + 4, 20000);
    QCOMPARE(writeRequests(0x230007, 1, first), 2);
    QCOMPARE(writeRequests(0x230007, 0, first), 2);
    QCOMPARE(told.size(), values.size());
    for (const QList<QVariant> &args : told)
        QCOMPARE(args.at(2).toBool(), true);
    QCOMPARE(g->m_connectionState.load(), int(Opened));
}

// A command whose answer cannot be read (a frame with a wrong checksum on the serial link, a
// payload of seven bytes on CAN) is sent once, whatever follows: the drive may have acted.
void TstSlowDriveE2E::commandAnsweredUnreadably_data()
{
    QTest::addColumn<int>("link");
    QTest::addColumn<uint>("od");
    QTest::addColumn<int>("cmd");
    QTest::addColumn<quint32>("value");
    const struct
    {
        const char *name;
        uint od;
        int cmd;
        quint32 value;
    } commands[] = {
        {"recorder's start", 0x230007, 0x2F, 1},
        {"save control parameters", 0x2FF001, 0x2F, 1},
        {"save motor parameters", 0x2FF003, 0x2F, 1},
        {"reboot", 0x2FFF00, 0x2B, 0xAA55},
        {"store parameters", 0x101001, 0x23, 0x65766173},
    };
    for (int link : {int(RS232), int(ChuangxinCAN)}) {
        for (const auto &c : commands)
            QTest::addRow("%s, %s", link == RS232 ? "serial" : "CAN", c.name) << link << c.od << c.cmd << c.value;
    }
}

void TstSlowDriveE2E::commandAnsweredUnreadably()
{
    QFETCH(int, link);
    QFETCH(uint, od);
    QFETCH(int, cmd);
    QFETCH(quint32, value);
    Global *g = Global::instance();
    QVERIFY(openLink(link));
    resetPollState({kPos}, {});
    const int first = requests().size();
    QVERIFY(command(QStringLiteral("corrupt 1")));
    engine()->postWrite(od, quint8(cmd), value);
    g->startConnectCheck();
    // Supervision has given up on the link, or reading went on past the command.
    QTRY_VERIFY_WITH_TIMEOUT(g->m_connectionState.load() != Opened || count(kPos, true) >= 2, 15000);
    QCOMPARE(writeRequests(od, value, first), 1);
}

QTEST_MAIN(TstSlowDriveE2E)
#include "tst_slow_drive_e2e.moc"
