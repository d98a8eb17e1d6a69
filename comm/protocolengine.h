#pragma once
#include "core/engineinterface.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <atomic>
#include <functional>

class QThread;
class QTimer;

// What the serial and the CAN engine share: one request outstanding at a time, each
// reply decoded and answered by the next request (the poll cycle of protocol modes 0
// and 1), queued writes between polls, segmented string uploads, request pacing and
// the repeat of the last request.
//
// The engine lives on a thread of its own. Every public call may come from any thread
// and is posted to that thread, so frames leave in the order they were asked for.
// A transport (serial frame, CAN payload) derives from this class: it encodes a request,
// transmits bytes, and hands every received reply to handleReply() as an 8-byte SDO
// payload (command byte, index low, index high, subindex, 4 data bytes).
//
// Requests are paced: a request asked for when the previous frame left less than
// pacingWindowMs() ago waits pacingSleepMs() on a precise single-shot timer (not in
// firmware download mode). Frames keep their order while they wait.
class ProtocolEngine : public EngineInterface
{
    Q_OBJECT
public:
    // Default timing; tests may override it (a negative value restores the default).
    static constexpr int kPacingSleepMs = 10;
    static constexpr int kPacingWindowMs = 10;
    static int pacingSleepMs();
    static int pacingWindowMs();
    static void setPacingOverride(int sleepMs, int windowMs);

    // Bounds of a segmented string upload that announced no size (or a larger one than
    // fits): no object of a dictionary comes near them. Past either bound the upload ends
    // as a failed read. Tests may override them (a negative value restores the default).
    static constexpr int kUploadLimitBytes = 1024;
    static constexpr int kUploadLimitMs = 3000;
    static int uploadLimitBytes();
    static int uploadLimitMs();
    static void setUploadLimitOverride(int bytes, int ms);
    // Bounds of the upload of the drive's scope recording. Its bytes: what the recorder was
    // set to record (sample count x row bytes) when the count is known, whatever the drive
    // announces; else the size announced, at most kScopeUploadLimitBytes. Its pace: no
    // segment (or reply to a request slipped in between two) in place for kScopeStallMs,
    // while the drive answers with something else, is a stall. A slow drive is no stall:
    // one answering within the supervision tick places a segment every tick or two. Past
    // either bound the upload ends as failed. Tests may override the stall time (a
    // negative value restores the default).
    static constexpr int kScopeUploadLimitBytes = 64 * 1024;
    static constexpr int kScopeStallMs = 2000;
    static int scopeStallMs();
    static void setScopeStallOverride(int ms);

    // Supervision's repeats of a text read: a drive slower than the supervision tick is
    // still answering a running upload, so its first two silent ticks send nothing; later
    // ones read the text again from its start, at most kMaxUploadRestarts times, and then
    // the read ends as failed and the cycle goes on.
    static constexpr int kMaxUploadRestarts = 3;
    // The answers of a request's copies still due hold the next request until the last
    // copy's answer was due and this part of a supervision tick more (the drive's jitter).
    static constexpr double kQuietTicks = 0.5;
    static int quietMs();
    // A segment reply names neither its object nor its place in the text, and a segment
    // request given up (a repeat read the text again, a read failed) may be answered at any
    // time later, inside another upload. So a text is taken only when two consecutive reads
    // of its object on the link give the same bytes, and neither read left while a segment
    // given up was still unanswered (such a read counts as one that differs). A polled text waits
    // for its next read in the cycle (no request more); a text read otherwise is read once
    // more at once. The kMaxTextReads'th read in a row that differs from the one before is
    // a failed read.
    static constexpr int kMaxTextReads = 4;

    ~ProtocolEngine() override;

    // Send one request for od: command byte and 32-bit data. Any thread.
    void write(uint od, quint8 cmd, quint32 data);
    // Send raw bytes and remember them as the last frame. Any thread.
    void writeArray(const QByteArray &bytes);
    // Send the last frame again as it is. Any thread.
    void resend();

    // EngineInterface
    void postWrite(uint od, quint8 cmd, quint32 data) override;
    void postResend() override;
    void postSelectListA() override;
    void postResetScopeBuffers() override { resetScopeBuffers(); }
    void postReadFormulaInputs(quint32 start) override;

    // Runs f on the engine's thread and waits for it (directly when already there).
    // Used by open/close of a link and by tests to look at the engine's state.
    void runOnEngineThread(const std::function<void()> &f);

