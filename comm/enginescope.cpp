// Scope capture in the engine core, alike for both links:
//  - protocol mode 2: the PC samples the active channel objects in turn, one read per
//    reply, with queued writes and read-once requests slipped in between two channels;
//  - protocol mode 3: the drive has recorded; its buffer (2300h sub 10h) is uploaded
//    segment by segment and cut into sample rows as the segments arrive, bounded by the
//    rows the recorder was set to record (else by the size the drive announced) and by a
//    stall. A segment out of place or past the bound, an end short of the size announced,
//    an announcement larger than the recording, or no reply in place for the stall time
//    ends the upload as failed (Global::m_scopeUploadFailed), and the scope window says so.
// Samples leave like polled values: one sigReply per channel value.
#include "comm/protocolengine.h"

#include "core/formula.h"
#include "core/global.h"

#include <QDebug>
#include <QThread>
#include <QtEndian>

#include <mutex>

namespace {

constexpr uint kScopeBufferOD = 0x230010;
constexpr uint kScopeSamplesOD = 0x23000A;
// Abort code of an upload that ended short of the size announced: length does not match.
constexpr quint32 kScopeAbortShort = 0x06070010;
// Abort code of an upload announced larger than the recording: length of the data too high.
constexpr quint32 kScopeAbortTooLong = 0x06070012;
// Abort code of a stalled upload: SDO protocol timed out.
constexpr quint32 kScopeAbortStalled = 0x05040000;
constexpr uint kSegment60OD = 0x230060;
constexpr uint kSegment70OD = 0x230070;

std::atomic<int> s_scopeStallOverride{-1};

QString odText(uint od) { return QString::number(od, 16).rightJustified(6, QLatin1Char('0')).toUpper(); }

QList<uint> scopeChannels()
{
    Global *g = Global::instance();
    std::lock_guard<MySpinLock> lock(g->m_spinLock);
    return g->m_scopeODList;
}

bool readOnceWaiting()
{
    Global *g = Global::instance();
    std::lock_guard<MySpinLock> lock(g->m_spinLock);
    return !g->m_readOnceList.isEmpty();
}

// The first object of the read-once list that may be read between two segments of the
// recording's upload, taken out of the list (take) or only looked for; 0 when there is none.
// Two kinds wait in the list until the upload is over: a text object, read by a segmented
// upload of its own that would end the drive's upload of the recording, and a channel
// object of the recording, whose value would be taken for a sample.
uint takeReadOnceBetweenSegments(bool take)
{
    Global *g = Global::instance();
    QList<uint> waiting;
    {
        std::lock_guard<MySpinLock> lock(g->m_spinLock);
        waiting = g->m_readOnceList;
    }
    if (waiting.isEmpty())
        return 0;
    const QList<uint> channels = scopeChannels();
    for (uint od : waiting) {
        if (channels.contains(od) || g->getODDataType(od) == QLatin1String("Visible String"))
            continue;
        if (!take)
            return od;
        std::lock_guard<MySpinLock> lock(g->m_spinLock);
        const int i = g->m_readOnceList.indexOf(od);
        if (i < 0)
            return 0;
        g->m_readOnceList.removeAt(i);
        return od;
    }
    return 0;
}

bool anyActive(const QList<uint> &channels)
{
    for (uint od : channels) {
        if (od != 0)
            return true;
    }
    return false;
}

// The bytes of the rows the recorder was set to record (its sample count as last read
// from the drive, the scope window's row size); -1 when the count is not known.
qint64 recordedScopeBytes()
{
    Global *g = Global::instance();
    bool known = false;
    const qint64 rows = g->getODValue(kScopeSamplesOD).toLongLong(&known);
    if (known && rows > 0 && g->m_scopeRowBytes > 0)
        return rows * g->m_scopeRowBytes;
    return -1;
}

// Upload segment replies have the command specifier 0 (toggle, count and last bit below).
bool isSegmentReply(quint8 c) { return (c & 0xE0) == 0; }
int segmentToggle(quint8 c) { return (c >> 4) & 1; }

// The scope window ends a capture from its own thread (stage Idle, then another protocol
// mode) while the engine handles a reply: the engine moves the stage on only from the
// stage it handled, so a Stop is never undone and no request of the stopped upload follows.
bool advanceStage(int from, int to) { return Global::instance()->m_driverScopeState.compare_exchange_strong(from, to); }

const char *stateName(int state)
{
    switch (state) {
    case Idle:
        return "DriverScopeState::Idle";
    case ControlRead:
        return "DriverScopeState::ControlRead";
    case UploadInit:
        return "DriverScopeState::UploadInit";
    case Read60:
        return "DriverScopeState::Read60";
    case Read70:
        return "DriverScopeState::Read70";
    case ReadWrite:
        return "DriverScopeState::ReadWrite";
    default:
        return "DriverScopeState::?";
    }
}

} // namespace

