// Both CAN adapters end to end: opened through the connection dialog against the
// simulated drive on a private virtual CAN bus, polling, writes, a string upload, foreign
// frames on the bus, a drive that falls silent, and closing.
#include "comm/canopenprotocol.h"
#include "comm/canthread.h"
#include "comm/commdialog.h"
#include "comm/controlcan/fakecontrolcan.h"
#include "comm/peakcanthread.h"
#include "core/formula.h"
#include "core/global.h"
#include "core/mysubject.h"
#include "tests/comm/commtestutil.h"
#include "tests/comm/tst_commdialog_prompt.h"
#include "tests/support/settle.h"
#include "tests/support/simdrivefixture.h"
#include "tests/support/testworkdir.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {
const uint kStatus = 0x604100, kPos = 0x606300, kTarget = 0x607A00, kVersion = 0x100A00;

template<typename T> T *child(const char *name)
{
    return CommDialog::instance()->findChild<T *>(QString::fromLatin1(name));
}

bool adapterOpen(int type)
{
    return type == PeakCAN ? PeakCanThread::instance()->isOpen() : CANThread::instance()->isOpen();
}

QObject *adapter(int type)
{
    return type == PeakCAN ? static_cast<QObject *>(PeakCanThread::instance()) : CANThread::instance();
}
} // namespace

class TstCanE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void writeAcknowledgements_data();
    void writeAcknowledgements();
    void openPollWriteClose_data();
    void openPollWriteClose();
    void foreignFramesIgnored_data();
    void foreignFramesIgnored();
    void silenceGoesOffline_data();
    void silenceGoesOffline();
    void peakReopenClosesFirst();
    void peakWithoutAdapterLibrary();
    void controlCanFailureSaysWhy_data();
    void controlCanFailureSaysWhy();
    void peakLinkEndsWithItsEngine();

private:
    void clickOpen(int type);
    // Waits until n more good values of od have reached the windows.
    bool valuesArrive(uint od, int n, int timeoutMs = 5000);
    int count(uint od);
    int canRequests();

    std::unique_ptr<TestWorkDir> m_work;
    std::unique_ptr<SimDriveFixture> m_sim;
    std::unique_ptr<DialogPromptRecorder> m_prompt;
    std::unique_ptr<QSignalSpy> m_values;
};

void TstCanE2E::initTestCase()
{
    qRegisterMetaType<QByteArray>();
    m_work.reset(new TestWorkDir);
    QVERIFY(m_work->isValid());
    Global *g = Global::instance();
    g->m_datFilePath = QStringLiteral("./vorin.dat3");
    g->loadDatabase();
    QVERIFY(g->hasOD(kStatus) && g->hasOD(kVersion));
    MySubject::instance();
    CANopenProtocol::instance();
}

void TstCanE2E::init()
{
    m_prompt.reset(new DialogPromptRecorder);
    m_sim.reset(new SimDriveFixture(QFileInfo(QStringLiteral("vorin.dat3")).absoluteFilePath()));
    QString error;
    QVERIFY2(m_sim->startCan(&error), qPrintable(error));
    const QString iface = m_sim->canInterface();
    QVERIFY(iface.endsWith(QLatin1String("/can0")));
    // Both adapters on the drive's bus: PEAK through the plugin override, ControlCAN
    // through our adapter library (channel 0 is can0, channel 1 can1).
    qputenv("VT_PEAK_PLUGIN", "virtualcan");
    qputenv("VT_PEAK_INTERFACE", iface.toUtf8());
    qputenv("VT_CONTROLCAN_PLUGIN", "virtualcan");
    qputenv("VT_CONTROLCAN_INTERFACE", (iface.left(iface.size() - 1) + QStringLiteral("%1")).toUtf8());
    resetPollState({kStatus, kPos}, {kVersion});
    Global::instance()->m_connectionState = Closed;
    m_values.reset(new QSignalSpy(MySubject::instance(), &MySubject::updateData));
    CommDialog::resetInstance();
}