    // ---- firmware download (object-based on RS485 and CAN) -------------------------------
    // Pause before the stop, clear and initiate requests and before the end after the
    // start command; the download clock emits at most every kDownloadClockMs.
    static constexpr int kDownloadPauseMs = 200;
    static constexpr int kDownloadClockMs = 10;
    // Tests may shorten the pause (a negative value restores the default).
    static void setDownloadPauseOverride(int ms);
    static int downloadPauseMs();

    // The image to download and the firmware kind named by the firmware file's header, set
    // by the download page on the engine's thread (runOnEngineThread) before a download
    // starts. Only the RS232 text bootloader sends the kind; the CAN engine just keeps it.
    QByteArray m_firmwareImage;
    QString m_firmwareKind;
    // Hands image and kind over on the engine's thread (any thread; waits for it). Refused
    // (false, nothing changes) while a download of this engine is armed or running: the
    // image a transfer cuts its segments from never changes under it.
    bool setFirmware(const QByteArray &image, const QString &kind);
    // True while a download dialogue this engine serves is armed (see
    // DownloadConnectionChecker::arm).
    bool firmwareLocked() const;
    // Object download: offset of the next segment's first byte; text bootloader: index of
    // the next block. The download page sets it to 0 at each start.
    std::atomic<int> m_downloadPos{0};

    // Starts the download clock unless it runs (engine thread: the receive path).
    void startDownloadTimer();
    // Stops the download clock and voids pauses of the running download. Any thread: the
    // clock is stopped on the engine thread.
    void stopDownloadTimer();
    bool isDownloadClockRunning() const { return m_downloadClockRunning; }

    // One segment of the program data from pos: control byte (toggle (pos & 1), trailing
    // bytes without data, last flag) and up to seven image bytes, zero-filled. last is set
    // when fewer than seven image bytes remain from pos.
    static QByteArray buildDownloadSegment(const QByteArray &image, int pos, bool *last);

    // ---- SDO payload codec (shared by both links) ----------------------------------
    static QByteArray buildPayload(uint od, quint8 cmd, quint32 data);
    static uint odFromPayload(const QByteArray &payload);
    // The value a reply carries, by the reply's command byte and the command byte of
    // the request it answers. ok is false for an abort reply (the value is its code).
    // A read reply that does not indicate its size (0x42) carries objectBytes bytes (1, 2
    // or 4: the object's size in the dictionary; anything else reads one byte).
    static quint32 decodeReply(const QByteArray &payload, quint8 requestCmd, bool *ok = nullptr, int objectBytes = 1);
    // Data bytes in an upload segment reply with command byte c.
    static int segmentLength(quint8 c) { return 7 - ((c >> 1) & 7); }

    // ---- state of the last request (read on the engine thread) ---------------------
    quint8 lastCmd() const { return m_request.cmd; }
    uint lastOD() const { return m_request.od; }
    quint32 lastData() const { return m_request.data; }
    QByteArray lastFrame() const { return m_lastFrame; }
    int segmentState() const { return m_segmentState; }
    QByteArray uploadBuffer() const { return m_uploadBuffer; }
    int pollListSelector() const { return m_pollListSelector; }
    int pendingFrames() const { return m_outQueue.size(); }
    // When the last frames left (monotonic nanoseconds, oldest first, at most
    // kSendTimesKept of them): what the pacing did, for tests and benchmarks.
    static constexpr int kSendTimesKept = 512;
    // The clock of those times (std::chrono::steady_clock, nanoseconds).
    static qint64 monotonicNs();
    QList<qint64> sendTimes() const { return m_sendTimes; }

    // States of a segmented string upload.
    enum SegmentState { NoUpload = 0, UploadRunning = 1, UploadComplete = 2 };

    // ---- scope capture ------------------------------------------------------------------
    // Empties the buffers of a drive-recorded upload (after its end). Any thread: it runs
    // on the engine's thread, before any request asked for after it.
    void resetScopeBuffers();
    // Upload bytes received so far and the first byte not yet decoded (engine thread).
    QByteArray scopeBuffer() const { return m_scope_ba; }
    int scopeParsePos() const { return m_scopeParsePos; }

signals:
    void sigProgress(int progress);
    void sigShowMsg(QString title, QString message);
    void updateDownloadTime(qlonglong time);

protected:
    explicit ProtocolEngine(const QString &threadName, QObject *parent = nullptr);

    // Moves the engine to its thread and starts it; the derived constructor calls it last.
    void startThread();
    // Stops the thread after releaseOnThread() ran there; the derived destructor calls it first.
    void stopThread();
    // Runs on the engine thread before it stops: release the link objects living there.
    virtual void releaseOnThread() {}

