/*
 * Links the program to a CAN adapter through a Qt CAN bus plugin: requests go out as standard
 * frames, and matching replies leave as sigReceiveData. The device lives on one thread, either a
 * running host thread set beforehand or this object's own, which runs nothing but an event loop. A
 * context object, m_context, stands for that thread: opening, sending and closing are passed to
 * it, and the mutex guards the pointer. A host thread has to be set before openDevice to be used,
 * and releaseHost closes a device living there.
 */
#include "comm/peakcanthread.h"

#include "comm/linksetting.h"
#include "core/global.h"
#include "core/shutdownhooks.h"

#include <QCanBus>
#include <QCanBusDevice>
#include <QCanBusFrame>
#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QMetaEnum>
#include <QTimer>
#include <QVariant>
#include <memory>

namespace {

std::unique_ptr<PeakCanThread> &instanceHolder()
{
    static std::unique_ptr<PeakCanThread> s_instance;
    return s_instance;
}

// The device's thread ends while the application exists.
void destroyInstance() { instanceHolder().reset(); }

} // namespace

PeakCanThread *PeakCanThread::instance()
{
    static QMutex s_mutex;
    std::unique_ptr<PeakCanThread> &holder = instanceHolder();
    if (!holder) {
        QMutexLocker locker(&s_mutex);
        if (!holder) {
            holder.reset(new PeakCanThread);
            // Both the shutdown hook and the post routine may run; the second finds the holder
            // empty and does nothing.
            ShutdownHooks::add(destroyInstance);
            if (QCoreApplication::instance())
                qAddPostRoutine(destroyInstance);
        }
    }
    return holder.get();
}

PeakCanThread::PeakCanThread(QObject *parent) : QThread(parent)
{
    qRegisterMetaType<QByteArray>();
    setObjectName(QStringLiteral("PEAK CAN"));
}

// The device is closed first, while the event loop that has to release it still runs; the thread
// is ended after that.
PeakCanThread::~PeakCanThread()
{
    closeDevice();
    m_running = false;
    quit();
    wait();
}

QString PeakCanThread::pluginName()
{
    const QString name = linkSetting("VT_PEAK_PLUGIN", QStringLiteral("/peakCAN/plugin"));
    return name.isEmpty() ? QStringLiteral("peakcan") : name;
}

QString PeakCanThread::interfaceOverride() { return linkSetting("VT_PEAK_INTERFACE", QStringLiteral("/peakCAN/interface")); }

QString PeakCanThread::lastError() const
{
    QMutexLocker locker(&m_mutex);
    return m_lastError;
}

void PeakCanThread::setError(const QString &text)
{
    QMutexLocker locker(&m_mutex);
    m_lastError = text;
}

// Accepts a data frame with an 11-bit identifier of 0x580 plus the node and exactly eight bytes:
// for node 5 that is 0x585.
bool PeakCanThread::isReply(const QCanBusFrame &frame, int nodeId)
{
    return frame.frameType() == QCanBusFrame::DataFrame && !frame.hasExtendedFrameFormat()
           && frame.frameId() == 0x580u + quint32(nodeId) && frame.payload().size() == 8;
}

void PeakCanThread::scanCan()
{
    m_portNames.clear();
    const QString plugin = pluginName();
    const QString fixed = interfaceOverride();
    // A fixed interface replaces the scan, so it is listed even when the plugin is not installed
    // or finds nothing.
    if (!fixed.isEmpty()) {
        m_portNames << fixed;
    } else if (QCanBus::instance()->plugins().contains(plugin)) {
        QString error;
        m_deviceInfos = QCanBus::instance()->availableDevices(plugin, &error);
        if (!error.isEmpty())
            qDebug().noquote() << "PeakCAN scan:" << error;
        for (const QCanBusDeviceInfo &info : qAsConst(m_deviceInfos))
            m_portNames << info.name();
    }
    qDebug() << "PeakCAN devices scanCan :" << m_portNames;
}

void PeakCanThread::run() { exec(); }

