/*
 * Chooses the ControlCAN library in use and implements the default one over Qt SerialBus devices.
 * A channel is used in the order openDevice, initChannel, startChannel; opening starts a device
 * thread, and only starting a channel connects to the bus. Bus devices are created, written, read
 * and deleted on that thread, while callers work from their own threads. Received frames go
 * through a bounded queue per channel, from takeFrames() to receive(). m_mutex guards the shared
 * state and must be free whenever a caller waits for the device thread, because the work done
 * there locks it too.
 */
#include "comm/controlcan/serialbuscontrolcan.h"

#include "comm/linksetting.h"
#include "core/shutdownhooks.h"

#include <QCanBus>
#include <QCanBusDevice>
#include <QCanBusFrame>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <atomic>
#include <cstring>
#include <memory>

namespace {

// Atomic because current() reads it without a lock; null means that the default library is used.
std::atomic<ControlCanLibrary *> s_installed{nullptr};

// Keeping the holder apart from current() lets closeStandIn() look for the object without creating
// one.
std::unique_ptr<SerialBusControlCan> &standInHolder()
{
    static std::unique_ptr<SerialBusControlCan> s_standIn;
    return s_standIn;
}

// Closes the stand-in's adapter (and with it its thread) while the application exists.
void closeStandIn()
{
    if (SerialBusControlCan *lib = standInHolder().get())
        lib->closeDevice(0, 0);
}

VCI_CAN_OBJ toObj(const QCanBusFrame &frame, quint32 timeStamp)
{
    VCI_CAN_OBJ obj;
    obj.id = frame.frameId();
    obj.timeStamp = timeStamp;
    obj.timeFlag = 1;
    obj.remoteFlag = frame.frameType() == QCanBusFrame::RemoteRequestFrame ? 1 : 0;
    obj.externFlag = frame.hasExtendedFrameFormat() ? 1 : 0;
    const QByteArray payload = frame.payload();
    // The record holds 8 data bytes, so a longer payload is cut to 8, which also bounds the copy
    // below.
    obj.dataLen = quint8(qMin(payload.size(), 8));
    if (!obj.remoteFlag)
        std::memcpy(obj.data, payload.constData(), obj.dataLen);
    return obj;
}

} // namespace

// ---- library selection ----------------------------------------------------------------------

ControlCanLibrary *ControlCanLibrary::current()
{
    if (ControlCanLibrary *lib = s_installed.load())
        return lib;
    // The lock makes two threads that arrive here first share one object and register the closing
    // routine once.
    static QMutex s_mutex;
    QMutexLocker locker(&s_mutex);
    std::unique_ptr<SerialBusControlCan> &holder = standInHolder();
    if (!holder) {
        holder.reset(new SerialBusControlCan);
        ShutdownHooks::add(closeStandIn);
        // closeStandIn() may run from both registrations: the second run finds the adapter closed,
        // and closeDevice() returns without doing anything.
        if (QCoreApplication::instance())
            qAddPostRoutine(closeStandIn);
    }
    return holder.get();
}

void ControlCanLibrary::setCurrent(ControlCanLibrary *library) { s_installed = library; }

// ---- stand-in ---------------------------------------------------------------------------------

SerialBusControlCan::SerialBusControlCan() = default;

SerialBusControlCan::~SerialBusControlCan()
{
    closeDevice(0, 0);
    delete m_thread;
}

QString SerialBusControlCan::configuredPlugin()
{
    return linkSetting("VT_CONTROLCAN_PLUGIN", QStringLiteral("/ControlCAN/plugin"), QStringLiteral("socketcan"));
}

QString SerialBusControlCan::configuredInterface(int channel)
{
    QString name = linkSetting("VT_CONTROLCAN_INTERFACE", QStringLiteral("/ControlCAN/interface"), QStringLiteral("can0"));
    // The name may hold a %1 for the channel: "can%1" gives "can1" for channel 1. A name without
    // it, like the default, is the same for all channels.
    return name.replace(QStringLiteral("%1"), QString::number(channel));
}

