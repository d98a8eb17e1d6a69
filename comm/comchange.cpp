/*
 * Turns changes in the list of serial ports into plugSig() emissions. Two timers lead to
 * checkPorts(): a repeating one, and a single-shot one started by a change in a watched folder.
 * checkPorts() compares a fresh list with m_ports, which the constructor fills first, so ports
 * present at start-up are not announced.
 */
#include "comm/comchange.h"
#include "comm/myserialport.h"

#include <QDebug>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMutex>
#include <QTimer>
#include <atomic>
#include <memory>

namespace {
std::atomic<int> s_pollIntervalOverride{-1};
}

int ComChange::pollIntervalMs()
{
    const int v = s_pollIntervalOverride.load();
    // 0 is a valid override; a negative value selects the default.
    return v < 0 ? kPollIntervalMs : v;
}

void ComChange::setPollIntervalOverride(int ms) { s_pollIntervalOverride = ms; }

ComChange *ComChange::instance()
{
    static std::unique_ptr<ComChange> s_instance;
    static QMutex s_mutex;
    if (!s_instance) {
        QMutexLocker locker(&s_mutex);
        if (!s_instance)
            s_instance.reset(new ComChange);
    }
    return s_instance.get();
}

ComChange::ComChange(QObject *parent)
    : QObject(parent), m_timer(new QTimer(this)), m_settleTimer(new QTimer(this)),
      m_folderWatcher(new QFileSystemWatcher(this))
{
    m_ports = MySerialPort::availablePortNames();
    connect(m_timer, &QTimer::timeout, this, &ComChange::checkPorts);
    m_timer->start(pollIntervalMs());

    m_settleTimer->setSingleShot(true);
    m_settleTimer->setInterval(kSettleMs);
    connect(m_settleTimer, &QTimer::timeout, this, &ComChange::checkPorts);
    QStringList folders{QStringLiteral("/dev")};
    for (const QString &path : MySerialPort::extraPortPaths()) {
        const QString folder = QFileInfo(path).absolutePath();
        if (!folders.contains(folder))
            folders.append(folder);
    }
    for (const QString &folder : folders) {
        if (QFileInfo(folder).isDir())
            m_folderWatcher->addPath(folder);
    }
    // start() on a running single-shot timer begins its 100 ms again, so a burst of folder changes
    // ends in one check after the last of them.
    connect(m_folderWatcher, &QFileSystemWatcher::directoryChanged, m_settleTimer,
            QOverload<>::of(&QTimer::start));
}

void ComChange::checkPorts()
{
    const QStringList now = MySerialPort::availablePortNames();
    if (now == m_ports)
        return;
    const QStringList before = m_ports;
    // Stored before the signals go out, so a slot that reads ports() or calls checkPorts() again
    // meets the new list.
    m_ports = now;
    for (const QString &name : before) {
        if (!now.contains(name)) {
            qDebug() << "USB转串口已拔出";
            emit plugSig();
        }
    }
    for (const QString &name : now) {
        if (!before.contains(name))
            emit plugSig();
    }
}
