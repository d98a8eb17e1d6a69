// The CAN engine: requests as SDO frames on 0x600 + node, reply payloads decoded by the
// request they answer, payloads of a wrong length, segmented string uploads and the links
// that send nothing. The engine sends through the ControlCAN adapter on a fake library.
#include "comm/canopenprotocol.h"
#include "comm/rs232protocol.h"
#include "tests/comm/cantestutil.h"
#include "tests/comm/commtestutil.h"

#include <QScopeGuard>
#include <QtTest>
#include <memory>

namespace {
// Plays the drive's side against the CAN engine: requests go in through write(), leave as 8-byte
// frames on a fake adapter library, and hand-made reply payloads are fed to dealRecvData().
// request() and reply() pass this traffic through the engine's thread and return when it is done,
// so the tests can read the sent frames and the sigReply signal straight afterwards. The object
// types registered in initTestCase() decide how wide a value is. The engine is one shared
// instance, so init() resets the poll state and the buffers and makes a new link before each row.
const uint U8 = 0x606000, U16 = 0x604100, U32 = 0x607A00, STR = 0x100A00;

// Debug lines printed while a catcher lives.
QStringList s_debugLines;
struct DebugCatcher
{
    QtMessageHandler previous;
    DebugCatcher()
    {
        s_debugLines.clear();
        // Qt takes the message handler as a plain function pointer, so the lambda can capture
        // nothing and has to append to the file-level list. The lines are kept there and not
        // passed on to the previous handler.
        previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &line) { s_debugLines.append(line); });
    }
    // A failed QCOMPARE leaves the test by return, and the destructor still puts the previous
    // handler back.
    ~DebugCatcher() { qInstallMessageHandler(previous); }
};
} // namespace

class TstCanSdo : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void requestFrames_data();
    void requestFrames();
    void replies_data();
    void replies();
    void wrongLength_data();
    void wrongLength();
    void segmentedUpload_data();
    void segmentedUpload();
    void nothingSentWithoutAdapter_data();
    void nothingSentWithoutAdapter();
    void serialTakesTheSameWidth_data();
    void serialTakesTheSameWidth();
    void diagnosticsOnlyForWrites();

private:
    // Sends a request through the engine and waits until it left.
    void request(uint od, quint8 cmd, quint32 data);
    void reply(const QByteArray &p);

    CANopenProtocol *m_engine = nullptr;
    std::unique_ptr<FakeCanLink> m_link;
};

// The type names registered here set the width of a value later on: Integer8 is cut to one byte,
// Unsigned16 to two, Integer32 to four, and the visible string is read as text. The last check
// makes sure that Global hands out this same engine for the CAN link type, since the tests talk to
// it directly.
void TstCanSdo::initTestCase()
{
    ProtocolEngine::setPacingOverride(0, 0);
    addTestObject(U8, QStringLiteral("Integer8"));
    addTestObject(U16, QStringLiteral("Unsigned16"));
    addTestObject(U32, QStringLiteral("Integer32"));
    addTestObject(STR, QStringLiteral("Visible String"));
    m_engine = CANopenProtocol::instance();
    QCOMPARE(Global::instance()->engineFor(ChuangxinCAN), m_engine);
}

void TstCanSdo::init()
{
    resetPollState({}, {});
    // reset() builds the new link before it deletes an old one. cleanup() has emptied the pointer
    // by then, so two fake links never exist at once.
    m_link.reset(new FakeCanLink);
    QVERIFY(m_link->isOpen());
    // Leftovers of the row before, such as a half-finished upload, would otherwise be taken as
    // part of this row's traffic.
    m_engine->resetBuffers();
}

void TstCanSdo::cleanup() { m_link.reset(); }

void TstCanSdo::request(uint od, quint8 cmd, quint32 data)
{
    m_engine->write(od, cmd, data);
    // The empty job runs behind the work that write() left for the engine's thread, so when the
    // call returns the frame is already in the fake library.
    m_engine->runOnEngineThread([] {});
}

