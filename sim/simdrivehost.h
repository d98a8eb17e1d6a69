#pragma once
#include "sim/simdrive.h"

#include <QString>
#include <functional>

class QThread;

// Runs a SimDrive on a thread of its own. Every call below is carried out on the
// drive's thread and waits for it, so it may be made from any other thread.
//
//   SimDriveHost host;
//   host.start(dat3Path, &error);
//   host.openPty(QString(), &error);           // then connect a serial port to host.ptyPath()
//   host.command("drop 2");                     // "ok drop 2"
//   host.call([](SimDrive &d) { d.setAbort(0x604100, 0x06020000); });
class SimDriveHost
{
public:
    SimDriveHost();
    ~SimDriveHost(); // stops the thread and closes the links

    SimDriveHost(const SimDriveHost &) = delete;
    SimDriveHost &operator=(const SimDriveHost &) = delete;

    // Starts the thread and loads the dictionary (an empty path keeps only the
    // built-in objects).
    bool start(const QString &dat3Path, QString *error);
    void stop();
    bool isRunning() const { return m_drive != nullptr; }

    bool openPty(const QString &linkPath, QString *error);
    QString ptyPath();
    // For "virtualcan" the bus server is set up in the calling thread first, so that it
    // outlives this host; call it from the main thread.
    bool openCan(const QString &plugin, const QString &interfaceName, QString *error);

    QString command(const QString &line);               // the control channel
    void call(const std::function<void(SimDrive &)> &fn); // any SimDrive method

    // Conveniences.
    quint32 numericValue(quint32 od);
    QByteArray bytesValue(quint32 od);
    QVector<SimDrive::LogEntry> requestLog();
    QByteArray firmwareImage();
    QByteArray bootloaderImage();

    // The drive object, for connecting to its signals (queued: it lives on the host's thread).
    SimDrive *drive() const { return m_drive; }

private:
    QThread *m_thread = nullptr;
    SimDrive *m_drive = nullptr;
};
