#pragma once
#include "sim/simobjecttable.h"
#include "sim/simsdoserver.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QCanBusFrame>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

class QCanBusDevice;
class QSerialPort;
class QTimer;
class SimPty;

// The simulated drive: an object table, the SDO server, the serial frame and the CAN
// links, the RS232 text bootloader, the scope recorder, fault injection and a request
// log. Lives on one thread (its own or the caller's); every call must come from that
// thread (SimDriveHost posts calls from other threads).
class SimDrive : public QObject
{
    Q_OBJECT
public:
    enum class Mode { Application, Bootloader };

    struct LogEntry
    {
        qint64 ms = 0;      // since the drive was created
        QString link;       // requests: "serial", "can", "text"; the drive's own events: "drive"
        QByteArray bytes;   // the request as received (frame, payload or text line)
        QString note;       // what the drive made of it
    };

    static constexpr int kDefaultNode = 1;
    static constexpr int kDefaultGapMs = 20;
    static constexpr int kBlockSize = 4120;

    explicit SimDrive(QObject *parent = nullptr);
    ~SimDrive() override;

    // --- set-up --------------------------------------------------------------------
    // Loads the dictionary, adds the built-in objects and fills default values.
    bool loadDictionary(const QString &dat3Path, QString *error);
    bool loadOverrides(const QString &path, QString *error);
    SimObjectTable &objects() { return m_table; }
    SimSdoServer &sdo() { return m_sdo; }

    // Serial links address nodes 0..255, CAN nodes 1..127 (the caller checks the range).
    void setNodeId(int node) { m_node = node & 0xFF; }
    int nodeId() const { return m_node; }
    void setAnyNode(bool any) { m_anyNode = any; }
    void setFrameGapMs(int ms);
    // Emulated wire time: each serial reply is delayed by bytes * 10 / baud (0 = off).
    void setWireBaud(int baud) { m_wireBaud = baud; }

    // Opens a pseudo-terminal; linkPath (may be empty) gets a symbolic link to its slave.
    bool openPty(const QString &linkPath, QString *error);
    QString ptyPath() const;
    bool openSerialDevice(const QString &name, int baud, QString *error);
    bool openCan(const QString &plugin, const QString &interfaceName, QString *error);
    void closeLinks();

    // --- in-process links ------------------------------------------------------------
    // Bytes as if received on the serial line; replies leave by sigSerialOut.
    void feedSerial(const QByteArray &bytes);
    // Takes at once every byte waiting on the pseudo-terminal, as its notifier would later:
    // once the other side's write has returned, the drive has seen and answered all of it.
    void takeSerialInput();
    // One CAN frame as if received; replies leave by sigCanOut.
    void feedCanFrame(const QCanBusFrame &frame);
    // An SDO request payload on 0x600 + node.
    void feedCan(const QByteArray &payload);

    // --- control channel ---------------------------------------------------------------
    // Runs one text command (see helpText()) and returns its acknowledgement:
    // "ok ..." or "error: ...".
    QString execute(const QString &commandLine);
    // The "segment" command: upload segment faults (see helpText()).
    QString segmentCommand(const QStringList &args);
    static QString helpText();

    // Faults on the replies (both links unless noted).
    void dropReplies(int count);
    void silence(int ms);                      // requests are ignored, nothing is sent
    void setReplyDelay(int ms);                // every reply (0 = off)
    void corruptNextReplies(int count);        // serial: wrong checksum; CAN: 7-byte payload
    void splitNextReply(int pieces, int gapMs);// serial
    void coalesceNextReplies();                // the next two replies leave in one write
    void duplicateNextReply(int lateMs);
    void duplicateNextReplies(int lateMs, int count); // each of the next count replies twice
    // One reply leaves lateMs late, once: the next reply, or with od >= 0 the next one to a
    // request of od, or with segment > 0 the one to the segment'th segment request of the
    // next upload of od. Replies to later requests leave at their time, before it.
    // lateMs < 0 disarms it.
    void lateReply(int lateMs, qint64 od = -1, int segment = 0);
    // The same late reply (to the segment'th segment request of the next upload of od),
    // held until a chosen moment of another upload: it leaves right before the answer to
    // the intoSegment'th segment request of the intoRead'th upload of intoOd begun at least
    // lateMs after it was held, so that it lands inside that upload's text.
    // With count 2 the reply to that segment request of each of the next two uploads of od
    // is held: the first leaves inside the intoRead'th upload of intoOd, the second inside
    // the one after it.
    void lateReplyInto(int lateMs, quint32 od, int segment, quint32 intoOd, int intoRead, int intoSegment,
                       int count = 1);
    // The next reply to a request of od is lost, once: to any request, a read (ccs 0x40) or
    // a write (ccs 0x20) only; with segment > 0 the one to the segment'th segment request of
    // od's next upload. od < 0 disarms it.
    enum class LoseWhat { Any, Read, Write };
    void loseReply(qint64 od, int segment = 0, LoseWhat what = LoseWhat::Any);
    void sendStray(quint32 od, quint32 value); // an unsolicited read reply
    // The same unsolicited read reply every ms ms, as another client on the bus would get
    // it (ms <= 0 stops it).
    void sendStrayEvery(int ms, quint32 od, quint32 value);
    void sendCanFrame(quint32 id, const QByteArray &data, bool extended);
    bool sendForeign(const QString &kind, QString *error); // emcy, pdo, nmt, other, ext
    void clearFaults();

