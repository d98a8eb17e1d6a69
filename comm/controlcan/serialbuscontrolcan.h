#pragma once
#include "comm/controlcan/controlcan.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QWaitCondition>
#include <deque>
#include <functional>

class QCanBusDevice;
class QObject;
class QThread;

// Our adapter library over Qt SerialBus: adapter index 0 with two channels, each a
// QCanBusDevice of one plugin. Plugin and interface come from the environment
// (VT_CONTROLCAN_PLUGIN, VT_CONTROLCAN_INTERFACE), else from "./sys/sys.ini"
// ("/ControlCAN/plugin", "/ControlCAN/interface"), else "socketcan" and "can0".
// A "%1" in the interface is replaced by the channel number (0 or 1), e.g. "can%1" for
// a two-channel adapter; without it both channels use the same interface. They are read
// when the adapter is opened.
//
// The devices live on a thread of the library's own and receive on framesReceived;
// receive() waits on a condition for the first frame, so an idle adapter costs nothing.
// Every call is thread-safe.
class SerialBusControlCan : public ControlCanLibrary
{
public:
    static constexpr int kChannels = 2;
    // Frames kept per channel until received; older ones are dropped beyond it.
    static constexpr int kQueueCapacity = 10000;
    static constexpr int kConnectTimeoutMs = 3000;

    SerialBusControlCan();
    ~SerialBusControlCan() override;

    static QString configuredPlugin();
    static QString configuredInterface(int channel);
    // Bit rate of the timing registers (bit/s; a controller clock of 16 MHz); 0 when invalid.
    static int bitRateFromTiming(quint8 timing0, quint8 timing1);

    // The reason of the last failed call (empty after a success).
    QString lastError() const;

    quint32 openDevice(quint32 devType, quint32 devIndex, quint32 reserved) override;
    quint32 closeDevice(quint32 devType, quint32 devIndex) override;
    quint32 initChannel(quint32 devType, quint32 devIndex, quint32 channel, const VCI_INIT_CONFIG *config) override;
    quint32 readBoardInfo(quint32 devType, quint32 devIndex, VCI_BOARD_INFO *info) override;
    quint32 clearBuffer(quint32 devType, quint32 devIndex, quint32 channel) override;
    quint32 startChannel(quint32 devType, quint32 devIndex, quint32 channel) override;
    quint32 resetChannel(quint32 devType, quint32 devIndex, quint32 channel) override;
    quint32 transmit(quint32 devType, quint32 devIndex, quint32 channel, const VCI_CAN_OBJ *frames,
                     quint32 count) override;
    quint32 receive(quint32 devType, quint32 devIndex, quint32 channel, VCI_CAN_OBJ *frames, quint32 capacity,
                    int waitMs) override;

private:
    struct Channel
    {
        bool initialised = false;
        bool started = false;
        VCI_INIT_CONFIG config;
        QCanBusDevice *device = nullptr; // lives on m_thread
        std::deque<VCI_CAN_OBJ> rx;
    };

    // Checks the adapter and channel under m_mutex; sets the error text.
    bool usable(quint32 devIndex, quint32 channel, bool needChannel);
    void fail(const QString &text);
    // Runs on m_thread.
    bool connectChannel(int channel, const QString &plugin, const QString &interfaceName, int bitRate, QString *error);
    void disconnectChannel(int channel);
    void takeFrames(int channel);
    void runOnDeviceThread(const std::function<void()> &f);

    mutable QMutex m_mutex;
    QWaitCondition m_rxReady;
    bool m_open = false;
    QString m_plugin;
    QString m_interface;
    QString m_lastError;
    Channel m_channels[kChannels];
    QElapsedTimer m_clock;
    QThread *m_thread = nullptr;
    QObject *m_context = nullptr; // lives on m_thread
};