// Returns when f has run, so f may capture the caller's locals by reference. On the context's own
// thread f is called directly, since a blocking queued call to the current thread would deadlock.
void PeakCanThread::runOn(QObject *context, const std::function<void()> &f)
{
    if (context->thread() == QThread::currentThread())
        f();
    else
        QMetaObject::invokeMethod(context, f, Qt::BlockingQueuedConnection);
}

void PeakCanThread::setHostThread(QThread *thread)
{
    QMutexLocker locker(&m_mutex);
    m_host = thread;
}

void PeakCanThread::releaseHost(QThread *thread)
{
    bool openThere = false;
    {
        QMutexLocker locker(&m_mutex);
        if (m_host == thread)
            m_host = nullptr;
        openThere = m_context && m_context->thread() == thread;
    }
    // closeDevice locks the mutex itself, so it is called after the lock above has been given up.
    if (openThere)
        closeDevice();
}

bool PeakCanThread::openDevice(const QString &interfaceName, int bitrate)
{
    closeDevice();
    setError(QString());
    const QString plugin = pluginName();
    if (!QCanBus::instance()->plugins().contains(plugin)) {
        const QString text = QStringLiteral("Failed to create PeakCAN device: the CAN plugin \"%1\" is not installed")
                                 .arg(plugin);
        qDebug().noquote() << text;
        setError(text);
        return false;
    }

    QObject *context = new QObject;
    QThread *host = nullptr;
    {
        QMutexLocker locker(&m_mutex);
        // A host that is not running would never serve the blocking call below, so this object's
        // own thread is taken instead.
        host = m_host && m_host->isRunning() ? m_host : nullptr;
    }
    // An object can be moved away only by the thread it lives in, here the caller that has just
    // created it.
    context->moveToThread(host ? host : this);
    {
        QMutexLocker locker(&m_mutex);
        m_context = context;
    }
    if (!host)
        start(QThread::InheritPriority);

    bool ok = false;
    QString error;
    runOn(context, [&] { ok = createAndConnect(plugin, interfaceName, bitrate, &error); });
    if (!ok) {
        qDebug().noquote() << error;
        closeDevice();
        setError(error);
        return false;
    }
    m_running = true;
    return true;
}

bool PeakCanThread::createAndConnect(const QString &plugin, const QString &interfaceName, int bitrate, QString *error)
{
    QString reason;
    // Runs on the context's thread, so the device belongs to that thread and its signals are
    // handled there.
    m_device = QCanBus::instance()->createDevice(plugin, interfaceName, &reason);
    if (!m_device) {
        *error = QStringLiteral("Failed to create PeakCAN device \"%1\" (plugin \"%2\"): %3")
                     .arg(interfaceName, plugin, reason.isEmpty() ? QStringLiteral("no such interface") : reason);
        return false;
    }
    m_device->setConfigurationParameter(QCanBusDevice::BitRateKey, QVariant(bitrate));
    connect(m_device, &QCanBusDevice::errorOccurred, m_device, [](QCanBusDevice::CanBusError e) {
        qDebug().noquote() << "PeakCAN Error:" << QMetaEnum::fromType<QCanBusDevice::CanBusError>().valueToKey(e);
    });
    connect(m_device, &QCanBusDevice::framesReceived, m_device, [this] { receiveFrames(); });
    connect(m_device, &QCanBusDevice::stateChanged, m_device,
            [this](QCanBusDevice::CanBusDeviceState s) { m_open = s == QCanBusDevice::ConnectedState; });

    // connectDevice may return true while the connection is still being made. A local event loop
    // then waits until the state is settled or the timer runs out; the state check below decides
    // for all outcomes.
    if (m_device->connectDevice() && m_device->state() != QCanBusDevice::ConnectedState) {
        QEventLoop wait;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &wait, &QEventLoop::quit);
        connect(m_device, &QCanBusDevice::stateChanged, &wait, [&wait](QCanBusDevice::CanBusDeviceState s) {
            if (s == QCanBusDevice::ConnectedState || s == QCanBusDevice::UnconnectedState)
                wait.quit();
        });
        timer.start(kConnectTimeoutMs);
        wait.exec();
    }
    if (m_device->state() != QCanBusDevice::ConnectedState) {
        // The error text is fetched before releaseDevice deletes the device.
        const QString why = m_device->errorString();
        *error = QStringLiteral("Failed to connect PeakCAN device \"%1\" (plugin \"%2\"): %3")
                     .arg(interfaceName, plugin, why.isEmpty() ? QStringLiteral("timed out") : why);
        releaseDevice();
        return false;
    }
    m_open = true;
    return true;
}