void TstCanSdo::reply(const QByteArray &p)
{
    // The payload is captured by reference, which holds because runOnEngineThread() returns only
    // after the job has run. It also means the signal and any follow-up request are there when
    // reply() returns.
    m_engine->runOnEngineThread([&] { m_engine->dealRecvData(p); });
}

// An object is index times 0x100 plus subindex, and the frame carries the index low byte first.
// 0x1F5103 becomes 51 1F 03 behind the command byte, and the data 0x55AA becomes AA 55 00 00. The
// frame is filled to 8 bytes with zeros.
void TstCanSdo::requestFrames_data()
{
    QTest::addColumn<int>("node");
    QTest::addColumn<uint>("od");
    QTest::addColumn<int>("cmd");
    QTest::addColumn<uint>("data");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("read 6041 node 1") << 1 << 0x604100u << 0x40 << 0u << QByteArray::fromHex("4041600000000000");
    QTest::newRow("write 2 bytes node 5") << 5 << 0x2FFF00u << 0x2B << 0x55AAu << QByteArray::fromHex("2BFF2F00AA550000");
    QTest::newRow("write 4 bytes node 127") << 127 << 0x607A00u << 0x23 << 0xFFFFFF9Cu
                                            << QByteArray::fromHex("237A60009CFFFFFF");
    QTest::newRow("write 1 byte subindex 3") << 1 << 0x1F5103u << 0x2F << 0x01u << QByteArray::fromHex("2F511F0301000000");
}

void TstCanSdo::requestFrames()
{
    QFETCH(int, node);
    QFETCH(uint, od);
    QFETCH(int, cmd);
    QFETCH(uint, data);
    QFETCH(QByteArray, frame);
    // The engine takes the node from Global when it sends, so it must be set before the request.
    // Node 5 gives the identifier 0x605 and node 127 gives 0x67F.
    Global::instance()->m_driverID = node;
    request(od, quint8(cmd), data);
    const QList<VCI_CAN_OBJ> sent = m_link->lib.sentFrames();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).id, 0x600u + uint(node));
    QCOMPARE(int(sent.at(0).externFlag), 0);
    QCOMPARE(int(sent.at(0).remoteFlag), 0);
    QCOMPARE(frameData(sent.at(0)), frame);
    // The way back from frame to object must give the same number: 2F 51 1F 03 reads as 0x1F5103
    // again.
    QCOMPARE(CANopenProtocol::odFromFrame(frame), od);
}

