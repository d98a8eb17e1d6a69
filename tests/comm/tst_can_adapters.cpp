// The CAN adapters on their own: the ControlCAN adapter against the fake adapter library
// (records, call order, results, bit rates, sending, the receive filter and bad receive
// counts), our Qt SerialBus adapter library's own rules, and the PEAK adapter's reply
// filter and its answer when the plugin or the adapter's library cannot be loaded.
#include "comm/canthread.h"
#include "comm/controlcan/serialbuscontrolcan.h"
#include "comm/peakcanthread.h"
#include "core/global.h"
#include "tests/comm/cantestutil.h"

#include <QCanBusFrame>
#include <QtTest>
#include <cstring>
#include <memory>

// Drives the adapters through Qt data tables and checks what they ask of their driver library. The
// ControlCAN tests share one CANThread singleton, and init() puts a new FakeControlCan under it
// before each test. A test sets the adapter's public fields, opens it, and compares the calls the
// fake noted as text, such as "init 4 0 1" for type 4, index 0, channel 1. Received frames take
// the other way: queued in the fake, fetched by the adapter's thread, seen by a spy on
// sigReceiveData. Tests of the SerialBus library and the PEAK adapter steer those by environment
// variables, which cleanup() removes.
Q_DECLARE_METATYPE(VCI_CAN_OBJ)
Q_DECLARE_METATYPE(QCanBusFrame)

class TstCanAdapters : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void recordLayouts();
    void bitRates_data();
    void bitRates();
    void openSequence();
    void openFailures_data();
    void openFailures();
    void closeWithoutOpen();
    void stopThenClose();
    void sendData_data();
    void sendData();
    void receiveFilter_data();
    void receiveFilter();
    void badReceiveCounts_data();
    void badReceiveCounts();
    void boardInfoPassedOn();

    void standInInterfaces();
    void standInMissingPlugin();

    void peakReplyFilter_data();
    void peakReplyFilter();
    void peakWithoutLibrary_data();
    void peakWithoutLibrary();

private:
    // The process-wide singleton, not owned here; whatever a test sets on it stays set until
    // init() overwrites it.
    CANThread *m_adapter = nullptr;
    // Must outlive the adapter's receive thread, which calls into it; cleanup() keeps that order.
    std::unique_ptr<FakeControlCan> m_lib;
};

void TstCanAdapters::initTestCase()
{
    qRegisterMetaType<QByteArray>();
    m_adapter = CANThread::instance();
}

// Every field a test may change is set again here, since the adapter and Global live on between
// tests: bitRates() leaves another m_baudRate behind, sendData() another channel and node.
void TstCanAdapters::init()
{
    // cleanup() has already emptied the pointer, so the old fake is gone before the new one is
    // constructed; reset() alone would build the new one first.
    m_lib.reset(new FakeControlCan);
    Global::instance()->m_driverID = 1;
    Global::instance()->m_replySeen = false;
    m_adapter->m_devType = 4;
    m_adapter->m_devIndex = 0;
    m_adapter->m_baudRate = 500;
    m_adapter->m_channel = 0;
    m_adapter->m_remoteFlag = 0;
    m_adapter->m_externFlag = 0;
}

// QtTest runs this after a failed test too, so a test may return early with the adapter open.
void TstCanAdapters::cleanup()
{
    // Closing comes before the fake is deleted: it ends the receive thread, which would otherwise
    // go on calling a destroyed library.
    m_adapter->closeCAN();
    m_lib.reset();
    // The environment belongs to the whole process. The first row of peakWithoutLibrary(), for
    // one, needs VT_PEAK_PLUGIN unset to see the default plugin.
    qunsetenv("VT_CONTROLCAN_PLUGIN");
    qunsetenv("VT_CONTROLCAN_INTERFACE");
    qunsetenv("VT_PEAK_PLUGIN");
    qunsetenv("VT_PEAK_INTERFACE");
}

