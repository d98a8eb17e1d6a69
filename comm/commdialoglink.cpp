#include "comm/commdialoglink.h"

#include "comm/canopenprotocol.h"
#include "comm/canthread.h"
#include "comm/comchange.h"
#include "comm/downloadconnectionchecker.h"
#include "comm/peakcanthread.h"
#include "comm/myserialport.h"
#include "comm/rs232protocol.h"
#include "core/engineinterface.h"
#include "core/global.h"

#include <QCoreApplication>
#include <QDebug>
#include <QObject>
#include <QTimer>

namespace CommLink {

// ---- receive paths and port watcher -------------------------------------------------------

void connectReceivePaths()
{
    // The serial engine owns its port on its own thread and reads it there.
    // The CAN adapters hand each reply payload to the CAN engine's thread, in order. The
    // PEAK device lives on that thread, so its replies are handled as they are read.
    CANopenProtocol *engine = CANopenProtocol::instance();
    QObject::connect(CANThread::instance(), &CANThread::sigReceiveData, engine, &CANopenProtocol::dealRecvData,
                     Qt::ConnectionType(Qt::UniqueConnection | Qt::QueuedConnection));
    QObject::connect(PeakCanThread::instance(), &PeakCanThread::sigReceiveData, engine,
                     &CANopenProtocol::dealRecvData, Qt::ConnectionType(Qt::UniqueConnection | Qt::AutoConnection));
}

QObject *portWatcher()
{
    return ComChange::instance();
}

// ---- serial ------------------------------------------------------------------------------

QStringList serialPortNames()
{
    return MySerialPort::availablePortNames();
}

namespace {
// The name the port was opened with, kept while it is open.
QString g_openPortName;
} // namespace

bool serialIsOpen()
{
    return RS232Protocol::instance()->isOpen();
}

QString serialOpenPortName()
{
    return serialIsOpen() ? g_openPortName : QString();
}

bool serialOpen(const QString &portName, int baudRate, QString *error)
{
    if (portName.isEmpty())
        return false;
    const bool ok = RS232Protocol::instance()->open(portName, baudRate, error);
    g_openPortName = ok ? portName : QString();
    return ok;
}

void serialClose()
{
    RS232Protocol::instance()->close();
    g_openPortName.clear();
}

// ---- CAN adapters --------------------------------------------------------------------------

QStringList peakScan()
{
    PeakCanThread *peak = PeakCanThread::instance();
    peak->scanCan();
    return peak->m_portNames;
}

bool peakIsOpen()
{
    return PeakCanThread::instance()->isOpen();
}

bool peakOpen(const QString &interfaceName, int bitrate, QString *error)
{
    PeakCanThread *peak = PeakCanThread::instance();
    const bool ok = peak->openDevice(interfaceName, bitrate);
    if (!ok && error) {
        *error = peak->lastError();
        if (error->isEmpty())
            *error = QCoreApplication::translate("CommDialog", "The adapter gave no reason.");
    }
    return ok;
}

void peakClose()
{
    PeakCanThread::instance()->closeDevice();
}

bool controlCanRunning()
{
    return CANThread::instance()->m_running;
}

bool controlCanOpen(int deviceType, int deviceIndex, int kbit, int channel, QString *error)
{
    CANThread *adapter = CANThread::instance();
    adapter->m_devType = quint32(deviceType);
    adapter->m_devIndex = quint32(deviceIndex);
    adapter->m_baudRate = quint32(qMax(0, kbit));
    adapter->m_channel = quint32(qMax(0, channel));
    if (adapter->openCAN())
        return true;
    if (error) {
        switch (adapter->lastOpenFailure()) {
        case CANThread::OpenDeviceFailed:
            *error = QCoreApplication::translate("CommDialog",
                                                 "The adapter (device type %1, index %2) could not be opened.")
                         .arg(deviceType)
                         .arg(deviceIndex);
            break;
        case CANThread::BitRateUnsupported:
            *error = QCoreApplication::translate("CommDialog", "The adapter does not support %1 kbit/s.").arg(kbit);
            break;
        case CANThread::InitFailed:
            *error = QCoreApplication::translate("CommDialog", "The adapter's CAN channels could not be set up.");
            break;
        case CANThread::StartFailed:
            *error = QCoreApplication::translate("CommDialog", "The adapter's CAN channels could not be started.");
            break;
        case CANThread::OpenOk:
            *error = QCoreApplication::translate("CommDialog", "The adapter gave no reason.");
            break;
        }
    }
    return false;
}

void controlCanClose()
{
    CANThread::instance()->closeCAN();
}

void controlCanStop()
{
    CANThread::instance()->stop();
}

// ---- engines ---------------------------------------------------------------------------------

void resetEngineBuffers(int connectionType)
{
    // The serial engine empties its buffers on its own thread as part of open().
    if (connectionType == PeakCAN || connectionType == ChuangxinCAN || connectionType == ZlgCAN)
        CANopenProtocol::instance()->resetBuffers();
}

void sendRequest(int connectionType, uint od, quint8 cmd, quint32 data)
{
    if (EngineInterface *engine = Global::instance()->engineFor(connectionType))
        engine->postWrite(od, cmd, data);
}

// ---- firmware download ---------------------------------------------------------------------------
// A download waits for the link when the user's Download press armed the dialogue of this
// link type and set its first stage (RS485 and CAN 0, RS232 1) with an image loaded. A
// dialogue armed for another link family, a stage left from a failed or interrupted
// download, or no image at all, is no download to resume: the link then reads normally.

bool downloadPending(int connectionType)
{
    DownloadConnectionChecker *checker = DownloadConnectionChecker::instance();
    if (!checker->isArmedFor(connectionType))
        return false;
    const int dialogue = DownloadConnectionChecker::dialogueOf(connectionType);
    const int firstStage = dialogue == DownloadConnectionChecker::Rs232Dialogue ? 1 : int(RS485_232DownloadState::Firmware);
    ProtocolEngine *engine = dialogue == DownloadConnectionChecker::CanDialogue
                                 ? static_cast<ProtocolEngine *>(CANopenProtocol::instance())
                                 : RS232Protocol::instance();
    QByteArray image;
    engine->runOnEngineThread([&] { image = engine->m_firmwareImage; });
    return checker->stageWord(dialogue).load() == firstStage && !image.isEmpty();
}

void abandonDownload()
{
    DownloadConnectionChecker *checker = DownloadConnectionChecker::instance();
    checker->disarm(checker->armedDialogue());
    checker->stopDownloadConnectCheck();
    RS232Protocol::instance()->stopDownloadTimer();
    CANopenProtocol::instance()->stopDownloadTimer();
}

void resumeRS232Download() { RS232Protocol::instance()->greetBootLoader(); }

} // namespace CommLink