    // True for the CAN engine: a few diagnostic lines differ between the links.
    virtual bool isCanEngine() const { return false; }

    // ---- transport -------------------------------------------------------------------
    virtual QByteArray encodeRequest(uint od, quint8 cmd, quint32 data) const = 0;
    virtual bool transmit(const QByteArray &bytes) = 0;
    // Drops frames still waiting for their pacing slot and forgets those awaiting answers
    // (a link closes or opens).
    void clearPendingFrames();

    // ---- receive -----------------------------------------------------------------------
    // One reply: payload is the 8-byte SDO payload, raw the bytes as received (for the
    // diagnostics). Decodes it and runs the handler of the protocol mode.
    void handleReply(const QByteArray &payload, const QByteArray &raw);
    // The received bytes could not be read as a reply: ask again. A string upload
    // starts over from its read request, anything else repeats the last frame.
    void repeatAfterBadInput();
    // Supervision's repeat: the last request again (a string upload starts over).
    void repeatLastRequest();

    // Whether a reply can answer the read or segment request requestCmd of m_request.od (protocol
    // modes 0 and 1): a read reply the table knows (on CAN of the object's size where the
    // reply indicates one), a segment within the upload's bounds (on CAN with the toggle
    // of its request). False with the abort code and the reason otherwise.
    bool checkReadReply(const QByteArray &payload, quint8 requestCmd, quint32 *code, const char **why) const;
    // Whether the upload segment with command byte c may follow have bytes of an upload:
    // with the toggle expected (-1: not checked), not past limitBytes, not after limitMs on
    // clock (when it runs). False with the abort code and the reason otherwise.
    static bool segmentFits(quint8 c, int expectedToggle, qint64 have, qint64 limitBytes, const QElapsedTimer &clock,
                            qint64 limitMs, quint32 *code, const char **why);
    // Ends the read of m_request.od as failed with code: the CAN engine aborts the transfer, the
    // read is passed on as refused (nothing stored) and the cycle goes on.
    void failRead(quint32 code, const char *why);
    // A segmented upload has ended: false when its text is not taken (ended short of the
    // size announced, or not the text the last read of the object gave); the read then
    // failed or runs again.
    bool textAccepted();
    // Reads the text of m_request.od again from its start, counting on the checks of the read.
    void readTextAgain();

    // Reply decoding with its effects on the upload state (see decodeReply).
    quint32 parseReply(const QByteArray &payload, quint8 cmd, bool *ok);
    int appendUploadSegment(const QByteArray &payload, quint8 cmd);

    // ---- poll cycle (protocol modes 0 and 1) -----------------------------------------------
    void handleNormalState(uint recvOD, quint32 data, bool ok);
    void handleFormulaState(uint recvOD, quint32 data, bool ok);
    // Starts reading the formula inputs from the first (engine thread), unless start is
    // not the latest start or a scope capture or download owns the link meanwhile.
    void readFormulaInputs(quint32 start);
    // Reads the next object of poll list A or B in turn; false when both are empty.
    bool pollNextOD();
    // Sends the oldest queued write (writes of the objects in held stay queued); false when
    // nothing was sent.
    bool writeNextOD(const QList<uint> &held = {});
    // Reads and removes the first object of the read-once list; false when it is empty.
    bool readQueuedOD();
    // Polling from the head of list A (list B when A is empty).
    void restartPolling();

    // ---- firmware download (enginedownload.cpp) ----------------------------------------------
    // The link's frame around an SDO payload sent as it is (download segments).
    virtual QByteArray framePayload(const QByteArray &payload) const { return payload; }
    // The object download's stage word for the link in use; nullptr on RS232.
    std::atomic<int> *objectDownloadStage() const;
    // Sends a request after the download pause, unless the download it belongs to has
    // moved on meanwhile (other stage, stopped, ended, link closed or mode changed).
    void writeAfterPause(std::atomic<int> *stage, uint od, quint8 cmd, quint32 data);
    bool downloadStillOn(quint32 run, std::atomic<int> *stage, int stageValue, int connectionType) const;
    // The download is over: the dialogue of the link in use is no longer armed.
    void disarmLinkDialogue();
    // Ends a download in failure: stage, watchdog and clock stopped, message shown.
    void failObjectDownload(std::atomic<int> *stage, int stageValue, quint32 abortCode);
    // Ends a download that succeeded: stage 0, watchdog and clock stopped, reading again.
    void finishDownload(std::atomic<int> *stage);
    // True when the reply acknowledges the segment last sent (or the initiate before it).
    bool isSegmentAck(const QByteArray &payload) const;
    // A text of the download translated in the context of the engine's own class.
    QString engineText(const char *source) const;
    void onDownloadClockTick();
    void stopDownloadClockHere();

