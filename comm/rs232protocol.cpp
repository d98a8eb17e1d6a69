#include "comm/rs232protocol.h"
#include "comm/myserialport.h"

#include "core/global.h"
#include "core/shutdownhooks.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutex>
#include <memory>

namespace {

std::unique_ptr<RS232Protocol> &instanceHolder()
{
    static std::unique_ptr<RS232Protocol> s_instance;
    return s_instance;
}

// The engine's thread must stop while the application still exists.
void destroyInstance() { instanceHolder().reset(); }

} // namespace

RS232Protocol *RS232Protocol::instance()
{
    static QMutex s_mutex;
    std::unique_ptr<RS232Protocol> &holder = instanceHolder();
    if (!holder) {
        QMutexLocker locker(&s_mutex);
        if (!holder) {
            holder.reset(new RS232Protocol);
            // Stop and join the engine thread after the event loop, while the
            // application still exists (tests without that hook: at its destruction).
            ShutdownHooks::add(destroyInstance);
            if (QCoreApplication::instance())
                qAddPostRoutine(destroyInstance);
        }
    }
    return holder.get();
}

RS232Protocol::RS232Protocol(QObject *parent) : ProtocolEngine(QStringLiteral("serial engine"), parent)
{
    Global::instance()->setSerialEngine(this);
    startThread();
}

RS232Protocol::~RS232Protocol() { stopThread(); }

void RS232Protocol::releaseOnThread()
{
    if (m_port) {
        m_port->close();
        delete m_port;
        m_port = nullptr;
    }
    m_open = false;
}

bool RS232Protocol::open(const QString &portName, qint32 baudRate, QString *errorText)
{
    bool ok = false;
    QString error;
    runOnEngineThread([&] {
        if (!m_port) {
            m_port = new MySerialPort(this);
            connect(m_port, &QSerialPort::readyRead, this, &RS232Protocol::dealRecvData);
        }
        if (m_port->isOpen())
            m_port->close();
        clearPendingFrames();
        m_rxBuffer.clear();
        m_uploadBuffer.clear();
        m_port->setPortName(portName);
        m_port->setBaudRate(baudRate, QSerialPort::AllDirections);
        m_port->setDataBits(QSerialPort::Data8);
        m_port->setParity(QSerialPort::NoParity);
        m_port->setStopBits(QSerialPort::OneStop);
        m_port->setFlowControl(QSerialPort::NoFlowControl);
        ok = m_port->open(QIODevice::ReadWrite);
        if (ok) {
            // Bytes the system still buffers from before (a reply that was on its way when the
            // link last closed) must not be taken for answers of this session.
            m_port->clear(QSerialPort::AllDirections);
        } else {
            error = m_port->errorString();
        }
        m_open = ok;
    });
    if (errorText)
        *errorText = error;
    return ok;
}

void RS232Protocol::close()
{
    runOnEngineThread([this] {
        clearPendingFrames();
        m_rxBuffer.clear();
        if (m_port)
            m_port->close();
        m_open = false;
    });
}

qint64 RS232Protocol::unsentBytes() const { return m_port && m_port->isOpen() ? m_port->bytesToWrite() : 0; }

// ---- frame codec ----------------------------------------------------------------------------

quint8 RS232Protocol::frameChecksum(const QByteArray &frame)
{
    quint8 sum = 0;
    for (int i = 0; i < 9 && i < frame.size(); ++i)
        sum = quint8(sum + quint8(frame.at(i)));
    return quint8(0x100 - sum);
}

bool RS232Protocol::checkFrameChecksum(const QByteArray &frame)
{
    if (frame.size() != kFrameLength)
        return false;
    quint8 sum = 0;
    for (char b : frame)
        sum = quint8(sum + quint8(b));
    return sum == 0;
}

QByteArray RS232Protocol::buildFrame(uint od, quint8 cmd, quint32 data, quint8 nodeId)
{
    QByteArray frame;
    frame.reserve(kFrameLength);
    frame.append(char(nodeId));
    frame.append(buildPayload(od, cmd, data));
    frame.append(char(frameChecksum(frame)));
    return frame;
}

uint RS232Protocol::odFromFrame(const QByteArray &frame) { return odFromPayload(payloadFromFrame(frame)); }

QByteArray RS232Protocol::payloadFromFrame(const QByteArray &frame) { return frame.mid(1, 8); }

QByteArray RS232Protocol::encodeRequest(uint od, quint8 cmd, quint32 data) const
{
    return buildFrame(od, cmd, data, quint8(Global::instance()->m_driverID & 0xFF));
}

bool RS232Protocol::transmit(const QByteArray &bytes)
{
    bool ok = m_port && m_port->isOpen() && m_port->write(bytes) == bytes.size();
    if (!ok)
        qDebug() << "send fail!";
    if (m_port && m_port->isOpen())
        m_port->flush();
    return ok;
}

// ---- receive ------------------------------------------------------------------------------

void RS232Protocol::dealRecvData()
{
    if (!m_port)
        return;
    Global *g = Global::instance();
    if (g->m_protocolMode == DownloadMode && g->m_connectionType != RS485) {
        // The dialogue tells the watchdog itself when the awaited answer has come.
        receiveBootLoaderText(); // the RS232 text bootloader dialogue reads the port itself
        return;
    }
    processBytes(m_port->readAll());
}

void RS232Protocol::receiveBytes(const QByteArray &bytes) { processBytes(bytes); }

void RS232Protocol::processBytes(const QByteArray &bytes)
{
    // Bytes count for supervision once the engine takes them as an answer to what it asked.
    m_rxBuffer.append(bytes);
    if (m_rxBuffer.size() < kFrameLength)
        return;
    if (m_rxBuffer.size() > kFrameLength) {
        // More than one frame's bytes in one read: the stream is not cut into frames again.
        const QString awaited = QStringLiteral("%1 %2")
                                    .arg(m_request.sentCmd, 2, 16, QLatin1Char('0'))
                                    .arg(m_request.od, 6, 16, QLatin1Char('0'))
                                    .toUpper();
        qDebug() << "more than one frame in one read:" << m_rxBuffer.size() << "bytes dropped, awaiting" << awaited;
        repeatAfterBadInput();
        return;
    }
    if (!checkFrameChecksum(m_rxBuffer)) {
        qDebug() << "checkResponseCheckSum error";
        repeatAfterBadInput();
        return;
    }
    const QByteArray frame = m_rxBuffer;
    handleReply(payloadFromFrame(frame), frame);
    m_rxBuffer.clear();
}
