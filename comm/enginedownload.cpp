// Firmware download through the drive's program objects, the same on RS485 and CAN:
// program control 1F5101 stops the running program (the drive enters its bootloader),
// clears the program memory and at the end starts the new program; the image goes to the
// program data object 1F5001 in a segmented download. Each reply of the drive runs one
// step on the engine's thread; the stage word lives in the download watchdog.
#include "comm/downloadconnectionchecker.h"
#include "comm/protocolengine.h"

#include "core/global.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QThread>
#include <QTimer>
#include <QtEndian>

namespace {

constexpr uint kProgramData = 0x1F5001;
constexpr uint kProgramControl = 0x1F5101;
constexpr uint kProgramId = 0x1F5601;
// failObjectDownload gives this abort code its own version message; other codes are reported with
// the stage and their name.
constexpr quint32 kVersionAbort = 0x06060000;

constexpr quint8 kStop = 0, kStart = 1, kClear = 3;

// Negative means no override, so 0 is a real setting: the next step then follows through the event
// loop without a delay.
std::atomic<int> s_pauseOverride{-1};

bool isCanLink(int type) { return type == PeakCAN || type == ChuangxinCAN || type == ZlgCAN; }

const char *stageName(int stage)
{
    switch (stage) {
    case RS485_232DownloadState::Firmware:
        return "Firmware";
    case RS485_232DownloadState::Bootloader:
        return "Bootloader";
    case RS485_232DownloadState::Erase:
        return "Erase";
    case RS485_232DownloadState::Downloading:
        return "Downloading";
    case RS485_232DownloadState::Finished:
        return "Finished";
    case RS485_232DownloadState::Success:
        return "Success";
    default:
        return "Failed";
    }
}

} // namespace

void ProtocolEngine::setDownloadPauseOverride(int ms) { s_pauseOverride = ms; }

int ProtocolEngine::downloadPauseMs()
{
    const int v = s_pauseOverride.load();
    return v < 0 ? kDownloadPauseMs : v;
}

// metaObject() is virtual, so the text is looked up under the class name of the actual engine
// object. tr() would be tied to the class it is compiled in, so translations have to be filed
// under the concrete engine's name.
QString ProtocolEngine::engineText(const char *source) const
{
    return QCoreApplication::translate(metaObject()->className(), source);
}

// The image is locked only by dialogues this kind of engine can serve: a CAN download leaves a
// serial engine's image replaceable, and the reverse. The serial engine checks two values because
// RS232 and RS485 have separate dialogues.
bool ProtocolEngine::firmwareLocked() const
{
    const int armed = DownloadConnectionChecker::instance()->armedDialogue();
    if (isCanEngine())
        return armed == DownloadConnectionChecker::CanDialogue;
    return armed == DownloadConnectionChecker::Rs232Dialogue || armed == DownloadConnectionChecker::Rs485Dialogue;
}

// Returns false and keeps the old image while a download is armed. The check and the swap run
// together on the engine's thread, where the segments are also cut from the image, so no step sees
// a half-changed one. The lambda writes to a local by reference, so runOnEngineThread must not
// return before it has run.
bool ProtocolEngine::setFirmware(const QByteArray &image, const QString &kind)
{
    bool taken = false;
    runOnEngineThread([this, image, kind, &taken] {
        if (firmwareLocked()) {
            qDebug() << "firmware image refused: a download of this engine is armed or running";
            return;
        }
        m_firmwareImage = image;
        m_firmwareKind = kind;
        taken = true;
    });
    return taken;
}

// ---- download clock ------------------------------------------------------------------------

void ProtocolEngine::startDownloadTimer()
{
    // A QTimer may only be created as a child and started on its parent's thread, so a call from
    // elsewhere is queued to the engine's thread.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this] { startDownloadTimer(); }, Qt::QueuedConnection);
        return;
    }
    // handleDownloadReply calls this for every reply of a running download; without this return
    // each one would reset the start time and the elapsed time would never grow.
    if (m_downloadClockRunning)
        return;
    if (!m_downloadClock) {
        m_downloadClock = new QTimer(this);
        connect(m_downloadClock, &QTimer::timeout, this, &ProtocolEngine::onDownloadClockTick);
    }
    m_downloadStartMs = QDateTime::currentMSecsSinceEpoch();
    m_downloadClock->start(kDownloadClockMs);
    m_downloadClockRunning = true;
}