// The records cross the library boundary as raw memory, so the offset of each field matters, not
// just its value. The expected strings are in memory order with the low byte first: accCode
// 0x80000008 reads 08000080. Padding or a moved field would shift the bytes after it.
void TstCanAdapters::recordLayouts()
{
    VCI_INIT_CONFIG config;
    config.accCode = 0x80000008;
    config.accMask = 0xFFFFFFFF;
    config.filter = 1;
    config.timing0 = 0x03;
    config.timing1 = 0x1C;
    QByteArray bytes(reinterpret_cast<const char *>(&config), sizeof config);
    // Sixteen bytes. The four zero bytes after the mask and the last byte are never assigned
    // above, so the comparison also requires a new record to start zeroed.
    QCOMPARE(bytes.toHex(), QByteArray("08000080ffffffff0000000001031c00"));

    VCI_CAN_OBJ obj = canObj(0x601, QByteArray::fromHex("4041600000000000"), true, false);
    obj.timeStamp = 0x01020304;
    obj.timeFlag = 1;
    bytes = QByteArray(reinterpret_cast<const char *>(&obj), sizeof obj);
    // The string is split by field: id, time stamp, five single bytes, eight data bytes, three
    // trailing bytes, 24 in all. The fourth single byte is the extended flag set through canObj(),
    // the fifth the length.
    QCOMPARE(bytes.toHex(), QByteArray("01060000" "04030201" "01" "00" "00" "01" "08" "4041600000000000" "000000"));

    VCI_BOARD_INFO info;
    info.hardwareVersion = 0x0105;
    info.libraryVersion = 0x0203;
    info.interruptNumber = 7;
    info.canChannels = 2;
    bytes = QByteArray(reinterpret_cast<const char *>(&info), sizeof info);
    // Only the first 11 bytes are compared, up to canChannels at offset 10. Two unassigned 16-bit
    // values lie between the hardware version at offset 0 and the library version at offset 6.
    QCOMPARE(bytes.left(11).toHex(), QByteArray("05010000000003020700" "02"));
}

void TstCanAdapters::bitRates_data()
{
    QTest::addColumn<uint>("kbit");
    QTest::addColumn<bool>("supported");
    QTest::addColumn<int>("timing0");
    QTest::addColumn<int>("timing1");
    QTest::addColumn<int>("bitRate"); // what our adapter library makes of the registers
    // The rate column follows from the registers by SJA1000 bit timing with an 8 MHz clock. For
    // 125 kbit/s, 0x03 divides by 4 and 0x1C gives 1 + 13 + 2 = 16 quanta per bit: 8000000 / 4 /
    // 16 = 125000.
    const struct
    {
        uint kbit;
        int t0, t1, rate;
    } rows[] = {
        {10, 0x31, 0x1C, 10000},   {20, 0x18, 0x1C, 20000},   {33, 0x09, 0x6F, 33333},    {40, 0x87, 0xFF, 40000},
        {50, 0x09, 0x1C, 50000},   {66, 0x04, 0x6F, 66666},   {80, 0x83, 0xFF, 80000},    {83, 0x03, 0x6F, 83333},
        {100, 0x04, 0x1C, 100000}, {125, 0x03, 0x1C, 125000}, {200, 0x81, 0xFA, 200000},  {250, 0x01, 0x1C, 250000},
        {400, 0x80, 0xFA, 400000}, {500, 0x00, 0x1C, 500000}, {666, 0x80, 0xB6, 666666},  {800, 0x00, 0x16, 800000},
        {1000, 0x00, 0x14, 1000000},
    };
    for (const auto &r : rows)
        QTest::addRow("%u kbit/s", r.kbit) << r.kbit << true << r.t0 << r.t1 << r.rate;
    // m_baudRate is in kbit/s, so 1000000, which would be 1 Mbit/s written in bit/s, has to be
    // refused just like 0 and 1.
    for (uint kbit : {0u, 1u, 1000000u})
        QTest::addRow("%u kbit/s unsupported", kbit) << kbit << false << 0 << 0 << 0;
}

