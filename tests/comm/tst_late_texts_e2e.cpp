// Texts and values a late reply could put in the wrong place, end to end on both links
// against the simulated drive: a segment of one text, however late, landing inside a read of
// another text (in either of the two reads that must agree), and replies relayed before a
// link closed, delivered after the next one opened. The windows get only what the drive sent
// for the object on the link open.
#include "tests/comm/latetexts.h"
#include "tests/comm/simlinktest.h"

using namespace latetexts;

class TstLateTextsE2E : public SimLinkTest
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(setUpLinks()); }
    void init()
    {
        QVERIFY(resetDrive());
        QVERIFY(command(QStringLiteral("set 100800 \"%1\"").arg(kNameText)));
        QVERIFY(command(QStringLiteral("set 100A00 \"%1\"").arg(kVersionText)));
        QVERIFY(command(QStringLiteral("set 606300 100000")));
    }
    void cleanup() { closeLinks(); }
    void cleanupTestCase() { tearDownLinks(); }

    void lateSegmentInsideText_data();
    void lateSegmentInsideText();
    void twoLateSegments_data();
    void twoLateSegments();
    void replyOfClosedLink_data();
    void replyOfClosedLink();
};

// The second segment of the name is held back and, however late, answers the second segment
// request of the first or of the second read of the version text that begins after that
// time: the version text is first read on the link then, so these two reads are the ones
// that must agree. The segment fits (same size, and on CAN the same toggle bit), so that read
// gives PEER-FWMGXQISJXY; the windows never get it, they get the drive's text.
void TstLateTextsE2E::lateSegmentInsideText_data()
{
    QTest::addColumn<int>("link");
    QTest::addColumn<int>("lateMs");
    QTest::addColumn<int>("read"); // the read of the version text the late segment lands in
    for (int link : {int(RS232), int(ChuangxinCAN)}) {
        const char *l = link == RS232 ? "serial" : "CAN";
        for (int lateMs : {150, 3500, 10000}) {
            for (int read : {1, 2})
                QTest::addRow("%s, %d ms late, in read %d", l, lateMs, read) << link << lateMs << read;
        }
    }
}

void TstLateTextsE2E::lateSegmentInsideText()
{
    QFETCH(int, link);
    QFETCH(int, lateMs);
    QFETCH(int, read);
    Global *g = Global::instance();
    QVERIFY(openLink(link));
    resetPollState({kPos}, {kName});
    g->setODValue(kVersion, kMarker);
    QVERIFY(command(QStringLiteral("late %1 100800 segment 2 into 100A00 %2 2").arg(lateMs).arg(read)));
    engine()->postWrite(kPos, 0x40, 0);
    g->startConnectCheck();
    QTRY_VERIFY_WITH_TIMEOUT(m_sim->host().command(QStringLiteral("log")).contains(QLatin1String("then into upload")),
                             15000);
    QElapsedTimer sinceHeld;
    sinceHeld.start();
    QTRY_VERIFY_WITH_TIMEOUT(sinceHeld.elapsed() > lateMs, lateMs + 10000);
    // From now on the version text is read, for the first time on this link.
    QVERIFY(g->appendPollRun(Global::ListB, {kVersion}, this));
    QTRY_VERIFY_WITH_TIMEOUT(m_sim->host().command(QStringLiteral("log")).contains(QLatin1String("into this upload")),
                             15000);
    QTRY_VERIFY_WITH_TIMEOUT(count(kVersion, true) >= 2, 15000);
    g->removePollRun(Global::ListB, {kVersion}, this);
    verifyText(kVersion, kVersionText, kMarker);
    verifyText(kName, kNameText, kMarker);
    QCOMPARE(g->getODValue(kVersion), kVersionText);
    QCOMPARE(g->m_connectionState.load(), int(Opened));
}

// A drive late twice in a row: the second segment of two uploads of the name in turn is held
// back and lands, however late, in the first and in the second read of the version text, in
// the same place. Both reads would give PEER-FWMGXQISJXY and agree: no read begun while an
// answer to a request given up is still due counts as one of the two that must agree, and
// such an answer is dropped when it comes. The windows get the drive's text.
void TstLateTextsE2E::twoLateSegments_data()
{
    QTest::addColumn<int>("link");
    QTest::addColumn<int>("lateMs");
    for (int link : {int(RS232), int(ChuangxinCAN)}) {
        for (int lateMs : {150, 3500})
            QTest::addRow("%s, %d ms late", link == RS232 ? "serial" : "CAN", lateMs) << link << lateMs;
    }
}