int ProtocolEngine::scopeStallMs()
{
    const int v = s_scopeStallOverride.load();
    return v < 0 ? kScopeStallMs : v;
}

void ProtocolEngine::setScopeStallOverride(int ms) { s_scopeStallOverride = ms; }

void ProtocolEngine::resetScopeBuffers()
{
    auto reset = [this] {
        m_uploadBuffer.clear();
        m_scope_ba.clear();
        m_rxBuffer.clear();
        m_scopeParsePos = 0;
        m_isFirstScopeRead = true;
        m_heldScopeSegment.clear();
        m_scopeStallClock.invalidate();
    };
    if (QThread::currentThread() == thread())
        reset();
    else
        QMetaObject::invokeMethod(this, reset, Qt::QueuedConnection);
}

void ProtocolEngine::passOnScopeReply(uint od, quint32 value, const QByteArray &ba, bool ok)
{
    // An abort leaves the previous value text in place.
    if (ok)
        Global::instance()->setODValue(od, Formula::valueToString(od, value, ba));
    emitReply(od, value, ba, ok);
}

bool ProtocolEngine::passOnInterleaved(uint recvOD, quint32 value, bool ok, uint *answered)
{
    switch (m_segmentState) {
    case UploadRunning:
        // A text object read between two scope requests: its next segment first.
        write(m_request.od, m_request.cmd, 0);
        return false;
    case UploadComplete:
        *answered = m_request.od;
        passOnScopeReply(m_request.od, value, m_uploadBuffer, ok);
        m_uploadBuffer.clear();
        m_segmentState = NoUpload;
        return true;
    default:
        break;
    }
    if (recvOD != m_request.od) {
        // Answers no outstanding request; the awaited reply may still come.
        qDebug() << "stray reply dropped:" << odText(recvOD) << "awaiting" << odText(m_request.od);
        return false;
    }
    *answered = recvOD;
    passOnScopeReply(recvOD, value, QByteArray(), ok);
    return true;
}

// ---- protocol mode 2: sampled by the PC ------------------------------------------------------

void ProtocolEngine::handleScopeComputerState(uint recvOD, quint32 value, bool ok)
{
    Global *g = Global::instance();
    m_scopeParsePos = 0;
    uint r = 0;
    if (!passOnInterleaved(recvOD, value, ok, &r))
        return;

    // Queued writes, then read-once requests, go out between two channel reads.
    const bool writeWaiting = g->hasPendingWrite();
    if (writeWaiting || readOnceWaiting()) {
        if (g->m_scopeWriteState != 1)
            m_scopeResumeOD = r;
        g->m_scopeWriteState = 1;
        if (writeWaiting && writeNextOD())
            return;
        if (readQueuedOD())
            return;
    }
    if (g->m_scopeWriteState == 1) {
        g->m_scopeWriteState = 2;
        r = m_scopeResumeOD; // the channel whose reply the interleaving followed
    }

    const QList<uint> channels = scopeChannels();
    if (!anyActive(channels)) {
        qDebug() << "scope sampling: no active channel, nothing to read";
        return;
    }
    const int size = channels.size();
    int index = g->m_scopeChannelIndex;
    if (r != 0 && channels.contains(r)) {
        // The cursor advances from its own slot to the next active one.
        if (index < 0 || index >= size)
            index = size - 1;
        do {
            index = (index + 1) % size;
        } while (channels.at(index) == 0);
    } else {
        // The first reply after the start answers a normal poll: begin at the first active channel.
        index = 0;
        while (channels.at(index) == 0)
            ++index;
    }
    g->m_scopeChannelIndex = index;
    write(channels.at(index), 0x40, 0);
}

// ---- protocol mode 3: the drive's recording, uploaded --------------------------------------