void TstCanE2E::cleanup()
{
    CommDialog::resetInstance();
    Global *g = Global::instance();
    g->stopConnectCheck();
    g->m_connectionState = Closed;
    PeakCanThread::instance()->closeDevice();
    CANThread::instance()->closeCAN();
    m_values.reset();
    m_sim.reset();
    m_prompt.reset();
}

void TstCanE2E::cleanupTestCase() { m_work.reset(); }

void TstCanE2E::clickOpen(int type)
{
    child<QComboBox>("comboBoxCANTypes")->setCurrentText(type == PeakCAN ? QStringLiteral("peakCAN")
                                                                          : QStringLiteral("chuangxinCAN"));
    CommDialog::instance()->updateCANPort();
    child<QComboBox>("comboBoxCANBauds")->setCurrentText(QStringLiteral("500 KBit/s"));
    child<QLineEdit>("lineEditCANDriverID")->setText(QStringLiteral("1"));
    QTest::mouseClick(child<QPushButton>("pushButtonOpenCAN"), Qt::LeftButton);
}

int TstCanE2E::count(uint od)
{
    int c = 0;
    for (const QList<QVariant> &args : *m_values)
        c += args.at(0).toUInt() == od && args.at(2).toBool();
    return c;
}

bool TstCanE2E::valuesArrive(uint od, int n, int timeoutMs)
{
    const int target = count(od) + n;
    QElapsedTimer clock;
    clock.start();
    while (count(od) < target && clock.elapsed() < timeoutMs)
        QTest::qWait(10);
    return count(od) >= target;
}

int TstCanE2E::canRequests()
{
    int n = 0;
    for (const SimDrive::LogEntry &e : m_sim->host().requestLog())
        n += e.link == QLatin1String("can");
    return n;
}

void TstCanE2E::openPollWriteClose_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("PEAK") << int(PeakCAN);
    QTest::newRow("ControlCAN") << int(ChuangxinCAN);
}

void TstCanE2E::openPollWriteClose()
{
    QFETCH(int, type);
    Global *g = Global::instance();
    QSignalSpy comm(CommDialog::instance(), &CommDialog::commSignal);

    clickOpen(type);
    QVERIFY2(m_prompt->messages.isEmpty(), qPrintable(m_prompt->messages.value(0).text));
    QCOMPARE(comm.count(), 1);
    QCOMPARE(g->m_connectionState.load(), int(Opened));
    QCOMPARE(g->m_connectionType.load(), type);
    QVERIFY(adapterOpen(type));
    QCOMPARE(child<QPushButton>("pushButtonOpenCAN")->text(), QStringLiteral("Close"));

    // Polling: values of list A, and the version string of list B over segments.
    QVERIFY(valuesArrive(kStatus, 5));
    QVERIFY(valuesArrive(kVersion, 1));
    QCOMPARE(g->m_protocolMode.load(), int(NormalMode));
    const QByteArray version = m_sim->host().bytesValue(kVersion);
    const int end = version.indexOf('\0');
    QCOMPARE(g->getODValue(kVersion), QString::fromLatin1(end < 0 ? version : version.left(end)));

    // A queued write reaches the drive.
    QVERIFY(g->insertWriteOD(kTarget, QStringLiteral("-100"), QStringLiteral("DEC")));
    QTRY_COMPARE_WITH_TIMEOUT(qint32(m_sim->host().numericValue(kTarget)), -100, 3000);

    // Every request the drive saw came on its SDO request identifier as 8 bytes.
    for (const SimDrive::LogEntry &e : m_sim->host().requestLog()) {
        if (e.link == QLatin1String("can"))
            QVERIFY2(e.bytes.size() == 8, qPrintable(e.note));
    }

    // Close: Closed, adapter closed, the drive hears nothing more.
    QTest::mouseClick(child<QPushButton>("pushButtonOpenCAN"), Qt::LeftButton);
    QCOMPARE(g->m_connectionState.load(), int(Closed));
    QCOMPARE(comm.count(), 2);
    QVERIFY(!adapterOpen(type));
    QCOMPARE(child<QPushButton>("pushButtonOpenCAN")->text(), QStringLiteral("Open"));
    // The one request that left before the close may still be on its way through the
    // virtual bus; after it, nothing more may arrive.
    const int atClose = canRequests();
    const int after = settledCount([this] { return canRequests(); });
    QVERIFY2(after - atClose <= 1, qPrintable(QString::number(after - atClose)));
    QTest::qWait(300);
    QCOMPARE(canRequests(), after);
}

