/*
 * Runs a SimDrive on its own thread and gives callers on other threads plain blocking functions to
 * use it. Each accessor presets a result, and call() runs a lambda on the drive's thread that
 * overwrites it before the accessor returns. Until start() has succeeded, and again after stop(),
 * the lambda is skipped and the preset is what the caller gets. The pointers have no lock, so
 * start() and stop() must not overlap other calls.
 */
#include "sim/simdrivehost.h"

#include <QCanBus>
#include <QCanBusDevice>
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

SimDriveHost::SimDriveHost() = default;

SimDriveHost::~SimDriveHost() { stop(); }

bool SimDriveHost::start(const QString &dat3Path, QString *error)
{
    if (m_drive)
        stop();
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("simdrive"));
    // Created without a parent, since moveToThread() refuses an object that has one.
    m_drive = new SimDrive;
    m_drive->moveToThread(m_thread);
    // The drive is deleted on its own thread when the thread ends.
    QObject::connect(m_thread, &QThread::finished, m_drive, &QObject::deleteLater);
    m_thread->start();
    bool ok = true;
    // Loaded only once the thread runs, because call() waits for its event loop to answer.
    if (!dat3Path.isEmpty())
        call([&](SimDrive &d) { ok = d.loadDictionary(dat3Path, error); });
    if (!ok)
        stop();
    return ok;
}

// Must not be called on the drive's thread, which would then wait for its own end.
void SimDriveHost::stop()
{
    if (!m_thread)
        return;
    call([](SimDrive &d) { d.closeLinks(); });
    // Not deleted here: the deleteLater tied to finished does that before wait() returns.
    m_drive = nullptr;
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

void SimDriveHost::call(const std::function<void(SimDrive &)> &fn)
{
    if (!m_drive)
        return;
    SimDrive *drive = m_drive;
    // A blocking queued call to the current thread would deadlock, so nested calls run directly.
    if (QThread::currentThread() == m_thread)
        fn(*drive);
    else
        QMetaObject::invokeMethod(drive, [drive, &fn] { fn(*drive); }, Qt::BlockingQueuedConnection);
}

bool SimDriveHost::openPty(const QString &linkPath, QString *error)
{
    bool ok = false;
    if (!m_drive && error)
        *error = QStringLiteral("simulated drive not started");
    call([&](SimDrive &d) { ok = d.openPty(linkPath, error); });
    return ok;
}

QString SimDriveHost::ptyPath()
{
    QString path;
    call([&](SimDrive &d) { path = d.ptyPath(); });
    return path;
}

bool SimDriveHost::openCan(const QString &plugin, const QString &interfaceName, QString *error)
{
    if (!m_drive) {
        if (error)
            *error = QStringLiteral("simulated drive not started");
        return false;
    }
    if (plugin == QLatin1String("virtualcan")) {
        // The plugin keeps one bus server per process, owned by the thread that opens the
        // first device. Open (and drop) one device here so the server does not belong to
        // the drive's thread, which ends before the process does.
        if (QCanBusDevice *anchor = QCanBus::instance()->createDevice(plugin, interfaceName)) {
            if (anchor->connectDevice())
                anchor->disconnectDevice();
            delete anchor;
        }
    }
    bool ok = false;
    call([&](SimDrive &d) { ok = d.openCan(plugin, interfaceName, error); });
    return ok;
}

QString SimDriveHost::command(const QString &line)
{
    QString reply = QStringLiteral("error: simulated drive not started");
    call([&](SimDrive &d) { reply = d.execute(line); });
    return reply;
}

// Returns 0 without a drive too, just as for a stored zero.
quint32 SimDriveHost::numericValue(quint32 od)
{
    quint32 v = 0;
    call([&](SimDrive &d) { v = d.numericValue(od); });
    return v;
}

QByteArray SimDriveHost::bytesValue(quint32 od)
{
    QByteArray v;
    call([&](SimDrive &d) { v = d.bytesValue(od); });
    return v;
}

QVector<SimDrive::LogEntry> SimDriveHost::requestLog()
{
    // Copied on the drive's thread, so later requests do not alter the caller's snapshot.
    QVector<SimDrive::LogEntry> v;
    call([&](SimDrive &d) { v = d.requestLog(); });
    return v;
}

QByteArray SimDriveHost::firmwareImage()
{
    QByteArray v;
    call([&](SimDrive &d) { v = d.firmwareImage(); });
    return v;
}

QByteArray SimDriveHost::bootloaderImage()
{
    QByteArray v;
    call([&](SimDrive &d) { v = d.bootloaderImage(); });
    return v;
}