void TstCanSdo::replies_data()
{
    QTest::addColumn<uint>("od");
    QTest::addColumn<int>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<uint>("value");
    QTest::addColumn<bool>("ok");
    // Data bytes EF CD AB 89 behind each reply byte.
    auto p = [](const char *head) { return QByteArray::fromHex(head) + QByteArray::fromHex("EFCDAB89"); };
    // The four data bytes EF CD AB 89, read low byte first. A 2-byte object keeps 0xCDEF of it and
    // a 1-byte object 0xEF.
    const uint all = 0x89ABCDEFu;
    QTest::newRow("43 to read") << U32 << 0x40 << p("437A6000") << all << true;
    QTest::newRow("4B to read") << U16 << 0x40 << p("4B416000") << 0xCDEFu << true;
    QTest::newRow("4F to read") << U8 << 0x40 << p("4F606000") << 0xEFu << true;
    // A read answered by no read reply of a number is a failed read (invalid command), and
    // so is a reply that indicates another size than the object's (wrong data length).
    const uint invalidCommand = 0x05040001u, wrongLength = 0x06070010u;
    QTest::newRow("41 to read") << U8 << 0x40 << p("41606000") << invalidCommand << false;
    QTest::newRow("47 to read") << U8 << 0x40 << p("47606000") << invalidCommand << false;
    QTest::newRow("60 to read") << U8 << 0x40 << p("60606000") << invalidCommand << false;
    QTest::newRow("4F to read, 4-byte object") << U32 << 0x40 << p("4F7A6000") << wrongLength << false;
    QTest::newRow("43 to read, 2-byte object") << U16 << 0x40 << p("43416000") << wrongLength << false;
    // Command 42 does not say how many data bytes count, so the width comes from the object's
    // registered type. That is why one and the same payload gives 0xEF, 0xCDEF or the full number
    // in these three rows.
    QTest::newRow("42 to read, 1-byte object") << U8 << 0x40 << p("42606000") << 0xEFu << true;
    QTest::newRow("42 to read, 2-byte object") << U16 << 0x40 << p("42416000") << 0xCDEFu << true;
    QTest::newRow("42 to read, 4-byte object") << U32 << 0x40 << p("427A6000") << all << true;
    // A write confirmation carries no size either. The value reported for it is as wide as the
    // write command says: one byte for 2F, two for 2B, four for 23.
    QTest::newRow("60 to 1-byte write") << U8 << 0x2F << p("60606000") << 0xEFu << true;
    QTest::newRow("60 to 2-byte write") << U16 << 0x2B << p("60416000") << 0xCDEFu << true;
    QTest::newRow("60 to 4-byte write") << U32 << 0x23 << p("607A6000") << all << true;
    // A read reply never answers a write.
    QTest::newRow("43 to 2-byte write") << U16 << 0x2B << p("43416000") << invalidCommand << false;
    // An abort brings its code in the data bytes, low byte first: 00 00 02 06 is 0x06020000. The
    // code is reported in place of the value, with the success flag false.
    QTest::newRow("abort of read") << U32 << 0x40 << QByteArray::fromHex("807A600000000206") << 0x06020000u << false;
    QTest::newRow("abort of write") << U16 << 0x2B << QByteArray::fromHex("8041600000000106") << 0x06010000u << false;
    // A request command that is neither a read nor one of the writes above ends with value 0 and
    // success, whatever the reply's data bytes hold.
    QTest::newRow("reply to unknown request") << U32 << 0x20 << p("607A6000") << 0u << true;
}

void TstCanSdo::replies()
{
    QFETCH(uint, od);
    QFETCH(int, request);
    QFETCH(QByteArray, reply);
    QFETCH(uint, value);
    QFETCH(bool, ok);
    QSignalSpy spy(m_engine, &EngineInterface::sigReply);
    // Inside this function the fetched variables hide the two helpers of the same names, hence the
    // calls through this. A write sends the same number that the reply bytes spell.
    this->request(od, quint8(request), request == 0x40 ? 0 : 0x89ABCDEFu);
    this->reply(reply);
    QCOMPARE(spy.size(), 1);
    // The arguments of sigReply used in this class are 0 the object, 1 the number, 2 the bytes of
    // a text and 3 whether it succeeded.
    QCOMPARE(spy.at(0).at(0).toUInt(), od);
    QCOMPARE(spy.at(0).at(1).toUInt(), value);
    QCOMPARE(spy.at(0).at(3).toBool(), ok);
    QCOMPARE(Global::instance()->m_replyOk.load(), ok);
}

void TstCanSdo::wrongLength_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("7 bytes") << QByteArray::fromHex("4B416000EFCDAB");
    QTest::newRow("9 bytes") << QByteArray::fromHex("4B416000EFCDAB8900");
}

void TstCanSdo::wrongLength()
{
    QFETCH(QByteArray, reply);
    // Two objects are polled so that an accepted reply shows itself by a second request. As long
    // as the count of sent frames stays at 1, the engine has not taken the payload as an answer.
    resetPollState({U16, U32}, {});
    QSignalSpy spy(m_engine, &EngineInterface::sigReply);
    request(U16, 0x40, 0);
    this->reply(reply);
    QCOMPARE(spy.size(), 0);
    QCOMPARE(m_link->lib.sentFrames().size(), 1); // no request follows
    // The awaited reply still counts when it comes.
    this->reply(QByteArray::fromHex("4B41600034120000"));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(1).toUInt(), 0x1234u);
    QCOMPARE(m_link->lib.sentFrames().size(), 2); // the poll goes on
}