void TstCanE2E::foreignFramesIgnored_data() { openPollWriteClose_data(); }

void TstCanE2E::foreignFramesIgnored()
{
    QFETCH(int, type);
    QString error;
    // A status value that no foreign frame below carries.
    QVERIFY(m_sim->host().drive());
    bool set = false;
    m_sim->host().call([&](SimDrive &d) { set = d.setValue(kStatus, QStringLiteral("4660"), &error); });
    QVERIFY2(set, qPrintable(error));
    QSignalSpy passed(adapter(type), SIGNAL(sigReceiveData(QByteArray)));
    clickOpen(type);
    QCOMPARE(Global::instance()->m_connectionState.load(), int(Opened));
    QVERIFY(valuesArrive(kStatus, 2));

    // EMCY, PDO, another node's SDO reply, the drive's reply identifier in extended
    // format, and an SDO reply of 7 bytes.
    for (int round = 0; round < 3; ++round) {
        for (const char *kind : {"emcy", "pdo", "other", "ext"})
            QVERIFY(m_sim->host().command(QStringLiteral("foreign %1").arg(QLatin1String(kind))).startsWith("ok"));
        QVERIFY(m_sim->host().command(QStringLiteral("foreign frame 581 4B41600037020000 ext")).startsWith("ok"));
        QVERIFY(m_sim->host().command(QStringLiteral("foreign frame 581 4B416000370200")).startsWith("ok"));
        QVERIFY(valuesArrive(kStatus, 2));
    }

    const QList<QByteArray> foreign = {QByteArray::fromHex("1023010000000000"), QByteArray::fromHex("3702000010270000"),
                                       QByteArray::fromHex("4B41600037020000")};
    QVERIFY(passed.count() > 5);
    for (const QList<QVariant> &args : passed) {
        const QByteArray p = args.at(0).toByteArray();
        QCOMPARE(p.size(), 8);
        QVERIFY2(!foreign.contains(p), p.toHex().constData());
    }
    // Every value shown is the drive's own.
    for (const QList<QVariant> &args : *m_values) {
        if (args.at(0).toUInt() == kStatus)
            QVERIFY2(args.at(1).toString() != QLatin1String("567"), qPrintable(args.at(1).toString()));
    }
}

void TstCanE2E::silenceGoesOffline_data() { openPollWriteClose_data(); }

void TstCanE2E::silenceGoesOffline()
{
    QFETCH(int, type);
    Global *g = Global::instance();
    clickOpen(type);
    QCOMPARE(g->m_connectionState.load(), int(Opened));
    QVERIFY(valuesArrive(kStatus, 2));

    // The drive stops answering; foreign traffic on the bus does not keep the link alive.
    QVERIFY(m_sim->host().command(QStringLiteral("silence 20000")).startsWith("ok"));
    QElapsedTimer clock;
    clock.start();
    while (g->m_connectionState.load() == Opened && clock.elapsed() < 8000) {
        m_sim->host().command(QStringLiteral("foreign other"));
        m_sim->host().command(QStringLiteral("foreign emcy"));
        QTest::qWait(50);
    }
    QCOMPARE(g->m_connectionState.load(), int(Offline));
    QVERIFY(!adapterOpen(type));
    QCOMPARE(child<QPushButton>("pushButtonOpenCAN")->text(), QStringLiteral("Open"));
}

