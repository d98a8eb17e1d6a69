// Replies a drive should not send, end to end on both links against the simulated drive:
// repeated replies and segments, a wrong toggle bit, more data than announced, an upload
// that never ends, a read answered with another command byte and an expedited reply of the
// wrong size. Whatever the drive sends, the windows get either the value it holds or a
// failed read, nothing is stored for a failed read, and the other objects are read on.
#include "core/formula.h"
#include "tests/comm/simlinktest.h"

namespace {
const uint kStatus = 0x604100, kPos = 0x606300, kVersion = 0x100A00;
const QString kMarker = QStringLiteral("(before)");
const QString kVersionText = QStringLiteral("PEER-FW-V1.23-XY"); // 16 bytes: 7 + 7 + 2
const QString kFullSegmentsText = QStringLiteral("PEER-FW-V1.234"); // 14 bytes: 7 + 7
} // namespace

class TstReplyChecksE2E : public SimLinkTest
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void segmentsChecked_data();
    void segmentsChecked();
    void uploadBounded_data();
    void uploadBounded();
    void notAReadReply_data();
    void notAReadReply();
    void expeditedSize_data();
    void expeditedSize();

private:
    void addColumns();
    // Opens the link, sets the fault and reads list A = {status, position} and list B =
    // {version} until od has been answered (or refused) three times and the other object of
    // list A has been read on three times after that.
    void run(int link, const QStringList &commands, uint od);
    // The outcome for od, as the windows got it, checked against the row's expectation.
    void verify(uint od, const QString &good, const QString &failure, const QString &abortFrame, bool persistent);
};

void TstReplyChecksE2E::initTestCase()
{
    QVERIFY(setUpLinks());
    Global *g = Global::instance();
    QCOMPARE(g->getODDataType(kVersion), QStringLiteral("Visible String"));
    QCOMPARE(g->getODBitLength(kPos), 32);
}

void TstReplyChecksE2E::init()
{
    QVERIFY(resetDrive());
    QVERIFY(command(QStringLiteral("set 100A00 \"%1\"").arg(kVersionText)));
    QVERIFY(command(QStringLiteral("set 606300 100000")));
    QVERIFY(command(QStringLiteral("set 604100 0x0637")));
}

void TstReplyChecksE2E::cleanup() { closeLinks(); }

void TstReplyChecksE2E::cleanupTestCase() { tearDownLinks(); }

void TstReplyChecksE2E::addColumns()
{
    QTest::addColumn<int>("link");
    QTest::addColumn<QString>("command");
    QTest::addColumn<uint>("od");
    QTest::addColumn<QString>("failure");    // the name the windows get for a failed read, empty: none
    QTest::addColumn<QString>("abortFrame"); // CAN: the abort sent to the drive (payload, hex)
    QTest::addColumn<bool>("persistent");    // every read of od meets the fault
}

void TstReplyChecksE2E::run(int link, const QStringList &commands, uint od)
{
    Global *g = Global::instance();
    QVERIFY(openLink(link));
    resetPollState({kStatus, kPos}, {kVersion});
    g->setODValue(od, kMarker);
    g->setODValue(kVersion, kMarker);
    QVERIFY(m_sim->host().command(QStringLiteral("log clear")).startsWith(QLatin1String("ok")));
    for (const QString &c : commands)
        QVERIFY2(m_sim->host().command(c).startsWith(QLatin1String("ok")), qPrintable(c));
    engine()->postWrite(kStatus, 0x40, 0);

    const uint other = od == kStatus ? kPos : kStatus;
    QTRY_VERIFY_WITH_TIMEOUT(relayed(od).size() >= 3, 15000);
    const int before = count(other, true);
    QTRY_VERIFY_WITH_TIMEOUT(count(other, true) >= before + 3, 10000);
}