void ProtocolEngine::handleScopeDriverState(const QByteArray &payload, quint32 value, bool ok)
{
    Global *g = Global::instance();
    int state = g->m_driverScopeState;
    const uint recvOD = odFromPayload(payload);
    const quint8 c = payload.isEmpty() ? 0 : quint8(payload.at(0));

    if (state == Idle || state == ControlRead) {
        // The capture was stopped (or armed anew) while the engine entered the upload: the
        // upload is left and polling starts again (else the link would fall silent).
        qDebug() << "scope upload left, polling again at" << stateName(state);
        int mode = DriverScopeMode;
        m_scopeStallClock.invalidate();
        if (g->m_protocolMode.compare_exchange_strong(mode, NormalMode)) {
            m_segmentState = NoUpload;
            m_uploadBuffer.clear();
            m_heldScopeSegment.clear();
            restartPolling();
        }
        return;
    }

    // Replies that answer nothing outstanding are dropped; the awaited one may still come.
    if (state == ReadWrite) {
        uint answered = 0;
        if (!passOnInterleaved(recvOD, value, ok, &answered)) {
            failIfScopeUploadStalled();
            return;
        }
        m_scopeStallClock.start();
    } else if (state == UploadInit && recvOD != kScopeBufferOD) {
        qDebug() << "stray reply dropped:" << odText(recvOD) << "awaiting" << odText(kScopeBufferOD);
        // The buffer's read is awaited from the first reply that does not answer it.
        if (!m_scopeStallClock.isValid())
            m_scopeStallClock.start();
        else
            failIfScopeUploadStalled();
        return;
    } else if (state == Read60 || state == Read70) {
        if (!m_scopeUploadEnded && ok && (!isSegmentReply(c) || payload == m_heldScopeSegment)
            && failIfScopeUploadStalled())
            return;
        if (m_scopeUploadEnded || (ok && (!isSegmentReply(c) || payload == m_heldScopeSegment))) {
            // No segment of this upload: a reply after its end, a stray reply, or a second
            // copy of the segment just taken (the drive answers a request repeated after a
            // late reply again, with the toggle of the earlier request).
            qDebug() << "reply dropped during the scope upload, command byte" << QString::number(c, 16);
            // The reply decoding took it for a segment: the outstanding request stays the
            // one a repeat sends.
            m_request.cmd = state == Read60 ? 0x60 : 0x70;
            m_segmentState = NoUpload;
            return;
        }
        quint32 code = 0;
        const char *why = "";
        const qint64 have = m_scope_ba.size() + (m_heldScopeSegment.isEmpty() ? 0 : segmentLength(quint8(m_heldScopeSegment.at(0))));
        // The pace is bounded by the stall, not by a clock over the whole upload.
        if (ok && !segmentFits(c, state == Read70 ? 1 : 0, have, m_scopeUploadLimit, QElapsedTimer(), 0, &code, &why)) {
            // A segment out of place (a late copy of an earlier one, one of an earlier
            // upload) shows by its toggle at the latest one segment later: the segment held
            // meanwhile may be that copy and is dropped. Past the size the segments before
            // came in place.
            failScopeUpload(code, why, segmentToggle(c) == (state == Read70 ? 1 : 0),
                            code == kScopeAbortTooLong ? ScopeUploadPastRecording : ScopeUploadOutOfPlace);
            return;
        }
        m_scopeStallClock.start();
    }

    // Queued writes, then read-once requests, go out between two segments; the segment
    // reply waits meanwhile and is decoded (once) when they are done. Once the upload runs,
    // every reply of a channel object is a sample of the recording to the scope window, so a
    // write of a channel object waits in the queue until the upload is over.
    QByteArray reply = payload;
    const QList<uint> held = scopeChannels();
    const bool writeWaiting = g->hasPendingWrite(held);
    if (writeWaiting || takeReadOnceBetweenSegments(false) != 0) {
        if (state != ReadWrite) {
            if (!advanceStage(state, ReadWrite))
                return; // stopped meanwhile
            m_savedScopeReply = payload;
            m_savedScopeValue = value;
            m_savedScopeOk = ok;
            m_savedScopeState = state;
            state = ReadWrite;
        }
        if (writeWaiting && writeNextOD(held))
            return;
        if (const uint od = takeReadOnceBetweenSegments(true)) {
            write(od, 0x40, 0);
            return;
        }
    }
    if (state == ReadWrite) {
        reply = m_savedScopeReply;
        value = m_savedScopeValue;
        ok = m_savedScopeOk;
        state = m_savedScopeState;
        if (!advanceStage(ReadWrite, state))
            return; // stopped meanwhile
    }

    switch (state) {
    case UploadInit:
    case Read60:
    case Read70: {
        if (!ok) {
            // The drive refused the buffer or a segment: the upload ends here.
            qDebug() << "scope upload aborted by the drive, abort code" << QString::number(value, 16).rightJustified(8, QLatin1Char('0')).toUpper()
                     << "m_scope_ba length is" << m_scope_ba.size();
            // The segment before the refusal came in place.
            decodeHeldScopeSegment();
            passOnScopeReply(kScopeBufferOD, value, QByteArray(), false);
            finishScopeUpload();
            return;
        }
        if (g->m_scopeRowBytes <= 0 || !anyActive(scopeChannels())) {
            qDebug() << "scope upload: no active channel, the upload ends";
            finishScopeUpload();
            return;
        }
        if (state == UploadInit) {
            // The initiation's content is not used: the segments follow, toggle 0 first.
            if (!advanceStage(UploadInit, Read60))
                return; // stopped meanwhile
            // The buffer's reply goes on before the first sample: the scope window takes
            // the replies after it as samples (polled replies may still be on their way).
            emitReply(kScopeBufferOD, value, QByteArray(), true);
            // A segmented reply 0x41 announces the size of the recording; the rows the
            // recorder was set to record bound it whatever it says.
            m_scopeUploadAnnounced = quint8(reply.at(0)) == 0x41 && reply.size() >= 8
                                         ? qint64(qFromLittleEndian<quint32>(reply.constData() + 4))
                                         : -1;
            const qint64 recorded = recordedScopeBytes();
            m_scopeUploadLimit = recorded >= 0 ? recorded : kScopeUploadLimitBytes;
            if (m_scopeUploadAnnounced >= 0)
                m_scopeUploadLimit = qMin(m_scopeUploadLimit, m_scopeUploadAnnounced);
            m_scopeStallClock.start();
            m_heldScopeSegment.clear();
            g->m_scopeUploadFailed = false;
            g->m_scopeUploadFault = ScopeUploadFine;
            m_scopeUploadEnded = false;
            m_scope_ba.clear();
            m_scopeParsePos = 0;
            m_isFirstScopeRead = true;
            write(kSegment60OD, 0x60, 0);
            return;
        }
        const int n = reply.isEmpty() ? 0 : segmentLength(quint8(reply.at(0)));
        // The serial engine notes the first segment of an upload; the CAN one does not.
        if (m_isFirstScopeRead && !isCanEngine()) {
            m_isFirstScopeRead = false;
            qDebug() << (state == Read60 ? "第一次读示波器数据DriverScopeState::Read60" : "第一次读示波器数据DriverScopeState::Read70")
                     << "m_scope_ba length is" << m_scope_ba.size();
        }
        // The upload ends with a short segment, or with the size announced (within the
        // recording's bound). Without a size a full segment at the bound is followed by one
        // more request: a drive ends such an upload with an empty segment.
        const qint64 announced = m_scopeUploadAnnounced;
        const int heldBytes = m_heldScopeSegment.isEmpty() ? 0 : segmentLength(quint8(m_heldScopeSegment.at(0)));
        const qint64 have = m_scope_ba.size() + heldBytes + n;
        if (n == 7 && !(announced >= 0 && have >= m_scopeUploadLimit)) {
            // The segment before this one came in place: its rows leave once the next
            // request is on its way, so decoding them never holds the upload back.
            const QByteArray previous = m_heldScopeSegment;
            m_heldScopeSegment = reply;
            const bool next70 = state == Read60;
            if (advanceStage(state, next70 ? Read70 : Read60))
                write(next70 ? kSegment70OD : kSegment60OD, next70 ? 0x70 : 0x60, 0);
            if (!previous.isEmpty())
                parseScopeSamples(previous);
            return;
        }
        decodeHeldScopeSegment();
        parseScopeSamples(reply);
        if (announced >= 0 && have < announced) {
            if (n < 7)
                failScopeUpload(kScopeAbortShort, "the upload ended short of the size announced", true,
                                ScopeUploadShort);
            else
                failScopeUpload(kScopeAbortTooLong, "the size announced is larger than the recording", true,
                                ScopeUploadAnnouncedTooLarge);
            return;
        }
        endScopeUpload(state, n);
        return;
    }
    case Idle:
    case ControlRead:
    case ReadWrite:
        qDebug() << "示波器驱动器采集中不应该有这个状态，请检查" << stateName(state);
        return;
    default:
        return;
    }
}