void TstCanAdapters::bitRates()
{
    QFETCH(uint, kbit);
    QFETCH(bool, supported);
    QFETCH(int, timing0);
    QFETCH(int, timing1);
    QFETCH(int, bitRate);
    m_adapter->m_baudRate = kbit;
    QCOMPARE(m_adapter->openCAN(), supported);
    QCOMPARE(m_adapter->isOpen(), supported);
    const QList<VCI_INIT_CONFIG> inits = m_lib->initConfigs();
    if (!supported) {
        // Both buffers were cleared, no channel initialised, the adapter closed again.
        QCOMPARE(m_lib->callsWithoutReceive(),
                 (QStringList{"open 4 0 0", "clear 4 0 0", "clear 4 0 1", "close 4 0"}));
        QVERIFY(inits.isEmpty());
        return;
    }
    // Both channels are initialised with the same timing, although only m_channel is used for
    // traffic.
    QCOMPARE(inits.size(), 2);
    for (const VCI_INIT_CONFIG &c : inits) {
        QCOMPARE(int(c.timing0), timing0);
        QCOMPARE(int(c.timing1), timing1);
        QCOMPARE(c.accCode, 0x80000008u);
        QCOMPARE(c.accMask, 0xFFFFFFFFu);
        QCOMPARE(int(c.filter), 1);
        QCOMPARE(int(c.mode), 0);
        const int rate = SerialBusControlCan::bitRateFromTiming(c.timing0, c.timing1);
        // One bit/s of tolerance leaves room for rounding where the division is not exact, as with
        // 33333.3.
        QVERIFY2(qAbs(rate - bitRate) <= 1, qPrintable(QString::number(rate)));
    }
}

void TstCanAdapters::openSequence()
{
    // Choosing channel 1 shows which calls depend on the choice: clear, init and start still cover
    // both channels, only receiving follows m_channel.
    m_adapter->m_channel = 1;
    QVERIFY(m_adapter->openCAN());
    QVERIFY(m_adapter->isRunning());
    // The loop runs on its own thread and may not have called the library yet when openCAN()
    // returns; the check for the receive call below needs at least one.
    QTRY_VERIFY(m_lib->receiveCalls() > 0);
    const QStringList expected{"open 4 0 0", "clear 4 0 0", "clear 4 0 1", "init 4 0 0", "init 4 0 1",
                               "board 4 0",  "start 4 0 0", "start 4 0 1"};
    // Receive calls are left out because their number depends on timing.
    QCOMPARE(m_lib->callsWithoutReceive(), expected);
    // The loop receives on the chosen channel into its 2500 records.
    QVERIFY(m_lib->calls().contains(QStringLiteral("receive 4 0 1 2500")));
    // Closing has to end the thread as well as the device; cleanup() relies on this before it
    // deletes the fake.
    QVERIFY(m_adapter->closeCAN());
    QVERIFY(!m_adapter->isRunning());
    QVERIFY(!m_adapter->isOpen());
    QCOMPARE(m_lib->callsWithoutReceive().last(), QStringLiteral("close 4 0"));
}

// Each row fails one step and lists the calls up to it. Once the device is open, a failure at any
// later step must be followed by a close; a failed open must not be.
void TstCanAdapters::openFailures_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<quint32>("result");
    QTest::addColumn<QStringList>("calls");
    const QStringList upToInit{"open 4 0 0", "clear 4 0 0", "clear 4 0 1", "init 4 0 0", "init 4 0 1"};
    QTest::newRow("open") << "open" << 0u << QStringList{"open 4 0 0"};
    // The same step with the other failure result: 0 and kError must both stop the sequence after
    // the first call.
    QTest::newRow("open error") << "open" << ControlCanLibrary::kError << QStringList{"open 4 0 0"};
    QTest::newRow("clear") << "clear" << 0u << QStringList{"open 4 0 0", "clear 4 0 0", "close 4 0"};
    QTest::newRow("init") << "init" << 0u << QStringList{"open 4 0 0", "clear 4 0 0", "clear 4 0 1", "init 4 0 0", "close 4 0"};
    QTest::newRow("board") << "board" << 0u << (upToInit + QStringList{"board 4 0", "close 4 0"});
    QTest::newRow("start") << "start" << 0u << (upToInit + QStringList{"board 4 0", "start 4 0 0", "close 4 0"});
}

void TstCanAdapters::openFailures()
{
    QFETCH(QString, failing);
    QFETCH(quint32, result);
    QFETCH(QStringList, calls);
    m_lib->setResult(failing, result);
    QVERIFY(!m_adapter->openCAN());
    QVERIFY(!m_adapter->isOpen());
    QVERIFY(!m_adapter->isRunning());
    // The unfiltered list is compared here: the loop must not have started, so even a single
    // receive call would be an error.
    QCOMPARE(m_lib->calls(), calls);
}

// Closing an adapter that was never opened succeeds and still reaches the library. cleanup() does
// just this after tests whose open failed.
void TstCanAdapters::closeWithoutOpen()
{
    QVERIFY(m_adapter->closeCAN());
    QCOMPARE(m_lib->calls(), QStringList{"close 4 0"});
}

