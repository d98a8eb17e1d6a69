// The serial frame and the reply decoding, by table.
#include "comm/rs232protocol.h"
#include "tests/comm/commtestutil.h"

#include <QtTest>

// Checks the static helpers that build, verify and take apart the ten-byte serial frame and that
// turn a drive's reply into a value. Qt Test runs each _data slot first, then calls the slot of
// the same name once per row. QFETCH looks columns up by name and type, so a renamed or retyped
// column must change in both slots. No port is opened and the rows share no state.
class TstFrame : public QObject
{
    Q_OBJECT
private slots:
    void buildFrame_data();
    void buildFrame();
    void checksum_data();
    void checksum();
    void decodeReply_data();
    void decodeReply();
    void segmentLength_data();
    void segmentLength();
};

void TstFrame::buildFrame_data()
{
    QTest::addColumn<int>("node");
    QTest::addColumn<uint>("od");
    QTest::addColumn<int>("cmd");
    QTest::addColumn<uint>("data");
    QTest::addColumn<QByteArray>("frame");
    // Bytes run node, command, index low, index high, subindex, four data bytes, checksum. The
    // checksum brings the sum to zero modulo 256: 01+40+41+60 = E2, so it is 1E.
    QTest::newRow("read 6041 00") << 1 << 0x604100u << 0x40 << 0u << QByteArray::fromHex("01404160000000000" "01E");
    QTest::newRow("write 2FFF00 := 55AA") << 1 << 0x2FFF00u << 0x2B << 0x55AAu << QByteArray::fromHex("012BFF2F00AA550000A7");
    QTest::newRow("32-bit data little-endian") << 5 << 0x607A00u << 0x23 << 0x12345678u
                                               << QByteArray::fromHex("05237A600078563412EA");
    QTest::newRow("node 0, all zero") << 0 << 0u << 0 << 0u << QByteArray(10, '\0');
}

void TstFrame::buildFrame()
{
    QFETCH(int, node);
    QFETCH(uint, od);
    QFETCH(int, cmd);
    QFETCH(uint, data);
    QFETCH(QByteArray, frame);
    const QByteArray built = RS232Protocol::buildFrame(od, quint8(cmd), data, quint8(node));
    QCOMPARE(built.toHex(' '), frame.toHex(' '));
    QVERIFY(RS232Protocol::checkFrameChecksum(built));
    // Built from od with the index bytes swapped, so this proves the way back restores their
    // order.
    QCOMPARE(RS232Protocol::odFromFrame(built), od);
    // The ten-byte frame goes in whole, yet the result must equal its last byte, so that byte may
    // not be counted in the sum.
    QCOMPARE(RS232Protocol::frameChecksum(built), quint8(frame.at(9)));
}

void TstFrame::checksum_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("valid");
    QTest::newRow("valid") << QByteArray::fromHex("01404160000000000" "01E") << true;
    QTest::newRow("one bit flipped") << QByteArray::fromHex("01404160000000000" "11E") << false;
    QTest::newRow("checksum off by one") << QByteArray::fromHex("01404160000000000" "01F") << false;
    QTest::newRow("nine bytes") << QByteArray::fromHex("014041600000000000") << false;
    // The extra byte is zero and leaves the sum unchanged, so only the length can rule this frame
    // out.
    QTest::newRow("eleven bytes") << QByteArray::fromHex("01404160000000000" "01E00") << false;
}

void TstFrame::checksum()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, valid);
    QCOMPARE(RS232Protocol::checkFrameChecksum(frame), valid);
}

void TstFrame::decodeReply_data()
{
    QTest::addColumn<int>("reply");
    QTest::addColumn<int>("request");
    QTest::addColumn<uint>("value");
    QTest::addColumn<bool>("ok");
    const uint data = 0x89ABCDEFu; // bytes EF CD AB 89
    struct Row
    {
        int reply, request;
        uint value;
        bool ok;
    };
    // An abort (0x80) keeps all four data bytes but clears ok. For a read (0x40) the reply sets
    // the width: 0x4B gives two bytes, CDEF. Unlisted pairings such as 0x47 to 0x40 give 0 with ok
    // still true.
    const Row rows[] = {
        {0x80, 0x40, data, false}, {0x80, 0x23, data, false}, {0x80, 0x60, data, false},
        {0x60, 0x2F, 0xEF, true},  {0x60, 0x2B, 0xCDEF, true}, {0x60, 0x23, data, true},
        {0x4F, 0x2F, 0xEF, true},  {0x43, 0x2B, 0xCDEF, true}, // a write reply is read by the write's size
        {0x00, 0x60, 0, true},     {0x10, 0x70, 0, true},
        {0x41, 0x40, 0xEF, true},  {0x42, 0x40, 0xEF, true},   {0x4F, 0x40, 0xEF, true},
        {0x4B, 0x40, 0xCDEF, true}, {0x43, 0x40, data, true},  {0x47, 0x40, 0, true},
        {0x60, 0x40, 0, true},     {0x43, 0x20, 0, true},      {0x43, 0x00, 0, true},
    };
    for (const Row &r : rows) {
        QTest::addRow("reply %02X to %02X", r.reply, r.request) << r.reply << r.request << r.value << r.ok;
    }
}

void TstFrame::decodeReply()
{
    QFETCH(int, reply);
    QFETCH(int, request);
    QFETCH(uint, value);
    QFETCH(bool, ok);
    const QByteArray p = payload(quint8(reply), 0x604100, 0x89ABCDEFu);
    // Starts as the opposite of the expected flag, so a decoder that never writes it fails the
    // row.
    bool decodedOk = !ok;
    QCOMPARE(ProtocolEngine::decodeReply(p, quint8(request), &decodedOk), quint32(value));
    QCOMPARE(decodedOk, ok);
    // The same reply inside a serial frame.
    const QByteArray frame = RS232Protocol::buildFrame(0x604100, quint8(reply), 0x89ABCDEFu, 7);
    QCOMPARE(ProtocolEngine::decodeReply(RS232Protocol::payloadFromFrame(frame), quint8(request)), quint32(value));
}

void TstFrame::segmentLength_data()
{
    QTest::addColumn<int>("cmd");
    QTest::addColumn<int>("n");
    QTest::newRow("full, toggle 0") << 0x00 << 7;
    QTest::newRow("full, toggle 1") << 0x10 << 7;
    // Bit 0 marks the last segment and bits 1 to 3 count the unused bytes: 0x05 holds 2 there, so
    // 7 - 2 = 5.
    QTest::newRow("last, 5 bytes") << 0x05 << 5;
    QTest::newRow("last, 1 byte") << 0x1D << 1;
    QTest::newRow("last, none") << 0x0F << 0;
}

void TstFrame::segmentLength()
{
    QFETCH(int, cmd);
    QFETCH(int, n);
    QCOMPARE(ProtocolEngine::segmentLength(quint8(cmd)), n);
}

QTEST_GUILESS_MAIN(TstFrame)
#include "tst_frame.moc"