int SerialBusControlCan::bitRateFromTiming(quint8 timing0, quint8 timing1)
{
    // The masks drop the register bits that do not affect the rate. Timing 0x00 and 0x1C give
    // prescaler 1, tseg1 13 and tseg2 2, hence 8000000 / 16 = 500000 bit/s; timing0 0x03 makes the
    // prescaler 4 and the rate 125000. The divisor is at least 3, so it cannot be zero.
    const int prescaler = (timing0 & 0x3F) + 1;
    const int tseg1 = (timing1 & 0x0F) + 1;
    const int tseg2 = ((timing1 >> 4) & 0x07) + 1;
    // A time quantum is 2 * prescaler clock cycles of 16 MHz; a bit is 1 + tseg1 + tseg2 quanta.
    return 8000000 / (prescaler * (1 + tseg1 + tseg2));
}

QString SerialBusControlCan::lastError() const
{
    QMutexLocker locker(&m_mutex);
    return m_lastError;
}

// The caller holds m_mutex, since lastError() may read the text from another thread.
void SerialBusControlCan::fail(const QString &text)
{
    m_lastError = text;
    qDebug().noquote() << "ControlCAN:" << text;
}

// Call with m_mutex held. The one adapter has index 0; needChannel is false for calls that concern
// the whole adapter.
bool SerialBusControlCan::usable(quint32 devIndex, quint32 channel, bool needChannel)
{
    if (devIndex != 0 || !m_open) {
        fail(QStringLiteral("adapter %1 is not open").arg(devIndex));
        return false;
    }
    if (needChannel && channel >= quint32(kChannels)) {
        fail(QStringLiteral("no channel %1").arg(channel));
        return false;
    }
    return true;
}

void SerialBusControlCan::runOnDeviceThread(const std::function<void()> &f)
{
    // A blocking call queued to the thread it comes from would wait for itself, so work already on
    // the device thread runs directly. The caller must not hold m_mutex: f locks it on the other
    // thread while the caller waits.
    if (!m_context || QThread::currentThread() == m_thread)
        f();
    else
        QMetaObject::invokeMethod(m_context, f, Qt::BlockingQueuedConnection);
}

quint32 SerialBusControlCan::openDevice(quint32, quint32 devIndex, quint32)
{
    QMutexLocker locker(&m_mutex);
    if (devIndex != 0) {
        fail(QStringLiteral("no adapter with index %1").arg(devIndex));
        return kFailed;
    }
    // Opening twice succeeds and leaves the running channels and the plugin chosen by the first
    // open as they are.
    if (m_open) {
        m_lastError.clear();
        return kOk;
    }
    m_plugin = configuredPlugin();
    m_interface = QString();
    if (!QCanBus::instance()->plugins().contains(m_plugin)) {
        fail(QStringLiteral("the CAN plugin \"%1\" is not available").arg(m_plugin));
        return kFailed;
    }
    for (Channel &c : m_channels)
        c = Channel();
    // One thread object for the adapter's life, run while it is open: objects a bus plugin
    // keeps for the process live on it, and what they leave to be deleted later is deleted
    // when it stops (on a thread object deleted at each close that waited forever, one
    // listening socket per open on the virtual bus).
    if (!m_thread) {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("ControlCAN adapter"));
    }
    // The context has no work of its own: it is the receiver through which functions are queued to
    // the device thread.
    m_context = new QObject;
    m_context->moveToThread(m_thread);
    m_thread->start();
    m_clock.start();
    m_open = true;
    m_lastError.clear();
    return kOk;
}