void TstCanE2E::peakReopenClosesFirst()
{
    Global *g = Global::instance();
    g->m_driverID = 1;
    g->m_connectionType = PeakCAN;
    PeakCanThread *peak = PeakCanThread::instance();
    QVERIFY2(peak->openDevice(m_sim->canInterface(), 500000), qPrintable(peak->lastError()));
    QVERIFY(peak->isOpen());
    // Opening again replaces the device: still one open link that carries requests.
    QVERIFY2(peak->openDevice(m_sim->canInterface(), 250000), qPrintable(peak->lastError()));
    QVERIFY(peak->isOpen());
    CANopenProtocol::instance()->resetBuffers();
    const int before = canRequests();
    // The virtual bus may pass on a frame before it has registered the drive's own
    // connection (a loaded machine); nothing repeats a lone request here, so ask again.
    QElapsedTimer clock;
    clock.start();
    while (canRequests() == before && clock.elapsed() < 10000) {
        CANopenProtocol::instance()->write(kStatus, 0x40, 0);
        for (int i = 0; i < 30 && canRequests() == before; ++i)
            QTest::qWait(10);
    }
    QVERIFY(canRequests() > before);
    QVERIFY(peak->closeDevice());
    QVERIFY(!peak->isOpen());
    QVERIFY(!peak->isRunning());
}

void TstCanE2E::peakWithoutAdapterLibrary()
{
    // The plugin as shipped, whose adapter library is not installed here.
    qunsetenv("VT_PEAK_PLUGIN");
    qunsetenv("VT_PEAK_INTERFACE");
    Global *g = Global::instance();
    QSignalSpy comm(CommDialog::instance(), &CommDialog::commSignal);
    child<QComboBox>("comboBoxCANTypes")->setCurrentText(QStringLiteral("peakCAN"));
    CommDialog::instance()->updateCANPort();
    QCOMPARE(child<QComboBox>("comboBoxCANPorts")->count(), 0);
    child<QLineEdit>("lineEditCANDriverID")->setText(QStringLiteral("1"));
    QTest::mouseClick(child<QPushButton>("pushButtonOpenCAN"), Qt::LeftButton);
    QCOMPARE(m_prompt->messages.size(), 1);
    // The reason follows on a second line, as for a serial port.
    QCOMPARE(m_prompt->messages.at(0).text,
             QStringLiteral("Connection failed, please check device!\n") + PeakCanThread::instance()->lastError());
    QCOMPARE(g->m_connectionState.load(), int(Offline));
    QCOMPARE(comm.count(), 1);
    QVERIFY(!PeakCanThread::instance()->isOpen());
    QVERIFY(!PeakCanThread::instance()->isRunning());
    QVERIFY(!PeakCanThread::instance()->lastError().isEmpty());
    QCOMPARE(child<QPushButton>("pushButtonOpenCAN")->text(), QStringLiteral("Open"));
}

void TstCanE2E::controlCanFailureSaysWhy_data()
{
    QTest::addColumn<QString>("failingCall");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no adapter") << "open" << "The adapter (device type 4, index 0) could not be opened.";
    QTest::newRow("channels not set up") << "init" << "The adapter's CAN channels could not be set up.";
    QTest::newRow("channels not started") << "start" << "The adapter's CAN channels could not be started.";
}

void TstCanE2E::controlCanFailureSaysWhy()
{
    QFETCH(QString, failingCall);
    QFETCH(QString, reason);
    FakeControlCan adapter;
    adapter.setResult(failingCall, ControlCanLibrary::kFailed);
    QSignalSpy comm(CommDialog::instance(), &CommDialog::commSignal);
    clickOpen(ChuangxinCAN);
    QCOMPARE(m_prompt->messages.size(), 1);
    QCOMPARE(m_prompt->messages.at(0).title, QStringLiteral("Tips"));
    QCOMPARE(m_prompt->messages.at(0).text, QStringLiteral("Connection failed, please check device!\n") + reason);
    QCOMPARE(Global::instance()->m_connectionState.load(), int(Offline));
    QCOMPARE(comm.count(), 1);
    QVERIFY(!CANThread::instance()->isRunning());
    QCOMPARE(child<QPushButton>("pushButtonOpenCAN")->text(), QStringLiteral("Open"));
}

