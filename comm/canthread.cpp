/*
 * Drives a CAN adapter with two channels through the ControlCAN library and turns the drive's
 * answers into Qt signals. openCAN() runs the whole sequence of open, initialise and start for
 * both channels, then starts run() on this object's own thread; the single steps can also be
 * called one by one in that order. Requests go out on the caller's thread through sendData(),
 * while run() polls the library, filters with isReply() and emits each payload. The steps share
 * their settings through atomic members, and m_running both keeps the loop alive and answers
 * isOpen().
 */
#include "comm/canthread.h"

#include "core/global.h"
#include "core/shutdownhooks.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QMutex>
#include <memory>
#include <vector>

namespace {

struct Timing
{
    quint32 kbit;
    quint8 timing0, timing1;
};

// Rows are found by exact rate, so their order does not matter and a rate without a row is
// refused. For example, 500 yields 0x00 and 0x1C, while 300 yields nothing.
const Timing kTimings[] = {
    {10, 0x31, 0x1C},  {20, 0x18, 0x1C},  {33, 0x09, 0x6F},  {40, 0x87, 0xFF},  {50, 0x09, 0x1C},  {66, 0x04, 0x6F},
    {80, 0x83, 0xFF},  {83, 0x03, 0x6F},  {100, 0x04, 0x1C}, {125, 0x03, 0x1C}, {200, 0x81, 0xFA}, {250, 0x01, 0x1C},
    {400, 0x80, 0xFA}, {500, 0x00, 0x1C}, {666, 0x80, 0xB6}, {800, 0x00, 0x16}, {1000, 0x00, 0x14},
};

std::unique_ptr<CANThread> &instanceHolder()
{
    static std::unique_ptr<CANThread> s_instance;
    return s_instance;
}

// The receive loop must end and the adapter close while the application exists.
void destroyInstance()
{
    std::unique_ptr<CANThread> &holder = instanceHolder();
    // This function is registered in up to two places. Whichever call comes second finds the
    // holder empty and does nothing.
    if (holder && holder->isRunning())
        holder->closeCAN();
    holder.reset();
}

ControlCanLibrary *lib() { return ControlCanLibrary::current(); }

} // namespace

CANThread *CANThread::instance()
{
    static QMutex s_mutex;
    std::unique_ptr<CANThread> &holder = instanceHolder();
    if (!holder) {
        QMutexLocker locker(&s_mutex);
        // The second check, under the lock, keeps two threads that both saw an empty holder from
        // creating two adapters.
        if (!holder) {
            holder.reset(new CANThread);
            ShutdownHooks::add(destroyInstance);
            if (QCoreApplication::instance())
                qAddPostRoutine(destroyInstance);
        }
    }
    return holder.get();
}

CANThread::CANThread(QObject *parent) : QThread(parent)
{
    // Signals queued to another thread need registered argument types, and run() emits from its
    // own thread.
    qRegisterMetaType<QByteArray>();
    qRegisterMetaType<VCI_BOARD_INFO>();
    qRegisterMetaType<VCI_CAN_OBJ *>();
    setObjectName(QStringLiteral("ControlCAN receive"));
}

CANThread::~CANThread()
{
    // Clearing the flag is what ends run(), which has no event loop for quit() to stop. The thread
    // must have finished before the QThread object goes away. The device itself is not closed
    // here.
    m_running = false;
    quit();
    wait();
}

bool CANThread::timingFor(quint32 kbit, quint8 *timing0, quint8 *timing1)
{
    // On a miss both outputs keep their old values, so callers must check the result.
    for (const Timing &t : kTimings) {
        if (t.kbit == kbit) {
            *timing0 = t.timing0;
            *timing1 = t.timing1;
            return true;
        }
    }
    return false;
}

bool CANThread::openDevice(quint32 devType, quint32 devIndex, quint32 baudRate)
{
    // Stored before the attempt because all later steps, and the receive loop, address the device
    // through these members.
    m_devType = devType;
    m_devIndex = devIndex;
    m_baudRate = baudRate;
    if (lib()->openDevice(devType, devIndex, 0) == ControlCanLibrary::kOk) {
        // isOpen() is true from here on, before the channels are set up; openCAN() clears the flag
        // again when a later step fails.
        m_running = true;
        qDebug() << "open success";
        return true;
    }
    qDebug() << "open failed";
    return false;
}

bool CANThread::initCAN()
{
    const quint32 type = m_devType, index = m_devIndex;
    for (quint32 channel = 0; channel < 2; ++channel) {
        if (lib()->clearBuffer(type, index, channel) != ControlCanLibrary::kOk)
            return false;
    }
    VCI_INIT_CONFIG config;
    config.accCode = 0x80000008;
    config.accMask = 0xFFFFFFFF;
    config.reserved = 0;
    config.filter = 1;
    config.mode = 0;
    // An unknown rate stops here, before either channel is initialised. One configuration serves
    // both channels.
    if (!timingFor(m_baudRate, &config.timing0, &config.timing1))
        return false;
    for (quint32 channel = 0; channel < 2; ++channel) {
        if (lib()->initChannel(type, index, channel, &config) != ControlCanLibrary::kOk)
            return false;
    }
    qDebug() << "init success";
    VCI_BOARD_INFO info;
    if (lib()->readBoardInfo(type, index, &info) != ControlCanLibrary::kOk)
        return false;
    emit boardInfo(info);
    return true;
}