void ProtocolEngine::finishScopeUpload()
{
    // The stage stays Read60 / Read70: the scope window decides what follows. Segment replies
    // still on their way are not decoded again, and no segment counts for a later text read.
    m_scopeUploadEnded = true;
    m_scopeStallClock.invalidate();
    m_heldScopeSegment.clear();
    m_segmentState = NoUpload;
    m_uploadBuffer.clear();
    emit sigDriverSampleFinished();
}

void ProtocolEngine::decodeHeldScopeSegment()
{
    if (m_heldScopeSegment.isEmpty())
        return;
    parseScopeSamples(m_heldScopeSegment);
    m_heldScopeSegment.clear();
}

bool ProtocolEngine::failIfScopeUploadStalled()
{
    if (!m_scopeStallClock.isValid() || m_scopeStallClock.elapsed() <= scopeStallMs())
        return false;
    // The drive answers, but nothing that moves the upload on: it would go on forever.
    // The segment held came in place.
    failScopeUpload(kScopeAbortStalled, "no reply in place within the stall time", true, ScopeUploadStalled);
    return true;
}

void ProtocolEngine::failScopeUpload(quint32 code, const char *why, bool keepHeld, int fault)
{
    qDebug() << "scope upload failed:" << why << QString::number(code, 16).rightJustified(8, QLatin1Char('0')).toUpper()
             << "m_scope_ba length is" << m_scope_ba.size();
    if (keepHeld)
        decodeHeldScopeSegment();
    // CAN: the transfer is aborted towards the drive as the standard has it.
    if (isCanEngine())
        queueFrame(encodeRequest(kScopeBufferOD, 0x80, code));
    Global::instance()->m_scopeUploadFault = fault;
    Global::instance()->m_scopeUploadFailed = true;
    finishScopeUpload();
}