quint32 SerialBusControlCan::closeDevice(quint32, quint32 devIndex)
{
    QThread *thread = nullptr;
    QObject *context = nullptr;
    {
        QMutexLocker locker(&m_mutex);
        if (devIndex != 0 || !m_open)
            return kFailed;
        // Clearing m_open first makes transmit() refuse new frames and lets a waiting receive()
        // wake up and return kError. The lock ends with this block because disconnectChannel()
        // takes it on the device thread.
        m_open = false;
        m_rxReady.wakeAll();
        thread = m_thread;
        context = m_context;
    }
    QThread *const caller = QThread::currentThread();
    // Frames queued by transmit() before this point come first in the event order, so they are
    // handed to the device before it is disconnected. Call closeDevice() from outside the device
    // thread, as it blocks on that thread here and in wait().
    QMetaObject::invokeMethod(
        context,
        [this, context, caller] {
            for (int c = 0; c < kChannels; ++c)
                disconnectChannel(c);
            // An object can be moved only from the thread it lives on, so it is sent back to the
            // caller here, before the thread stops, and deleted there afterwards.
            context->moveToThread(caller);
        },
        Qt::BlockingQueuedConnection);
    thread->quit();
    thread->wait();
    {
        QMutexLocker locker(&m_mutex);
        m_context = nullptr;
        for (Channel &c : m_channels)
            c = Channel();
    }
    delete context;
    return kOk;
}

quint32 SerialBusControlCan::initChannel(quint32, quint32 devIndex, quint32 channel, const VCI_INIT_CONFIG *config)
{
    QMutexLocker locker(&m_mutex);
    if (!usable(devIndex, channel, true) || !config)
        return kError;
    if (bitRateFromTiming(config->timing0, config->timing1) <= 0) {
        fail(QStringLiteral("invalid bit timing %1 %2").arg(config->timing0).arg(config->timing1));
        return kFailed;
    }
    // The set-up is only stored. A channel already started keeps its rate until it is reset and
    // started again.
    m_channels[channel].config = *config;
    m_channels[channel].initialised = true;
    m_lastError.clear();
    return kOk;
}

quint32 SerialBusControlCan::readBoardInfo(quint32, quint32 devIndex, VCI_BOARD_INFO *info)
{
    QMutexLocker locker(&m_mutex);
    if (!usable(devIndex, 0, false) || !info)
        return kError;
    *info = VCI_BOARD_INFO();
    info->hardwareVersion = 0x0100;
    info->libraryVersion = 0x0100;
    info->interruptNumber = 0;
    info->canChannels = kChannels;
    return kOk;
}

quint32 SerialBusControlCan::clearBuffer(quint32, quint32 devIndex, quint32 channel)
{
    QMutexLocker locker(&m_mutex);
    if (!usable(devIndex, channel, true))
        return kError;
    m_channels[channel].rx.clear();
    return kOk;
}

quint32 SerialBusControlCan::startChannel(quint32, quint32 devIndex, quint32 channel)
{
    QString plugin, interfaceName;
    int bitRate = 0;
    {
        QMutexLocker locker(&m_mutex);
        if (!usable(devIndex, channel, true))
            return kError;
        Channel &c = m_channels[channel];
        if (!c.initialised) {
            fail(QStringLiteral("channel %1 is not initialised").arg(channel));
            return kFailed;
        }
        // Starting a running channel succeeds without reconnecting, so a newly stored set-up is
        // not applied by this call.
        if (c.started)
            return kOk;
        // The values are copied under the lock because connecting runs without it and may take
        // until the connection timeout.
        plugin = m_plugin;
        interfaceName = configuredInterface(int(channel));
        bitRate = bitRateFromTiming(c.config.timing0, c.config.timing1);
    }
    bool ok = false;
    QString error;
    runOnDeviceThread([&] { ok = connectChannel(int(channel), plugin, interfaceName, bitRate, &error); });
    QMutexLocker locker(&m_mutex);
    if (!ok) {
        fail(error);
        return kFailed;
    }
    m_lastError.clear();
    return kOk;
}

