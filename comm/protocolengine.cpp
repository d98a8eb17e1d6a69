#include "comm/protocolengine.h"

#include "core/dataconvert.h"
#include "core/formula.h"
#include "core/global.h"

#include <QDebug>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <chrono>
#include <limits>
#include <mutex>

namespace {

std::atomic<int> s_pacingSleepOverride{-1};
std::atomic<int> s_pacingWindowOverride{-1};
std::atomic<int> s_uploadBytesOverride{-1};
std::atomic<int> s_uploadMsOverride{-1};

// Abort codes of a read that failed its checks here.
constexpr quint32 kAbortToggle = 0x05030000;      // toggle bit not alternated
constexpr quint32 kAbortTimeout = 0x05040000;     // SDO protocol timed out
constexpr quint32 kAbortCommand = 0x05040001;     // command specifier not valid or unknown
constexpr quint32 kAbortLength = 0x06070010;      // length of the data does not match
constexpr quint32 kAbortTooLong = 0x06070012;     // length of the data too high
constexpr quint32 kAbortTooShort = 0x06070013;    // length of the data too low

const QString kVisibleString = QStringLiteral("Visible String");

// Abort code of a text that differs at every read: data cannot be transferred.
constexpr quint32 kAbortTransfer = 0x08000020;

// Silent supervision ticks a text read awaits the answer to its request before it begins
// the read again: a drive answering within the time supervision allows has its texts read.
constexpr int kTextSilentTicks = 2;

// Objects whose write makes the drive act: the recorder's start, save control and motor
// parameters, reboot, store parameters. Each such write is sent once per request.
bool isCommandObject(uint od)
{
    switch (od) {
    case 0x230007:
    case 0x2FF001:
    case 0x2FF003:
    case 0x2FFF00:
    case 0x101001:
        return true;
    default:
        return false;
    }
}

bool isSegmentRequest(quint8 cmd) { return cmd == 0x60 || cmd == 0x70; }

quint32 le32(const QByteArray &p, int pos)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(p.constData() + pos));
}

quint8 byteAt(const QByteArray &p, int pos) { return quint8(p.at(pos)); }

bool isUploadCommand(quint8 cmd) { return cmd == 0x40 || cmd == 0x60 || cmd == 0x70; }

bool isWriteCommand(quint8 cmd) { return cmd == 0x2F || cmd == 0x2B || cmd == 0x23; }

// The bytes an expedited reply carries: all four when the size is not indicated,
// otherwise 4 - n of them. Not an expedited reply: none.
QByteArray expeditedBytes(const QByteArray &payload)
{
    const quint8 c = byteAt(payload, 0);
    if ((c & 0xE0) != 0x40 || !(c & 0x02))
        return QByteArray();
    const int n = (c & 0x01) ? 4 - ((c >> 2) & 3) : 4;
    return payload.mid(4, n);
}

QString hexText(quint32 value, int width) { return QString::number(value, 16).rightJustified(width, QLatin1Char('0')).toUpper(); }

} // namespace

qint64 ProtocolEngine::monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int ProtocolEngine::pacingSleepMs()
{
    const int v = s_pacingSleepOverride.load();
    return v < 0 ? kPacingSleepMs : v;
}

int ProtocolEngine::pacingWindowMs()
{
    const int v = s_pacingWindowOverride.load();
    return v < 0 ? kPacingWindowMs : v;
}

void ProtocolEngine::setPacingOverride(int sleepMs, int windowMs)
{
    s_pacingSleepOverride = sleepMs;
    s_pacingWindowOverride = windowMs;
}

int ProtocolEngine::uploadLimitBytes()
{
    const int v = s_uploadBytesOverride.load();
    return v < 0 ? kUploadLimitBytes : v;
}

int ProtocolEngine::uploadLimitMs()
{
    const int v = s_uploadMsOverride.load();
    return v < 0 ? kUploadLimitMs : v;
}

void ProtocolEngine::setUploadLimitOverride(int bytes, int ms)
{
    s_uploadBytesOverride = bytes;
    s_uploadMsOverride = ms;
}

int ProtocolEngine::quietMs() { return qMax(50, int(Global::supervisionIntervalMs() * kQuietTicks)); }

ProtocolEngine::ProtocolEngine(const QString &threadName, QObject *parent) : EngineInterface(parent)
{
    m_thread = new QThread;
    m_thread->setObjectName(threadName);
    m_paceTimer = new QTimer(this);
    m_paceTimer->setSingleShot(true);
    m_paceTimer->setTimerType(Qt::PreciseTimer);
    connect(m_paceTimer, &QTimer::timeout, this, &ProtocolEngine::onPaceTimeout);
    m_quietTimer = new QTimer(this);
    m_quietTimer->setSingleShot(true);
    connect(m_quietTimer, &QTimer::timeout, this, [this] { releaseHeldRequest(false); });
}

ProtocolEngine::~ProtocolEngine()
{
    stopThread();
    delete m_thread;
}

void ProtocolEngine::startThread()
{
    moveToThread(m_thread);
    m_thread->start();
}