void TstReplyChecksE2E::verify(uint od, const QString &good, const QString &failure, const QString &abortFrame,
                               bool persistent)
{
    Global *g = Global::instance();
    const QList<QPair<QString, bool>> got = relayed(od);
    const QString all = relayedText(od);

    // Shown: the drive's value or a failed read, never anything else.
    for (const auto &r : got) {
        if (r.second)
            QVERIFY2(r.first == good, qPrintable(all));
        else
            QVERIFY2(r.first == failure, qPrintable(all));
    }
    if (failure.isEmpty())
        QVERIFY2(count(od, false) == 0, qPrintable(all));
    else
        QVERIFY2(count(od, false) >= 1, qPrintable(all));
    // Stored: nothing for a failed read.
    if (persistent && !failure.isEmpty()) {
        QVERIFY2(count(od, true) == 0, qPrintable(all));
        QCOMPARE(g->getODValue(od), kMarker);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(count(od, true) >= 1, 10000);
        QCOMPARE(g->getODValue(od), good);
    }
    // CAN: the drive is told the transfer was aborted, and why.
    if (m_link != RS232 && !abortFrame.isEmpty()) {
        bool told = false;
        for (const SimDrive::LogEntry &e : requests())
            told |= e.bytes == QByteArray::fromHex(abortFrame.toLatin1());
        QVERIFY2(told, qPrintable(m_sim->host().command(QStringLiteral("log")).right(3000)));
    }
    QCOMPARE(g->m_connectionState.load(), int(Opened));
}

// Each segment is checked: repeated replies never enter the text, a wrong toggle bit on
// CAN and more bytes than announced end the upload as a failed read.
void TstReplyChecksE2E::segmentsChecked_data()
{
    addColumns();
    for (int link : {int(RS232), int(ChuangxinCAN)}) {
        const char *l = link == RS232 ? "serial" : "CAN";
        const bool can = link != RS232;
        QTest::addRow("%s, every reply twice, 10 ms apart", l) << link << "duplicate 10 12" << kVersion << "" << "" << false;
        QTest::addRow("%s, wrong toggle", l) << link << "segment toggle 1" << kVersion
                                             << (can ? "Toggle_Bit_Error" : "") << (can ? "80 0A 10 00 00 00 03 05" : "")
                                             << false;
        QTest::addRow("%s, more than announced", l) << link << "segment extra 3" << kVersion << "Too_High_Length"
                                                    << "80 0A 10 00 12 00 07 06" << true;
        // The one segment more is the last: it alone exceeds the size announced.
        QTest::addRow("%s, one segment more than announced", l)
            << link << QStringLiteral("set 100A00 \"%1\"; segment extra 1").arg(kFullSegmentsText) << kVersion
            << "Too_High_Length" << "80 0A 10 00 12 00 07 06" << true;
        QTest::addRow("%s, one segment more, the last one short", l) << link << "segment extra 1" << kVersion
                                                                    << "Too_High_Length" << "80 0A 10 00 12 00 07 06"
                                                                    << true;
    }
}

void TstReplyChecksE2E::segmentsChecked()
{
    QFETCH(int, link);
    QFETCH(QString, command);
    QFETCH(uint, od);
    QFETCH(QString, failure);
    QFETCH(QString, abortFrame);
    QFETCH(bool, persistent);
    // A repeated reply comes 10 ms after the first: a wide slot keeps it inside the wait
    // of the next request however busy the machine.
    const bool repeated = command.startsWith(QLatin1String("duplicate"));
    if (repeated)
        ProtocolEngine::setPacingOverride(100, 100);
    run(link, command.split(QStringLiteral("; ")), od);
    if (repeated)
        ProtocolEngine::setPacingOverride(40, 40);
    verify(od, kVersionText, failure, abortFrame, persistent);
}

// An upload that never ends ends at a bound: the bytes no object holds, or the time. It is
// reported once per read, and the drive is asked for no more segments than the bound allows.
void TstReplyChecksE2E::uploadBounded_data()
{
    addColumns();
    QTest::addColumn<int>("limitBytes");
    QTest::addColumn<int>("limitMs");
    for (int link : {int(RS232), int(ChuangxinCAN)}) {
        const char *l = link == RS232 ? "serial" : "CAN";
        QTest::addRow("%s, endless, bytes bound", l) << link << "segment endless" << kVersion << "Too_High_Length"
                                                     << "80 0A 10 00 12 00 07 06" << true << 70 << 60000;
        QTest::addRow("%s, endless, time bound", l) << link << "segment endless" << kVersion << "Timeout"
                                                    << "80 0A 10 00 00 00 04 05" << true << 100000 << 500;
    }
}

