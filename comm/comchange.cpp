#include "comm/comchange.h"
#include "comm/myserialport.h"

#include <QDebug>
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

ComChange::ComChange(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_ports = MySerialPort::availablePortNames();
    connect(m_timer, &QTimer::timeout, this, &ComChange::checkPorts);
    m_timer->start(pollIntervalMs());
}

void ComChange::checkPorts()
{
    const QStringList now = MySerialPort::availablePortNames();
    if (now == m_ports)
        return;
    const QStringList before = m_ports;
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