void PeakCanThread::releaseDevice()
{
    m_open = false;
    if (!m_device)
        return;
    QCanBusDevice *device = m_device;
    // The member is cleared before disconnecting, so that a receiveFrames called meanwhile finds
    // no device and returns.
    m_device = nullptr;
    device->disconnectDevice();
    delete device;
}

bool PeakCanThread::closeDevice()
{
    m_running = false;
    QObject *context = nullptr;
    {
        QMutexLocker locker(&m_mutex);
        context = m_context;
        // Taking the pointer out under the mutex makes a later sendData find the device closed and
        // a second close return at once.
        m_context = nullptr;
    }
    if (!context)
        return true;
    QThread *const caller = QThread::currentThread();
    QThread *const deviceThread = context->thread();
    if (deviceThread == caller) {
        releaseDevice();
    } else if (deviceThread->isRunning()) {
        QMetaObject::invokeMethod(
            context,
            [this, context, caller] {
                releaseDevice();
                // The context is handed to the caller's thread, which deletes it below; the move
                // has to be made from the thread it lives in.
                context->moveToThread(caller);
            },
            Qt::BlockingQueuedConnection);
    }
    // Ends this object's own thread; when the device lived on a host thread, it is not running and
    // wait returns at once.
    quit();
    wait();
    m_open = false;
    delete context;
    return true;
}

void PeakCanThread::sendData(const QByteArray &data)
{
    QMutexLocker locker(&m_mutex);
    if (!m_context) {
        qDebug() << "PeakCAN device is not open";
        return;
    }
    // The request identifier is 0x600 plus the node, for node 5 0x605. It is copied to a local
    // because the write happens after the mutex is given up.
    m_sendId = quint32(Global::instance()->m_driverID.load()) + 0x600;
    const quint32 id = m_sendId;
    if (m_context->thread() == QThread::currentThread()) {
        // The device is released only on this thread, so it stays while it is written.
        locker.unlock();
        writePayload(id, data);
        return;
    }
    // Posted with the mutex still held, so the frame is queued ahead of the release that
    // closeDevice posts once it has taken the context.
    QMetaObject::invokeMethod(
        m_context, [this, id, data] { writePayload(id, data); }, Qt::QueuedConnection);
}

void PeakCanThread::writePayload(quint32 id, const QByteArray &data)
{
    if (!m_device) {
        qDebug() << "PeakCAN device is not open";
        return;
    }
    QCanBusFrame frame(id, data);
    frame.setExtendedFrameFormat(false);
    if (!m_device->writeFrame(frame))
        qDebug().noquote() << "PeakCAN send failed:" << m_device->errorString();
}

void PeakCanThread::receiveFrames()
{
    if (!m_device)
        return;
    Global *g = Global::instance();
    const int node = g->m_driverID;
    // The device is tested again on each pass, since a receiver called directly by the signal may
    // close it.
    while (m_device && m_device->framesAvailable() > 0) {
        const QCanBusFrame frame = m_device->readFrame();
        if (frame.frameType() == QCanBusFrame::ErrorFrame) {
            qDebug().noquote() << "PeakCAN error frame:" << m_device->interpretErrorFrame(frame);
            continue;
        }
        if (!isReply(frame, node))
            continue;
        emit sigReceiveData(frame.payload());
    }
}