void TstCanE2E::writeAcknowledgements_data()
{
    QTest::addColumn<QString>("ack");
    QTest::addColumn<QString>("value");
    QTest::newRow("echo of the value") << "echo" << "7";
    QTest::newRow("standard, no data") << "standard" << "7";
    QTest::newRow("standard, zero written") << "standard" << "0";
}

// A standard drive acknowledges a write with zero data: the value written is what the
// windows and the value cache get, as with a drive that echoes it.
void TstCanE2E::writeAcknowledgements()
{
    QFETCH(QString, ack);
    QFETCH(QString, value);
    const uint mode = 0x606000;
    QVERIFY(m_sim->host().command(QStringLiteral("option write-ack ") + ack).startsWith(QLatin1String("ok")));
    QSignalSpy relayed(MySubject::instance(), &MySubject::updateData);
    clickOpen(ChuangxinCAN);
    QCOMPARE(Global::instance()->m_connectionState.load(), int(Opened));
    QVERIFY(valuesArrive(kStatus, 2));
    Global *g = Global::instance();
    g->setODValue(mode, QStringLiteral("99"));
    QVERIFY(g->insertWriteOD(mode, value, QStringLiteral("DEC")));
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->host().numericValue(mode), value.toUInt(), 3000);
    const QString shown = Formula::valueToString(mode, value.toUInt(), QByteArray());
    QTRY_VERIFY_WITH_TIMEOUT(!relayedFor(relayed, mode).isEmpty(), 3000);
    for (const auto &text : relayedFor(relayed, mode))
        QCOMPARE(text, qMakePair(shown, true));
    QCOMPARE(g->getODValue(mode), shown);
}

QTEST_MAIN(TstCanE2E)
void TstCanE2E::peakLinkEndsWithItsEngine()
{
    // The PEAK device lives on the CAN engine's thread. An engine that ends with the link
    // open closes the device there, and the next open runs without it.
    Global *g = Global::instance();
    g->m_driverID = 1;
    g->m_connectionType = PeakCAN;
    PeakCanThread *peak = PeakCanThread::instance();
    auto askStatus = [this](CANopenProtocol *engine) {
        QSignalSpy replies(engine, &EngineInterface::sigReply);
        QElapsedTimer clock;
        clock.start();
        while (replies.isEmpty() && clock.elapsed() < 10000) {
            engine->write(kStatus, 0x40, 0);
            replies.wait(300);
        }
        return !replies.isEmpty() && replies.constFirst().at(0).toUInt() == kStatus
               && replies.constFirst().at(3).toBool();
    };

    auto engine = std::make_unique<CANopenProtocol>();
    const QMetaObject::Connection relay = connect(peak, &PeakCanThread::sigReceiveData, engine.get(),
                                                  &CANopenProtocol::dealRecvData, Qt::QueuedConnection);
    QVERIFY2(peak->openDevice(m_sim->canInterface(), 500000), qPrintable(peak->lastError()));
    g->m_connectionState = Opened;
    engine->resetBuffers();
    QVERIFY(askStatus(engine.get()));
    disconnect(relay);
    engine.reset(); // must not wait for a thread that has ended
    QVERIFY(!peak->isOpen());

    // Opened again for the engine the program uses, on the adapter's own thread.
    CANopenProtocol *used = CANopenProtocol::instance();
    g->setCanEngine(used);
    const QMetaObject::Connection usedRelay =
        connect(peak, &PeakCanThread::sigReceiveData, used, &CANopenProtocol::dealRecvData, Qt::QueuedConnection);
    QVERIFY2(peak->openDevice(m_sim->canInterface(), 500000), qPrintable(peak->lastError()));
    QVERIFY(peak->isRunning());
    used->resetBuffers();
    QVERIFY(askStatus(used));
    disconnect(usedRelay);
    QVERIFY(peak->closeDevice());
    QVERIFY(!peak->isOpen());
}

#include "tst_can_e2e.moc"