void ProtocolEngine::stopThread()
{
    if (!m_thread || !m_thread->isRunning())
        return;
    QThread *const caller = QThread::currentThread();
    if (caller == m_thread) {
        // Cannot wait for our own thread: release here and let the loop end.
        releaseOnThread();
        m_paceTimer->stop();
        m_quietTimer->stop();
        stopDownloadClockHere();
        m_thread->quit();
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, caller] {
            releaseOnThread();
            m_paceTimer->stop();
            m_quietTimer->stop();
            // A timer still running when the engine leaves its thread would be re-registered
            // by an event the ending thread never delivers.
            stopDownloadClockHere();
            m_outQueue.clear();
            moveToThread(caller);
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

bool ProtocolEngine::onEngineThread() const { return QThread::currentThread() == thread(); }

template<typename F> void ProtocolEngine::post(F &&f)
{
    if (onEngineThread())
        f();
    else
        QMetaObject::invokeMethod(this, std::forward<F>(f), Qt::QueuedConnection);
}

void ProtocolEngine::runOnEngineThread(const std::function<void()> &f)
{
    if (onEngineThread() || !m_thread->isRunning())
        f();
    else
        QMetaObject::invokeMethod(this, f, Qt::BlockingQueuedConnection);
}

// ---- sending ------------------------------------------------------------------------------

void ProtocolEngine::write(uint od, quint8 cmd, quint32 data)
{
    if (!onEngineThread()) {
        post([this, od, cmd, data] { write(od, cmd, data); });
        return;
    }
    // The object's width is looked up once per read, not at each reply.
    bool isString = false;
    if (cmd == 0x40) {
        const QString type = Global::instance()->getODDataType(od);
        isString = type == kVisibleString;
        m_readBytes = isString || !isCanEngine() ? 0 : qMax(0, DataConvert::firstNumber(type)) / 8;
        m_uploadBuffer.clear();
        m_uploadAnnounced = -1;
        m_uploadClock.start();
        m_uploadRestarts = 0;
    } else if (cmd == 0x60 || cmd == 0x70) {
        isString = Global::instance()->getODDataType(od) == kVisibleString;
    }
    m_segmentState = isString ? UploadRunning : NoUpload;
    Global *g = Global::instance();
    const int session = g->linkSession();
    const bool download = g->m_protocolMode == DownloadMode;
    // Copies of the request before that left and were not answered: their answers are
    // still due (a download awaits its own answers). A request sent once and not answered
    // is owed when it was a segment request (its answer names no object and would land in
    // the next upload); else a read begun afresh over it (the cycle started again) is told
    // from its answer by object and kind.
    const bool repeated = m_request.sent > 1 || isSegmentRequest(m_request.sentCmd);
    const int unanswered = repeated ? m_request.sent - m_request.answered : 0;
    bool hold = false;
    if (download) {
        m_owed = 0;
        m_nextOwed = 0;
        m_heldFrame.clear();
        m_quietTimer->stop();
    } else if (unanswered > 0 && m_request.session == session) {
        if (m_owed > 0 && monotonicNs() >= m_quietDeadlineNs)
            releaseHeldRequest(false);
        if (m_owed > 0) {
            // The answers of an earlier request are still due: this request's copies are
            // owed from when those are done, and the next request waits for both.
            m_nextOwedRequest = m_request;
            m_nextOwed = unanswered;
            hold = true;
        } else {
            setOwed(m_request, unanswered);
        }
    }
    Request request;
    request.cmd = cmd;
    request.sentCmd = cmd;
    request.od = od;
    request.data = data;
    request.session = session;
    request.command = isWriteCommand(cmd) && isCommandObject(od);
    m_request = request;
    m_requestFrame = encodeRequest(od, cmd, data);
    if (cmd == 0x40 && isString) {
        m_uploadDriveNs = 0;
        m_textReadTainted = false;
    }
    m_rxBuffer.clear();
    if (hold || !m_heldFrame.isEmpty() || (m_owed > 0 && mayTakeOwedAnswer(m_request))) {
        if (m_heldFrame.isEmpty())
            qDebug() << "request of" << hexText(od, 6) << "held: answers of" << hexText(m_owedRequest.od, 6)
                     << "still due:" << m_owed;
        m_heldFrame = m_requestFrame;
        return;
    }
    queueFrame(m_requestFrame);
}

void ProtocolEngine::setOwed(const Request &r, int count)
{
    m_owedRequest = r;
    m_owed = count;
    // The answer taken came this long after the first copy left (for a request given up,
    // its answer came before it left: the line has been quiet since).
    const qint64 driveNs = r.answered > 0 ? qMax<qint64>(0, m_lastAnswerNs - r.firstSentNs) : 0;
    m_quietDeadlineNs = qMax(m_lastAnswerNs, r.lastSentNs + driveNs) + qint64(quietMs()) * 1000000;
    startQuietTimer();
}

bool ProtocolEngine::mayTakeOwedAnswer(const Request &r) const
{
    // A segment's answer names no object; any other answer names the object asked for.
    return isSegmentRequest(m_owedRequest.sentCmd) || r.od == m_owedRequest.od;
}

void ProtocolEngine::writeArray(const QByteArray &bytes)
{
    post([this, bytes] { queueFrame(bytes); });
}

void ProtocolEngine::resend()
{
    post([this] {
        m_rxBuffer.clear();
        queueFrame(m_lastFrame);
    });
}

void ProtocolEngine::postWrite(uint od, quint8 cmd, quint32 data) { write(od, cmd, data); }

void ProtocolEngine::postResend()
{
    post([this] { repeatLastRequest(); });
}

void ProtocolEngine::postSelectListA()
{
    post([this] { m_pollListSelector = 0; });
}

void ProtocolEngine::postReadFormulaInputs(quint32 start)
{
    post([this, start] { readFormulaInputs(start); });
}

void ProtocolEngine::queueFrame(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    m_lastFrame = bytes;
    // A frame already waiting for its pacing slot is not queued twice (repeats asked for
    // while paced); firmware download frames are never paced and always go out.
    if (Global::instance()->m_protocolMode == DownloadMode || !m_outQueue.contains(bytes))
        m_outQueue.append(bytes);
    flushFrames();
}

void ProtocolEngine::flushFrames()
{
    while (!m_outQueue.isEmpty() && !m_paceTimer->isActive()) {
        const bool paced = Global::instance()->m_protocolMode != DownloadMode && pacingSleepMs() > 0;
        // The clock starts with the first request, which so waits like any other.
        if (paced && !m_sendClock.isValid())
            m_sendClock.start();
        if (paced && m_sendClock.nsecsElapsed() < qint64(pacingWindowMs()) * 1000000) {
            m_paceTimer->start(pacingSleepMs());
            return;
        }
        sendNow(m_outQueue.takeFirst());
    }
}

void ProtocolEngine::onPaceTimeout()
{
    if (!m_outQueue.isEmpty())
        sendNow(m_outQueue.takeFirst());
    flushFrames();
}

void ProtocolEngine::sendNow(const QByteArray &bytes)
{
    transmit(bytes);
    // Awaited even when the link refused it: a repeat then asks the same.
    if (bytes == m_requestFrame && Global::instance()->m_protocolMode != DownloadMode) {
        const qint64 now = monotonicNs();
        if (m_request.sent == 0)
            m_request.firstSentNs = now;
        m_request.lastSentNs = now;
        ++m_request.sent;
    }
    // Stamped before the pacing clock starts: a thread paused between the two then makes
    // the next gap look longer, never shorter, than the pacing the clock kept.
    m_sendTimes.append(monotonicNs());
    m_sendClock.start();
    if (m_sendTimes.size() > kSendTimesKept)
        m_sendTimes.removeFirst();
}

void ProtocolEngine::clearPendingFrames()
{
    m_outQueue.clear();
    m_paceTimer->stop();
    // The link closes or opens anew: nothing sent on it before is answered any more.
    m_owed = 0;
    m_nextOwed = 0;
    m_heldFrame.clear();
    m_quietTimer->stop();
    m_request.sent = 0;
    m_request.answered = 0;
}

// ---- codec --------------------------------------------------------------------------------

QByteArray ProtocolEngine::buildPayload(uint od, quint8 cmd, quint32 data)
{
    QByteArray p(8, '\0');
    p[0] = char(cmd);
    p[1] = char((od >> 8) & 0xFF);
    p[2] = char((od >> 16) & 0xFF);
    p[3] = char(od & 0xFF);
    qToLittleEndian<quint32>(data, reinterpret_cast<uchar *>(p.data() + 4));
    return p;
}

uint ProtocolEngine::odFromPayload(const QByteArray &payload)
{
    if (payload.size() < 4)
        return 0;
    return (uint(byteAt(payload, 2)) << 16) | (uint(byteAt(payload, 1)) << 8) | byteAt(payload, 3);
}

quint32 ProtocolEngine::decodeReply(const QByteArray &payload, quint8 requestCmd, bool *ok, int objectBytes)
{
    if (ok)
        *ok = true;
    if (payload.size() < 8)
        return 0;
    const quint8 c = byteAt(payload, 0);
    if (c == 0x80) {
        if (ok)
            *ok = false;
        return le32(payload, 4);
    }
    switch (requestCmd) {
    case 0x2F:
        return byteAt(payload, 4);
    case 0x2B:
        return le32(payload, 4) & 0xFFFF;
    case 0x23:
        return le32(payload, 4);
    case 0x40:
        switch (c) {
        case 0x42:
            if (objectBytes == 4)
                return le32(payload, 4);
            if (objectBytes == 2)
                return le32(payload, 4) & 0xFFFF;
            return byteAt(payload, 4);
        case 0x41:
        case 0x4F:
            return byteAt(payload, 4);
        case 0x4B:
            return le32(payload, 4) & 0xFFFF;
        case 0x43:
            return le32(payload, 4);
        default:
            return 0;
        }
    default:
        return 0;
    }
}

quint32 ProtocolEngine::parseReply(const QByteArray &payload, quint8 cmd, bool *ok)
{
    Global *g = Global::instance();
    const quint8 c = byteAt(payload, 0);
    // A reply without its size takes the width of the object it answers.
    const int objectBytes = c == 0x42 ? g->getODBitLength(odFromPayload(payload)) / 8 : 1;
    const quint32 value = decodeReply(payload, cmd, ok, objectBytes);
    if (c == 0x80) {
        g->m_replyOk = false;
        QString bytes;
        for (char b : m_lastRaw)
            bytes += hexText(quint8(b), 2) + QLatin1Char(' ');
        qDebug() << "CMD_RW_FAIL" << "OD = " << odFromPayload(payload) << hexText(value, 8);
        // The serial engine adds the frame's bytes.
        if (!isCanEngine())
            qDebug() << "CMD_RW_FAIL" << bytes << hexText(value, 8);
        // A refused string read or segment request ends the upload.
        if (m_segmentState == UploadRunning)
            m_segmentState = UploadComplete;
        return value;
    }
    g->m_replyOk = true;
    if (isWriteCommand(cmd)) {
        // A standard acknowledgement of a write carries no data: the drive holds the value
        // written, which is passed on (a drive that echoes the value keeps its echo).
        if (le32(payload, 4) == 0 && m_request.data != 0)
            return decodeReply(buildPayload(m_request.od, 0x60, m_request.data), cmd);
        return value;
    }
    if (isCanEngine() && !isUploadCommand(cmd))
        qDebug() << "cmd error";
    if (cmd == 0x60 || cmd == 0x70) {
        appendUploadSegment(payload, cmd);
    } else if (cmd == 0x40) {
        if (c == 0x41 || (c == 0x40 && m_segmentState == UploadRunning)) {
            m_request.cmd = 0x60; // the first segment request
            // 0x41 indicates the size of the data to come, 0x40 does not.
            m_uploadAnnounced = c == 0x41 ? qint64(le32(payload, 4)) : -1;
        } else if (m_segmentState == UploadRunning) {
            // A string read answered without a segmented upload: the valid bytes are the value.
            m_uploadBuffer = expeditedBytes(payload);
            m_segmentState = UploadComplete;
        }
    }
    return value;
}

int ProtocolEngine::appendUploadSegment(const QByteArray &payload, quint8 cmd)
{
    const quint8 c = byteAt(payload, 0);
    const int n = segmentLength(c);
    m_uploadBuffer.append(payload.mid(1, n));
    // The upload ends with a segment of fewer than 7 bytes or one that says it is the last.
    if (n == 7 && !(c & 0x01))
        m_request.cmd = cmd == 0x60 ? 0x70 : 0x60;
    else
        m_segmentState = UploadComplete;
    return n;
}

// ---- receive ------------------------------------------------------------------------------

void ProtocolEngine::handleReply(const QByteArray &payload, const QByteArray &raw)
{
    Global *g = Global::instance();
    const int mode = g->m_protocolMode;
    if (mode == DownloadMode) {
        handleDownloadReply(payload);
        return;
    }
    m_lastRaw = raw;
    const quint8 requestCmd = m_request.cmd;
    const uint recvOD = odFromPayload(payload);
    // Replies to reads are checked alike in polling and in sampling by the PC.
    const bool checked = mode == NormalMode || mode == FormulaMode || mode == PcScopeMode;
    if (drainOwedAnswer(payload)) {
        m_rxBuffer.clear();
        return;
    }
    if (mode == DriverScopeMode && fitsRequest(m_request, payload)) {
        // The recording's upload judges its replies itself; one that fits the request in
        // flight is the drive's answer.
        takeAnswerFrame();
    }
    // A reply for another object answers no outstanding request: drop it before it can
    // touch the upload state (segment replies carry data where the object key would be).
    if (checked && requestCmd != 0x60 && requestCmd != 0x70 && recvOD != m_request.od) {
        qDebug() << "stray reply dropped:" << hexText(recvOD, 6) << "awaiting" << hexText(m_request.od, 6);
        m_rxBuffer.clear();
        return;
    }
    // A segment request is answered by a segment (command bits 000) or by an abort for the
    // object being read. Anything else is a late or stray reply whose bytes would otherwise
    // end up inside the string.
    if (checked && (requestCmd == 0x60 || requestCmd == 0x70)) {
        const quint8 c = byteAt(payload, 0);
        if ((c == 0x80 && recvOD != m_request.od) || (c != 0x80 && (c & 0xE0) != 0)) {
            qDebug() << "stray reply dropped during upload of" << hexText(m_request.od, 6);
            m_rxBuffer.clear();
            return;
        }
        // No text upload runs: the request was a segment request of the drive's recording,
        // sent again after its upload ended. Whatever answers it is no value; reading goes on.
        if (m_segmentState != UploadRunning) {
            if (!takeAnswerFrame()) {
                qDebug() << "reply before its request left, dropped:" << hexText(recvOD, 6);
                m_rxBuffer.clear();
                return;
            }
            qDebug() << "reply to a segment request of no running upload dropped:" << hexText(m_request.od, 6);
            m_rxBuffer.clear();
            m_uploadBuffer.clear();
            m_segmentState = NoUpload;
            // A request already waiting for its pacing slot carries the cycle on by itself.
            if (mode == NormalMode && m_outQueue.isEmpty() && !writeNextOD())
                pollNextOD();
            return;
        }
    }
    if (checked) {
        // The request last asked for still waits for its pacing slot: whatever arrives now
        // answers an earlier one, never this one.
        if (!takeAnswerFrame()) {
            qDebug() << "reply before its request left, dropped:" << hexText(recvOD, 6);
            // A segment more than this text read asked for (other than a copy of the one
            // just taken): a segment given up earlier may have come in place of its own.
            if (m_segmentState == UploadRunning && isSegmentRequest(requestCmd) && payload != m_lastTakenReply) {
                qDebug() << "text of" << hexText(m_request.od, 6) << "got a segment too many: not counted";
                m_textReadTainted = true;
            }
            m_rxBuffer.clear();
            return;
        }
        m_lastTakenReply = payload;
        quint32 code = 0;
        const char *why = "";
        if (!checkReadReply(payload, requestCmd, &code, &why)) {
            failRead(code, why);
            m_rxBuffer.clear();
            return;
        }
    }
    bool ok = true;
    const quint32 value = parseReply(payload, requestCmd, &ok);
    if (checked && ok && (requestCmd == 0x60 || requestCmd == 0x70) && m_segmentState == UploadComplete
        && !textAccepted()) {
        m_rxBuffer.clear();
        return;
    }

    // The drive reports its recording complete: start the upload of its buffer.
    // The stage moves on only from ControlRead: a Stop from the scope window meanwhile wins.
    int armed = ControlRead;
    if (requestCmd == 0x40 && ok && recvOD == 0x230007 && value == 0
        && g->m_driverScopeState.compare_exchange_strong(armed, UploadInit)) {
        g->m_protocolMode = DriverScopeMode;
        write(0x230010, 0x40, 0);
        m_rxBuffer.clear();
        m_uploadBuffer.clear();
        return;
    }

    switch (mode) {
    case NormalMode:
        handleNormalState(recvOD, value, ok);
        break;
    case FormulaMode:
        handleFormulaState(recvOD, value, ok);
        break;
    case PcScopeMode:
        handleScopeComputerState(recvOD, value, ok);
        break;
    case DriverScopeMode:
        handleScopeDriverState(payload, value, ok);
        break;
    default:
        break;
    }
    m_rxBuffer.clear();
}

bool ProtocolEngine::checkReadReply(const QByteArray &payload, quint8 requestCmd, quint32 *code,
                                    const char **why) const
{
    const quint8 c = byteAt(payload, 0);
    if (c == 0x80)
        return true; // a refusal is passed on as such
    const bool isString = m_segmentState == UploadRunning;
    if (requestCmd == 0x40) {
        // A segmented upload starts: only strings are read that way.
        if (c == 0x41 || c == 0x40) {
            if (isString)
                return true;
            *code = kAbortCommand;
            *why = "segmented reply to the read of a number";
            return false;
        }
        const bool expedited = (c & 0xE2) == 0x42;
        // A string may come in an expedited reply of any indicated size.
        if (expedited && isString)
            return true;
        if (c != 0x42 && c != 0x43 && c != 0x4B && c != 0x4F) {
            *code = kAbortCommand;
            *why = "not a read reply";
            return false;
        }
        // A reply that indicates its size must give the object's size; one without (0x42)
        // takes the object's width.
        if (isCanEngine() && c != 0x42) {
            const int objectBytes = m_readBytes;
            const int replyBytes = 4 - ((c >> 2) & 3);
            if ((objectBytes == 1 || objectBytes == 2 || objectBytes == 4) && objectBytes != replyBytes) {
                *code = kAbortLength;
                *why = "reply size does not match the object";
                return false;
            }
        }
        return true;
    }
    if (isWriteCommand(requestCmd)) {
        // A read reply, or anything else, is no answer to a write.
        if (c == 0x60)
            return true;
        *code = kAbortCommand;
        *why = "not a write acknowledgement";
        return false;
    }
    if (requestCmd != 0x60 && requestCmd != 0x70)
        return true;
    // An upload segment (the stray filter let only segments and aborts through).
    const qint64 limit = m_uploadAnnounced >= 0 ? qMin<qint64>(m_uploadAnnounced, uploadLimitBytes()) : uploadLimitBytes();
    // The bound on the upload's time leaves the drive's own answer times aside.
    return segmentFits(c, isCanEngine() ? (requestCmd >> 4) & 1 : -1, m_uploadBuffer.size(), limit, m_uploadClock,
                       uploadLimitMs() + m_uploadDriveNs / 1000000, code, why);
}

bool ProtocolEngine::segmentFits(quint8 c, int expectedToggle, qint64 have, qint64 limitBytes,
                                 const QElapsedTimer &clock, qint64 limitMs, quint32 *code, const char **why)
{
    if (expectedToggle >= 0 && ((c >> 4) & 1) != expectedToggle) {
        *code = kAbortToggle;
        *why = "toggle bit not alternated";
        return false;
    }
    if (have + segmentLength(c) > limitBytes) {
        *code = kAbortTooLong;
        *why = "more data than announced or than any object holds";
        return false;
    }
    if (clock.isValid() && clock.elapsed() > limitMs) {
        *code = kAbortTimeout;
        *why = "upload takes too long";
        return false;
    }
    return true;
}

void ProtocolEngine::failRead(quint32 code, const char *why)
{
    Global *g = Global::instance();
    qDebug() << "request of" << hexText(m_request.od, 6) << "failed:" << why << hexText(code, 8);
    g->m_replyOk = false; // as for a refusal by the drive
    m_uploadBuffer.clear();
    m_segmentState = NoUpload;
    m_uploadAnnounced = -1;
    m_uploadRestarts = 0;
    // A write is told as failed; a read or upload ends.
    if (!isWriteCommand(m_request.cmd)) {
        m_request.cmd = 0x40;
        // CAN: the transfer is aborted towards the drive as the standard has it.
        if (isCanEngine())
            queueFrame(encodeRequest(m_request.od, 0x80, code));
    }
    const int mode = g->m_protocolMode;
    if (mode == FormulaMode)
        handleFormulaState(m_request.od, code, false);
    else if (mode == PcScopeMode)
        handleScopeComputerState(m_request.od, code, false);
    else
        handleNormalState(m_request.od, code, false);
}

bool ProtocolEngine::textAccepted()
{
    Global *g = Global::instance();
    // Bytes the drive announced never came.
    if (m_uploadAnnounced >= 0 && m_uploadBuffer.size() < m_uploadAnnounced) {
        failRead(kAbortTooShort, "upload ended short of its announced size");
        return false;
    }
    // What another link's drive sent is no base for this one's.
    if (m_textsSession != m_request.session) {
        m_textReads.clear();
        m_textsSession = m_request.session;
    }
    TextReads &reads = m_textReads[m_request.od];
    // A read a segment given up may have landed in is no base and confirms nothing.
    const bool tainted = m_textReadTainted;
    const bool agrees = !tainted && reads.seen && reads.last == m_uploadBuffer;
    if (!tainted) {
        reads.seen = true;
        reads.last = m_uploadBuffer;
    } else {
        qDebug() << "text of" << hexText(m_request.od, 6) << "read while a segment given up was due: not counted";
    }
    if (agrees) {
        reads.differing = 0;
        return true;
    }
    if (++reads.differing >= kMaxTextReads) {
        reads.differing = 0;
        failRead(kAbortTransfer, "the text differs at every read");
        return false;
    }
    if (g->m_protocolMode != NormalMode || !g->isPolled(m_request.od)) {
        qDebug() << "text of" << hexText(m_request.od, 6) << "not yet given by two reads in a row: read again";
        readTextAgain();
        return false;
    }
    // The cycle reads the text again anyway: its next read may confirm this one.
    qDebug() << "text of" << hexText(m_request.od, 6) << "not yet given by two reads in a row: taken at a later read";
    m_uploadBuffer.clear();
    m_uploadAnnounced = -1;
    m_segmentState = NoUpload;
    pollNextOD();
    return false;
}

void ProtocolEngine::readTextAgain()
{
    const int restarts = m_uploadRestarts;
    write(m_request.od, 0x40, 0);
    m_uploadRestarts = restarts;
}

void ProtocolEngine::repeatAfterBadInput()
{
    if (Global::instance()->m_protocolMode == DownloadMode) {
        // A download repeats the frame it sent last (its segment), as its watchdog does.
        m_rxBuffer.clear();
        m_uploadBuffer.clear();
        queueFrame(m_lastFrame);
        return;
    }
    // The bytes came in place of answers: of copies owed while a request is held, else of
    // the request in flight (it is asked again below).
    const int count = m_requestFrame.isEmpty() ? 1 : qMax(1, int(m_rxBuffer.size() / m_requestFrame.size()));
    m_rxBuffer.clear();
    if (!m_heldFrame.isEmpty()) {
        m_owed = qMax(0, m_owed - count);
        if (m_owed == 0)
            releaseHeldRequest(true);
        return;
    }
    // A command is not asked again: its answer may still come, and is taken then.
    if (m_request.command) {
        qDebug() << "command to" << hexText(m_request.od, 6) << "is not sent again";
        return;
    }
    m_request.answered = qMin(m_request.sent, m_request.answered + count);
    m_lastAnswerNs = monotonicNs();
    if (m_segmentState != NoUpload && (m_request.cmd == 0x40 || isSegmentRequest(m_request.cmd))) {
        // Segments may be lost: read the string again from the start.
        readTextAgain();
        return;
    }
    m_uploadBuffer.clear();
    ++m_request.repeats;
    queueFrame(m_requestFrame);
}

void ProtocolEngine::repeatLastRequest()
{
    m_rxBuffer.clear();
    if (m_requestFrame.isEmpty())
        return;
    // The request waits for the answers of copies owed: it has not left, and the quiet
    // time lets it go.
    if (!m_heldFrame.isEmpty())
        return;
    ++m_request.silentTicks;
    // A command makes the drive act: its answer is awaited, the five-tick rule still holds.
    if (m_request.command) {
        qDebug() << "command to" << hexText(m_request.od, 6) << "is not sent again: its answer awaited";
        return;
    }
    if (m_segmentState == NoUpload) {
        ++m_request.repeats;
        queueFrame(m_requestFrame);
        return;
    }
    const int mode = Global::instance()->m_protocolMode;
    if (mode != NormalMode && mode != FormulaMode) {
        write(m_request.od, 0x40, 0);
        return;
    }
    // A text upload the drive may still be answering: a drive slower than the supervision
    // tick is given two silent ticks for each answer.
    if (m_request.silentTicks <= kTextSilentTicks) {
        qDebug() << "upload of" << hexText(m_request.od, 6) << "is being answered: its answer awaited";
        return;
    }
    if (m_uploadRestarts >= kMaxUploadRestarts) {
        failRead(kAbortTimeout, "upload restarted too often");
        return;
    }
    ++m_uploadRestarts;
    // The segment request given up is owed: the read leaves once it was answered, or, when
    // the line stays quiet, taken as one a late segment may land in.
    readTextAgain();
}

// ---- answers held against the request in flight and the copies still owed ------------------

bool ProtocolEngine::fitsRequest(const Request &r, const QByteArray &reply)
{
    if (reply.size() < 8)
        return false;
    const quint8 c = byteAt(reply, 0);
    // A segment reply carries data where the object key would be: any refusal ends the
    // upload, whichever key the drive names in it.
    if (isSegmentRequest(r.sentCmd))
        return c == 0x80 || (c & 0xE0) == 0;
    if (odFromPayload(reply) != r.od)
        return false;
    if (c == 0x80)
        return true;
    if (r.sentCmd == 0x40)
        return (c & 0xE0) == 0x40;
    // Whatever a write's acknowledgement carries: no data, the value written, or the value
    // the drive holds in its place.
    if (isWriteCommand(r.sentCmd))
        return c == 0x60;
    return false;
}

bool ProtocolEngine::drainOwedAnswer(const QByteArray &reply)
{
    if (m_owed <= 0)
        return false;
    if (!fitsRequest(m_owedRequest, reply)) {
        // Nothing has left that it could answer.
        if (m_heldFrame.isEmpty())
            return false;
        qDebug() << "reply while" << hexText(m_request.od, 6) << "waits to leave, dropped:"
                 << hexText(odFromPayload(reply), 6);
        return true;
    }
    qDebug() << "answer of a copy of" << hexText(m_owedRequest.od, 6) << "dropped";
    --m_owed;
    noteDriveAnswered();
    if (m_owed <= 0)
        releaseHeldRequest(true);
    return true;
}

void ProtocolEngine::releaseHeldRequest(bool drained)
{
    m_quietTimer->stop();
    if (!drained && m_owed > 0) {
        qDebug() << "line quiet:" << m_owed << "answers of" << hexText(m_owedRequest.od, 6) << "taken as lost";
        // A segment given up may yet come, inside the text read that leaves now.
        if (isSegmentRequest(m_owedRequest.sentCmd) && !m_heldFrame.isEmpty() && m_request.sentCmd == 0x40
            && m_segmentState == UploadRunning)
            m_textReadTainted = true;
    }
    m_owed = 0;
    if (m_nextOwed > 0) {
        const int count = m_nextOwed;
        m_nextOwed = 0;
        setOwed(m_nextOwedRequest, count);
    }
    if (m_heldFrame.isEmpty() || (m_owed > 0 && mayTakeOwedAnswer(m_request)))
        return;
    const QByteArray frame = m_heldFrame;
    m_heldFrame.clear();
    if (frame == m_requestFrame)
        queueFrame(frame);
}

void ProtocolEngine::startQuietTimer()
{
    const qint64 leftMs = (m_quietDeadlineNs - monotonicNs()) / 1000000;
    m_quietTimer->start(int(qBound<qint64>(0, leftMs, 60000)));
}

bool ProtocolEngine::takeAnswerFrame()
{
    if (m_request.sent <= m_request.answered)
        return false;
    ++m_request.answered;
    m_lastAnswerNs = monotonicNs();
    noteDriveAnswered();
    // Frames of it still waiting to leave ask what is answered now.
    m_outQueue.removeAll(m_requestFrame);
    if (m_segmentState == UploadRunning)
        m_uploadDriveNs += qMax<qint64>(0, m_lastAnswerNs - m_request.firstSentNs);
    return true;
}

void ProtocolEngine::noteDriveAnswered() { Global::instance()->m_replySeen = true; }

// The scope modes (handleScopeComputerState, handleScopeDriverState) are in enginescope.cpp.
// The firmware download (handleDownloadReply) is in enginedownload.cpp.

void ProtocolEngine::emitReply(uint od, quint32 data, const QByteArray &ba, bool ok)
{
    emit sigReply(od, data, ba, ok, m_request.session);
    // The request this reply answers is still the last one sent: its command byte says
    // whether it was a write.
    if (od == m_request.od && (m_request.cmd == 0x2F || m_request.cmd == 0x2B || m_request.cmd == 0x23))
        emit sigWriteReply(od, data, ok, m_request.session);
}

// ---- poll cycle ---------------------------------------------------------------------------

void ProtocolEngine::handleNormalState(uint recvOD, quint32 data, bool ok)
{
    Global *g = Global::instance();
    if (recvOD != m_request.od && m_segmentState == NoUpload) {
        // Answers no outstanding request: the awaited reply may still come.
        qDebug() << "stray reply dropped:" << hexText(recvOD, 6) << "awaiting" << hexText(m_request.od, 6);
        m_rxBuffer.clear();
        return;
    }

    bool outOfRange;
    {
        std::lock_guard<MySpinLock> lock(g->m_spinLock);
        const int sizeA = g->m_pollListA.size();
        const int sizeB = g->m_pollListB.size();
        outOfRange = (sizeA > 0 && (g->m_pollIndexA >= sizeA || g->m_pollIndexA < 0))
                     || (sizeB > 0 && (g->m_pollIndexB >= sizeB || g->m_pollIndexB < 0));
    }
    if (outOfRange) {
        restartPolling();
        return;
    }

    switch (m_segmentState) {
    case UploadRunning:
        write(m_request.od, m_request.cmd, 0);
        break;
    case UploadComplete: {
        const uint od = m_request.od;
        const QByteArray ba = m_uploadBuffer;
        if (ok)
            g->setODValue(od, Formula::valueToString(od, data, ba), m_request.session);
        emitReply(od, data, ba, ok);
        m_uploadBuffer.clear();
        m_segmentState = NoUpload;
        pollNextOD();
        m_rxBuffer.clear();
        break;
    }
    case NoUpload:
        if (ok && m_request.sentCmd == 0x40 && g->writeQueued(recvOD) && g->isPolled(recvOD)) {
            // Read before a write of the object asked for since, still queued: the drive is
            // about to hold that value, which the write's answer tells; this one is the old.
            // A polled object is read again anyway; a read asked for once is passed on.
            qDebug() << "value of" << hexText(recvOD, 6) << "read before its write, not passed on";
        } else {
            // An abort leaves the previous value text in place.
            if (ok)
                g->setODValue(recvOD, Formula::valueToString(recvOD, data, m_uploadBuffer), m_request.session);
            emitReply(m_request.od, data, m_uploadBuffer, ok);
        }
        // The CAN engine notes each queued write it turns to (not every poll).
        if (isCanEngine() && g->hasPendingWrite())
            qDebug() << "---------------------writeNextOD()";
        if (!writeNextOD())
            pollNextOD();
        break;
    default:
        break;
    }
}

bool ProtocolEngine::pollNextOD()
{
    Global *g = Global::instance();
    m_rxBuffer.clear();
    uint od = 0;
    bool found = false;
    {
        std::lock_guard<MySpinLock> lock(g->m_spinLock);
        const int sizeA = g->m_pollListA.size();
        const int sizeB = g->m_pollListB.size();
        for (int attempt = 0; attempt < 2 && !found; ++attempt) {
            const bool listA = m_pollListSelector == 0;
            const QList<uint> &list = listA ? g->m_pollListA : g->m_pollListB;
            std::atomic<int> &index = listA ? g->m_pollIndexA : g->m_pollIndexB;
            if (list.isEmpty()) {
                m_pollListSelector = listA ? 1 : 0;
                continue;
            }
            int next = index + 1;
            if (next >= list.size() || next < 0)
                next = 0;
            index = next;
            od = list.at(next);
            found = true;
            if ((listA ? sizeB : sizeA) > 0)
                m_pollListSelector = listA ? 1 : 0;
        }
    }
    if (found)
        write(od, 0x40, 0);
    return found;
}

bool ProtocolEngine::writeNextOD(const QList<uint> &held)
{
    Global *g = Global::instance();
    uint od = 0;
    quint32 value = 0;
    while (g->takeWrite(&od, &value, held)) {
        const quint8 cmd = g->getODSdoCommand(od);
        if (cmd == 0) {
            qDebug() << "write dropped, object has no write command:" << hexText(od, 6);
            continue;
        }
        qDebug() << "writeOD =" << hexText(od, 6) << "writeCMD =" << hexText(cmd, 2) << "writeData ="
                 << hexText(value, 8);
        write(od, cmd, value);
        return true;
    }
    return false;
}

bool ProtocolEngine::readQueuedOD()
{
    Global *g = Global::instance();
    uint od = 0;
    {
        std::lock_guard<MySpinLock> lock(g->m_spinLock);
        if (g->m_readOnceList.isEmpty())
            return false;
        od = g->m_readOnceList.takeFirst();
    }
    write(od, 0x40, 0);
    return true;
}

void ProtocolEngine::restartPolling()
{
    Global *g = Global::instance();
    m_pollListSelector = 0;
    m_rxBuffer.clear();
    uint od = 0;
    bool found = false;
    {
        std::lock_guard<MySpinLock> lock(g->m_spinLock);
        g->m_pollIndexA = 0;
        g->m_pollIndexB = 0;
        if (!g->m_pollListA.isEmpty()) {
            od = g->m_pollListA.first();
            found = true;
        } else if (!g->m_pollListB.isEmpty()) {
            od = g->m_pollListB.first();
            found = true;
        }
    }
    if (found)
        write(od, 0x40, 0);
}

void ProtocolEngine::readFormulaInputs(quint32 start)
{
    Global *g = Global::instance();
    if (start != g->m_formulaStart.load()) {
        qDebug() << "formula inputs: a later start reads them";
        return;
    }
    const int mode = g->m_protocolMode;
    if (mode != FormulaMode && mode != NormalMode)
        return;
    uint first = 0;
    bool found = false;
    {
        std::lock_guard<MySpinLock> lock(g->m_spinLock);
        if (!g->m_formulaODList.isEmpty()) {
            first = g->m_formulaODList.first();
            found = true;
        }
    }
    // The position and the read in flight move together: an answer of an earlier read taken
    // before this point moved a position this start sets back.
    g->m_formulaIndex = 0;
    if (!found) {
        g->m_protocolMode = NormalMode;
        restartPolling();
        return;
    }
    g->m_protocolMode = FormulaMode;
    write(first, 0x40, 0);
}

void ProtocolEngine::handleFormulaState(uint recvOD, quint32 data, bool ok)
{
    Global *g = Global::instance();
    const int index = g->m_formulaIndex;
    int size = 0;
    uint formulaOD = 0;
    {
        std::lock_guard<MySpinLock> lock(g->m_spinLock);
        size = g->m_formulaODList.size();
        if (index >= 0 && index < size)
            formulaOD = g->m_formulaODList.at(index);
    }
    if (index < 0 || index >= size) {
        // Nothing (more) to read: normal polling begins.
        g->m_formulaIndex = 0;
        g->m_protocolMode = NormalMode;
        restartPolling();
        return;
    }
    if (formulaOD != recvOD) {
        if (isCanEngine())
            qDebug() << "recvOD != formulaOD ---------------------";
        return;
    }

    if (ok)
        g->setODValue(recvOD, Formula::valueToString(recvOD, data, m_uploadBuffer), m_request.session);
    const int next = index + 1;
    g->m_formulaIndex = next;
    qDebug() << "formulaOD =" << hexText(recvOD, 6) << "data =" << data << "strDriverValue =" << g->getODValue(recvOD);

    if (next >= size) {
        g->m_formulaIndex = 0;
        // Both cursors start at their list's first object: list B's may still stand before
        // its first (a run appended to an empty list), which the next reply would take for
        // a list that shrank and restart the cycle, reading list A's first object twice.
        g->m_pollIndexA = 0;
        g->m_pollIndexB = 0;
        g->m_protocolMode = NormalMode;
        m_pollListSelector = 0;
        uint od = 0;
        bool found = false;
        {
            std::lock_guard<MySpinLock> lock(g->m_spinLock);
            if (!g->m_pollListA.isEmpty()) {
                od = g->m_pollListA.first();
                found = true;
            }
        }
        if (found)
            write(od, 0x40, 0);
        else
            pollNextOD();
        return;
    }
    uint nextOD = 0;
    {
        std::lock_guard<MySpinLock> lock(g->m_spinLock);
        if (next < g->m_formulaODList.size())
            nextOD = g->m_formulaODList.at(next);
        else
            nextOD = formulaOD; // the list shrank meanwhile: the next reply ends the mode
    }
    write(nextOD, 0x40, 0);
}