    QTimer *m_downloadClock = nullptr;
    qint64 m_downloadStartMs = 0;
    std::atomic<bool> m_downloadClockRunning{false};
    // Changes whenever a download starts or ends: pauses of an older one send nothing.
    std::atomic<quint32> m_downloadRun{0};
    // Toggle of the last segment sent; -1 while the initiate is the last request.
    int m_segmentToggle = -1;
    // The start command was answered and the closing pause runs.
    bool m_downloadFinishing = false;

    // ---- other protocol modes: filled in by the scope capture and the firmware download --
    virtual void handleScopeComputerState(uint recvOD, quint32 value, bool ok);
    virtual void handleScopeDriverState(const QByteArray &payload, quint32 value, bool ok);
    virtual void handleDownloadReply(const QByteArray &payload);
    // Appends the data bytes of one segment reply of the scope buffer, emits the values of
    // every sample row it completes and returns its number of data bytes (0 to 7).
    int parseScopeSamples(const QByteArray &payload);

    void emitReply(uint od, quint32 data, const QByteArray &ba, bool ok);

    // The request in flight: every reply is held against it. A text read is one request per
    // frame it sends (the read, then each segment request); cmd then names the segment
    // request in flight.
    struct Request
    {
        quint8 cmd = 0;
        uint od = 0;
        quint32 data = 0;
        // The link session (Global::linkSession) it was sent in: every reply is passed on
        // with it, and a value it carries is stored only while that session is open.
        int session = 0;
        // Times it was sent again (supervision, unreadable input), and supervision's silent
        // ticks since it was asked for.
        int repeats = 0;
        int silentTicks = 0;
        // A write that makes the drive act (record, save, initialise, reboot, store): sent
        // once; supervision awaits its answer and never sends it again.
        bool command = false;
        // The command byte its frame carries (cmd moves on to the next segment request once
        // a segment came).
        quint8 sentCmd = 0;
        // Copies of its frame that have left, answers taken for them (input that could not
        // be read counts as an answer it replaced), and when the first and the last copy left.
        int sent = 0;
        int answered = 0;
        qint64 firstSentNs = 0;
        qint64 lastSentNs = 0;
    };
    Request m_request;
    // A drive answers every frame it gets, in the order it got them; the serial frame has no
    // sequence number. So once a request was sent more than once (supervision, unreadable
    // input), or a segment request was given up before its answer came, the answers of its
    // copies are still due (m_owed of m_owedRequest): they are dropped as they come, until
    // every copy was answered or the line has been quiet past the time the last copy's
    // answer was due (m_quietDeadlineNs). Then nothing is owed. A request that could take
    // one of them for its own (of the same object; any, after a segment request) is held
    // (m_heldFrame) until then; a request of another object leaves at once, its answer told
    // apart by the object it names. Whatever arrives before a request has left answers
    // nothing and is dropped.
    Request m_owedRequest;
    int m_owed = 0;
    // Copies of the request after it, owed once those are done (m_owed is one request's).
    Request m_nextOwedRequest;
    int m_nextOwed = 0;
    void setOwed(const Request &r, int count);
    // Whether an answer owed could be taken for request r's own.
    bool mayTakeOwedAnswer(const Request &r) const;
    QByteArray m_heldFrame;
    QTimer *m_quietTimer = nullptr;
    // When an answer (taken, or of a copy owed) last came (monotonic nanoseconds).
    qint64 m_lastAnswerNs = 0;
    // The reply last taken for a request in polling or PC sampling.
    QByteArray m_lastTakenReply;
    // Whether reply may answer a frame of request r (loosely: the value is not looked at): a
    // refusal of its object or, for a segment request, any refusal; a read reply to a read;
    // a write acknowledgement of its object to a write; a segment to a segment request.
    static bool fitsRequest(const Request &r, const QByteArray &reply);
    // A reply came while a request is held: it answers a copy owed (dropped; the held
    // request leaves once none is owed) or nothing (dropped). True when it was handled so.
    bool drainOwedAnswer(const QByteArray &reply);
    // The held request leaves: every copy was answered (drained), or the line was quiet.
    void releaseHeldRequest(bool drained);
    // Starts the quiet time: the last copy's answer is due as long after it left as the
    // answer taken came after the first copy (the drive's own time, at most), and kQuietTicks
    // of a supervision tick more.
    void startQuietTimer();
    qint64 m_quietDeadlineNs = 0;
    // The reply is taken for the request in flight: frames of it still waiting to leave are
    // not sent, and the drive's answer time is noted. False when it has no copy left
    // unanswered (it has not left yet, or the reply is one answer too many).
    bool takeAnswerFrame();
    // The reply counts for supervision as the drive's answer to what was asked.
    static void noteDriveAnswered();
    // The encoded frame of the request in flight.
    QByteArray m_requestFrame;
    // The drive's own time in answering the frames of the running text read (nanoseconds):
    // a slow drive's read is not cut short by the bound on the upload's time.
    qint64 m_uploadDriveNs = 0;
    QByteArray m_lastFrame;
    QByteArray m_rxBuffer;
    int m_pollListSelector = 0;
    int m_segmentState = NoUpload;
    QByteArray m_uploadBuffer;
    // Size the drive announced for the running string upload (-1: none) and its clock.
    qint64 m_uploadAnnounced = -1;
    QElapsedTimer m_uploadClock;
    // Width in bytes of the object the last read asks for (from its data type; 0: none).
    int m_readBytes = 0;
    // The running text read: times supervision began it again.
    int m_uploadRestarts = 0;
    // The running text read left while a segment request given up was still unanswered (the
    // line fell quiet first): that segment may yet land in it, so it is not one of the two
    // reads of the text that must agree.
    bool m_textReadTainted = false;
    // Per text object, on the link session m_textsSession: the text its last complete read
    // gave, and how many reads in a row gave a text the read before did not.
    struct TextReads
    {
        bool seen = false;
        QByteArray last;
        int differing = 0;
    };
    QHash<uint, TextReads> m_textReads;
    int m_textsSession = -1;
    QByteArray m_lastRaw;
    QThread *m_thread = nullptr;
    // Drive-recorded scope upload: bytes received, first byte not yet decoded, and whether
    // no segment of the current upload has been decoded yet.
    QByteArray m_scope_ba;
    int m_scopeParsePos = 0;
    bool m_isFirstScopeRead = true;
    // The current upload has ended (last segment, abort or no channel): a segment reply
    // arriving after it is a late copy, never part of the recording.
    bool m_scopeUploadEnded = false;
    // The bytes the current upload may bring (see kScopeUploadLimitBytes) and the size the
    // drive announced (-1: none); the time since a reply last came in place (invalid while
    // none is awaited); the last segment taken, decoded only once the next one has come in
    // place (or the upload ends), so a segment found out of place by its successor never
    // becomes samples.
    qint64 m_scopeUploadLimit = 0;
    qint64 m_scopeUploadAnnounced = -1;
    QElapsedTimer m_scopeStallClock;
    QByteArray m_heldScopeSegment;

private:
    template<typename F> void post(F &&f);
    void queueFrame(const QByteArray &bytes);
    void flushFrames();
    void onPaceTimeout();
    void sendNow(const QByteArray &bytes);
    bool onEngineThread() const;

