#pragma once
#include "comm/protocolengine.h"

#include <QString>
#include <atomic>

class MySerialPort;

// Engine of the serial links (RS232 and RS485): a 10-byte frame of node ID, the 8-byte
// SDO payload and a checksum byte making all ten bytes sum to 0 modulo 256. Owns the
// serial port on its thread; replies are reassembled from the bytes the port delivers.
class RS232Protocol : public ProtocolEngine
{
    Q_OBJECT
public:
    static constexpr int kFrameLength = 10;

    // The one serial engine, created on first use; registers itself with Global.
    static RS232Protocol *instance();

    // Own instances are for tests; the newest engine is the one Global uses.
    explicit RS232Protocol(QObject *parent = nullptr);
    ~RS232Protocol() override;

    // Opens the port (any thread; waits for the engine thread). 8 data bits, no parity,
    // one stop bit, no flow control. A port already open is closed first. On failure
    // errorText receives the port's error and false is returned.
    bool open(const QString &portName, qint32 baudRate, QString *errorText = nullptr);
    // Closes the port and drops frames not yet sent (any thread; waits).
    void close();
    bool isOpen() const { return m_open; }

    // ---- frame codec -------------------------------------------------------------------
    static QByteArray buildFrame(uint od, quint8 cmd, quint32 data, quint8 nodeId);
    // Checksum of bytes 0 to 8: the two's complement of their 8-bit sum.
    static quint8 frameChecksum(const QByteArray &frame);
    // True for ten bytes summing to 0 modulo 256.
    static bool checkFrameChecksum(const QByteArray &frame);
    static uint odFromFrame(const QByteArray &frame);
    // Bytes 1 to 8: the SDO payload of a frame.
    static QByteArray payloadFromFrame(const QByteArray &frame);

    // Test seam: the bytes as if the port had delivered them (engine thread).
    void receiveBytes(const QByteArray &bytes);

    // ---- text bootloader (RS232 firmware download, rs232download.cpp) ---------------------
    // A block of the image, sent in pieces of kBootPieceSize bytes and closed by "\r".
    static constexpr int kBootBlockSize = 4120;
    static constexpr int kBootPieceSize = 20;
    // Wait after "go" before the drive's result is read.
    static constexpr int kBootResultDelayMs = 300;
    // Tests may shorten that wait (a negative value restores the default).
    static void setBootResultDelayOverride(int ms);
    static int bootResultDelayMs();

    // Why an image and kind cannot go through the text bootloader (empty when they can): no
    // kind, no whole block, or bytes beyond the whole blocks other than one line end.
    static QString bootImageProblem(const QByteArray &image, const QString &kind);
    // Starts (or resumes on a link that just opened) the text bootloader dialogue: refuses
    // an unusable image with a warning and sends nothing then; otherwise stage 1, the
    // greeting "hi\r" and, after the download pause, startBootLoader(). Any thread.
    void greetBootLoader();

    // Bytes written to the port that the system has not taken yet (engine thread).
    qint64 unsentBytes() const;

public slots:
    // The port has new bytes.
    void dealRecvData();
    // Second step of the text bootloader start: asks the running drive to enter its
    // bootloader and starts the watchdog. Does nothing unless an RS232 download is on.
    void startBootLoader();
    // Handles the bootloader's text (the receive path, and once after "go").
    void dealRS232Download();

protected:
    QByteArray encodeRequest(uint od, quint8 cmd, quint32 data) const override;
    bool transmit(const QByteArray &bytes) override;
    void releaseOnThread() override;
    QByteArray framePayload(const QByteArray &payload) const override;

private:
    void processBytes(const QByteArray &bytes);
    // Text bootloader: the receive path's share, and the end of a failed dialogue.
    void receiveBootLoaderText();
    bool bootLoaderActive() const;
    void failBootLoader(const QString &message);
    // Ends the dialogue in stage (idle or failed): disarmed, watchdog and clock stopped.
    void endBootLoader(int stage);
    bool m_bootRetryPending = false;

    MySerialPort *m_port = nullptr;
    std::atomic<bool> m_open{false};
};
