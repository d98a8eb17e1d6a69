#include "comm/commdialoglink.h"

#include "comm/comchange.h"
#include "comm/myserialport.h"
#include "comm/rs232protocol.h"
#include "core/engineinterface.h"
#include "core/global.h"

#include <QDebug>
#include <QObject>
#include <QTimer>

namespace CommLink {

// ---- receive paths and port watcher -------------------------------------------------------

void connectReceivePaths()
{
    // The serial engine owns its port on its own thread and reads it there.
    // CAN: the adapters' receive signals are wired to the CAN engine here once the CAN
    // links are part of the build.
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
// The CAN adapters are not part of the build yet. Until they are, no interface is found
// and an open fails, which the dialog reports as a device that cannot be opened.

QStringList peakScan()
{
    return {};
}

bool peakIsOpen()
{
    return false;
}

bool peakOpen(const QString &interfaceName, int bitrate)
{
    qDebug() << "PEAK CAN adapter not available:" << interfaceName << bitrate;
    return false;
}

void peakClose() {}

bool controlCanRunning()
{
    return false;
}

bool controlCanOpen(int deviceType, int deviceIndex, int kbit, int channel)
{
    qDebug() << "ControlCAN adapter not available:" << deviceType << deviceIndex << kbit << channel;
    return false;
}

void controlCanClose() {}

void controlCanStop() {}

// ---- engines ---------------------------------------------------------------------------------

void resetEngineBuffers(int connectionType)
{
    // The serial engine empties its buffers on its own thread as part of open().
    // CAN: the CAN engine's buffers, once it is part of the build.
    Q_UNUSED(connectionType)
}

void sendRequest(int connectionType, uint od, quint8 cmd, quint32 data)
{
    if (EngineInterface *engine = Global::instance()->engineFor(connectionType))
        engine->postWrite(od, cmd, data);
}

// ---- firmware download ---------------------------------------------------------------------------
// The download dialogues and their watchdog are not part of the build yet: no download
// can be waiting for a link.

bool downloadPending(int connectionType)
{
    Q_UNUSED(connectionType)
    return false;
}

void resumeRS232Download() {}

} // namespace CommLink