// The run count rises at once in the caller's thread, while the clock may be stopped later by a
// queued call. A pause that ends in between therefore already finds its run outdated and sends
// nothing.
void ProtocolEngine::stopDownloadTimer()
{
    // Pauses still running belong to a download that is over now.
    ++m_downloadRun;
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this] { stopDownloadClockHere(); }, Qt::QueuedConnection);
        return;
    }
    stopDownloadClockHere();
}

// Engine thread only. It leaves the run count alone, so failObjectDownload and finishDownload
// raise it themselves. The clock is null until the first download has started it.
void ProtocolEngine::stopDownloadClockHere()
{
    if (m_downloadClock)
        m_downloadClock->stop();
    m_downloadClockRunning = false;
}

void ProtocolEngine::onDownloadClockTick()
{
    emit updateDownloadTime(QDateTime::currentMSecsSinceEpoch() - m_downloadStartMs);
}

// ---- segments ---------------------------------------------------------------------------------

QByteArray ProtocolEngine::buildDownloadSegment(const QByteArray &image, int pos, bool *last)
{
    const int size = image.size();
    // A position at or beyond the end becomes size and gives a last segment without data; a
    // negative one becomes 0.
    pos = qBound(0, pos, size);
    // The last segment carries at most 6 bytes, so an image whose size is a multiple of 7 ends
    // with an empty one. With 7 bytes, position 0 gives a full segment that is not last, and
    // position 7 gives an empty last one with first byte 0x1F.
    const bool isLast = pos + 6 >= size;
    const int k = isLast ? size - pos : 7;
    // Positions advance by 7, an odd number, so their lowest bit flips with each segment and
    // serves as the toggle: 0, 7, 14 give 0x00, 0x10, 0x00. Another step size would break this.
    const quint8 toggle = quint8((pos & 1) << 4);
    QByteArray segment(8, '\0');
    // The last segment also states its unused bytes and sets the end bit. For 10 bytes at position
    // 7, k is 3, so the byte is 0x10 | (4 << 1) | 1 = 0x19.
    segment[0] = char(isLast ? toggle | ((7 - k) << 1) | 1 : toggle);
    for (int i = 0; i < k; ++i)
        segment[1 + i] = image.at(pos + i);
    if (last)
        *last = isLast;
    return segment;
}

// Decides whether a reply allows the next segment. The payload must have at least 4 bytes, which
// handleDownloadReply ensures. m_segmentToggle is -1 until the first segment goes out, then holds
// the toggle of the last one sent, so a repeated acknowledgement of the segment before it does not
// match.
bool ProtocolEngine::isSegmentAck(const QByteArray &payload) const
{
    const quint8 c = quint8(payload.at(0));
    const uint od = odFromPayload(payload);
    if (m_segmentToggle < 0) // the initiate
        return od == kProgramData && m_request.od == kProgramData && m_request.cmd == 0x20;
    const bool segmentForm = (c & 0xE0) == 0x20;
    const bool toggleMatches = ((c >> 4) & 1) == m_segmentToggle;
    // With the object key; a segment response in it must carry the toggle of our segment.
    if (od == kProgramData)
        return !segmentForm || toggleMatches;
    // The plain segment response: index bytes zero, command specifier and toggle ours.
    const bool indexZero = payload.at(1) == 0 && payload.at(2) == 0 && payload.at(3) == 0;
    return indexZero && segmentForm && toggleMatches;
}

// ---- the stage machine -----------------------------------------------------------------------

std::atomic<int> *ProtocolEngine::objectDownloadStage() const
{
    DownloadConnectionChecker *checker = DownloadConnectionChecker::instance();
    const int dialogue = DownloadConnectionChecker::dialogueOf(Global::instance()->m_connectionType.load());
    // dialogueOf returns this dialogue for unknown link types too, so callers must expect null for
    // anything but RS485 and the CAN types.
    if (dialogue == DownloadConnectionChecker::Rs232Dialogue)
        return nullptr;
    return &checker->stageWord(dialogue);
}

// The stage alone is not enough: a download stopped and started again within the pause can be back
// in the same stage, but its run number differs. The other checks catch a mode change, a closed or
// exchanged link and a disarmed dialogue.
bool ProtocolEngine::downloadStillOn(quint32 run, std::atomic<int> *stage, int stageValue, int connectionType) const
{
    const Global *g = Global::instance();
    return m_downloadRun.load() == run && stage->load() == stageValue && g->m_protocolMode.load() == DownloadMode
           && g->m_connectionState.load() == Opened && g->m_connectionType.load() == connectionType
           && DownloadConnectionChecker::instance()->isArmedFor(connectionType);
}