    // Scope capture helpers (enginescope.cpp).
    // Passes on the reply to a request interleaved into a scope capture; false when the
    // caller must stop there (a string read asks for its next segment, a stray reply).
    bool passOnInterleaved(uint recvOD, quint32 value, bool ok, uint *answered);
    void passOnScopeReply(uint od, quint32 value, const QByteArray &ba, bool ok);
    void endScopeUpload(int state, int n);
    // The upload is over (complete, refused, failed or without channel): the window is told.
    void finishScopeUpload();
    // Ends the upload as failed (the scope window says so): the CAN engine aborts the
    // transfer; the held segment is decoded first when keepHeld (it came in place).
    void failScopeUpload(quint32 code, const char *why, bool keepHeld, int fault); // fault: ScopeUploadFault
    // Decodes the held segment, if any.
    void decodeHeldScopeSegment();
    // A reply that does not move the upload on: when none has come in place for the stall
    // time, the upload ends as failed here (true).
    bool failIfScopeUploadStalled();
    // Where PC sampling resumes after interleaved requests; the segment reply and stage
    // kept while requests interleave the buffer upload.
    uint m_scopeResumeOD = 0;
    QByteArray m_savedScopeReply;
    quint32 m_savedScopeValue = 0;
    bool m_savedScopeOk = true;
    int m_savedScopeState = 0;

    QTimer *m_paceTimer = nullptr;
    QElapsedTimer m_sendClock;
    QList<QByteArray> m_outQueue;
    QList<qint64> m_sendTimes;
};
