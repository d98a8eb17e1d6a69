// Replies that come late, end to end on both links against the simulated drive: one upload
// segment answered after supervision has given it up and read the text again, and a drive
// that answers every request more slowly than the supervision tick. The windows get the
// drive's texts or failed reads, never a text put together from two reads, and polling goes
// on behind a text that cannot be read.
#include "tests/comm/latetexts.h"
#include "tests/comm/simlinktest.h"

using namespace latetexts;

namespace {
// 200 bytes: a late segment most likely falls into one of its 29 segments.
const QString kHardwareText = QStringLiteral("HW-REV-C/BOARD-4471-A/ASSEMBLY-LINE-2/LOT-20261214/SERIAL-0000931/").repeated(3).left(200);
} // namespace

class TstLateRepliesE2E : public SimLinkTest
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(setUpLinks()); }
    void init()
    {
        QVERIFY(resetDrive());
        QVERIFY(command(QStringLiteral("set 100800 \"%1\"").arg(kNameText)));
        QVERIFY(command(QStringLiteral("set 100900 \"%1\"").arg(kHardwareText)));
        QVERIFY(command(QStringLiteral("set 100A00 \"%1\"").arg(kVersionText)));
        QVERIFY(command(QStringLiteral("set 606300 100000")));
        QVERIFY(command(QStringLiteral("set 604100 0x0637")));
    }
    void cleanup() { closeLinks(); }
    void cleanupTestCase() { tearDownLinks(); }

    void lateSegmentAfterRepeat_data();
    void lateSegmentAfterRepeat();
    void slowDrive_data();
    void slowDrive();
};

// A segment of the name is answered after supervision gave it up and read the name again;
// the next upload is the hardware text. The late segment carries neither object nor place:
// whatever read it falls into, no text put together with it is shown or stored.
void TstLateRepliesE2E::lateSegmentAfterRepeat_data()
{
    QTest::addColumn<int>("link");
    QTest::addColumn<int>("segment"); // which segment request of the name is answered late
    QTest::addColumn<int>("lateMs");
    for (int link : {int(RS232), int(ChuangxinCAN)}) {
        const char *l = link == RS232 ? "serial" : "CAN";
        QTest::addRow("%s, a full segment", l) << link << 1 << 1500;
        QTest::addRow("%s, the last segment", l) << link << kNameSegments << 1500;
        // Later than any read could wait for it: the size announced catches the last segment.
        QTest::addRow("%s, the last segment, very late", l) << link << kNameSegments << 3500;
    }
}

