// The simulated drive itself: frames, SDO answers, faults, download dialogues,
// scope recorder, and its links (pseudo-terminal, virtual CAN, the program).
#include "sim/simdrive.h"
#include "tests/support/simdrivefixture.h"

#include <QCanBus>
#include <QCanBusDevice>
#include <QLoggingCategory>
#include <QProcess>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Blanks in the text are skipped by fromHex, so payloads can be written in groups as they would be
// on the wire: "01 40" gives the two bytes 0x01 and 0x40.
QByteArray hex(const QString &text) { return QByteArray::fromHex(text.toLatin1()); }

// Wraps an eight-byte SDO payload for node 1: node byte in front, checksum byte behind, ten bytes
// in all. Expected replies are built with it too, since a reply has the same layout.
QByteArray serialRequest(const QString &payloadHex) { return SimDrive::serialFrame(1, hex(payloadHex)); }

// Both frames are written out in full, not built by serialFrame, so they check the framing
// independently. The ten bytes add up to zero modulo 256: 01 + 40 + 41 + 60 is E2, and E2 + 1E is
// 100.
const char kRead6041[] = "01 40 41 60 00 00 00 00 00 1E";
// The value 0x0237 that makeDrive stores comes back low byte first, as 37 02. Command byte 4B says
// that two of the four data bytes are used. The tests that expect this frame depend on that stored
// value.
const char kReply6041[] = "01 4B 41 60 00 37 02 00 00 DA";

// One entry per write to the serial line, in order, so a split or joined reply shows up as a
// different list. It takes the first signal argument, which suits sigSerialOut; sigCanOut carries
// the frame id there and its payload second, so the CAN tests read the spy directly.
QByteArrayList outputs(const QSignalSpy &spy)
{
    QByteArrayList list;
    for (const QList<QVariant> &args : spy)
        list << args.at(0).toByteArray();
    return list;
}

} // namespace

// Most tests drive a SimDrive directly on the test's own thread, where an undelayed reply is
// already in the spy when the feed call returns. The last few reach it through a real
// pseudo-terminal, a virtual CAN bus or the built program. Each test has a drive of its own, so a
// fault set in one can't reach the next.
class TstSimDrive : public QObject
{
    Q_OBJECT

private:
    // Holds the generated dictionary for the whole run; it is removed with the test object, so
    // files the tests put beside it need no cleanup.
    QTemporaryDir m_dir;
    // Path of the small dictionary written once in initTestCase. Every drive is loaded from it, in
    // the helper, in the fixtures and in the program's --dat argument.
    QString m_dat3;

    // A fresh application-mode drive with three known values that the expected replies rely on:
    // 0x0237 in 0x604100, a text of twelve characters in 0x100A00 and one of seven in 0x100800.
    // Changing a text's length changes the announced sizes and the segment bytes in the exchange
    // and fault rows.
    std::unique_ptr<SimDrive> makeDrive()
    {
        auto d = std::make_unique<SimDrive>();
        QString error;
        // QVERIFY can't be used here, because it leaves the function with a plain return and this
        // one has to return a drive. Without a dictionary no later check would mean anything, so
        // the run ends.
        if (!d->loadDictionary(m_dat3, &error))
            qFatal("%s", qPrintable(error));
        d->setValue(0x604100, QStringLiteral("0x0237"), &error);
        d->setValue(0x100A00, QStringLiteral("\"VORIN_V3_0_0\""), &error);
        d->setValue(0x100800, QStringLiteral("\"ABCDEFG\""), &error);
        return d;
    }

private slots:
    void initTestCase()
    {
        // Keeps the virtual CAN plugin's info messages out of the test output.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.canbus.plugins.virtualcan.info=false"));
        QVERIFY(m_dir.isValid());
        m_dat3 = m_dir.filePath(QStringLiteral("tiny.dat3"));
        QString error;
        QVERIFY2(SimDriveFixture::writeDat3(m_dat3, SimDriveFixture::tinyRows(), &error), qPrintable(error));
    }