bool SerialBusControlCan::connectChannel(int channel, const QString &plugin, const QString &interfaceName, int bitRate,
                                         QString *error)
{
    QString reason;
    QCanBusDevice *device = QCanBus::instance()->createDevice(plugin, interfaceName, &reason);
    if (!device) {
        *error = QStringLiteral("cannot create the CAN device %1 on %2: %3").arg(plugin, interfaceName, reason);
        return false;
    }
    // Plugins that cannot set the bit rate report it as an error and keep the bus's rate.
    device->setConfigurationParameter(QCanBusDevice::BitRateKey, QVariant(bitRate));
    // With the device as context, the handler runs on the device's thread and the connection ends
    // when the device is deleted.
    QObject::connect(device, &QCanBusDevice::framesReceived, device, [this, channel] { takeFrames(channel); });
    bool connected = false;
    if (device->connectDevice()) {
        // connectDevice() may return while the connection is still being made. The local event
        // loop runs until the device is connected, falls back to unconnected or the timer fires;
        // the state is then read again, as all three end the loop.
        if (device->state() != QCanBusDevice::ConnectedState) {
            QEventLoop wait;
            QTimer timer;
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, &wait, &QEventLoop::quit);
            QObject::connect(device, &QCanBusDevice::stateChanged, &wait, [&wait](QCanBusDevice::CanBusDeviceState s) {
                if (s == QCanBusDevice::ConnectedState || s == QCanBusDevice::UnconnectedState)
                    wait.quit();
            });
            timer.start(kConnectTimeoutMs);
            wait.exec();
        }
        connected = device->state() == QCanBusDevice::ConnectedState;
    }
    if (!connected) {
        *error = QStringLiteral("cannot connect the CAN device %1 on %2: %3")
                     .arg(plugin, interfaceName, device->errorString().isEmpty() ? QStringLiteral("timed out")
                                                                                 : device->errorString());
        device->disconnectDevice();
        delete device;
        return false;
    }
    QMutexLocker locker(&m_mutex);
    // Until the pointer is stored, takeFrames() returns at once; frames that came earlier stay in
    // the device and are read with the next ones.
    m_channels[channel].device = device;
    m_channels[channel].started = true;
    return true;
}

void SerialBusControlCan::disconnectChannel(int channel)
{
    QCanBusDevice *device = nullptr;
    {
        // The pointer is taken out under the lock and the device closed after it, so a signal sent
        // during the disconnect finds no device in takeFrames(). The set-up stays, so a reset
        // channel can be started without a new initChannel().
        QMutexLocker locker(&m_mutex);
        device = m_channels[channel].device;
        m_channels[channel].device = nullptr;
        m_channels[channel].started = false;
        m_channels[channel].rx.clear();
    }
    if (device) {
        device->disconnectDevice();
        delete device;
    }
}

void SerialBusControlCan::takeFrames(int channel)
{
    QCanBusDevice *device = m_channels[channel].device; // written only on this thread
    if (!device)
        return;
    const QVector<QCanBusFrame> frames = device->readAllFrames();
    QMutexLocker locker(&m_mutex);
    // Tenths of a millisecond since the adapter was opened: 250 ms gives 2500. Frames read
    // together share one stamp, and the 32-bit value wraps after nearly five days.
    const quint32 stamp = quint32(m_clock.nsecsElapsed() / 100000);
    std::deque<VCI_CAN_OBJ> &rx = m_channels[channel].rx;
    for (const QCanBusFrame &frame : frames) {
        if (!frame.isValid() || frame.frameType() == QCanBusFrame::ErrorFrame
            || frame.frameType() == QCanBusFrame::InvalidFrame)
            continue;
        rx.push_back(toObj(frame, stamp));
        // A full queue loses its oldest frame, so a slow reader finds the latest ones.
        if (rx.size() > size_t(kQueueCapacity))
            rx.pop_front();
    }
    // One condition serves all channels, so all waiters are woken and check their own queue.
    if (!rx.empty())
        m_rxReady.wakeAll();
}