void TstLateRepliesE2E::lateSegmentAfterRepeat()
{
    QFETCH(int, link);
    QFETCH(int, segment);
    QFETCH(int, lateMs);
    Global *g = Global::instance();
    QVERIFY(openLink(link));
    resetPollState({kPos}, {kName, kHardware});
    g->setODValue(kName, kMarker);
    g->setODValue(kHardware, kMarker);
    QVERIFY(command(QStringLiteral("log clear")));
    // Each reply comes after the pacing slot of the next request: the program is waiting for
    // a reply whenever the late one comes, and on serial the reply it then takes the place
    // of arrives while the next request waits for its slot (on CAN the toggle bit of that
    // reply mostly ends the read first).
    QVERIFY(command(QStringLiteral("delay 45")));
    engine()->postWrite(kPos, 0x40, 0);
    g->startConnectCheck();
    QTRY_VERIFY_WITH_TIMEOUT(count(kName, true) >= 1 && count(kHardware, true) >= 1, 15000);

    // Several rounds: where the late segment falls depends on the supervision tick.
    const int rounds = segment == kNameSegments ? 2 : 3;
    for (int round = 1; round <= rounds; ++round) {
        // A full segment: the next one at each round, so that on CAN the late segment's
        // toggle bit meets both toggles of the upload it falls into.
        const int late = lateMs;
        const int heldSegment = segment == kNameSegments ? segment : segment + round - 1;
        QVERIFY(command(QStringLiteral("late %1 100800 segment %2").arg(late).arg(heldSegment)));
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->host().command(QStringLiteral("log")).contains(QLatin1String("held back")), 15000);
        QElapsedTimer sinceHeld;
        sinceHeld.start();
        QTRY_VERIFY_WITH_TIMEOUT(sinceHeld.elapsed() > late + 100, late + 10000);
        // Past the late reply, the reads it may have fallen into have ended.
        const int names = relayed(kName).size(), hardware = relayed(kHardware).size();
        QTRY_VERIFY_WITH_TIMEOUT(relayed(kName).size() > names && relayed(kHardware).size() > hardware, 30000);
        verifyText(kName, kNameText, kMarker);
        verifyText(kHardware, kHardwareText, kMarker);
        if (QTest::currentTestFailed())
            return;
        // The reply was late past supervision's repeat: the name was read again meanwhile.
        const QVector<SimDrive::LogEntry> log = m_sim->host().requestLog();
        bool held = false, readAgain = false;
        for (const SimDrive::LogEntry &e : log) {
            held = held || e.note.contains(QLatin1String("held back"));
            if (held && e.link != QLatin1String("drive")) {
                const QByteArray p = m_link == RS232 ? e.bytes.mid(1, 8) : e.bytes;
                readAgain = readAgain || (quint8(p.at(0)) == 0x40 && ProtocolEngine::odFromPayload(p) == kName);
            }
        }
        QVERIFY2(readAgain, qPrintable(m_sim->host().command(QStringLiteral("log")).right(4000)));
        QVERIFY(command(QStringLiteral("log clear")));
    }
    // Supervision read the name again while its segment was outstanding; nothing else broke.
    QCOMPARE(g->m_connectionState.load(), int(Opened));
    QTRY_VERIFY_WITH_TIMEOUT(count(kName, true) >= 2 && g->getODValue(kName) == kNameText, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(g->getODValue(kHardware) == kHardwareText, 15000);
    const int positions = count(kPos, true);
    QTRY_VERIFY_WITH_TIMEOUT(count(kPos, true) >= positions + 3, 10000);
}

// A drive slower than the supervision tick: a text upload it is still answering is not
// thrown away, one it answers slower than two ticks ends as a failed read, and either way
// polling goes on, so a value the drive changed is shown.
void TstLateRepliesE2E::slowDrive_data()
{
    QTest::addColumn<int>("link");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("textRead"); // the drive answers within supervision's time: the text is read
    QTest::newRow("serial, delay 330") << int(RS232) << 330 << true;
    QTest::newRow("CAN, delay 250") << int(ChuangxinCAN) << 250 << true;
    QTest::newRow("serial, delay 450") << int(RS232) << 450 << true;
    QTest::newRow("CAN, delay 450") << int(ChuangxinCAN) << 450 << true;
}

void TstLateRepliesE2E::slowDrive()
{
    QFETCH(int, link);
    QFETCH(int, delayMs);
    QFETCH(bool, textRead);
    Global *g = Global::instance();
    QVERIFY(openLink(link));
    resetPollState({kStatus, kPos}, {kVersion});
    g->setODValue(kVersion, kMarker);
    QVERIFY(command(QStringLiteral("delay %1").arg(delayMs)));
    engine()->postWrite(kStatus, 0x40, 0);
    g->startConnectCheck();

    if (textRead)
        QTRY_VERIFY_WITH_TIMEOUT(count(kVersion, true) >= 1, 30000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(count(kVersion, false) >= 1, 30000);
    QVERIFY2(relayed(kPos).size() >= 1, qPrintable(relayedText(kPos)));
    // The drive's value changes: it is read and shown.
    QVERIFY(command(QStringLiteral("set 606300 777")));
    QTRY_VERIFY_WITH_TIMEOUT(!relayed(kPos).isEmpty() && relayed(kPos).last() == qMakePair(QStringLiteral("777"), true),
                             30000);
    verifyText(kVersion, kVersionText, kMarker);
    if (QTest::currentTestFailed())
        return;
    if (textRead)
        QCOMPARE(g->getODValue(kVersion), kVersionText);
    QCOMPARE(g->m_connectionState.load(), int(Opened));
}

QTEST_MAIN(TstLateRepliesE2E)
#include "tst_late_replies_e2e.moc"
