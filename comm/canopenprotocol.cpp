#include "comm/canopenprotocol.h"
#include "comm/canthread.h"
#include "comm/peakcanthread.h"

#include "core/global.h"
#include "core/shutdownhooks.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutex>
#include <QThread>
#include <memory>

namespace {

std::unique_ptr<CANopenProtocol> &instanceHolder()
{
    static std::unique_ptr<CANopenProtocol> s_instance;
    return s_instance;
}

void destroyInstance() { instanceHolder().reset(); }

} // namespace

CANopenProtocol *CANopenProtocol::instance()
{
    static QMutex s_mutex;
    std::unique_ptr<CANopenProtocol> &holder = instanceHolder();
    if (!holder) {
        QMutexLocker locker(&s_mutex);
        if (!holder) {
            holder.reset(new CANopenProtocol);
            // The engine thread stops after the event loop, while the application exists.
            ShutdownHooks::add(destroyInstance);
            if (QCoreApplication::instance())
                qAddPostRoutine(destroyInstance);
        }
    }
    return holder.get();
}

CANopenProtocol::CANopenProtocol(QObject *parent) : ProtocolEngine(QStringLiteral("CAN engine"), parent)
{
    qRegisterMetaType<QByteArray>();
    Global::instance()->setCanEngine(this);
    // The PEAK device lives on this engine's thread: sendData writes the request at once.
    m_peak = PeakCanThread::instance();
    connect(this, &CANopenProtocol::sigSendPeakCanData, m_peak, &PeakCanThread::sendData, Qt::DirectConnection);
    startThread();
    m_peak->setHostThread(m_thread);
}

CANopenProtocol::~CANopenProtocol()
{
    stopThread();
    // Also when the thread had ended already: no device opens there any more.
    if (m_peak)
        m_peak->releaseHost(m_thread);
}

void CANopenProtocol::releaseOnThread()
{
    if (m_peak)
        m_peak->releaseHost(QThread::currentThread());
}

void CANopenProtocol::resetBuffers()
{
    runOnEngineThread([this] {
        clearPendingFrames();
        m_rxBuffer.clear();
        m_uploadBuffer.clear();
        m_segmentState = NoUpload;
    });
}

QByteArray CANopenProtocol::encodeRequest(uint od, quint8 cmd, quint32 data) const
{
    return buildPayload(od, cmd, data);
}

bool CANopenProtocol::transmit(const QByteArray &bytes)
{
    // A closed adapter or a link that is no CAN adapter drops the request silently: the
    // supervision finds no reply and repeats it.
    switch (Global::instance()->m_connectionType.load()) {
    case PeakCAN:
        if (!PeakCanThread::instance()->isOpen())
            return false;
        emit sigSendPeakCanData(bytes);
        return true;
    case ChuangxinCAN: {
        CANThread *adapter = CANThread::instance();
        if (!adapter->isOpen())
            return false;
        adapter->sendData(bytes);
        return true;
    }
    default:
        return false;
    }
}

void CANopenProtocol::dealRecvData(QByteArray recvData)
{
    if (recvData.size() != PACKAGE_CAN_LEN) {
        qDebug() << "recvData.length() != PACKAGE_CAN_LEN";
        return;
    }
    m_rxBuffer = recvData;
    handleReply(recvData, recvData);
    m_rxBuffer.clear();
}