// Run, stage and link type are captured now and compared when the pause ends. Callers must
// therefore store the new stage, and raise the run count if needed, before calling; otherwise the
// request would be dropped.
void ProtocolEngine::writeAfterPause(std::atomic<int> *stage, uint od, quint8 cmd, quint32 data)
{
    const quint32 run = m_downloadRun.load();
    const int stageValue = stage->load();
    const int type = Global::instance()->m_connectionType.load();
    QTimer::singleShot(downloadPauseMs(), this, [this, run, stage, stageValue, type, od, cmd, data] {
        if (!downloadStillOn(run, stage, stageValue, type)) {
            qDebug() << "download moved on during the pause, nothing sent for" << QString::number(od, 16);
            return;
        }
        write(od, cmd, data);
    });
}

void ProtocolEngine::handleDownloadReply(const QByteArray &payload)
{
    Global *g = Global::instance();
    // Set before any check, so even a reply that is ignored below counts as a sign of life for the
    // watchdog's next tick.
    g->m_replySeen = true;
    std::atomic<int> *stage = objectDownloadStage();
    if (!stage || payload.size() < 8) {
        m_rxBuffer.clear();
        return; // the text bootloader serves RS232
    }
    DownloadConnectionChecker *checker = DownloadConnectionChecker::instance();
    // Without the user's Download press for this link's dialogue no download runs, whatever
    // mode, stage and image were left behind.
    if (!checker->isArmedFor(g->m_connectionType.load())) {
        qDebug() << "download reply while no download is armed for this link: ignored";
        m_rxBuffer.clear();
        return;
    }
    const bool can = isCanLink(g->m_connectionType.load());
    const char *prefix = can ? "CANDownloadState::" : "RS485_232DownloadState::";
    const quint8 c = quint8(payload.at(0));
    const uint od = odFromPayload(payload);
    // The switch works on this one reading, so a reply advances the download by one step at most,
    // even though the cases store a new stage.
    const int s = stage->load();
    // The first step answers the page's read of the program identification, nothing else.
    const bool awaitingIdRead = m_request.od == kProgramId && m_request.cmd == 0x40;
    // The clock runs from the first reply of a download; a late reply after its end
    // (stage 0 or Failed) does not start it again.
    const bool running = s >= RS485_232DownloadState::Bootloader && s <= RS485_232DownloadState::Success;
    if (running || (s == RS485_232DownloadState::Firmware && awaitingIdRead))
        startDownloadTimer();

    if (c == 0x80) {
        // The abort code is in bytes 4 to 7, lowest byte first: 00 00 06 06 reads as 0x06060000.
        const quint32 code = qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(payload.constData() + 4));
        g->m_replyOk = false;
        qDebug() << "CMD_RW_FAIL" << "OD = " << QString::number(od, 16).toUpper() << QString::number(code, 16).toUpper();
        if (running || (s == RS485_232DownloadState::Firmware && awaitingIdRead))
            failObjectDownload(stage, s, code);
        m_rxBuffer.clear();
        return;
    }

    switch (s) {
    case RS485_232DownloadState::Firmware:
        qDebug().noquote() << prefix + QStringLiteral("Firmware");
        if (!awaitingIdRead)
            break; // a late reply after the end of a download
        // Outdates pauses left from an earlier run; it must come before writeAfterPause, which
        // captures the new number.
        ++m_downloadRun;
        m_downloadPos = 0;
        m_segmentToggle = -1;
        m_downloadFinishing = false;
        stage->store(RS485_232DownloadState::Bootloader);
        checker->startDownloadConnectCheck();
        writeAfterPause(stage, kProgramControl, 0x2F, kStop);
        break;
    case RS485_232DownloadState::Bootloader:
        qDebug().noquote() << prefix + QStringLiteral("Bootloader");
        // Stop and clear go to the same object, so the reply's key cannot tell them apart; the
        // data of the recorded request does.
        if (od == kProgramControl && m_request.od == kProgramControl && m_request.data == kStop) {
            stage->store(RS485_232DownloadState::Erase);
            writeAfterPause(stage, kProgramControl, 0x2F, kClear);
        }
        break;
    case RS485_232DownloadState::Erase:
        qDebug().noquote() << prefix + (can ? QStringLiteral("Erase") : QStringLiteral("Erase, Firmware erased successfully"));
        if (od == kProgramControl && m_request.od == kProgramControl && m_request.data == kClear) {
            stage->store(RS485_232DownloadState::Downloading);
            m_segmentToggle = -1;
            writeAfterPause(stage, kProgramData, 0x20, 0);
        }
        break;
    case RS485_232DownloadState::Downloading: {
        if (!isSegmentAck(payload))
            break;
        const int pos = m_downloadPos.load();
        const int size = m_firmwareImage.size();
        bool last = false;
        const QByteArray segment = buildDownloadSegment(m_firmwareImage, pos, &last);
        if (!last) {
            // pos counts the bytes already acknowledged: 350 of 1000 gives 35. The size cannot be
            // 0 here, because an empty image takes the last-segment branch. The double keeps pos *
            // 100 from overflowing an int.
            emit sigProgress(int(double(pos) * 100.0 / double(size)));
            m_downloadPos = pos + 7;
        } else {
            qDebug() << "last segment:" << pos + 7 << size;
            emit sigProgress(100);
            // Stored before the segment is sent, so that its acknowledgement is handled in the
            // Finished case.
            stage->store(RS485_232DownloadState::Finished);
        }
        m_segmentToggle = (quint8(segment.at(0)) >> 4) & 1;
        writeArray(framePayload(segment));
        break;
    }
    case RS485_232DownloadState::Finished:
        qDebug().noquote() << prefix + QStringLiteral("Finished");
        if (isSegmentAck(payload)) {
            stage->store(RS485_232DownloadState::Success);
            write(kProgramControl, 0x2F, kStart);
            m_downloadPos = 0;
        }
        break;
    case RS485_232DownloadState::Success: {
        qDebug().noquote() << prefix + QStringLiteral("Success");
        // Further replies during the settling pause must not schedule a second finish.
        if (m_downloadFinishing)
            break;
        // The drive may restart now: let it settle before reading starts again.
        m_downloadFinishing = true;
        // The drive may stay silent while it restarts; a running watchdog would count that as a
        // lost link.
        checker->stopDownloadConnectCheck();
        const quint32 run = m_downloadRun.load();
        const int type = g->m_connectionType.load();
        QTimer::singleShot(downloadPauseMs(), this, [this, run, stage, type] {
            // Cleared before the check, so a download stopped during the pause does not leave the
            // flag set.
            m_downloadFinishing = false;
            if (!downloadStillOn(run, stage, RS485_232DownloadState::Success, type)) {
                qDebug() << "download stopped before its end";
                return;
            }
            finishDownload(stage);
        });
        break;
    }
    default:
        break; // failed: a late reply changes nothing
    }
    m_rxBuffer.clear();
}