void TstCanSdo::segmentedUpload_data()
{
    QTest::addColumn<QList<QByteArray>>("replies");
    QTest::addColumn<QByteArray>("requests"); // command bytes sent, in order
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    // How often the drive answers the read: a text not read before on the link is taken when
    // a second read gives it again.
    QTest::addColumn<int>("reads");
    const QByteArray head = QByteArray::fromHex("410A100011000000"); // 17 bytes follow
    // The 17 bytes come as 7 + 7 + 3. The segment requests alternate 60, 70, 60 and the replies
    // 00, 10, 09. The last reply, 09, says that it ends the upload and that four of its seven
    // bytes are unused, which leaves 2D 72 63, "-rc".
    QTest::newRow("three segments, toggling")
        << QList<QByteArray>{head, QByteArray::fromHex("0056657273696F6E"), QByteArray::fromHex("10203120322E3334"),
                             QByteArray::fromHex("092D726300000000")}
        << QByteArray::fromHex("40607060") << QByteArray("Version 1 2.34-rc") << true << 2;
    // The reply 05 ends the upload with two unused bytes, so 00 FF are dropped and ABCDE stays. No
    // second segment is asked for.
    QTest::newRow("short first segment ends it")
        << QList<QByteArray>{QByteArray::fromHex("410A100005000000"), QByteArray::fromHex("05414243444500FF")}
        << QByteArray::fromHex("4060")
        << QByteArray("ABCDE") << true << 2;
    // The text fits into the first reply. Command 47 leaves one byte unused, which gives ABC, and
    // one read is enough here.
    QTest::newRow("expedited string answer")
        << QList<QByteArray>{QByteArray::fromHex("470A100041424300")} << QByteArray::fromHex("40") << QByteArray("ABC")
        << true << 1;
    QTest::newRow("segment refused")
        << QList<QByteArray>{head, QByteArray::fromHex("800A100000000408")} << QByteArray::fromHex("4060")
        << QByteArray() << false << 1;
}

void TstCanSdo::segmentedUpload()
{
    QFETCH(QList<QByteArray>, replies);
    QFETCH(QByteArray, requests);
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(int, reads);
    QSignalSpy spy(m_engine, &EngineInterface::sigReply);
    request(STR, 0x40, 0);
    // The engine itself starts the second read once the first is complete, so the same replies are
    // simply played again. With three segments the command bytes sent are 40 60 70 60 40 60 70 60.
    for (int read = 0; read < reads; ++read) {
        for (const QByteArray &r : replies)
            reply(r);
    }
    QByteArray cmds;
    for (const QByteArray &f : m_link->sent())
        cmds.append(f.at(0));
    QCOMPARE(cmds.toHex(), requests.repeated(reads).toHex());
    for (const QByteArray &f : m_link->sent())
        QCOMPARE(CANopenProtocol::odFromFrame(f), STR); // segment requests carry the object too
    // Two full reads still give one signal, so the first text is held back until the second
    // confirms it.
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toUInt(), STR);
    QCOMPARE(spy.at(0).at(3).toBool(), ok);
    if (ok)
        QCOMPARE(spy.at(0).at(2).toByteArray(), text);
    int state = -1;
    // The state belongs to the engine's thread and is read there. After success and after an abort
    // alike no upload may stay open, or the next reply would be taken for a segment.
    m_engine->runOnEngineThread([&] { state = m_engine->segmentState(); });
    QCOMPARE(state, int(ProtocolEngine::NoUpload));
}