void TstReplyChecksE2E::uploadBounded()
{
    QFETCH(int, link);
    QFETCH(QString, command);
    QFETCH(uint, od);
    QFETCH(QString, failure);
    QFETCH(QString, abortFrame);
    QFETCH(bool, persistent);
    QFETCH(int, limitBytes);
    QFETCH(int, limitMs);
    ProtocolEngine::setUploadLimitOverride(limitBytes, limitMs);
    run(link, {command}, od);
    verify(od, kVersionText, failure, abortFrame, persistent);

    // Once per read: as many failures as reads of the text, each read bounded.
    int reads = 0, segments = 0;
    for (const SimDrive::LogEntry &e : requests()) {
        const quint8 c = quint8(e.bytes.at(m_link == RS232 ? 1 : 0));
        const QByteArray p = m_link == RS232 ? e.bytes.mid(1, 8) : e.bytes;
        if (ProtocolEngine::odFromPayload(p) != kVersion)
            continue;
        reads += c == 0x40;
        segments += c == 0x60 || c == 0x70;
    }
    const int failures = count(od, false);
    QVERIFY2(failures <= reads && failures >= reads - 1, qPrintable(QStringLiteral("%1 %2").arg(failures).arg(reads)));
    if (limitBytes < 1000)
        QVERIFY2(segments <= reads * (limitBytes / 7 + 1), qPrintable(QStringLiteral("%1 %2").arg(segments).arg(reads)));
}

// A read answered with a command byte that is no read reply is a failed read, never 0.
void TstReplyChecksE2E::notAReadReply_data()
{
    addColumns();
    for (int link : {int(RS232), int(ChuangxinCAN)}) {
        const char *l = link == RS232 ? "serial" : "CAN";
        for (const char *byte : {"0x60", "0x20", "0x47", "0x41", "0x00"})
            QTest::addRow("%s, %s", l, byte) << link << QStringLiteral("reply 606300 %1").arg(QLatin1String(byte))
                                             << kPos << "Invalid_Command" << "80 63 60 00 01 00 04 05" << true;
        // Kept: a reply without its size carries the object's width.
        QTest::addRow("%s, 0x42", l) << link << "reply 606300 0x42" << kPos << "" << "" << false;
    }
}

void TstReplyChecksE2E::notAReadReply()
{
    QFETCH(int, link);
    QFETCH(QString, command);
    QFETCH(uint, od);
    QFETCH(QString, failure);
    QFETCH(QString, abortFrame);
    QFETCH(bool, persistent);
    run(link, {command}, od);
    verify(od, QStringLiteral("100000"), failure, abortFrame, persistent);
}

// CAN: an expedited reply that indicates another size than the object's is a failed read;
// one without a size indication is taken. Serial replies keep their table.
void TstReplyChecksE2E::expeditedSize_data()
{
    addColumns();
    const int can = ChuangxinCAN;
    QTest::newRow("CAN, 1 byte for 32 bits") << can << "reply 606300 0x4F" << kPos << "Wrong_Data_Length"
                                             << "80 63 60 00 10 00 07 06" << true;
    QTest::newRow("CAN, 2 bytes for 32 bits") << can << "reply 606300 0x4B" << kPos << "Wrong_Data_Length"
                                              << "80 63 60 00 10 00 07 06" << true;
    QTest::newRow("CAN, 4 bytes for 16 bits") << can << "reply 604100 0x43" << kStatus << "Wrong_Data_Length"
                                              << "80 41 60 00 10 00 07 06" << true;
    QTest::newRow("CAN, 4 bytes for 32 bits") << can << "reply 606300 0x43" << kPos << "" << "" << false;
    QTest::newRow("CAN, no size indicated") << can << "reply 606300 0x42" << kPos << "" << "" << false;
}

void TstReplyChecksE2E::expeditedSize()
{
    QFETCH(int, link);
    QFETCH(QString, command);
    QFETCH(uint, od);
    QFETCH(QString, failure);
    QFETCH(QString, abortFrame);
    QFETCH(bool, persistent);
    run(link, {command}, od);
    verify(od, od == kStatus ? QStringLiteral("1591") : QStringLiteral("100000"), failure, abortFrame, persistent);
}

QTEST_MAIN(TstReplyChecksE2E)
#include "tst_reply_checks_e2e.moc"