quint32 SerialBusControlCan::resetChannel(quint32, quint32 devIndex, quint32 channel)
{
    {
        QMutexLocker locker(&m_mutex);
        if (!usable(devIndex, channel, true))
            return kError;
    }
    runOnDeviceThread([this, channel] { disconnectChannel(int(channel)); });
    return kOk;
}

quint32 SerialBusControlCan::transmit(quint32, quint32 devIndex, quint32 channel, const VCI_CAN_OBJ *frames,
                                      quint32 count)
{
    QVector<QCanBusFrame> out;
    {
        QMutexLocker locker(&m_mutex);
        if (!usable(devIndex, channel, true) || !frames)
            return kError;
        if (!m_channels[channel].started) {
            fail(QStringLiteral("channel %1 is not started").arg(channel));
            return 0;
        }
    }
    for (quint32 i = 0; i < count; ++i) {
        const VCI_CAN_OBJ &obj = frames[i];
        // The first frame with too large an identifier or length ends the batch. Of three frames
        // whose second has the 11-bit identifier 0x800, one is accepted and the result is 1.
        const quint32 maxId = obj.externFlag ? 0x1FFFFFFFu : 0x7FFu;
        if (obj.dataLen > 8 || obj.id > maxId)
            break;
        QCanBusFrame frame(obj.id, obj.remoteFlag ? QByteArray()
                                                  : QByteArray(reinterpret_cast<const char *>(obj.data), obj.dataLen));
        // Set from the flag and not from the identifier's size, so that 0x123 can also go out as a
        // 29-bit identifier.
        frame.setExtendedFrameFormat(obj.externFlag != 0);
        if (obj.remoteFlag)
            frame.setFrameType(QCanBusFrame::RemoteRequestFrame);
        out.append(frame);
    }
    if (out.isEmpty())
        return 0;
    // Like an adapter's send queue: the frames are accepted here and leave on the
    // device's thread; a failure there is logged.
    QMutexLocker locker(&m_mutex);
    // Checked again because the lock was free while the frames were converted and the adapter may
    // have been closed.
    if (!m_open || !m_context)
        return 0;
    QMetaObject::invokeMethod(
        m_context,
        [this, channel, out] {
            QCanBusDevice *device = m_channels[channel].device;
            for (const QCanBusFrame &frame : out) {
                if (!device || !device->writeFrame(frame)) {
                    qDebug().noquote() << "ControlCAN: frame not sent on channel" << channel
                                       << (device ? device->errorString() : QStringLiteral("(not started)"));
                    return;
                }
            }
        },
        Qt::QueuedConnection);
    return quint32(out.size());
}

quint32 SerialBusControlCan::receive(quint32, quint32 devIndex, quint32 channel, VCI_CAN_OBJ *frames,
                                     quint32 capacity, int waitMs)
{
    QMutexLocker locker(&m_mutex);
    if (!usable(devIndex, channel, true) || !frames)
        return kError;
    std::deque<VCI_CAN_OBJ> &rx = m_channels[channel].rx;
    if (rx.empty() && waitMs > 0) {
        QDeadlineTimer deadline(waitMs);
        // Waiting releases m_mutex so that takeFrames() can add frames. A wake-up may be for
        // another channel: with waitMs 100, one after 30 ms leads to another wait of at most 70
        // ms.
        while (rx.empty() && m_open && !deadline.hasExpired())
            m_rxReady.wait(&m_mutex, deadline);
    }
    // Tells an adapter closed during the wait (kError) from a wait that brought no frame (0).
    if (!m_open)
        return kError;
    quint32 n = 0;
    while (n < capacity && !rx.empty()) {
        frames[n++] = rx.front();
        rx.pop_front();
    }
    return n;
}