bool CANThread::startCAN()
{
    const quint32 type = m_devType, index = m_devIndex;
    for (quint32 channel = 0; channel < 2; ++channel) {
        if (lib()->startChannel(type, index, channel) != ControlCanLibrary::kOk) {
            qDebug().noquote() << QStringLiteral("start %1 fail.").arg(channel);
            return false;
        }
        qDebug().noquote() << QStringLiteral("start %1 success.").arg(channel);
    }
    return true;
}

bool CANThread::resetCAN()
{
    const quint32 type = m_devType, index = m_devIndex;
    for (quint32 channel = 0; channel < 2; ++channel) {
        if (lib()->resetChannel(type, index, channel) != ControlCanLibrary::kOk) {
            qDebug().noquote() << QStringLiteral("reset %1 fail.").arg(channel);
            return false;
        }
        qDebug().noquote() << QStringLiteral("reset %1 success.").arg(channel);
    }
    return true;
}

bool CANThread::transmit(quint32 channel, quint32 id, quint8 remoteFlag, quint8 externFlag, const quint8 *data,
                         quint8 len)
{
    VCI_CAN_OBJ obj;
    obj.id = id;
    obj.remoteFlag = remoteFlag;
    obj.externFlag = externFlag;
    // A longer length is cut to the 8 bytes a frame holds: 12 becomes 8.
    obj.dataLen = quint8(qMin<int>(len, 8));
    for (int i = 0; i < obj.dataLen && data; ++i)
        obj.data[i] = data[i];
    const quint32 sent = lib()->transmit(m_devType, m_devIndex, channel, &obj, 1);
    // The library returns the number of frames sent, but its error value is not zero either, so
    // both are ruled out.
    return sent != 0 && sent != ControlCanLibrary::kError;
}

void CANThread::closeDevice() { lib()->closeDevice(m_devType, m_devIndex); }

bool CANThread::openCAN()
{
    // A receive loop still running (a link opened again) ends before the adapter reopens.
    if (isRunning()) {
        m_running = false;
        wait();
    }
    m_openFailure = OpenOk;
    if (!openDevice(m_devType, m_devIndex, m_baudRate)) {
        qDebug() << "Failed to open device";
        m_openFailure = OpenDeviceFailed;
        return false;
    }
    if (!initCAN()) {
        qDebug() << "Failed to initialize CAN";
        quint8 timing0 = 0, timing1 = 0;
        // initCAN() only says that it failed. Repeating the lookup tells the cause: a rate such as
        // 300 has no timing row, whereas with 500 the library must have refused a step.
        m_openFailure = timingFor(m_baudRate, &timing0, &timing1) ? InitFailed : BitRateUnsupported;
        closeDevice();
        m_running = false;
        return false;
    }
    if (!startCAN()) {
        qDebug() << "Failed to start CAN";
        m_openFailure = StartFailed;
        closeDevice();
        m_running = false;
        return false;
    }
    // Must be set before start(), since run() returns at once when it finds the flag cleared.
    m_running = true;
    start(QThread::InheritPriority);
    return true;
}

bool CANThread::closeCAN()
{
    // The order matters: the loop is told to end, then joined, and only then is the device closed,
    // so no receive call meets a closed device.
    m_running = false;
    quit();
    wait();
    closeDevice();
    return true;
}

void CANThread::sendData(const QByteArray &data)
{
    // Worked out anew for each request, so a changed drive ID applies from the next one. Drive 5
    // gives 0x605.
    m_sendId = quint32(Global::instance()->m_driverID.load()) + 0x600;
    if (data.size() > 8) {
        qDebug() << "Data size exceeds maximum CAN frame size";
        return;
    }
    if (!transmit(m_channel, m_sendId, m_remoteFlag, m_externFlag, reinterpret_cast<const quint8 *>(data.constData()),
                  quint8(data.size())))
        qDebug() << "Failed to send data";
}

void CANThread::delay(int msec)
{
    // The time is checked only between batches of events, so slow handlers can stretch the wait
    // beyond msec.
    const QDateTime end = QDateTime::currentDateTime().addMSecs(msec);
    while (QDateTime::currentDateTime() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
}

bool CANThread::isReply(const VCI_CAN_OBJ &frame, int nodeId)
{
    // For node 5 only a standard data frame with identifier 0x585 and exactly 8 bytes passes.
    return frame.remoteFlag == 0 && frame.externFlag == 0 && frame.dataLen == 8
           && frame.id == 0x580u + quint32(nodeId);
}

void CANThread::run()
{
    std::vector<VCI_CAN_OBJ> frames(kReceiveCapacity);
    Global *g = Global::instance();
    bool reportedError = false;
    while (m_running) {
        const quint32 n = lib()->receive(m_devType, m_devIndex, m_channel, frames.data(), kReceiveCapacity,
                                         kReceiveWaitMs);
        // More frames than the buffer holds cannot be a real count.
        if (n > quint32(kReceiveCapacity)) {
            // An error indication: no frames. Wait before asking again so that a library
            // that keeps failing does not keep a core busy.
            if (!reportedError)
                qDebug() << "ControlCAN receive failed:" << n;
            // Logs only the first of a run of failures; the next good call, even one with no
            // frames, arms the message again.
            reportedError = true;
            if (m_running)
                QThread::msleep(kReceiveWaitMs);
            continue;
        }
        reportedError = false;
        // Read once per batch, so a new drive ID applies from the next receive call.
        const int node = g->m_driverID;
        for (quint32 i = 0; i < n; ++i) {
            const VCI_CAN_OBJ &frame = frames[i];
            if (!isReply(frame, node))
                continue;
            // The bytes are copied into the array because the next receive call overwrites the
            // buffer, possibly before a queued receiver has run.
            emit sigReceiveData(QByteArray(reinterpret_cast<const char *>(frame.data), 8));
        }
    }
}
