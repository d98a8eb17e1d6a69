#pragma once
#include "comm/protocolengine.h"

#include <QByteArray>
#include <QPointer>

class PeakCanThread;

// Engine of the CAN links (PEAK adapter, ControlCAN adapter): the shared engine core with
// the 8-byte SDO payload as its frame. The adapter puts each request into a data frame
// with the identifier 0x600 + node ID and hands back the payloads of the drive's replies
// (identifier 0x580 + node ID), which dealRecvData() decodes on the engine's thread.
class CANopenProtocol : public ProtocolEngine
{
    Q_OBJECT
public:
    // The payload length every request and reply has.
    static constexpr int PACKAGE_CAN_LEN = 8;

    // The one CAN engine, created on first use; registers itself with Global.
    static CANopenProtocol *instance();

    // Own instances are for tests; the newest engine is the one Global uses.
    explicit CANopenProtocol(QObject *parent = nullptr);
    ~CANopenProtocol() override;

    // ---- payload codec -------------------------------------------------------------------
    static QByteArray buildFrame(uint od, quint8 cmd, quint32 data) { return buildPayload(od, cmd, data); }
    static uint odFromFrame(const QByteArray &payload) { return odFromPayload(payload); }

    // Empties the receive buffers and drops requests still waiting for their slot
    // (a link opens or closes). Any thread; waits for the engine thread.
    void resetBuffers();

public slots:
    // One received reply payload; runs on the engine's thread (queued from the adapters).
    void dealRecvData(QByteArray recvData);

signals:
    // Requests for the PEAK adapter (connected directly: its sendData writes at once on
    // this engine's thread, where the device lives, and is thread-safe).
    void sigSendPeakCanData(QByteArray data);

protected:
    QByteArray encodeRequest(uint od, quint8 cmd, quint32 data) const override;
    bool transmit(const QByteArray &bytes) override;
    bool isCanEngine() const override { return true; }
    // Closes a PEAK device living on this engine's thread.
    void releaseOnThread() override;

private:
    QPointer<PeakCanThread> m_peak;
};
