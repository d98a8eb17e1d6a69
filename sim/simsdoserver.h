#pragma once
#include "sim/simobjecttable.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>

// SDO server of the simulated drive: one 8-byte request payload in, at most one
// 8-byte reply payload out. The same bytes travel on CAN and, framed, on the serial line.
// Holds the upload and download sessions, the program download state and the
// object-level fault settings. No timers and no I/O: the drive around it does those.
class SimSdoServer
{
public:
    enum class Action {
        None,
        EnterBootloader,   // 0x55AA written to 2FFF00
        Reboot,            // 0xAA55 written to 2FFF00
        RecordingStarted,  // 1 written to 230007
        RecordingStopped,  // 0 written to 230007
        ProgramStarted,    // program control := start after a download
    };

    struct Outcome
    {
        QByteArray reply;  // 8 bytes, or empty for no reply
        Action action = Action::None;
        QString note;      // short description for the request log
    };

    enum class ProgramState { Running, Stopped, Cleared, Loaded };

    explicit SimSdoServer(SimObjectTable *table) : m_table(table) {}

    Outcome handle(const QByteArray &payload);

    // Options.
    bool standardWriteAck = false;      // write acknowledgement with zero data instead of the echo
    bool standardDownloadAck = false;   // download segment acknowledgements without the object key
    bool firmwareVersionAbort = false;  // read of 1F5601 aborts with 0x06060000

    // Object-level faults (persist until cleared).
    QHash<quint32, quint32> abortByOd;      // any request to od -> abort code
    // Read of od -> this reply byte, value in the data field; segment request carrying od
    // (230060, 230070) -> the segment served with this command byte.
    QHash<quint32, quint8> replyByteByOd;
    // Writes of od above the value are stored as the value; the echo carries what is stored.
    QHash<quint32, quint32> clampByOd;
    QSet<quint32> expeditedOd;              // text/domain read of od -> expedited reply

    // Upload segment faults (persist until cleared, the toggle count runs down).
    int wrongToggleSegments = 0;    // the next N segments carry the other toggle bit
    int extraSegments = 0;          // every upload sends N full segments more than announced
    bool endlessUpload = false;     // uploads announce no size and never end
    qint64 announcedSize = -1;      // >= 0: every segmented upload announces this size (0x41)
    int stallAfterSegments = 0;     // > 0: after N segments every segment request gets the Nth again
    void clearSegmentFaults();

    // Scope recording buffer: raw bytes when set, otherwise a ramp over the channels
    // (byte widths) and rows configured here; empty widths or rows <= 0 fall back to
    // the channel mapping objects 230001..230006 and the row count 23000A.
    QByteArray scopeRaw;
    QVector<int> scopeWidths;
    int scopeRows = 0;
    QByteArray scopeBuffer() const;
    QVector<int> effectiveScopeWidths() const;
    int effectiveScopeRows() const;
    // Sample of row r (0-based), channel c (0-based, in slot order) with width w bytes.
    static quint32 rampValue(int row, int channel, int width);

    // Program download.
    ProgramState programState() const { return m_programState; }
    void setProgramState(ProgramState state) { m_programState = state; }
    QByteArray firmwareImage() const { return m_image; }

    void resetSessions();

    static QByteArray abortPayload(quint32 od, quint32 code);
    static QByteArray payload(quint8 cmd, quint32 od, quint32 data);
    static quint32 odOf(const QByteArray &payload);
    static quint32 dataOf(const QByteArray &payload);
    static quint32 crc32(const QByteArray &data);

private:
    Outcome handleRead(quint32 od);
    Outcome handleUploadSegment(quint8 cmd, quint32 od);
    Outcome handleExpeditedWrite(const QByteArray &request);
    Outcome handleDownloadInitiate(const QByteArray &request);
    Outcome handleDownloadSegment(const QByteArray &request);
    Outcome programControl(const QByteArray &request, quint32 value);
    Outcome abort(quint32 od, quint32 code, const QString &why);
    // The bytes the running upload serves, past the announced data when a fault says so.
    QByteArray servedUploadData() const;
    // Applies the segment faults to the segment about to be sent (its last flag, whether its
    // toggle bit is to be wrong); returns a note for the log.
    QString shapeSegment(bool *last, bool *wrongToggle);

    SimObjectTable *m_table;

    struct Upload
    {
        bool active = false;
        quint32 od = 0;
        QByteArray data;
        int pos = 0;
        int expectedToggle = 0;
        bool anyServed = false;
        int served = 0;
        QByteArray lastSegment;
    } m_upload;

    struct Download
    {
        bool active = false;
        quint32 od = 0;
        QByteArray data;
        int expectedToggle = 0;
        bool anyReceived = false;
        bool complete = false;
        QByteArray lastAck;
    } m_download;

    ProgramState m_programState = ProgramState::Running;
    QByteArray m_image;
};