// disarm() acts only if this link's dialogue is the armed one, so a download armed for another
// dialogue is kept.
void ProtocolEngine::disarmLinkDialogue()
{
    DownloadConnectionChecker::instance()->disarm(
        DownloadConnectionChecker::dialogueOf(Global::instance()->m_connectionType.load()));
}

// stageValue is the stage in which the drive refused; it is passed in because the stage word is
// overwritten first and the message still has to name it.
void ProtocolEngine::failObjectDownload(std::atomic<int> *stage, int stageValue, quint32 abortCode)
{
    stage->store(RS485_232DownloadState::Failed);
    disarmLinkDialogue();
    ++m_downloadRun;
    m_downloadFinishing = false;
    DownloadConnectionChecker::instance()->stopDownloadConnectCheck();
    stopDownloadClockHere();
    if (abortCode == kVersionAbort) {
        emit sigShowMsg(engineText("Warning"), engineText("Firmware version error!"));
        return;
    }
    const QString name = Global::instance()->abortCodeName(abortCode);
    emit sigShowMsg(engineText("Warning"), engineText("The drive refused the download in stage %1: %2")
                                               .arg(QLatin1String(stageName(stageValue)), name));
}

void ProtocolEngine::finishDownload(std::atomic<int> *stage)
{
    // Back to the stage from which handleDownloadReply can begin a new download; from Failed,
    // replies lead nowhere until the word is reset.
    stage->store(RS485_232DownloadState::Firmware);
    disarmLinkDialogue();
    ++m_downloadRun;
    m_rxBuffer.clear();
    DownloadConnectionChecker::instance()->stopDownloadConnectCheck();
    stopDownloadClockHere();
    // Reading and the response supervision start again in Global's own thread.
    QMetaObject::invokeMethod(Global::instance(), "updateFormulaODValue", Qt::QueuedConnection);
    emit sigShowMsg(engineText("Download Status"), engineText("Download Finished!"));
}