    // The two frame examples: a read of 0x6041 on node 1 and the bootloader request.
    void frameExamples_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("bootloader");
        QTest::newRow("read 6041") << kRead6041 << kReply6041 << false;
        // The bootloader request is framed like any SDO write and acknowledged with its data
        // echoed. Only after that acknowledgement does the line change to plain text.
        QTest::newRow("bootloader request") << "01 2B FF 2F 00 AA 55 00 00 A7" << "01 60 FF 2F 00 AA 55 00 00 72" << true;
    }
    void frameExamples()
    {
        QFETCH(QString, request);
        QFETCH(QString, reply);
        QFETCH(bool, bootloader);
        auto d = makeDrive();
        QSignalSpy spy(d.get(), &SimDrive::sigSerialOut);
        // Checks the example itself first, so a mistyped request fails here and not as a missing
        // reply.
        QVERIFY(SimDrive::checksumOk(hex(request)));
        d->feedSerial(hex(request));
        // value(0) gives an empty array when nothing was sent, so a silent drive fails the
        // comparison instead of reading past the end of the list. The hex form makes a mismatch
        // readable.
        QCOMPARE(outputs(spy).value(0).toHex(' ').toUpper(), hex(reply).toHex(' ').toUpper());
        QCOMPARE(d->mode() == SimDrive::Mode::Bootloader, bootloader);
        // A second output follows the acknowledgement on its own a little later: the bootloader's
        // text banner, which has no frame around it and ends with a newline.
        if (bootloader) {
            QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 1000);
            QVERIFY(outputs(spy).at(1).contains("bootloader"));
            QVERIFY(outputs(spy).at(1).endsWith('\n'));
        }
    }

    // Request and reply payloads, checked step by step; serial steps are framed on node 1.
    void exchanges_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QStringList>("steps"); // "REQUEST > REPLY" (empty reply: none)

        // The command byte tells how many data bytes count: 4F one, 4B two, 43 four. The value -5
        // in a one-byte object is sent as FB with the other bytes zero, not sign-extended over all
        // four.
        QTest::newRow("reads by width") << "can" << QStringList{QStringLiteral("set 606000 -5"), QStringLiteral("set 606300 0x12345678")}
            << QStringList{"40 60 60 00 00 00 00 00 > 4F 60 60 00 FB 00 00 00",
                           "40 41 60 00 00 00 00 00 > 4B 41 60 00 37 02 00 00",
                           "40 63 60 00 00 00 00 00 > 43 63 60 00 78 56 34 12"};
        // Three different refusals: 0x06020000 for an object that isn't in the dictionary,
        // 0x06010001 for one that can't be read, and 0x05040001 for a command byte the server
        // doesn't know.
        QTest::newRow("read aborts") << "serial" << QStringList()
            << QStringList{"40 00 20 00 00 00 00 00 > 80 00 20 00 00 00 02 06",
                           "40 00 30 01 00 00 00 00 > 80 00 30 01 01 00 01 06",
                           "A0 41 60 00 00 00 00 00 > 80 41 60 00 01 00 04 05"};
        // The acknowledgement echoes the data written, and the read after the first write shows
        // that it was stored. A read-only object (0x06010002), a missing one (0x06020000) and four
        // bytes for a two-byte object (0x06070010) are refused.
        QTest::newRow("writes") << "can" << QStringList()
            << QStringList{"2B 40 60 00 0F 00 00 00 > 60 40 60 00 0F 00 00 00",
                           "40 40 60 00 00 00 00 00 > 4B 40 60 00 0F 00 00 00",
                           "2B 41 60 00 01 00 00 00 > 80 41 60 00 02 00 01 06",
                           "2B 00 20 00 01 00 00 00 > 80 00 20 00 00 00 02 06",
                           "23 40 60 00 01 00 00 00 > 80 40 60 00 10 00 07 06",
                           "2F 60 60 00 FD 00 00 00 > 60 60 60 00 FD 00 00 00"};
        // The same write as in the row above, but with the data bytes of the acknowledgement zero,
        // for clients that must cope with either form.
        QTest::newRow("standard write ack") << "serial" << QStringList{QStringLiteral("option write-ack standard")}
            << QStringList{"2B 40 60 00 0F 00 00 00 > 60 40 60 00 00 00 00 00"};
        // The first reply announces 0C, twelve bytes. Seven go in the first segment and five in
        // the second, whose command byte 15 is the toggle 10, two unused bytes shifted left by one
        // (04) and the last-segment bit 01.
        QTest::newRow("string upload") << "serial" << QStringList()
            << QStringList{"40 0A 10 00 00 00 00 00 > 41 0A 10 00 0C 00 00 00",
                           "60 0A 10 00 00 00 00 00 > 00 56 4F 52 49 4E 5F 56",
                           "60 0A 10 00 00 00 00 00 > 00 56 4F 52 49 4E 5F 56", // repeated toggle: same segment
                           "70 0A 10 00 00 00 00 00 > 15 33 5F 30 5F 30 00 00"};
        // Seven bytes fill one segment exactly, so it already carries the last-segment bit with no
        // unused bytes (01). A further request gets an empty last segment: 1F is toggle 10, seven
        // unused bytes (0E) and the last bit.
        QTest::newRow("string of seven bytes") << "can" << QStringList()
            << QStringList{"40 08 10 00 00 00 00 00 > 41 08 10 00 07 00 00 00",
                           "60 08 10 00 00 00 00 00 > 01 41 42 43 44 45 46 47",
                           "70 08 10 00 00 00 00 00 > 1F 00 00 00 00 00 00 00"};
        // An upload starts with toggle 0, so asking with 70 first ends it with 0x05030000, the
        // abort for a toggle that did not alternate.
        QTest::newRow("upload wrong first toggle") << "serial" << QStringList()
            << QStringList{"40 0A 10 00 00 00 00 00 > 41 0A 10 00 0C 00 00 00",
                           "70 0A 10 00 00 00 00 00 > 80 0A 10 00 00 00 03 05"};
        // Only the toggle bit of the first segment is flipped, 10 in place of 00. Its data and the
        // whole second segment are as in a normal upload, so a client can notice the fault by the
        // toggle alone.
        QTest::newRow("segment with the wrong toggle") << "serial" << QStringList{QStringLiteral("segment toggle 1")}
            << QStringList{"40 0A 10 00 00 00 00 00 > 41 0A 10 00 0C 00 00 00",
                           "60 0A 10 00 00 00 00 00 > 10 56 4F 52 49 4E 5F 56",
                           "70 0A 10 00 00 00 00 00 > 15 33 5F 30 5F 30 00 00"};
        // Twelve bytes are announced and nineteen come: after the text's end the data starts over
        // from its beginning, and the last-segment bit moves to the third segment (05: five bytes
        // used).
        QTest::newRow("segments past the announced size") << "can" << QStringList{QStringLiteral("segment extra 1")}
            << QStringList{"40 0A 10 00 00 00 00 00 > 41 0A 10 00 0C 00 00 00",
                           "60 0A 10 00 00 00 00 00 > 00 56 4F 52 49 4E 5F 56",
                           "70 0A 10 00 00 00 00 00 > 10 33 5F 30 5F 30 56 4F",
                           "60 0A 10 00 00 00 00 00 > 05 52 49 4E 5F 56 00 00"};
        // The first reply is 40, not 41, so no size is announced. The text repeats without a
        // last-segment bit while the toggles go on alternating properly, so only the amount
        // received can tell the client to give up.
        QTest::newRow("upload without end") << "serial" << QStringList{QStringLiteral("segment endless")}
            << QStringList{"40 0A 10 00 00 00 00 00 > 40 0A 10 00 00 00 00 00",
                           "60 0A 10 00 00 00 00 00 > 00 56 4F 52 49 4E 5F 56",
                           "70 0A 10 00 00 00 00 00 > 10 33 5F 30 5F 30 56 4F",
                           "60 0A 10 00 00 00 00 00 > 00 52 49 4E 5F 56 33 5F"};
        // Only the announced size is false, here 4294967295 bytes; the segments still end properly
        // after twelve. A client that reserves memory by the announcement would meet its limit
        // here.
        QTest::newRow("size announced by a fault") << "can" << QStringList{QStringLiteral("segment announce 0xFFFFFFFF")}
            << QStringList{"40 0A 10 00 00 00 00 00 > 41 0A 10 00 FF FF FF FF",
                           "60 0A 10 00 00 00 00 00 > 00 56 4F 52 49 4E 5F 56",
                           "70 0A 10 00 00 00 00 00 > 15 33 5F 30 5F 30 00 00"};
        // After one good segment the drive keeps answering with that same segment and toggle 0,
        // although the client has moved on to toggle 1. Replies keep coming, so a timeout on
        // silence alone would not notice the stall.
        QTest::newRow("upload stalled after a segment") << "serial" << QStringList{QStringLiteral("segment stall 1")}
            << QStringList{"40 0A 10 00 00 00 00 00 > 41 0A 10 00 0C 00 00 00",
                           "60 0A 10 00 00 00 00 00 > 00 56 4F 52 49 4E 5F 56",
                           "70 0A 10 00 00 00 00 00 > 00 56 4F 52 49 4E 5F 56",
                           "70 0A 10 00 00 00 00 00 > 00 56 4F 52 49 4E 5F 56"};
        // A write to another object in the middle of an upload is answered and leaves the upload
        // where it was. The buffer is eight bytes, the 16-bit values 100 to 103, so one byte is
        // left for the last segment (1D: six unused). The segment requests carry 60 and 70 in the
        // subindex place and are still answered.
        QTest::newRow("write between segments") << "can" << QStringList{QStringLiteral("scope channels 2"), QStringLiteral("scope rows 4")}
            << QStringList{"40 00 23 10 00 00 00 00 > 41 00 23 10 08 00 00 00",
                           "60 00 23 60 00 00 00 00 > 00 64 00 65 00 66 00 67",
                           "2B 40 60 00 06 00 00 00 > 60 40 60 00 06 00 00 00",
                           "70 00 23 70 00 00 00 00 > 1D 00 00 00 00 00 00 00"};
        // Writes to 1F51 stop (0) and clear (3) the program before 1F50 accepts a download, and 1
        // starts it. Segment toggles go 0, 1, 0, and the closing segment 0F holds no data: seven
        // unused bytes plus the last bit. exchanges() checks the stored image of this row by its
        // tag, so the tag must stay as it is.
        QTest::newRow("program download") << "can" << QStringList()
            << QStringList{"40 56 1F 01 00 00 00 00 > 43 56 1F 01 C4 19 2A 3F",
                           "2F 51 1F 01 00 00 00 00 > 60 51 1F 01 00 00 00 00",
                           "2F 51 1F 01 03 00 00 00 > 60 51 1F 01 03 00 00 00",
                           "20 50 1F 01 00 00 00 00 > 60 50 1F 01 00 00 00 00",
                           "00 30 31 32 33 34 35 36 > 20 50 1F 01 00 00 00 00",
                           "00 30 31 32 33 34 35 36 > 20 50 1F 01 00 00 00 00", // resent: acknowledged, not stored twice
                           "10 37 38 39 61 62 63 64 > 30 50 1F 01 00 00 00 00",
                           "0F 00 00 00 00 00 00 00 > 20 50 1F 01 00 00 00 00",
                           "2F 51 1F 01 01 00 00 00 > 60 51 1F 01 01 00 00 00",
                           "40 56 1F 01 00 00 00 00 > 43 56 1F 01 9C A7 1E 4A"}; // CRC-32 of the new image
        // With standard acknowledgements the segment reply holds only the command byte 20; in the
        // row above it also repeats the object. 09 marks a last segment with four unused bytes, so
        // three are stored.
        QTest::newRow("program download over serial, standard acks") << "serial" << QStringList{QStringLiteral("option download-ack standard")}
            << QStringList{"2F 51 1F 01 00 00 00 00 > 60 51 1F 01 00 00 00 00",
                           "2F 51 1F 01 03 00 00 00 > 60 51 1F 01 03 00 00 00",
                           "20 50 1F 01 00 00 00 00 > 60 50 1F 01 00 00 00 00",
                           "09 37 38 39 00 00 00 00 > 20 00 00 00 00 00 00 00"};
        // The order stop, clear, download, start is enforced: a step out of turn gets 0x08000022,
        // an unknown control value 0x06090030. The clear has to succeed before the download can be
        // opened for the final toggle check.
        QTest::newRow("program control rules") << "can" << QStringList()
            << QStringList{"2F 51 1F 01 03 00 00 00 > 80 51 1F 01 22 00 00 08",  // clear while running
                           "20 50 1F 01 00 00 00 00 > 80 50 1F 01 22 00 00 08",  // download before clear
                           "2F 51 1F 01 00 00 00 00 > 60 51 1F 01 00 00 00 00",
                           "2F 51 1F 01 03 00 00 00 > 60 51 1F 01 03 00 00 00",
                           "2F 51 1F 01 01 00 00 00 > 80 51 1F 01 22 00 00 08",  // start without a program
                           "2F 51 1F 01 07 00 00 00 > 80 51 1F 01 30 00 09 06",
                           "20 50 1F 01 00 00 00 00 > 60 50 1F 01 00 00 00 00",
                           "10 30 31 32 33 34 35 36 > 80 50 1F 01 00 00 03 05"}; // first segment toggle 1
        // With this option even the read of the program's checksum is refused, with 0x06060000.
        QTest::newRow("firmware version check") << "can" << QStringList{QStringLiteral("option version-abort on")}
            << QStringList{"40 56 1F 01 00 00 00 00 > 80 56 1F 01 00 00 06 06"};
        // A client's abort gets no reply, which the empty right side demands. The upload is gone
        // after it, so the next segment request is refused with 0x05040001 instead of being
        // continued.
        QTest::newRow("client abort") << "can" << QStringList()
            << QStringList{"40 0A 10 00 00 00 00 00 > 41 0A 10 00 0C 00 00 00",
                           "80 0A 10 00 00 00 00 08 > ",
                           "60 0A 10 00 00 00 00 00 > 80 0A 10 00 01 00 04 05"};
    }
    void exchanges()
    {
        QFETCH(QString, link);
        QFETCH(QStringList, setup);
        QFETCH(QStringList, steps);
        auto d = makeDrive();
        // A setup command the drive did not accept would leave it in its normal state, and the row
        // would then test something else; so each has to be acknowledged.
        for (const QString &c : setup)
            QVERIFY2(d->execute(c).startsWith(QLatin1String("ok")), qPrintable(c));
        const bool serial = link == QLatin1String("serial");
        QSignalSpy serialSpy(d.get(), &SimDrive::sigSerialOut);
        QSignalSpy canSpy(d.get(), &SimDrive::sigCanOut);
        // The spies are cleared for each step, so a second reply to one request fails that step
        // and isn't taken for the answer to the next. With no reply, got stays empty and matches
        // an empty right side.
        for (const QString &step : steps) {
            const QStringList parts = step.split(QLatin1Char('>'));
            const QByteArray request = hex(parts.at(0));
            const QByteArray expected = hex(parts.at(1));
            serialSpy.clear();
            canSpy.clear();
            QByteArray got;
            if (serial) {
                d->feedSerial(SimDrive::serialFrame(1, request));
                QVERIFY(serialSpy.count() <= 1);
                if (serialSpy.count() == 1) {
                    const QByteArray frame = serialSpy.at(0).at(0).toByteArray();
                    QVERIFY(SimDrive::checksumOk(frame));
                    QCOMPARE(quint8(frame.at(0)), quint8(1));
                    // Drops the node byte and the checksum, checked just above, so that serial and
                    // CAN replies compare with the same eight bytes.
                    got = frame.mid(1, 8);
                }
            } else {
                d->feedCan(request);
                QVERIFY(canSpy.count() <= 1);
                if (canSpy.count() == 1) {
                    // Replies go out under 0x580 plus the node number, here node 1.
                    QCOMPARE(canSpy.at(0).at(0).toUInt(), 0x581u);
                    got = canSpy.at(0).at(1).toByteArray();
                }
            }
            QVERIFY2(got == expected, qPrintable(QStringLiteral("%1: got %2").arg(step, QString::fromLatin1(got.toHex(' ').toUpper()))));
        }
        // The second segment was sent twice in a row with the same toggle. Had the repeat been
        // stored, the image would hold "0123456" twice and be 21 bytes long instead of 14.
        if (QTest::currentDataTag() == QLatin1String("program download"))
            QCOMPARE(d->firmwareImage(), QByteArray("0123456789abcd"));
    }

    // One command per fault family: what leaves the serial line for the given requests.
    void faults_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArrayList>("requests");
        // Tells replies sent during the feed call from those sent by a timer: the drop row has 1
        // because the first of its two requests is swallowed, the delay row 0 because its reply
        // needs the event loop.
        QTest::addColumn<int>("immediate");       // writes seen right after the requests
        QTest::addColumn<QByteArrayList>("expected");
        const QByteArray r = hex(kRead6041);
        const QByteArray a = hex(kReply6041);
        QByteArray corrupted = a;
        // Only the checksum byte changes, DA to 8F, so the payload looks right and the frame can
        // be rejected by its sum alone.
        corrupted[9] = char(quint8(corrupted.at(9)) ^ 0x55);
        const auto frame = [](const char *payload) { return serialRequest(QString::fromLatin1(payload)); };

        QTest::newRow("drop") << "drop 1" << QByteArrayList{r, r} << 1 << QByteArrayList{a};
        QTest::newRow("silence") << "silence 10000" << QByteArrayList{r} << 0 << QByteArrayList{};
        QTest::newRow("delay") << "delay 30" << QByteArrayList{r} << 0 << QByteArrayList{a};
        // Ten bytes at ten bits each make 100 bits, which at 2000 bits a second take the 50 ms.
        QTest::newRow("wire time") << "wire 2000" << QByteArrayList{r} << 0 << QByteArrayList{a}; // 50 ms
        QTest::newRow("corrupt") << "corrupt" << QByteArrayList{r, r} << 2 << QByteArrayList{corrupted, a};
        QTest::newRow("split") << "split 2 10" << QByteArrayList{r} << 1 << QByteArrayList{a.left(5), a.mid(5)};
        // The first reply is held back and leaves with the second in one write of twenty bytes;
        // the third goes alone. So three requests give two writes.
        QTest::newRow("coalesce") << "coalesce" << QByteArrayList{r, r, r} << 2 << QByteArrayList{a + a, a};
        QTest::newRow("duplicate") << "duplicate 20" << QByteArrayList{r} << 1 << QByteArrayList{a, a};
        // The count 2 limits the fault to the first two replies: three answers at once and two
        // copies later make five writes, all equal.
        QTest::newRow("duplicate two") << "duplicate 20 2" << QByteArrayList{r, r, r} << 3 << QByteArrayList{a, a, a, a, a};
        QTest::newRow("stray") << "stray 604100 0x1234" << QByteArrayList{} << 1 << QByteArrayList{frame("4B 41 60 00 34 12 00 00")};
        // The fault waits for its own object: the read of another object before it is answered,
        // the first read of 0x604100 is lost and the second answered.
        QTest::newRow("lose a reply of the object")
            << "lose 604100" << QByteArrayList{frame("40 0A 10 00 00 00 00 00"), r, r} << 2
            << QByteArrayList{frame("41 0A 10 00 0C 00 00 00"), a};
        // Only a write's reply is lost, so the read before it does not use the fault up.
        QTest::newRow("lose a write's reply")
            << "lose 23000A write" << QByteArrayList{r, frame("2B 00 23 0A 2B 01 00 00"), r} << 2 << QByteArrayList{a, a};
        // The segment asked again comes.
        QTest::newRow("lose the first segment of an upload")
            << "lose 100A00 segment 1"
            << QByteArrayList{frame("40 0A 10 00 00 00 00 00"), frame("60 0A 10 00 00 00 00 00"), frame("60 0A 10 00 00 00 00 00")}
            << 2 << QByteArrayList{frame("41 0A 10 00 0C 00 00 00"), frame("00 56 4F 52 49 4E 5F 56")};
        // 400 (90 01) is cut to 300, and the acknowledgement reports the stored 2C 01, not what
        // was sent. 299 (2B 01) is under the limit and passes unchanged.
        QTest::newRow("clamp a written value")
            << "clamp 23000A 300" << QByteArrayList{frame("2B 00 23 0A 90 01 00 00"), frame("2B 00 23 0A 2B 01 00 00")} << 2
            << QByteArrayList{frame("60 00 23 0A 2C 01 00 00"), frame("60 00 23 0A 2B 01 00 00")};
        QTest::newRow("abort object") << "abort 604100 0x08000000" << QByteArrayList{r} << 1 << QByteArrayList{frame("80 41 60 00 00 00 00 08")};
        // Only the command byte is replaced; object and data stay right, so a client that looks at
        // the object alone would accept the reply.
        QTest::newRow("reply byte") << "reply 604100 0x42" << QByteArrayList{r} << 1 << QByteArrayList{frame("42 41 60 00 37 02 00 00")};
        // The text is sent like a four-byte number: command byte 43, its first four characters, no
        // size and no segments.
        QTest::newRow("expedited string") << "expedited 100A00" << QByteArrayList{frame("40 0A 10 00 00 00 00 00")} << 1
                                          << QByteArrayList{frame("43 0A 10 00 56 4F 52 49")};
        QTest::newRow("set value") << "set 604100 4660" << QByteArrayList{r} << 1 << QByteArrayList{frame("4B 41 60 00 34 12 00 00")};
        // In the bootloader the line speaks text, so a valid SDO frame gets no reply.
        QTest::newRow("bootloader mode") << "mode boot" << QByteArrayList{r} << 0 << QByteArrayList{};
        QTest::newRow("other node") << "" << QByteArrayList{SimDrive::serialFrame(2, hex("40 41 60 00 00 00 00 00"))} << 0 << QByteArrayList{};
        QTest::newRow("bad checksum") << "" << QByteArrayList{hex("01 40 41 60 00 00 00 00 00 1F")} << 0 << QByteArrayList{};
    }
    void faults()
    {
        QFETCH(QString, command);
        QFETCH(QByteArrayList, requests);
        QFETCH(int, immediate);
        QFETCH(QByteArrayList, expected);
        auto d = makeDrive();
        QSignalSpy spy(d.get(), &SimDrive::sigSerialOut);
        if (!command.isEmpty())
            QVERIFY(d->execute(command).startsWith(QLatin1String("ok ")));
        // The requests go in without a turn of the event loop between them, so no timed reply can
        // slip into the immediate count below.
        for (const QByteArray &req : requests)
            d->feedSerial(req);
        QCOMPARE(spy.count(), immediate);
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), expected.size(), 1000);
        QTest::qWait(50); // nothing more follows
        QCOMPARE(outputs(spy), expected);
    }

    // Stray replies every few ms until switched off.
    void strayEvery()
    {
        auto d = makeDrive();
        QSignalSpy spy(d.get(), &SimDrive::sigSerialOut);
        // The acknowledgement gives the value in decimal whatever the notation of the command:
        // 0x1234 comes back as 4660.
        QCOMPARE(d->execute(QStringLiteral("stray every 20 604100 0x1234")), QStringLiteral("ok stray every 20 ms 604100 4660"));
        QTRY_VERIFY_WITH_TIMEOUT(spy.count() >= 3, 5000);
        QCOMPARE(d->execute(QStringLiteral("stray off")), QStringLiteral("ok stray off"));
        const int sent = spy.count();
        QTest::qWait(100); // nothing more follows
        QCOMPARE(spy.count(), sent);
        for (const QByteArray &out : outputs(spy))
            QCOMPARE(out.toHex(' '), serialRequest(QStringLiteral("4B 41 60 00 34 12 00 00")).toHex(' '));
    }

    // Which serial node bytes the drive answers, and the node byte of its reply.
    void nodeAddressing_data()
    {
        QTest::addColumn<int>("node");
        QTest::addColumn<bool>("anyNode");
        QTest::addColumn<int>("requestNode");
        QTest::addColumn<int>("replyNode"); // -1: no reply
        // On the serial link the node takes a whole byte. 200 and 72 differ only in the top bit
        // (200 - 128 = 72), so a drive that kept seven bits would answer the wrong one. With any
        // node allowed, the reply carries the node that was asked, not the drive's own.
        QTest::newRow("own node") << 1 << false << 1 << 1;
        QTest::newRow("other node") << 1 << false << 2 << -1;
        QTest::newRow("node above 127") << 200 << false << 200 << 200;
        QTest::newRow("node 72 is not 200") << 200 << false << 72 << -1;
        QTest::newRow("any node") << 1 << true << 37 << 37;
    }
    void nodeAddressing()
    {
        QFETCH(int, node);
        QFETCH(bool, anyNode);
        QFETCH(int, requestNode);
        QFETCH(int, replyNode);
        auto d = makeDrive();
        d->setNodeId(node);
        d->setAnyNode(anyNode);
        QSignalSpy spy(d.get(), &SimDrive::sigSerialOut);
        d->feedSerial(SimDrive::serialFrame(quint8(requestNode), hex("40 41 60 00 00 00 00 00")));
        if (replyNode < 0) {
            QCOMPARE(spy.count(), 0);
            return;
        }
        QCOMPARE(outputs(spy), QByteArrayList{SimDrive::serialFrame(quint8(replyNode), hex("4B 41 60 00 37 02 00 00"))});
    }

    // After a program start the drive is silent for the reboot period, then answers again.
    void rebootSilenceAfterStart()
    {
        auto d = makeDrive();
        QVERIFY(d->execute(QStringLiteral("option reboot 1500")).startsWith(QLatin1String("ok")));
        QSignalSpy spy(d.get(), &SimDrive::sigCanOut);
        // Stop, clear, open the download, one last segment with the three bytes "ABC", start. The
        // start is refused without a stored program, so the short download is needed.
        for (const char *request : {"2F 51 1F 01 00 00 00 00", "2F 51 1F 01 03 00 00 00", "20 50 1F 01 00 00 00 00",
                                    "09 41 42 43 00 00 00 00", "2F 51 1F 01 01 00 00 00"})
            d->feedCan(hex(request));
        QCOMPARE(spy.count(), 5); // the start is still acknowledged
        QCOMPARE(spy.at(4).at(1).toByteArray(), hex("60 51 1F 01 01 00 00 00"));
        d->feedCan(hex("40 41 60 00 00 00 00 00"));
        QCOMPARE(spy.count(), 5);
        // The unanswered request is still logged, with a note saying why, so a silent drive can be
        // told from a request that did not arrive.
        QVERIFY(d->requestLog().constLast().note.contains(QLatin1String("silent")));
        // Ask every few milliseconds until the period has passed: exactly one answer comes.
        QElapsedTimer waited;
        waited.start();
        // The answer comes within feedCan, so the loop ends with the first one. The 10 s limit
        // only keeps a drive that stays silent from hanging the test; the count after the loop
        // then fails.
        while (spy.count() == 5 && waited.elapsed() < 10000) {
            QTest::qWait(20);
            d->feedCan(hex("40 41 60 00 00 00 00 00"));
        }
        QCOMPARE(spy.count(), 6);
        QCOMPARE(spy.at(5).at(1).toByteArray(), hex("4B 41 60 00 37 02 00 00"));
        QCOMPARE(d->firmwareImage(), QByteArray("ABC"));
    }

    // The texts are compared whole, since whoever sends commands reads these lines. An
    // acknowledgement repeats the command in normal form (100a00 becomes 100A00, values in decimal
    // and hex), and a failure begins with "error:". 300 is refused because the object holds one
    // byte.
    void commandAcknowledgements_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("ack");
        QTest::newRow("get") << "get 604100" << "ok get 604100 567 (0x0237)";
        QTest::newRow("get text") << "get 100a00" << "ok get 100A00 \"VORIN_V3_0_0\"";
        QTest::newRow("set text with blanks") << "set 100800 \"A B\"" << "ok set 100800 \"A B\"";
        QTest::newRow("abort off") << "abort 604100 off" << "ok abort 604100 off";
        QTest::newRow("foreign") << "foreign emcy" << "ok foreign emcy";
        QTest::newRow("boot delays") << "boot delays 1 2 3" << "ok boot delays 1 2 3 ms";
        QTest::newRow("unknown object") << "get 123456" << "error: object 123456 is not in the dictionary";
        QTest::newRow("value too large") << "set 606000 300" << "error: value 300 does not fit 1 bytes";
        QTest::newRow("bad count") << "drop many" << "error: unknown command or bad arguments: 'drop many' (try: help)";
        QTest::newRow("unknown") << "frobnicate" << "error: unknown command or bad arguments: 'frobnicate' (try: help)";
    }
    void commandAcknowledgements()
    {
        QFETCH(QString, command);
        QFETCH(QString, ack);
        auto d = makeDrive();
        QCOMPARE(d->execute(command), ack);
    }

    // A partial frame (stray text) is dropped after the gap; the next frame is answered.
    void partialFrameDroppedAfterGap()
    {
        auto d = makeDrive();
        QSignalSpy spy(d.get(), &SimDrive::sigSerialOut);
        // Three bytes are no complete frame. If they were kept, the next request would be read
        // three bytes out of step and fail its checksum. The log entry shows that the gap has
        // passed, so the request is not sent before.
        d->feedSerial("hi\r");
        QTRY_VERIFY_WITH_TIMEOUT(d->requestLog().size() == 1, 1000);
        QVERIFY(d->requestLog().at(0).note.contains(QLatin1String("dropped")));
        d->feedSerial(hex(kRead6041));
        QCOMPARE(outputs(spy), QByteArrayList{hex(kReply6041)});
    }

    // The recorder seen from the bus: writing 1 to 0x230007 arms it, the object reads 1 while it
    // records, and it falls back to 0 by itself when the set time, here 30 ms, is over.
    void scopeRecorder()
    {
        auto d = makeDrive();
        QVERIFY(d->execute(QStringLiteral("scope time 30")).startsWith(QLatin1String("ok")));
        QSignalSpy spy(d.get(), &SimDrive::sigCanOut);
        d->feedCan(hex("2F 00 23 07 01 00 00 00"));
        d->feedCan(hex("40 00 23 07 00 00 00 00"));
        QCOMPARE(spy.at(1).at(1).toByteArray(), hex("4F 00 23 07 01 00 00 00"));
        QTRY_COMPARE_WITH_TIMEOUT(d->numericValue(0x230007), 0u, 1000);

        // The buffer follows the channel mapping (16-bit and 32-bit object) and the row count.
        QVERIFY(d->execute(QStringLiteral("set 230001 0x60410010")).startsWith(QLatin1String("ok")));
        // The low byte of a mapping is the width in bits, 10 for 16 and 20 for 32, so a row takes
        // 2 + 4 = 6 bytes and two rows take 12.
        QVERIFY(d->execute(QStringLiteral("set 230002 0x60630020")).startsWith(QLatin1String("ok")));
        QVERIFY(d->execute(QStringLiteral("set 23000A 2")).startsWith(QLatin1String("ok")));
        // Row by row and low byte first: 100 and 200, then 101 and 201. Each channel starts a
        // hundred above the one before and rises by one per row.
        QCOMPARE(d->scopeBuffer(), hex("6400 C8000000 6500 C9000000"));
        QCOMPARE(SimSdoServer::rampValue(1, 1, 4), 201u);
        // A one-byte channel wraps: row 200 of the first channel would be 300 and is stored as 44.
        QCOMPARE(SimSdoServer::rampValue(200, 0, 1), quint32((100 + 200) & 0xFF));
    }

    // The text bootloader dialogue; each row ends where its answer differs.
    void textBootloader_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("kindAnswer");
        QTest::addColumn<QString>("blockAnswer");
        QTest::addColumn<QString>("result");
        // An empty answer belongs to a step the row doesn't reach, because the test returns at the
        // first refusal. The result is what "go" prints, and it has to match to the last byte.
        QTest::newRow("success") << "boot result 0" << "right" << "programmed." << "0\r\n";
        QTest::newRow("programming error") << "boot result 3" << "right" << "programmed." << "3\r\n";
        // The drive now has another kind than the "RX8" the test sends.
        QTest::newRow("kind mismatch") << "boot kind RX9" << "does not match" << "" << "";
        // Block 0 is the first one, so this row ends before a second block is sent.
        QTest::newRow("corrupt block") << "boot corrupt 0" << "right" << "wrong data" << "";
    }
    void textBootloader()
    {
        QFETCH(QString, setup);
        QFETCH(QString, kindAnswer);
        QFETCH(QString, blockAnswer);
        QFETCH(QString, result);
        auto d = makeDrive();
        QVERIFY(d->execute(setup).startsWith(QLatin1String("ok")));
        QVERIFY(d->execute(QStringLiteral("boot delays 5 5 5")).startsWith(QLatin1String("ok")));
        QSignalSpy spy(d.get(), &SimDrive::sigSerialOut);
        QByteArray text;
        // Clearing the spy first means text holds only what came after these bytes. An answer may
        // arrive in several writes, so they are joined, and the wait goes on until both the
        // expected words and the closing newline are there. text lives outside the lambda so that
        // the caller can compare the last answer exactly.
        auto sendAndExpect = [&](const QByteArray &bytes, const QString &answer) {
            spy.clear();
            text.clear();
            d->feedSerial(bytes);
            QTRY_VERIFY_WITH_TIMEOUT((text = outputs(spy).join()).contains(answer.toLatin1()) && text.endsWith('\n'), 5000);
        };
        // The switch to the bootloader is the framed request; from here on the drive reads lines
        // ended by a carriage return.
        sendAndExpect(hex("01 2B FF 2F 00 AA 55 00 00 A7"), QStringLiteral("bootloader"));
        sendAndExpect("hi\r", QStringLiteral("bootloader"));
        sendAndExpect("RX8\r", kindAnswer);
        if (kindAnswer != QLatin1String("right"))
            return;
        sendAndExpect("e\r", QStringLiteral("erased successfully"));
        // A block has a fixed size and is followed by a carriage return. The repeating pattern
        // makes a lost or shifted byte show up in the image comparison, which a block of zeros
        // would hide.
        QByteArray block(SimDrive::kBlockSize, '\0');
        for (int i = 0; i < block.size(); ++i)
            block[i] = "0123456789abcdef"[i % 16];
        for (int i = 0; i < 2; ++i) {
            sendAndExpect("w\r", QStringLiteral("switch to block receive mode..."));
            d->feedSerial(block.left(2000)); // a block may come in pieces
            sendAndExpect(block.mid(2000) + '\r', blockAnswer);
            if (blockAnswer != QLatin1String("programmed."))
                return;
        }
        // The second block must land behind the first: writing it over the first would leave an
        // image of half the length.
        QCOMPARE(d->bootloaderImage(), block + block);
        sendAndExpect("go\r", result);
        QCOMPARE(text, result.toLatin1());
        // After "go" the drive returns to its application, also when the result was an error code,
        // and answers SDO frames again.
        QTRY_VERIFY(d->mode() == SimDrive::Mode::Application);
        spy.clear();
        d->feedSerial(hex(kRead6041));
        QCOMPARE(outputs(spy), QByteArrayList{hex(kReply6041)});
    }

    // Lines of a values file, which loadOverrides applies to a loaded drive. A negative number is
    // kept in the object's width, so -2 in one byte reads 254, while 256 does not fit and is
    // refused. A line with type and access adds an object, and blanks at its end don't matter. The
    // commented line has to leave makeDrive's 567 in place.
    void overrides_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<quint32>("od");
        QTest::addColumn<QString>("value");
        QTest::newRow("hex number") << "604100 = 0x1234" << true << 0x604100u << "4660 (0x1234)";
        QTest::newRow("negative") << "606000 = -2" << true << 0x606000u << "254 (0xfe)";
        QTest::newRow("text") << "100A00 = \"V 1\"" << true << 0x100A00u << "\"V 1\"";
        QTest::newRow("new object") << "2A0001 Unsigned16 RW = 7  " << true << 0x2A0001u << "7 (0x0007)";
        QTest::newRow("comment") << "# 604100 = 1" << true << 0x604100u << "567 (0x0237)";
        QTest::newRow("not a number") << "604100 = abc" << false << 0u << "";
        QTest::newRow("out of range") << "606000 = 256" << false << 0u << "";
        QTest::newRow("unknown object") << "999900 = 1" << false << 0u << "";
        QTest::newRow("bad access") << "2A0001 Unsigned16 XX = 1" << false << 0u << "";
        QTest::newRow("no value") << "604100" << false << 0u << "";
    }
    void overrides()
    {
        QFETCH(QString, line);
        QFETCH(bool, ok);
        QFETCH(quint32, od);
        QFETCH(QString, value);
        auto d = makeDrive();
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("values.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(line.toUtf8() + "\n");
        f.close();
        QString error;
        QCOMPARE(d->loadOverrides(f.fileName(), &error), ok);
        if (ok)
            QCOMPARE(d->objects().valueText(od), value);
        else
            QVERIFY(error.contains(QLatin1String("line 1")));
    }

    // A missing file and one with unreadable contents both make loadDictionary return false with a
    // text for the user. The drive is built directly because makeDrive would end the whole run on
    // such an error.
    void dictionaryErrors()
    {
        SimDrive d;
        QString error;
        QVERIFY(!d.loadDictionary(m_dir.filePath(QStringLiteral("missing.dat3")), &error));
        QVERIFY(error.contains(QLatin1String("not found")));
        QFile junk(m_dir.filePath(QStringLiteral("junk.dat3")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a database");
        junk.close();
        QVERIFY(!d.loadDictionary(junk.fileName(), &error));
        QVERIFY(!error.isEmpty());
    }

    // The drive on its own thread behind a pseudo-terminal, reached through a serial port.
    void pseudoTerminal()
    {
        SimDriveFixture sim(m_dat3);
        QString error;
        QVERIFY2(sim.startSerial(&error), qPrintable(error));
        // The fixture's drive doesn't go through makeDrive, so the value that the expected reply
        // needs is set here, by way of the host because the drive runs on another thread.
        sim.host().call([](SimDrive &d) { d.setValue(0x604100, QStringLiteral("0x0237"), nullptr); });
        QSerialPort port(sim.serialPath());
        port.setBaudRate(115200);
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        port.write("hi\r");
        QTRY_VERIFY_WITH_TIMEOUT(!sim.host().requestLog().isEmpty(), 5000); // the stray text is dropped after the gap
        port.write(hex(kRead6041));
        QByteArray got;
        // The condition is evaluated again and again, and each time adds what has arrived since,
        // so a reply that comes in pieces is put together. Ten bytes are one frame.
        QTRY_VERIFY_WITH_TIMEOUT((got += port.readAll()).size() >= 10, 2000);
        QCOMPARE(got, hex(kReply6041));
        QCOMPARE(sim.host().command(QStringLiteral("drop 0")), QStringLiteral("ok drop 0"));
        const auto log = sim.host().requestLog();
        // One entry for the dropped text and one for the read; control commands don't count as
        // requests.
        QCOMPARE(log.size(), 2);
        QCOMPARE(log.at(1).bytes, hex(kRead6041));
        QVERIFY(log.at(1).ms >= log.at(0).ms);
    }

    // Like a serial line, the pseudo-terminal keeps nothing for the next user: a reply
    // that comes after the port was closed is lost, not read by whoever opens it next.
    void pseudoTerminalForgetsClosedUser()
    {
        SimDriveFixture sim(m_dat3);
        QString error;
        QVERIFY2(sim.startSerial(&error), qPrintable(error));
        sim.host().call([](SimDrive &d) { d.setValue(0x604100, QStringLiteral("0x0237"), nullptr); });
        QCOMPARE(sim.host().command(QStringLiteral("delay 300")), QStringLiteral("ok delay 300 ms"));
        // Atomic because the lambda has no receiver object and so runs on the thread that emits
        // the signal, the drive's, while this thread reads the count.
        std::atomic<int> replies{0};
        const QMetaObject::Connection counting = QObject::connect(
            sim.host().drive(), &SimDrive::sigSerialOut, [&replies](const QByteArray &) { ++replies; });
        {
            // The inner block closes the port: its destructor runs well within the 300 ms delay,
            // once the log shows that the drive has the request. Closing earlier could lose the
            // request itself, and then no reply would be due.
            QSerialPort first(sim.serialPath());
            QVERIFY2(first.open(QIODevice::ReadWrite), qPrintable(first.errorString()));
            first.write(hex(kRead6041));
            QVERIFY(first.waitForBytesWritten(2000));
            QTRY_VERIFY_WITH_TIMEOUT(!sim.host().requestLog().isEmpty(), 5000); // the drive has the request
        }
        // The delayed reply leaves while no one has the port open.
        QTRY_COMPARE_WITH_TIMEOUT(replies.load(), 1, 5000);
        // The lambda refers to a local variable, which is destroyed before the fixture, so the
        // counting ends here and not with the drive.
        QObject::disconnect(counting);
        QCOMPARE(sim.host().command(QStringLiteral("delay 0")), QStringLiteral("ok delay 0 ms"));
        QSerialPort second(sim.serialPath());
        QVERIFY2(second.open(QIODevice::ReadWrite), qPrintable(second.errorString()));
        // Gives a kept reply time to show up before the port is found empty.
        QTest::qWait(200);
        QCOMPARE(second.readAll(), QByteArray());
        second.write(hex(kRead6041));
        QByteArray got;
        QTRY_VERIFY_WITH_TIMEOUT((got += second.readAll()).size() >= 10, 5000);
        // A stale reply behind the right one would come within this wait and make the comparison
        // fail by its length.
        QTest::qWait(50);
        QCOMPARE(got + second.readAll(), hex(kReply6041));
    }

    // One exchange with the drive on a virtual CAN bus of a private loopback port.
    void virtualCan()
    {
        SimDriveFixture sim(m_dat3);
        QString error;
        QVERIFY2(sim.startCan(&error), qPrintable(error));
        sim.host().call([](SimDrive &d) { d.setValue(0x604100, QStringLiteral("0x0237"), nullptr); });
        std::unique_ptr<QCanBusDevice> bus(QCanBus::instance()->createDevice(QStringLiteral("virtualcan"), sim.canInterface(), &error));
        QVERIFY2(bus, qPrintable(error));
        QVERIFY(bus->connectDevice());
        QTRY_COMPARE_WITH_TIMEOUT(bus->state(), QCanBusDevice::ConnectedState, 2000);
        QList<QCanBusFrame> frames;
        // Empties the receive queue into the list. Called from within the waiting conditions
        // below, it runs again at each try.
        auto collect = [&] { while (bus->framesAvailable()) frames << bus->readFrame(); };
        QTest::qWait(20);
        // Requests go to 0x600 plus the node number, and the reply comes from 0x580 plus the same
        // number.
        QVERIFY(bus->writeFrame(QCanBusFrame(0x601, hex("40 41 60 00 00 00 00 00"))));
        QTRY_VERIFY_WITH_TIMEOUT((collect(), !frames.isEmpty()), 2000);
        QCOMPARE(frames.at(0).frameId(), 0x581u);
        QCOMPARE(frames.at(0).payload(), hex("4B 41 60 00 37 02 00 00"));

        frames.clear();
        QCOMPARE(sim.host().command(QStringLiteral("foreign ext")), QStringLiteral("ok foreign ext"));
        QTRY_VERIFY_WITH_TIMEOUT((collect(), !frames.isEmpty()), 2000);
        // The foreign frame has the same number as the drive's replies but the extended format, so
        // a receiver that compares only the number would take it for an answer.
        QVERIFY(frames.at(0).hasExtendedFrameFormat());
        QCOMPARE(frames.at(0).frameId(), 0x581u);
        bus->disconnectDevice();
    }

    // The program: pseudo-terminal link, control commands on standard input, clean exit.
    void program()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("ttySIM"));
        QProcess proc;
        proc.setProgram(QStringLiteral(VT_BIN_DIR "/simdrive"));
        proc.setArguments({QStringLiteral("--serial-link"), link, QStringLiteral("--dat"), m_dat3});
        proc.start();
        QVERIFY(proc.waitForStarted(5000));
        QVERIFY(proc.waitForReadyRead(5000));
        const QByteArray first = proc.readLine();
        // The program's first line names the terminal it opened and the link to it; a caller can
        // wait for it before opening the port.
        QVERIFY2(first.startsWith("serial: /dev/pts/") && first.contains(link.toLocal8Bit()), first.constData());
        QVERIFY(QFileInfo(link).isSymLink());

        proc.write("set 604100 0x0237\n");
        QTRY_VERIFY_WITH_TIMEOUT(proc.canReadLine(), 5000);
        // The commands work as in execute(), one a line, each answered by its acknowledgement on
        // standard output.
        QCOMPARE(proc.readLine(), QByteArray("ok set 604100 567 (0x0237)\n"));

        QSerialPort port(link);
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        port.write(hex(kRead6041));
        QByteArray got;
        QTRY_VERIFY_WITH_TIMEOUT((got += port.readAll()).size() >= 10, 5000);
        QCOMPARE(got, hex(kReply6041));
        port.close();

        proc.write("quit\n");
        QVERIFY(proc.waitForFinished(5000));
        QCOMPARE(proc.exitCode(), 0);
        // Both checks are needed: exists() follows a link and is false for one whose terminal has
        // gone, so only isSymLink() shows a link left behind.
        QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
    }
};

// The tests need an event loop for timers, ports and the bus but no window, so they also run
// without a display.
QTEST_GUILESS_MAIN(TstSimDrive)
#include "tst_simdrive.moc"