    // Object faults and values.
    void setAbort(quint32 od, quint32 code) { m_sdo.abortByOd.insert(od, code); }
    // Writes of od above max store max, and the echo carries it (max < 0: off).
    void setClamp(quint32 od, qint64 max);
    void clearAbort(quint32 od) { m_sdo.abortByOd.remove(od); }
    void setReplyByte(quint32 od, quint8 byte) { m_sdo.replyByteByOd.insert(od, byte); }
    void clearReplyByte(quint32 od) { m_sdo.replyByteByOd.remove(od); }
    void setExpedited(quint32 od, bool on);
    bool setValue(quint32 od, const QString &text, QString *error);
    quint32 numericValue(quint32 od) const;
    QByteArray bytesValue(quint32 od) const;

    // Options.
    void setStandardWriteAck(bool on) { m_sdo.standardWriteAck = on; }
    void setStandardDownloadAck(bool on) { m_sdo.standardDownloadAck = on; }
    void setFirmwareVersionAbort(bool on) { m_sdo.firmwareVersionAbort = on; }
    void setRebootSilenceMs(int ms) { m_rebootMs = qMax(0, ms); }

    // Scope recorder.
    void setScopeRecordMs(int ms) { m_recordMs = qMax(0, ms); }
    void setScopeChannels(const QVector<int> &widths) { m_sdo.scopeWidths = widths; }
    void setScopeRows(int rows) { m_sdo.scopeRows = rows; }
    void setScopeRaw(const QByteArray &raw) { m_sdo.scopeRaw = raw; }
    QByteArray scopeBuffer() const { return m_sdo.scopeBuffer(); }

    // Text bootloader.
    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    void setBootDelays(int eraseMs, int programMs, int goMs);
    void setBootKind(const QString &kind) { m_bootKind = kind; }   // empty: any kind is right
    void setBootCorruptBlock(int index) { m_bootCorruptBlock = index; } // -1: none
    void setBootResult(int result) { m_bootResult = result; }
    // Echo every command line and print a line before the answer to the kind.
    void setBootChatty(bool on) { m_bootChatty = on; }
    QByteArray bootloaderImage() const { return m_bootImage; }

    // The image received by the object-based download.
    QByteArray firmwareImage() const { return m_sdo.firmwareImage(); }
    static QString imageReport(const QByteArray &image); // "<length> <sha256>"

    // Request log.
    QVector<LogEntry> requestLog() const { return m_log; }
    QString requestLogText() const;
    void clearLog() { m_log.clear(); }
    void setEchoLog(bool on) { m_echoLog = on; } // also emit each entry by sigLogLine

    // Builds a serial frame around an 8-byte payload: node, payload, checksum.
    static QByteArray serialFrame(quint8 node, const QByteArray &payload);
    static bool checksumOk(const QByteArray &frame);

signals:
    void sigSerialOut(const QByteArray &bytes);
    // Every CAN frame the drive sends (id, payload, extended identifier).
    void sigCanOut(quint32 id, const QByteArray &payload, bool extended);
    void sigLogLine(const QString &line);

private:
    enum class Link { Serial, Can };

