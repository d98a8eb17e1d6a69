#pragma once
#include "comm/controlcan/controlcan.h"

#include <QByteArray>
#include <QThread>
#include <atomic>

// The ControlCAN adapter link: opens the adapter through the adapter library, sets up and
// starts both channels at a bit rate, sends the CAN engine's SDO payloads as data frames
// with the identifier 0x600 + node ID and runs a receive loop on a thread of its own that
// passes the drive's SDO replies (data frames with the standard identifier 0x580 + node ID
// and 8 data bytes) on by sigReceiveData. The loop blocks in the library's receive for at
// most kReceiveWaitMs, so an idle link costs next to nothing.
//
// The settings are public: the connection dialog and the test page write them before opening.
class CANThread : public QThread
{
    Q_OBJECT
public:
    static constexpr int kReceiveCapacity = 2500;
    static constexpr int kReceiveWaitMs = 50;

    static CANThread *instance();

    explicit CANThread(QObject *parent = nullptr);
    ~CANThread() override;

    std::atomic<bool> m_running{false};
    std::atomic<quint32> m_devType{4};
    std::atomic<quint32> m_devIndex{0};
    std::atomic<quint32> m_baudRate{0}; // kbit/s
    std::atomic<quint32> m_channel{0};
    std::atomic<quint32> m_sendId{0};
    std::atomic<quint8> m_remoteFlag{0};
    std::atomic<quint8> m_externFlag{0};

    // Timing registers of a bit rate in kbit/s (33, 66 and 83 stand for 33.33, 66.66 and
    // 83.33 kbit/s); false for a rate the adapter does not support.
    static bool timingFor(quint32 kbit, quint8 *timing0, quint8 *timing1);

    bool openDevice(quint32 devType, quint32 devIndex, quint32 baudRate);
    bool initCAN();
    bool startCAN();
    bool resetCAN();
    bool transmit(quint32 channel, quint32 id, quint8 remoteFlag, quint8 externFlag, const quint8 *data, quint8 len);
    void closeDevice();
    bool openCAN();
    bool closeCAN();
    // The step at which the last openCAN() failed (OpenOk after a success).
    enum OpenFailure { OpenOk, OpenDeviceFailed, BitRateUnsupported, InitFailed, StartFailed };
    OpenFailure lastOpenFailure() const { return m_openFailure; }
    // One SDO payload to the drive (any thread).
    void sendData(const QByteArray &data);
    bool isOpen() const { return m_running; }
    void stop() { m_running = false; }
    // Waits msec milliseconds while processing events.
    static void delay(int msec);

    // True for a frame the receive loop passes on: the drive's SDO reply.
    static bool isReply(const VCI_CAN_OBJ &frame, int nodeId);

signals:
    void getProtocolData(VCI_CAN_OBJ *vci, uint dwRel, uint channel);
    void boardInfo(VCI_BOARD_INFO vbi);
    void sigReceiveData(QByteArray array);

protected:
    void run() override;

private:
    std::atomic<OpenFailure> m_openFailure{OpenOk};
};
