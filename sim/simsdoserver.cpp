/*
 * Answers CANopen SDO requests, each an 8-byte payload, from the object table and returns the
 * reply, a log note and sometimes an action for the caller to carry out. handle picks the method
 * by the top three bits of the command byte. Short values travel in one reply; longer ones go
 * through m_upload or m_download, which hold the position and toggle bit between requests, so
 * segments must follow their initiate request. Program control and program data share
 * m_programState, which sets the order stop, clear, download, start. Public settings inject
 * faults, such as aborts, wrong toggles or endless uploads.
 */
#include "sim/simsdoserver.h"

namespace {

// SDO abort codes, sent in the four data bytes of an abort reply.
constexpr quint32 kToggleNotAlternated = 0x05030000;
constexpr quint32 kInvalidCommand = 0x05040001;
constexpr quint32 kWriteOnly = 0x06010001;
constexpr quint32 kReadOnly = 0x06010002;
constexpr quint32 kNoObject = 0x06020000;
constexpr quint32 kHardwareError = 0x06060000;
constexpr quint32 kWrongLength = 0x06070010;
constexpr quint32 kInvalidValue = 0x06090030;
constexpr quint32 kDeviceState = 0x08000022;

// Keys join index and subindex: 0x1F5001 is index 0x1F50, subindex 1.
constexpr quint32 kProgramData = 0x1F5001;
constexpr quint32 kProgramControl = 0x1F5101;
constexpr quint32 kProgramId = 0x1F5601;
constexpr quint32 kScopeControl = 0x230007;
constexpr quint32 kScopeBuffer = 0x230010;
constexpr quint32 kRebootRequest = 0x2FFF00;

QString odText(quint32 od) { return QStringLiteral("%1").arg(od, 6, 16, QLatin1Char('0')).toUpper(); }

} // namespace

// Index and data go out low byte first. payload(0x43, 0x604100, 0x0237) gives 43 41 60 00 37 02 00
// 00.
QByteArray SimSdoServer::payload(quint8 cmd, quint32 od, quint32 data)
{
    QByteArray p(8, '\0');
    p[0] = char(cmd);
    p[1] = char((od >> 8) & 0xFF);
    p[2] = char((od >> 16) & 0xFF);
    p[3] = char(od & 0xFF);
    for (int i = 0; i < 4; ++i)
        p[4 + i] = char((data >> (8 * i)) & 0xFF);
    return p;
}

QByteArray SimSdoServer::abortPayload(quint32 od, quint32 code) { return payload(0x80, od, code); }

// Undoes the key layout of payload. The casts to quint8 keep bytes above 0x7F from being
// sign-extended into the higher bits. The payload must have at least four bytes, which handle
// ensures by its length check.
quint32 SimSdoServer::odOf(const QByteArray &p)
{
    return (quint32(quint8(p.at(2))) << 16) | (quint32(quint8(p.at(1))) << 8) | quint8(p.at(3));
}

quint32 SimSdoServer::dataOf(const QByteArray &p)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v |= quint32(quint8(p.at(4 + i))) << (8 * i);
    return v;
}