    struct Outgoing
    {
        Link link = Link::Serial;
        QByteArrayList chunks;      // serial: one chunk of bytes; CAN: one payload per frame
        quint32 canId = 0;
    };

    void onSerialBytes(const QByteArray &bytes);
    void receiveSerial(const QByteArray &bytes);
    void processSerial();
    void onGapTimeout();
    void handleSerialFrame(const QByteArray &frame);
    void handleCanFrames();
    void handleSdo(Link link, const QByteArray &payload, const QByteArray &raw, quint8 node, quint32 canIdBase);
    void applyAction(SimSdoServer::Action action, Link link);

    void processBootText();
    void handleBootLine(const QByteArray &line);
    void bootSay(const QString &text, int delayMs);

    void sendReply(Outgoing out, bool isFrame, int extraDelayMs = 0);
    // The extra delay of the reply to this request (see lateReply); disarms it when taken.
    // -1: the reply is held for a later upload (see lateReplyInto).
    int lateDelayFor(const QByteArray &payload);
    // Whether the reply to this request is the one loseReply armed; disarms it when taken.
    bool loseFor(const QByteArray &payload);
    // Sends the reply held by lateReplyInto when payload is the request it waits for (true).
    bool releaseHeldInto(const QByteArray &payload);
    // The answer to that request follows the held reply this much later.
    static constexpr int kAfterHeldReplyMs = 15;
    void writeOut(const Outgoing &out);
    void writeSerialNow(const QByteArray &bytes);
    void writeCanNow(quint32 id, const QByteArray &payload, bool extended);

    bool silenced() const { return m_clock.elapsed() < m_silentUntil; }
    void log(const QString &link, const QByteArray &bytes, const QString &note);

    SimObjectTable m_table;
    SimSdoServer m_sdo{&m_table};
    QElapsedTimer m_clock;

    int m_node = kDefaultNode;
    bool m_anyNode = false;
    int m_gapMs = kDefaultGapMs;
    int m_wireBaud = 0;
    // Wire emulation of the requests: when the line is free again (ns of m_wireClock).
    QElapsedTimer m_wireClock;
    qint64 m_wireInFreeNs = 0;

    SimPty *m_pty = nullptr;
    QSerialPort *m_port = nullptr;
    QCanBusDevice *m_can = nullptr;

    QByteArray m_rx;
    QTimer *m_gapTimer = nullptr;
    Mode m_mode = Mode::Application;

    // faults
    int m_dropCount = 0;
    qint64 m_silentUntil = 0;
    int m_delayMs = 0;
    int m_corruptCount = 0;
    int m_splitPieces = 0;
    int m_splitGapMs = 0;
    bool m_coalesce = false;
    bool m_haveHeld = false;
    Outgoing m_held;
    int m_duplicateMs = -1;
    int m_duplicateCount = 0;
    int m_lateMs = -1;
    qint64 m_lateOd = -1;
    int m_lateSegment = 0;
    int m_lateSegmentsSeen = 0;
    qint64 m_loseOd = -1;
    int m_loseSegment = 0;
    int m_loseSegmentsSeen = 0;
    LoseWhat m_loseWhat = LoseWhat::Any;
    QTimer *m_strayTimer = nullptr;
    // lateReplyInto: the upload the held reply waits for, and the reply while held.
    qint64 m_intoOd = -1;
    int m_intoRead = 0;
    int m_intoSegment = 0;
    int m_intoMs = 0;
    // Replies held, oldest first; how many are to be held in all and how many have left.
    QList<Outgoing> m_intoHeld;
    int m_intoCount = 1;
    int m_intoTaken = 0;
    int m_intoReleased = 0;
    QElapsedTimer m_intoHeldClock;
    int m_intoReadsSeen = 0;
    int m_intoSegmentsSeen = 0;

    // options
    int m_rebootMs = 0;
    int m_recordMs = 200;
    QTimer *m_recordTimer = nullptr;

    // text bootloader
    int m_eraseMs = 50;
    int m_programMs = 20;
    int m_goMs = 20;
    QString m_bootKind;
    int m_bootCorruptBlock = -1;
    int m_bootResult = 0;
    bool m_bootChatty = false;
    bool m_blockMode = false;
    int m_bootBlocks = 0;
    QByteArray m_bootImage;

    QVector<LogEntry> m_log;
    bool m_echoLog = false;
};