void TstCanSdo::nothingSentWithoutAdapter_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("closeAdapter");
    QTest::newRow("ZlgCAN") << int(ZlgCAN) << false;
    QTest::newRow("serial link") << int(RS232) << false;
    QTest::newRow("PEAK, not open") << int(PeakCAN) << false;
    QTest::newRow("ControlCAN, closed") << int(ChuangxinCAN) << true;
}

void TstCanSdo::nothingSentWithoutAdapter()
{
    QFETCH(int, type);
    QFETCH(bool, closeAdapter);
    if (closeAdapter)
        CANThread::instance()->closeCAN();
    Global::instance()->m_connectionType = type;
    request(U16, 0x40, 0);
    // A repeat of the last request must stay as silent as the request itself when the link cannot
    // send.
    m_engine->resend();
    m_engine->runOnEngineThread([] {});
    QCOMPARE(m_link->lib.sentFrames().size(), 0);
}

void TstCanSdo::serialTakesTheSameWidth_data()
{
    QTest::addColumn<uint>("od");
    QTest::addColumn<uint>("value");
    QTest::newRow("1-byte object") << U8 << 0xEFu;
    QTest::newRow("2-byte object") << U16 << 0xCDEFu;
    QTest::newRow("4-byte object") << U32 << 0x89ABCDEFu;
}

void TstCanSdo::serialTakesTheSameWidth()
{
    QFETCH(uint, od);
    QFETCH(uint, value);
    // The serial link decodes a reply without its size by the same rule (shared core).
    RS232Protocol serial;
    QSignalSpy spy(&serial, &EngineInterface::sigReply);
    serial.write(od, 0x40, 0);
    // Command 42 again names no size, so 0x89ABCDEF has to be cut to the object's width: 0xCDEF
    // for the 2-byte object.
    const QByteArray frame = RS232Protocol::buildFrame(od, 0x42, 0x89ABCDEFu, 1);
    serial.runOnEngineThread([&] { serial.receiveBytes(frame); });
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(1).toUInt(), value);
    CANopenProtocol::instance(); // the CAN engine stays the one Global uses for CAN
}

void TstCanSdo::diagnosticsOnlyForWrites()
{
    // Polling prints nothing per reply; a queued write is noted as the engine turns to it.
    resetPollState({U16, U32}, {});
    Global *g = Global::instance();
    const int state = g->m_connectionState;
    // The guard puts the connection state back even when a check fails and returns early. The
    // state is shared with the tests that run after this one.
    const auto restore = qScopeGuard([g, state] { g->m_connectionState = state; });
    g->m_connectionState = Opened; // writes are queued only on an open link
    request(U16, 0x40, 0);
    DebugCatcher catcher;
    reply(QByteArray::fromHex("4B41600034120000"));
    reply(QByteArray::fromHex("437A600078563412"));
    // One request was made by hand, and each of the two replies set off the next poll request,
    // which makes three. The third asks for the first object again, because the list of two starts
    // over.
    QCOMPARE(m_link->sent().size(), 3);
    QCOMPARE(s_debugLines, QStringList());
    // The write only waits in the queue here. The engine turns to it when the reply to the running
    // poll request arrives, and it then goes out in place of the next read.
    QVERIFY(g->insertWriteOD(U32, QStringLiteral("5"), QStringLiteral("DEC")));
    reply(QByteArray::fromHex("4B41600034120000"));
    QCOMPARE(m_link->sent().last(), QByteArray::fromHex("237A600005000000"));
    QCOMPARE(s_debugLines.size(), 2);
    QCOMPARE(s_debugLines.at(0), QStringLiteral("---------------------writeNextOD()"));
    QVERIFY2(s_debugLines.at(1).startsWith(QStringLiteral("writeOD = \"607A00\"")), qPrintable(s_debugLines.at(1)));
}

// The engine needs an event loop but no window, so a core application is enough and the test runs
// without a display.
QTEST_GUILESS_MAIN(TstCanSdo)
#include "tst_can_sdo.moc"