// The common reflected CRC-32, computed bit by bit: it starts from all ones and is inverted at the
// end. Empty data gives 0.
quint32 SimSdoServer::crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data) {
        crc ^= quint8(ch);
        // The subtraction yields all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Drops both transfers but leaves the program state and the stored image alone.
void SimSdoServer::resetSessions()
{
    m_upload = Upload();
    m_download = Download();
}

// Builds the reply and the note and nothing more. A caller that wants the running transfer to end
// must reset it before calling.
SimSdoServer::Outcome SimSdoServer::abort(quint32 od, quint32 code, const QString &why)
{
    Outcome out;
    out.reply = abortPayload(od, code);
    out.note = QStringLiteral("abort %1 %2 (%3)").arg(odText(od)).arg(code, 8, 16, QLatin1Char('0')).arg(why);
    return out;
}

// Injected aborts are looked up before the object is, so they also work for keys that the table
// does not hold.
SimSdoServer::Outcome SimSdoServer::handle(const QByteArray &request)
{
    if (request.size() != 8)
        return abort(0, kInvalidCommand, QStringLiteral("payload of %1 bytes").arg(request.size()));
    const quint8 cmd = quint8(request.at(0));
    const quint32 od = odOf(request);
    // The top three bits select the service: 0x2B gives 1, 0x40 gives 2, 0x60 and 0x70 both give
    // 3, as the toggle bit lies below them.
    const int ccs = cmd >> 5;
    switch (ccs) {
    // A download segment carries data where other requests carry the key, so no injected abort is
    // looked up by key here.
    case 0: // download segment
        return handleDownloadSegment(request);
    case 1: // initiate download: expedited when bit 1 is set
        if (cmd & 0x02) {
            if (abortByOd.contains(od))
                return abort(od, abortByOd.value(od), QStringLiteral("injected"));
            return handleExpeditedWrite(request);
        }
        if (abortByOd.contains(od))
            return abort(od, abortByOd.value(od), QStringLiteral("injected"));
        return handleDownloadInitiate(request);
    case 2: // initiate upload
        if (abortByOd.contains(od))
            return abort(od, abortByOd.value(od), QStringLiteral("injected"));
        return handleRead(od);
    case 3: { // upload segment (the request's index and subindex select an injected abort or reply byte)
        if (abortByOd.contains(od)) {
            // The upload ends with the abort, so a later segment request is refused until the
            // client starts a new read.
            m_upload = Upload();
            return abort(od, abortByOd.value(od), QStringLiteral("injected"));
        }
        Outcome out = handleUploadSegment(cmd, od);
        // Abort replies keep their command byte. The change is made to the outgoing copy, so the
        // segment stored for repeats still has its own byte.
        if (replyByteByOd.contains(od) && !out.reply.isEmpty() && quint8(out.reply.at(0)) != 0x80) {
            const quint8 byte = replyByteByOd.value(od);
            out.reply[0] = char(byte);
            out.note += QStringLiteral(", command byte %1 (injected)").arg(byte, 2, 16, QLatin1Char('0'));
        }
        return out;
    }
    case 4: { // abort from the client
        // The reply stays empty, since an SDO abort is not answered.
        Outcome out;
        resetSessions();
        out.note = QStringLiteral("client abort %1").arg(odText(od));
        return out;
    }
    default:
        return abort(od, kInvalidCommand, QStringLiteral("command byte %1").arg(cmd, 2, 16, QLatin1Char('0')));
    }
}

SimSdoServer::Outcome SimSdoServer::handleRead(quint32 od)
{
    const SimObject *o = m_table->find(od);
    if (!o)
        return abort(od, kNoObject, QStringLiteral("no such object"));
    if (!o->readable)
        return abort(od, kWriteOnly, QStringLiteral("write-only"));
    // Comes after the checks for existence and access, so those abort codes take precedence over
    // the injected one.
    if (od == kProgramId && firmwareVersionAbort)
        return abort(od, kHardwareError, QStringLiteral("firmware version check"));

    Outcome out;
    // Opens no upload, whatever the injected byte announces. An upload begun earlier stays as it
    // was.
    if (replyByteByOd.contains(od)) {
        quint32 v = o->value;
        if (o->kind != SimObject::Numeric) {
            v = 0;
            for (int i = 0; i < qMin(4, o->bytes.size()); ++i)
                v |= quint32(quint8(o->bytes.at(i))) << (8 * i);
        }
        const quint8 byte = replyByteByOd.value(od);
        out.reply = payload(byte, od, v);
        out.note = QStringLiteral("read %1 -> injected reply byte %2").arg(odText(od)).arg(byte, 2, 16, QLatin1Char('0'));
        return out;
    }
    if (o->kind == SimObject::Numeric) {
        // Bits 2 and 3 tell how many of the four data bytes are unused: 0x4F means three, 0x4B two
        // and 0x43 none.
        const quint8 cmd = o->size == 1 ? 0x4F : o->size == 2 ? 0x4B : 0x43;
        out.reply = payload(cmd, od, o->value);
        out.note = QStringLiteral("read %1 = %2").arg(odText(od)).arg(o->value);
        return out;
    }
    // The recording is built at the moment of the read; bytes stored in that object are not used.
    const QByteArray data = (od == kScopeBuffer) ? scopeBuffer() : o->bytes;
    if (expeditedOd.contains(od)) {
        const int k = qMin(4, data.size());
        quint32 v = 0;
        for (int i = 0; i < k; ++i)
            v |= quint32(quint8(data.at(i))) << (8 * i);
        // Three bytes give 0x43 | (1 << 2) = 0x47. Four unused bytes cannot be expressed in two
        // bits, so empty data is sent as 0x42, expedited without a size. Data past the fourth byte
        // is not sent.
        const quint8 cmd = k == 0 ? 0x42 : quint8(0x43 | ((4 - k) << 2));
        out.reply = payload(cmd, od, v);
        out.note = QStringLiteral("read %1 -> expedited %2 bytes").arg(odText(od)).arg(k);
        return out;
    }
    // A new read replaces an unfinished one. The session holds its own copy of the data, so a
    // write to the object during the transfer does not mix old and new bytes.
    m_upload = Upload();
    m_upload.active = true;
    m_upload.od = od;
    m_upload.data = data;
    out.reply = payload(0x41, od, quint32(data.size()));
    out.note = QStringLiteral("read %1 -> segmented, %2 bytes").arg(odText(od)).arg(data.size());
    if (endlessUpload) {
        out.reply = payload(0x40, od, 0);
        out.note = QStringLiteral("read %1 -> segmented, no size, endless (injected)").arg(odText(od));
    }
    // Checked after the endless case, so an announced size also applies there and turns the
    // command byte back to 0x41. Zero is a valid size to announce; a negative number means no
    // injection.
    if (announcedSize >= 0) {
        out.reply = payload(0x41, od, quint32(announcedSize));
        out.note += QStringLiteral(", %1 bytes announced (injected)").arg(announcedSize);
    }
    return out;
}

// Serves up to seven bytes per request. The session stays active after the last segment, so a
// client that missed it can ask again.
SimSdoServer::Outcome SimSdoServer::handleUploadSegment(quint8 cmd, quint32 od)
{
    const int toggle = (cmd >> 4) & 1;
    if (!m_upload.active) // segment requests carry the object's key: echo it
        return abort(od, kInvalidCommand, QStringLiteral("segment request without upload"));
    Outcome out;
    // The toggle has not changed since the last request, so the client is taken to have missed the
    // reply: it gets the same bytes again and the position does not move.
    if (m_upload.anyServed && toggle != m_upload.expectedToggle) {
        out.reply = m_upload.lastSegment;
        out.note = QStringLiteral("segment %1 repeated (toggle %2)").arg(odText(m_upload.od)).arg(toggle);
        return out;
    }
    // Without an earlier segment there is nothing to repeat, so a first request with toggle 1 ends
    // the upload.
    if (!m_upload.anyServed && toggle != 0) {
        const quint32 uploadOd = m_upload.od;
        m_upload = Upload();
        return abort(uploadOd, kToggleNotAlternated, QStringLiteral("first segment with toggle 1"));
    }
    // Neither the position nor the expected toggle advances here. A request with the other toggle
    // takes the repeat path above, so both toggles get the same segment.
    if (stallAfterSegments > 0 && m_upload.served >= stallAfterSegments) {
        // The drive's place in the data no longer moves: the last segment again, and again.
        out.reply = m_upload.lastSegment;
        out.note = QStringLiteral("segment %1 stalled, the last one again (injected)").arg(odText(m_upload.od));
        return out;
    }
    const QByteArray data = servedUploadData();
    const int remaining = data.size() - m_upload.pos;
    const int k = qBound(0, remaining, 7);
    bool last = m_upload.pos + k >= data.size();
    QByteArray seg(8, '\0');
    for (int i = 0; i < k; ++i)
        seg[1 + i] = data.at(m_upload.pos + i);
    bool wrongToggle = false;
    const QString fault = shapeSegment(&last, &wrongToggle);
    // For 10 bytes the first segment carries 7 and has command byte 0x00. The second, with toggle
    // 1, carries 3 and has 0x10 | (4 << 1) | 1 = 0x19.
    seg[0] = char(((toggle ^ (wrongToggle ? 1 : 0)) << 4) | ((7 - k) << 1) | (last ? 1 : 0));
    m_upload.pos += k;
    // Wraps the position within the original data. With 10 bytes it runs 0, 7, 4, so the next
    // segment goes on where the repeated data would. qMax avoids a division by zero when the data
    // is empty.
    if (endlessUpload)
        m_upload.pos %= qMax(1, m_upload.data.size());
    // Follows the toggle of the request, not the one sent, so an injected wrong toggle does not
    // upset the server's own sequence.
    m_upload.expectedToggle = toggle ^ 1;
    m_upload.anyServed = true;
    ++m_upload.served;
    m_upload.lastSegment = seg;
    out.reply = seg;
    out.note = QStringLiteral("segment %1 toggle %2, %3 bytes%4%5")
                   .arg(odText(m_upload.od)).arg(toggle).arg(k).arg(last ? QStringLiteral(", last") : QString(), fault);
    return out;
}

SimSdoServer::Outcome SimSdoServer::handleExpeditedWrite(const QByteArray &request)
{
    const quint8 cmd = quint8(request.at(0));
    const quint32 od = odOf(request);
    const quint32 data = dataOf(request);
    SimObject *o = m_table->find(od);
    if (!o)
        return abort(od, kNoObject, QStringLiteral("no such object"));
    if (!o->writable)
        return abort(od, kReadOnly, QStringLiteral("read-only"));
    const bool sizeGiven = cmd & 0x01;
    // 0x2B has 2 in the unused-bytes field and so writes 2 bytes. Without the size bit, a numeric
    // object takes its own width and other kinds take all four bytes.
    const int size = sizeGiven ? 4 - ((cmd >> 2) & 3) : (o->kind == SimObject::Numeric ? o->size : 4);
    if (o->kind == SimObject::Numeric && size != o->size)
        return abort(od, kWrongLength, QStringLiteral("%1 bytes written to a %2-byte object").arg(size).arg(o->size));

    // Leaves before the value is stored, because programControl may refuse it depending on the
    // program state and stores it itself on success.
    if (od == kProgramControl)
        return programControl(request, data & 0xFF);

    Outcome out;
    quint32 echo = data;
    if (o->kind == SimObject::Numeric) {
        // The 4-byte case is kept apart because shifting a 32-bit one by 32 is undefined in C++.
        // For 2 bytes the mask is 0xFFFF.
        o->value = size == 4 ? data : (data & ((1u << (8 * size)) - 1));
        out.note = QStringLiteral("write %1 := %2").arg(odText(od)).arg(o->value);
        if (clampByOd.contains(od) && o->value > clampByOd.value(od)) {
            o->value = clampByOd.value(od);
            echo = o->value;
            out.note += QStringLiteral(", clamped to %1 (injected)").arg(o->value);
        }
    } else {
        o->bytes = request.mid(4, size);
        out.note = QStringLiteral("write %1 := %2 bytes").arg(odText(od)).arg(size);
    }
    // These tests see the stored value, after any clamping. The action is handed back in the
    // outcome; nothing is started or rebooted here.
    if (od == kRebootRequest && o->value == 0x55AA)
        out.action = Action::EnterBootloader;
    else if (od == kRebootRequest && o->value == 0xAA55)
        out.action = Action::Reboot;
    else if (od == kScopeControl)
        out.action = o->value ? Action::RecordingStarted : Action::RecordingStopped;
    // The acknowledgement either has zero data bytes or echoes the request, or the clamped value,
    // so a client can see what was stored.
    out.reply = payload(0x60, od, standardWriteAck ? 0 : echo);
    return out;
}

// The usual path is Running, Stopped, Cleared, Loaded and Running again. An aborted command
// changes neither the state nor the stored control value.
SimSdoServer::Outcome SimSdoServer::programControl(const QByteArray &request, quint32 value)
{
    const quint32 od = kProgramControl;
    Outcome out;
    switch (value) {
    case 0: // stop: the drive enters its bootloader
        // Only a running program becomes Stopped. Cleared and Loaded stay, so a late stop does not
        // lose a finished download.
        m_programState = m_programState == ProgramState::Running ? ProgramState::Stopped : m_programState;
        out.note = QStringLiteral("program control: stop");
        break;
    case 3: // clear program memory
        if (m_programState == ProgramState::Running)
            return abort(od, kDeviceState, QStringLiteral("clear while the program runs"));
        m_programState = ProgramState::Cleared;
        m_image.clear();
        // Any download in progress goes as well, whichever object it was for.
        m_download = Download();
        out.note = QStringLiteral("program control: clear");
        break;
    case 1: // start
        if (m_programState == ProgramState::Cleared)
            return abort(od, kDeviceState, QStringLiteral("start without a program"));
        // A program download has already put the state to Cleared and is caught above; this check
        // catches an unfinished download to another object.
        if (m_download.active && !m_download.complete)
            return abort(od, kDeviceState, QStringLiteral("start during a download"));
        // Starting a running program is acknowledged but raises no second ProgramStarted.
        if (m_programState != ProgramState::Running) {
            if (m_programState == ProgramState::Loaded) {
                // A new image is identified by its CRC. Starting from Stopped, with no new image,
                // leaves the identification as it was.
                if (SimObject *id = m_table->find(kProgramId))
                    id->value = crc32(m_image);
            }
            m_programState = ProgramState::Running;
            out.action = Action::ProgramStarted;
        }
        out.note = QStringLiteral("program control: start");
        break;
    case 2: // reset
        out.note = QStringLiteral("program control: reset");
        break;
    default:
        return abort(od, kInvalidValue, QStringLiteral("program control value %1").arg(value));
    }
    if (SimObject *o = m_table->find(od))
        o->value = value;
    out.reply = payload(0x60, od, standardWriteAck ? 0 : dataOf(request));
    return out;
}

SimSdoServer::Outcome SimSdoServer::handleDownloadInitiate(const QByteArray &request)
{
    const quint32 od = odOf(request);
    SimObject *o = m_table->find(od);
    if (!o)
        return abort(od, kNoObject, QStringLiteral("no such object"));
    if (!o->writable)
        return abort(od, kReadOnly, QStringLiteral("read-only"));
    if (o->kind == SimObject::Numeric)
        return abort(od, kWrongLength, QStringLiteral("segmented download to a numeric object"));
    // Running and Stopped are refused, so a clear must come first. Loaded is accepted, which lets
    // a client download again without another clear.
    if (od == kProgramData && m_programState != ProgramState::Cleared && m_programState != ProgramState::Loaded)
        return abort(od, kDeviceState, QStringLiteral("program memory not cleared"));
    m_download = Download();
    m_download.active = true;
    m_download.od = od;
    if (od == kProgramData) {
        m_image.clear();
        // Going back from Loaded to Cleared makes a start fail until the new image is complete.
        m_programState = ProgramState::Cleared;
    }
    Outcome out;
    out.reply = payload(0x60, od, 0);
    out.note = QStringLiteral("download %1 initiated").arg(odText(od));
    return out;
}

// Collects the data in the session and stores it with the last segment, so the target object keeps
// its old bytes if the transfer breaks off.
SimSdoServer::Outcome SimSdoServer::handleDownloadSegment(const QByteArray &request)
{
    const quint8 cmd = quint8(request.at(0));
    const int toggle = (cmd >> 4) & 1;
    if (!m_download.active)
        return abort(odOf(request), kInvalidCommand, QStringLiteral("download segment without download"));
    Outcome out;
    // A repeated segment gets the stored acknowledgement and is not appended, or its bytes would
    // be in the data twice. This comes before the check for completion so that a repeat of the
    // last segment is also acknowledged.
    if (m_download.anyReceived && toggle != m_download.expectedToggle) {
        out.reply = m_download.lastAck;
        out.note = QStringLiteral("download segment repeated (toggle %1), acknowledged again").arg(toggle);
        return out;
    }
    if (m_download.complete)
        return abort(m_download.od, kInvalidCommand, QStringLiteral("segment after the last one"));
    if (!m_download.anyReceived && toggle != 0) {
        const quint32 od = m_download.od;
        m_download = Download();
        return abort(od, kToggleNotAlternated, QStringLiteral("first segment with toggle 1"));
    }
    // Bits 1 to 3 count the unused bytes: 0x00 carries 7 bytes, while 0x09 carries 3 and is the
    // last.
    const int k = 7 - ((cmd >> 1) & 7);
    m_download.data.append(request.mid(1, k));
    m_download.anyReceived = true;
    m_download.expectedToggle = toggle ^ 1;
    const bool last = cmd & 1;
    QByteArray ack = standardDownloadAck ? payload(0x20, 0, 0) : payload(0x20, m_download.od, 0);
    // The acknowledgement returns the request's toggle: 0x20 for 0 and 0x30 for 1.
    ack[0] = char(0x20 | (toggle << 4));
    m_download.lastAck = ack;
    out.reply = ack;
    out.note = QStringLiteral("download segment toggle %1, %2 bytes%3")
                   .arg(toggle).arg(k).arg(last ? QStringLiteral(", last") : QString());
    if (last) {
        m_download.complete = true;
        if (m_download.od == kProgramData) {
            m_image = m_download.data;
            m_programState = ProgramState::Loaded;
        } else if (SimObject *o = m_table->find(m_download.od)) {
            o->bytes = m_download.data;
        }
    }
    return out;
}

// Faults set by object key, such as injected aborts and clamps, are not touched. The announced
// size is switched off by -1 because 0 can be announced.
void SimSdoServer::clearSegmentFaults()
{
    wrongToggleSegments = 0;
    extraSegments = 0;
    endlessUpload = false;
    announcedSize = -1;
    stallAfterSegments = 0;
}

QByteArray SimSdoServer::servedUploadData() const
{
    QByteArray data = m_upload.data;
    if (endlessUpload) {
        // Always more to follow: the data over and over, every segment full.
        if (data.isEmpty())
            data = QByteArray(1, '?');
        // Two full segments past the position guarantee seven bytes now and more behind them. With
        // 10 bytes and position 4, at least 18 are needed and the data grows to 20.
        while (data.size() < m_upload.pos + 14)
            data += m_upload.data.isEmpty() ? QByteArray(1, '?') : m_upload.data;
        return data;
    }
    // Whole multiples of seven add exactly that many segments: 10 bytes with two extra segments
    // become 24, sent in 4 segments instead of 2.
    if (extraSegments > 0) {
        // Full segments past the announced size, filled with the data again.
        const int extra = 7 * extraSegments;
        QByteArray more;
        while (more.size() < extra)
            more += m_upload.data.isEmpty() ? QByteArray(1, '?') : m_upload.data;
        data += more.left(extra);
    }
    return data;
}

QString SimSdoServer::shapeSegment(bool *last, bool *wrongToggle)
{
    QString note;
    if (endlessUpload) {
        *last = false;
        note += QStringLiteral(", more to follow (injected)");
    }
    if (wrongToggleSegments > 0) {
        // One is used up for each newly built segment; repeated and stalled ones do not pass
        // through here.
        --wrongToggleSegments;
        *wrongToggle = true;
        note += QStringLiteral(", wrong toggle (injected)");
    }
    return note;
}

QVector<int> SimSdoServer::effectiveScopeWidths() const
{
    if (!scopeWidths.isEmpty())
        return scopeWidths;
    // Lines 1..4: sub n holds an object of at most 16 bits; 32-bit objects of lines 1/2
    // are mapped by sub 5, of lines 3/4 by sub 6. A mapping value is od << 8 | bit length.
    QVector<int> widths(4, 0);
    for (int n = 1; n <= 4; ++n) {
        const SimObject *o = m_table->find(0x230000 + quint32(n));
        // A mapping of 0x60410010 has 0x10 = 16 in its low byte, so that line is 2 bytes wide.
        if (o && o->value)
            widths[n - 1] = int(o->value & 0xFF) / 8;
    }
    for (int pair = 0; pair < 2; ++pair) {
        const SimObject *o = m_table->find(0x230005 + quint32(pair));
        if (!o || !o->value)
            continue;
        // The 32-bit object takes the first line of its pair, or the second if the first is in
        // use. If both are in use it is left out.
        const int slot = widths[pair * 2] == 0 ? pair * 2 : pair * 2 + 1;
        if (widths[slot] == 0)
            widths[slot] = int(o->value & 0xFF) / 8;
    }
    QVector<int> result;
    for (int w : widths) {
        if (w > 0)
            result.append(w);
    }
    // With nothing mapped there is still one 2-byte channel, so the buffer is not empty.
    if (result.isEmpty())
        result.append(2);
    return result;
}

int SimSdoServer::effectiveScopeRows() const
{
    if (scopeRows > 0)
        return scopeRows;
    const SimObject *o = m_table->find(0x23000A);
    return (o && o->value) ? int(o->value) : 100;
}

// Each channel starts at its own hundred and rises by one per row, which makes misplaced samples
// easy to spot: row 5 holds 105 in channel 0 and 205 in channel 1. Narrow channels wrap, so 300 in
// one byte becomes 44.
quint32 SimSdoServer::rampValue(int row, int channel, int width)
{
    const quint64 v = quint64(channel + 1) * 100u + quint64(row);
    const quint64 mask = width >= 4 ? 0xFFFFFFFFull : ((quint64(1) << (8 * width)) - 1);
    return quint32(v & mask);
}

// Samples are stored row by row, with the channels side by side and the low byte first. Widths 2
// and 4 make 6 bytes a row, and the first row is 64 00 C8 00 00 00. Raw data, when set, is
// returned instead, whatever the widths and row count.
QByteArray SimSdoServer::scopeBuffer() const
{
    if (!scopeRaw.isEmpty())
        return scopeRaw;
    const QVector<int> widths = effectiveScopeWidths();
    const int rows = effectiveScopeRows();
    QByteArray buf;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < widths.size(); ++c) {
            const quint32 v = rampValue(r, c, widths.at(c));
            for (int i = 0; i < widths.at(c); ++i)
                buf.append(char(i < 4 ? (v >> (8 * i)) & 0xFF : 0));
        }
    }
    return buf;
}
