#pragma once
#include <QByteArray>
#include <QCanBusDeviceInfo>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>

class QCanBusDevice;
class QCanBusFrame;

// The PEAK adapter link through Qt SerialBus. The device is created, connected, written
// to and deleted on its host thread, which runs an event loop and receives on
// framesReceived: the drive's SDO replies (data frames with the standard identifier
// 0x580 + node ID and 8 data bytes) leave by sigReceiveData, everything else is dropped.
// The host is the CAN engine's thread (setHostThread), as the serial engine owns its port:
// a request is written where it was paced and a reply is read where it is handled, with no
// thread to wake in between. Without a host the device has this object's own thread.
//
// The plugin is "peakcan" unless the environment (VT_PEAK_PLUGIN) or "./sys/sys.ini"
// ("/peakCAN/plugin") names another; an interface named by VT_PEAK_INTERFACE or
// "/peakCAN/interface" is the one interface a scan lists. Tests so run the same path on
// "virtualcan".
class PeakCanThread : public QThread
{
    Q_OBJECT
public:
    static constexpr int kConnectTimeoutMs = 3000;

    static PeakCanThread *instance();

    explicit PeakCanThread(QObject *parent = nullptr);
    ~PeakCanThread() override;

    static QString pluginName();
    static QString interfaceOverride();

    // Refreshes m_deviceInfos and m_portNames (GUI thread).
    void scanCan();
    // Creates, configures and connects the device (bit rate in bit/s); an open device is
    // closed first. On failure nothing stays open and lastError() tells why (GUI thread).
    bool openDevice(const QString &interfaceName, int bitrate);
    // Disconnects and deletes the device and ends the thread; always true (GUI thread, or
    // the device's host thread).
    bool closeDevice();
    // The thread the next opened device lives on (nullptr: this object's own thread). Set by
    // the CAN engine for its thread; releaseHost() from that thread before it ends.
    void setHostThread(QThread *thread);
    // Closes a device living on thread (run on it) and forgets thread as the host.
    void releaseHost(QThread *thread);
    // The device is connected. Any thread; reads a flag only, never the device.
    bool isOpen() const { return m_open; }
    QString lastError() const;

    // True for a frame the link passes on: the drive's SDO reply.
    static bool isReply(const QCanBusFrame &frame, int nodeId);

    QList<QCanBusDeviceInfo> m_deviceInfos;
    QStringList m_portNames;
    std::atomic<quint32> m_sendId{0};
    std::atomic<bool> m_running{false};

public slots:
    // One SDO payload to the drive. Any thread: written at once on the device's thread,
    // posted to it from any other.
    void sendData(const QByteArray &data);

signals:
    void sigReceiveData(QByteArray array);

protected:
    // The device's event loop.
    void run() override;

private:
    // Run on the device's thread.
    bool createAndConnect(const QString &plugin, const QString &interfaceName, int bitrate, QString *error);
    void receiveFrames();
    void writePayload(quint32 id, const QByteArray &data);
    // Runs f on the thread of context and waits for it (directly when already there).
    static void runOn(QObject *context, const std::function<void()> &f);
    void releaseDevice();
    void setError(const QString &text);

    QCanBusDevice *m_device = nullptr; // touched only on the device's thread
    QObject *m_context = nullptr;      // lives on the device's thread while open
    QPointer<QThread> m_host;
    std::atomic<bool> m_open{false};
    mutable QMutex m_mutex; // m_context, m_host, m_lastError
    QString m_lastError;
};