void ProtocolEngine::endScopeUpload(int state, int n)
{
    qDebug() << n;
    if (isCanEngine())
        qDebug() << "驱动器采集完毕---" << "m_scope_ba length is" << m_scope_ba.size();
    else
        qDebug() << (state == Read60 ? "驱动器采集完毕---Read60" : "驱动器采集完毕---Read70") << "m_scope_ba length is"
                 << m_scope_ba.size();
    finishScopeUpload();
}

int ProtocolEngine::parseScopeSamples(const QByteArray &payload)
{
    if (payload.isEmpty())
        return 0;
    const int n = segmentLength(quint8(payload.at(0)));
    m_scope_ba.append(payload.mid(1, n));

    Global *g = Global::instance();
    const int rowBytes = g->m_scopeRowBytes;
    if (rowBytes > 0 && m_scope_ba.size() - m_scopeParsePos >= rowBytes) {
        const QList<uint> channels = scopeChannels();
        QVector<int> widths;
        widths.reserve(channels.size());
        for (uint od : channels)
            widths.append(od ? g->getODBitLength(od) / 8 : 0);

        while (m_scope_ba.size() - m_scopeParsePos >= rowBytes) {
            const uchar *row = reinterpret_cast<const uchar *>(m_scope_ba.constData()) + m_scopeParsePos;
            int p = 0;
            for (int i = 0; i < channels.size(); ++i) {
                const uint od = channels.at(i);
                if (od == 0)
                    continue;
                const int w = widths.at(i);
                quint32 sample = 0;
                // Each value is widened without its sign; the object's type gives it back.
                if (w > 0 && p + w > rowBytes) {
                    qDebug() << "data error";
                } else if (w == 1) {
                    sample = row[p];
                } else if (w == 2) {
                    sample = qFromLittleEndian<quint16>(row + p);
                } else if (w == 4) {
                    sample = qFromLittleEndian<quint32>(row + p);
                } else {
                    qDebug() << "data error";
                }
                passOnScopeReply(od, sample, QByteArray(), true);
                p += w;
            }
            m_scopeParsePos += rowBytes;
        }
    }
    // Bytes of an incomplete last row are dropped.
    if (n < 7)
        m_scopeParsePos = 0;
    return n;
}