void TstCanAdapters::stopThenClose()
{
    QVERIFY(m_adapter->openCAN());
    // stop() is called apart from closeCAN(), so the close that follows meets a thread that has
    // already finished and must still close the device.
    m_adapter->stop();
    QVERIFY(m_adapter->wait(2000)); // the loop ends by itself
    QVERIFY(m_adapter->closeCAN());
    QCOMPARE(m_lib->callsWithoutReceive().last(), QStringLiteral("close 4 0"));
}

void TstCanAdapters::sendData_data()
{
    QTest::addColumn<int>("node");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("sent");
    QTest::newRow("8 bytes, node 1") << 1 << QByteArray::fromHex("4041600000000000") << true;
    QTest::newRow("8 bytes, node 127") << 127 << QByteArray::fromHex("4041600000000000") << true;
    QTest::newRow("3 bytes") << 1 << QByteArray::fromHex("400056") << true;
    // A classic CAN frame holds at most 8 data bytes; the ninth must lead to no frame at all, not
    // to a shortened one.
    QTest::newRow("9 bytes refused") << 1 << QByteArray::fromHex("404160000000000000") << false;
}

void TstCanAdapters::sendData()
{
    QFETCH(int, node);
    QFETCH(QByteArray, data);
    QFETCH(bool, sent);
    QVERIFY(m_adapter->openCAN());
    // Set after opening, so the identifier has to be worked out at each send: 0x600 plus the node,
    // 0x67F for node 127.
    Global::instance()->m_driverID = node;
    m_adapter->m_channel = 1;
    m_adapter->sendData(data);
    // Holds for the refused 9 bytes too: the identifier is updated whether or not a frame goes
    // out.
    QCOMPARE(m_adapter->m_sendId.load(), 0x600u + uint(node));
    const QList<VCI_CAN_OBJ> frames = m_lib->sentFrames();
    QCOMPARE(frames.size(), sent ? 1 : 0);
    if (!sent)
        return;
    QCOMPARE(frames.at(0).id, 0x600u + uint(node));
    QCOMPARE(int(frames.at(0).externFlag), 0);
    QCOMPARE(int(frames.at(0).remoteFlag), 0);
    QCOMPARE(frameData(frames.at(0)), data);
    QVERIFY(m_lib->calls().contains(QStringLiteral("transmit 4 0 1 1")));
}

// A reply is a standard data frame of 8 bytes with identifier 0x580 plus the node, 0x581 here. The
// other rows each miss at least one of these conditions.
void TstCanAdapters::receiveFilter_data()
{
    QTest::addColumn<VCI_CAN_OBJ>("frame");
    QTest::addColumn<bool>("passed");
    const QByteArray reply = QByteArray::fromHex("4B41600037020000");
    QTest::newRow("SDO reply of node 1") << canObj(0x581, reply) << true;
    QTest::newRow("7 bytes") << canObj(0x581, reply.left(7)) << false;
    QTest::newRow("another node's reply") << canObj(0x582, reply) << false;
    QTest::newRow("EMCY") << canObj(0x81, QByteArray::fromHex("1023010000000000")) << false;
    QTest::newRow("PDO") << canObj(0x181, reply) << false;
    QTest::newRow("extended 0x581") << canObj(0x581, reply, true) << false;
    QTest::newRow("remote 0x581") << canObj(0x581, reply, false, true) << false;
    QTest::newRow("own request echoed") << canObj(0x601, reply) << false;
}

void TstCanAdapters::receiveFilter()
{
    QFETCH(VCI_CAN_OBJ, frame);
    QFETCH(bool, passed);
    QSignalSpy spy(m_adapter, &CANThread::sigReceiveData);
    QVERIFY(m_adapter->openCAN());
    Global::instance()->m_replySeen = false;
    // A rejected frame gives no signal to wait for, so the progress of the loop is measured by its
    // receive calls, counted from before the frame is queued.
    const int calls = m_lib->receiveCalls();
    m_lib->queueFrame(frame);
    // Two more receive calls after the frame was taken: the loop has looked at it.
    QTRY_VERIFY(m_lib->pendingFrames() == 0 && m_lib->receiveCalls() > calls + 1);
    QCOMPARE(spy.size(), passed ? 1 : 0);
    // The engine, not the adapter, judges whether a reply answers what was asked.
    QVERIFY(!Global::instance()->m_replySeen.load());
    if (passed)
        QCOMPARE(spy.first().at(0).toByteArray(), frameData(frame));
}