void TstLateTextsE2E::twoLateSegments()
{
    QFETCH(int, link);
    QFETCH(int, lateMs);
    Global *g = Global::instance();
    QVERIFY(openLink(link));
    resetPollState({kPos}, {kName});
    g->setODValue(kVersion, kMarker);
    QVERIFY(command(QStringLiteral("late %1 100800 segment 2 into 100A00 1 2 twice").arg(lateMs)));
    engine()->postWrite(kPos, 0x40, 0);
    g->startConnectCheck();
    const auto logCount = [this](const QString &what) {
        return m_sim->host().command(QStringLiteral("log")).count(what);
    };
    QTRY_VERIFY_WITH_TIMEOUT(logCount(QStringLiteral("then into upload")) >= 2, 15000);
    QElapsedTimer sinceHeld;
    sinceHeld.start();
    QTRY_VERIFY_WITH_TIMEOUT(sinceHeld.elapsed() > lateMs, lateMs + 10000);
    // From now on the version text is read, for the first time on this link.
    QVERIFY(g->appendPollRun(Global::ListB, {kVersion}, this));
    QTRY_VERIFY_WITH_TIMEOUT(logCount(QStringLiteral("into this upload")) >= 2, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(count(kVersion, true) >= 2 && count(kName, true) >= 1, 20000);
    g->removePollRun(Global::ListB, {kVersion}, this);
    verifyText(kVersion, kVersionText, kMarker);
    verifyText(kName, kNameText, kMarker);
    QCOMPARE(g->getODValue(kVersion), kVersionText);
    QCOMPARE(g->m_connectionState.load(), int(Opened));
}

// Replies the engine relayed while the first link was read are still on their way to the
// windows when that link closes and the next one opens (a busy GUI thread). The drive's
// values differ by then: the windows get only what the drive sent on the link now open.
void TstLateTextsE2E::replyOfClosedLink_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // The first link is serial: the CAN stand-in takes its frames in the GUI thread, which
    // the test keeps busy.
    QTest::newRow("serial, then CAN") << int(RS232) << int(ChuangxinCAN);
    QTest::newRow("serial, opened again") << int(RS232) << int(RS232);
}

void TstLateTextsE2E::replyOfClosedLink()
{
    QFETCH(int, from);
    QFETCH(int, to);
    Global *g = Global::instance();
    const QString before = QStringLiteral("DRIVE-A-V1.0"), after = QStringLiteral("DRIVE-B-V2.0");
    QVERIFY(command(QStringLiteral("set 606300 111")));
    QVERIFY(command(QStringLiteral("set 100A00 \"%1\"").arg(before)));
    QVERIFY(openLink(from));
    resetPollState({kPos}, {kVersion});
    engine()->postWrite(kPos, 0x40, 0);
    g->startConnectCheck();
    QTRY_VERIFY_WITH_TIMEOUT(count(kPos, true) >= 3 && count(kVersion, true) >= 1, 15000);
    // The next link's adapter is made ready meanwhile (opening one may run the event loop).
    if (to != from)
        QVERIFY(openDevice(to));

    // From here on nothing is delivered to the GUI thread until the next link is open: the
    // replies the engine relays wait in its event queue.
    ProtocolEngine *const first = engine();
    std::atomic<int> emitted{0};
    const QMetaObject::Connection c = connect(
        first, &EngineInterface::sigReply, first, [&emitted] { ++emitted; }, Qt::DirectConnection);
    QElapsedTimer waited;
    waited.start();
    while (emitted.load() < 4 && waited.elapsed() < 20000)
        QThread::msleep(1);
    disconnect(c);
    QVERIFY2(emitted.load() >= 4, "the first link relayed nothing");
    QVERIFY(command(QStringLiteral("set 606300 222")));
    QVERIFY(command(QStringLiteral("set 100A00 \"%1\"").arg(after)));
    g->stopConnectCheck();
    g->m_connectionState = Closed;
    if (to != RS232)
        RS232Protocol::instance()->close();
    m_relayed.reset(new QSignalSpy(MySubject::instance(), &MySubject::updateData));
    QVERIFY(openLink(to));
    engine()->postWrite(kPos, 0x40, 0);
    g->startConnectCheck();

    QTRY_VERIFY_WITH_TIMEOUT(count(kPos, true) >= 3 && count(kVersion, true) >= 1, 15000);
    for (const auto &r : relayed(kPos))
        QVERIFY2(r == qMakePair(QStringLiteral("222"), true), qPrintable(relayedText(kPos)));
    for (const auto &r : relayed(kVersion))
        QVERIFY2(r == qMakePair(after, true), qPrintable(relayedText(kVersion)));
    QCOMPARE(g->getODValue(kVersion), after);
}

QTEST_MAIN(TstLateTextsE2E)
#include "tst_late_texts_e2e.moc"