void TstCanAdapters::badReceiveCounts_data()
{
    QTest::addColumn<quint32>("count");
    // One more than the records the loop hands to the library; taking the count at its word would
    // read past the end of the array.
    QTest::newRow("one above capacity") << quint32(CANThread::kReceiveCapacity + 1);
    QTest::newRow("error indication") << ControlCanLibrary::kError;
}

void TstCanAdapters::badReceiveCounts()
{
    QFETCH(quint32, count);
    QSignalSpy spy(m_adapter, &CANThread::sigReceiveData);
    QVERIFY(m_adapter->openCAN());
    QTRY_VERIFY(m_lib->receiveCalls() > 0);
    // Set before the reply is queued, so the reply cannot be delivered, and end the wait below,
    // before the loop has met the bad count.
    m_lib->setNextReceiveResult(count);
    const VCI_CAN_OBJ reply = canObj(0x581, QByteArray::fromHex("4B41600037020000"));
    m_lib->queueFrame(reply);
    // No record is read for the bad count; the loop goes on and passes the next reply.
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toByteArray(), frameData(reply));
}

void TstCanAdapters::boardInfoPassedOn()
{
    // The spy stores signal arguments as QVariant, which needs the type registered to copy the
    // record.
    qRegisterMetaType<VCI_BOARD_INFO>();
    QSignalSpy spy(m_adapter, &CANThread::boardInfo);
    m_lib->board.hardwareVersion = 0x0105;
    m_lib->board.canChannels = 2;
    // Opening and initialising are called one by one here instead of through openCAN(), so the
    // state after each step can be checked.
    QVERIFY(m_adapter->openDevice(4, 0, 250));
    QVERIFY(m_adapter->isOpen()); // opening sets the running flag
    QVERIFY(m_adapter->initCAN());
    QCOMPARE(spy.size(), 1);
    const VCI_BOARD_INFO info = spy.at(0).at(0).value<VCI_BOARD_INFO>();
    QCOMPARE(int(info.hardwareVersion), 0x0105);
    QCOMPARE(int(info.canChannels), 2);
    QVERIFY(m_adapter->resetCAN());
    // Resetting, like initialising, covers both channels, in channel order.
    QCOMPARE(m_lib->calls().mid(m_lib->calls().size() - 2), (QStringList{"reset 4 0 0", "reset 4 0 1"}));
}

void TstCanAdapters::standInInterfaces()
{
    qputenv("VT_CONTROLCAN_PLUGIN", "virtualcan");
    // %1 stands for the channel number. A name without it, like vcan0 below, serves for both
    // channels unchanged. Only names are built here; nothing is opened.
    qputenv("VT_CONTROLCAN_INTERFACE", "tcp://127.0.0.1:1/can%1");
    QCOMPARE(SerialBusControlCan::configuredPlugin(), QStringLiteral("virtualcan"));
    QCOMPARE(SerialBusControlCan::configuredInterface(0), QStringLiteral("tcp://127.0.0.1:1/can0"));
    QCOMPARE(SerialBusControlCan::configuredInterface(1), QStringLiteral("tcp://127.0.0.1:1/can1"));
    qputenv("VT_CONTROLCAN_INTERFACE", "vcan0");
    QCOMPARE(SerialBusControlCan::configuredInterface(1), QStringLiteral("vcan0"));
    qunsetenv("VT_CONTROLCAN_INTERFACE");
    qunsetenv("VT_CONTROLCAN_PLUGIN");
    QCOMPARE(SerialBusControlCan::configuredPlugin(), QStringLiteral("socketcan"));
    QCOMPARE(SerialBusControlCan::configuredInterface(1), QStringLiteral("can0"));
}

void TstCanAdapters::standInMissingPlugin()
{
    qputenv("VT_CONTROLCAN_PLUGIN", "nosuchplugin");
    // Uses a library object of its own rather than the fake, so the plugin lookup of Qt SerialBus
    // really runs and fails.
    SerialBusControlCan lib;
    QCOMPARE(lib.openDevice(4, 0, 0), ControlCanLibrary::kFailed);
    QVERIFY2(lib.lastError().contains(QLatin1String("nosuchplugin")), qPrintable(lib.lastError()));
    // Nothing is open: every further call is refused.
    VCI_INIT_CONFIG config;
    QCOMPARE(lib.initChannel(4, 0, 0, &config), ControlCanLibrary::kError);
    VCI_CAN_OBJ frames[2];
    QCOMPARE(lib.receive(4, 0, 0, frames, 2, 0), ControlCanLibrary::kError);
    // Closing reports kFailed where initialising and receiving report kError; callers can tell the
    // two results apart.
    QCOMPARE(lib.closeDevice(4, 0), ControlCanLibrary::kFailed);
    QCOMPARE(lib.openDevice(4, 1, 0), ControlCanLibrary::kFailed); // only adapter index 0 exists
}

void TstCanAdapters::peakReplyFilter_data()
{
    QTest::addColumn<QCanBusFrame>("frame");
    QTest::addColumn<bool>("passed");
    const QByteArray reply = QByteArray::fromHex("4B41600037020000");
    QCanBusFrame extended(0x581, reply);
    extended.setExtendedFrameFormat(true);
    // In QCanBusFrame, remote and error frames are frame types, not flags on a data frame as in
    // VCI_CAN_OBJ. This one carries the right identifier but no data.
    QCanBusFrame remote(QCanBusFrame::RemoteRequestFrame);
    remote.setFrameId(0x581);
    QCanBusFrame error(QCanBusFrame::ErrorFrame);
    QTest::newRow("SDO reply of node 1") << QCanBusFrame(0x581, reply) << true;
    QTest::newRow("7 bytes") << QCanBusFrame(0x581, reply.left(7)) << false;
    QTest::newRow("another node's reply") << QCanBusFrame(0x582, reply) << false;
    QTest::newRow("EMCY") << QCanBusFrame(0x81, reply) << false;
    QTest::newRow("extended 0x581") << extended << false;
    QTest::newRow("remote 0x581") << remote << false;
    QTest::newRow("error frame") << error << false;
}

void TstCanAdapters::peakReplyFilter()
{
    QFETCH(QCanBusFrame, frame);
    QFETCH(bool, passed);
    // The filter is a static function of frame and node, so it is tested without plugin, device or
    // thread.
    QCOMPARE(PeakCanThread::isReply(frame, 1), passed);
}

void TstCanAdapters::peakWithoutLibrary_data()
{
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<QString>("expected"); // in the error text
    // An empty plugin name leaves the environment alone, so the default is used. The row expects a
    // machine without the adapter's own library; with it installed, the failure checked below need
    // not occur.
    QTest::newRow("peakcan, adapter library missing") << QString() << QStringLiteral("peakcan");
    QTest::newRow("plugin missing") << QStringLiteral("nosuchplugin") << QStringLiteral("nosuchplugin");
}

void TstCanAdapters::peakWithoutLibrary()
{
    QFETCH(QString, plugin);
    QFETCH(QString, expected);
    if (!plugin.isEmpty())
        qputenv("VT_PEAK_PLUGIN", plugin.toUtf8());
    PeakCanThread *peak = PeakCanThread::instance();
    if (plugin.isEmpty())
        QCOMPARE(PeakCanThread::pluginName(), QStringLiteral("peakcan"));
    // Scanning must cope with the missing library as well: it returns with an empty port list.
    peak->scanCan();
    QVERIFY(peak->m_portNames.isEmpty());
    QVERIFY(!peak->openDevice(QStringLiteral("usb0"), 500000));
    QVERIFY2(peak->lastError().contains(expected), qPrintable(peak->lastError()));
    QVERIFY2(peak->lastError().startsWith(QLatin1String("Failed to create PeakCAN device")), qPrintable(peak->lastError()));
    // Nothing half-open.
    QVERIFY(!peak->isOpen());
    // The thread and the m_running flag are separate states; a failed open must leave neither set.
    QVERIFY(!peak->isRunning());
    QVERIFY(!peak->m_running.load());
    QVERIFY(peak->closeDevice());
    // Has to be announced before the call. QtTest fails the test if the message never comes, which
    // makes it the proof that sendData() noticed the closed device.
    QTest::ignoreMessage(QtDebugMsg, "PeakCAN device is not open");
    peak->sendData(QByteArray(8, '\0'));
}

// Provides a QCoreApplication without a GUI: the QTRY macros get their event loop and the tests
// run without a display.
QTEST_GUILESS_MAIN(TstCanAdapters)
#include "tst_can_adapters.moc"
