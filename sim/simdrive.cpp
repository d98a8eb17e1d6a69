/*
 * Simulates a servo drive that answers ten-byte serial frames and eight-byte CAN payloads through
 * one SDO server, and can switch its serial side to a text bootloader. Serial input collects in
 * m_rx, is cut into frames or text according to m_mode, and ends in handleSdo or handleBootLine;
 * CAN payloads go to handleSdo directly. Replies pass through sendReply, which applies armed
 * faults and delays, and then writeOut, which puts them on their link. Delays are timers on the Qt
 * event loop, so a reply can leave long after its request was executed.
 */
#include "sim/simdrive.h"

#include <limits>
#include "sim/simpty.h"

#include <QCanBus>
#include <QCanBusDevice>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QSerialPort>
#include <QTimer>

#include <cmath>

namespace {

// At this size log() discards the oldest quarter, so the log then swings between 150000 and 200000
// entries.
constexpr int kMaxLogEntries = 200000;
constexpr int kBlockGapMs = 2000; // a block that stalls this long is given up
// Sent on entering the bootloader, in answer to "hi", and when a bootloader request frame arrives
// while already in the bootloader.
const char kBanner[] = "\r\nservo drive bootloader ready\r\n";

// Shortens only the printed text: 30 bytes give 24 hex pairs followed by " ... (30 bytes)". The
// log entry itself keeps every byte.
QString hexBytes(const QByteArray &bytes, int max = 24)
{
    QString s = QString::fromLatin1(bytes.left(max).toHex(' ').toUpper());
    if (bytes.size() > max)
        s += QStringLiteral(" ... (%1 bytes)").arg(bytes.size());
    return s;
}

} // namespace

// The built-in objects make the drive answerable before a dictionary is loaded. m_clock has to run
// from here on, because log times and the silence deadline are both measured on it.
SimDrive::SimDrive(QObject *parent) : QObject(parent)
{
    m_clock.start();
    m_gapTimer = new QTimer(this);
    m_gapTimer->setSingleShot(true);
    m_gapTimer->setTimerType(Qt::PreciseTimer);
    connect(m_gapTimer, &QTimer::timeout, this, &SimDrive::onGapTimeout);
    m_recordTimer = new QTimer(this);
    m_recordTimer->setSingleShot(true);
    m_recordTimer->setTimerType(Qt::PreciseTimer);
    // Ends a recording by clearing 0x230007 to 0, the same state applyAction sets at once when no
    // recording time is configured.
    connect(m_recordTimer, &QTimer::timeout, this, [this] {
        if (SimObject *o = m_table.find(0x230007))
            o->value = 0;
        log(QStringLiteral("drive"), QByteArray(), QStringLiteral("scope recording complete"));
    });
    // Left repeating, unlike the other two timers, and connected only in sendStrayEvery, where the
    // object and value to send are known.
    m_strayTimer = new QTimer(this);
    m_strayTimer->setTimerType(Qt::PreciseTimer);
    m_table.addBuiltIns();
}

// Links go first: as QObject children they would otherwise be destroyed after the members that
// their slots use.
SimDrive::~SimDrive() { closeLinks(); }

// --- set-up ------------------------------------------------------------------------

bool SimDrive::loadDictionary(const QString &dat3Path, QString *error)
{
    // Loading into a local table keeps the present dictionary and its sessions untouched when the
    // file cannot be read. On success the sessions are reset, since a transfer begun against the
    // old table must not continue in the new one.
    SimObjectTable table;
    if (!table.loadDat3(dat3Path, error))
        return false;
    table.addBuiltIns();
    table.applyDefaultValues();
    m_table = table;
    m_sdo.resetSessions();
    return true;
}

// Works on the current table, so call it after loadDictionary, which replaces the whole table and
// would discard earlier overrides.
bool SimDrive::loadOverrides(const QString &path, QString *error) { return m_table.loadOverrides(path, error); }

// At least 1 ms, since a zero timer would fire on the next pass of the event loop and drop a frame
// that arrives in pieces.
void SimDrive::setFrameGapMs(int ms) { m_gapMs = qMax(1, ms); }

// The new pty replaces the old one only after it is open and, if a path was given, linked; a
// failure leaves the old one in use.
bool SimDrive::openPty(const QString &linkPath, QString *error)
{
    auto *pty = new SimPty(this);
    if (!pty->open(error) || (!linkPath.isEmpty() && !pty->makeLink(linkPath, error))) {
        delete pty;
        return false;
    }
    delete m_pty;
    m_pty = pty;
    connect(m_pty, &SimPty::sigBytesReceived, this, &SimDrive::onSerialBytes);
    return true;
}

QString SimDrive::ptyPath() const { return m_pty ? m_pty->slavePath() : QString(); }

bool SimDrive::openSerialDevice(const QString &name, int baud, QString *error)
{
    auto *port = new QSerialPort(name, this);
    // A baud rate of zero or less selects 115200. This sets only the port itself; the simulated
    // wire time follows m_wireBaud.
    port->setBaudRate(baud > 0 ? baud : 115200);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    if (!port->open(QIODevice::ReadWrite)) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(name, port->errorString());
        delete port;
        return false;
    }
    delete m_port;
    m_port = port;
    connect(m_port, &QSerialPort::readyRead, this, [this] { onSerialBytes(m_port->readAll()); });
    return true;
}

// A failure at creation, connection or the wait deletes the new device and leaves m_can as it was.
bool SimDrive::openCan(const QString &plugin, const QString &interfaceName, QString *error)
{
    QString err;
    QCanBusDevice *dev = QCanBus::instance()->createDevice(plugin, interfaceName, &err);
    if (!dev) {
        if (error)
            *error = QStringLiteral("cannot create CAN device %1/%2: %3").arg(plugin, interfaceName, err);
        return false;
    }
    dev->setParent(this);
    if (!dev->connectDevice()) {
        if (error)
            *error = QStringLiteral("cannot connect CAN device %1/%2: %3").arg(plugin, interfaceName, dev->errorString());
        delete dev;
        return false;
    }
    // The nested loop keeps other events running, so serial requests can be handled while this
    // call waits.
    if (dev->state() != QCanBusDevice::ConnectedState) {
        // Some plugins connect in the background: wait (bounded) so the first request is heard.
        QEventLoop loop;
        connect(dev, &QCanBusDevice::stateChanged, &loop, [&loop](QCanBusDevice::CanBusDeviceState s) {
            if (s == QCanBusDevice::ConnectedState || s == QCanBusDevice::UnconnectedState)
                loop.quit();
        });
        // The loop is the timer's context object, so the timeout cannot fire once the loop is
        // gone. A timeout and a failed connection both end the wait, hence the second look at the
        // state below.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        if (dev->state() != QCanBusDevice::ConnectedState) {
            if (error)
                *error = QStringLiteral("CAN device %1/%2 did not connect: %3").arg(plugin, interfaceName, dev->errorString());
            delete dev;
            return false;
        }
    }
    delete m_can;
    m_can = dev;
    connect(m_can, &QCanBusDevice::framesReceived, this, &SimDrive::handleCanFrames);
    return true;
}

// Can be called repeatedly. The null pointers make the read and write paths skip a closed link,
// while sigSerialOut and sigCanOut are still emitted.
void SimDrive::closeLinks()
{
    delete m_pty;
    m_pty = nullptr;
    if (m_port) {
        m_port->close();
        delete m_port;
        m_port = nullptr;
    }
    if (m_can) {
        m_can->disconnectDevice();
        delete m_can;
        m_can = nullptr;
    }
}

// --- serial receive path ------------------------------------------------------------

void SimDrive::feedSerial(const QByteArray &bytes) { onSerialBytes(bytes); }

// Concerns the pty only; a serial port hands over its bytes through readyRead.
void SimDrive::takeSerialInput()
{
    if (m_pty)
        m_pty->drain();
}

void SimDrive::onSerialBytes(const QByteArray &bytes)
{
    // Without a simulated baud rate the bytes are processed within this call; otherwise they are
    // processed later from a timer.
    if (m_wireBaud <= 0 || bytes.isEmpty()) {
        receiveSerial(bytes);
        return;
    }
    // The wire: bytes are seen once their last bit could have arrived at the baud rate,
    // one after another, so a request costs its wire time as a reply does.
    if (!m_wireClock.isValid())
        m_wireClock.start();
    const qint64 now = m_wireClock.nsecsElapsed();
    // Ten bits per byte cover start, data and stop bits. Ten bytes at 115200 baud take 868055 ns,
    // rounded up to a 1 ms delay so that they are never seen early. Ten more arriving at the same
    // instant queue behind them, end at 1736110 ns and are seen after 2 ms. The maximum with the
    // current time stops an idle wire from counting as time in hand.
    m_wireInFreeNs = qMax(now, m_wireInFreeNs) + qint64(bytes.size()) * 10 * 1000000000LL / m_wireBaud;
    const int delayMs = int((m_wireInFreeNs - now + 999999) / 1000000);
    QTimer::singleShot(delayMs, Qt::PreciseTimer, this, [this, bytes] { receiveSerial(bytes); });
}

void SimDrive::receiveSerial(const QByteArray &bytes)
{
    // Processing comes before the timer is set, because it can empty m_rx or change m_blockMode,
    // which decides between the long and the short gap. Each delivery restarts the timer, so it
    // measures the silence since the last bytes.
    m_rx.append(bytes);
    processSerial();
    if (m_rx.isEmpty())
        m_gapTimer->stop();
    else
        m_gapTimer->start(m_blockMode ? kBlockGapMs : m_gapMs);
}

void SimDrive::processSerial()
{
    for (;;) {
        // Tested again after each frame, because handling one can enter the bootloader; bytes
        // still in m_rx are then read as text.
        if (m_mode == Mode::Bootloader) {
            processBootText();
            return;
        }
        // Frames are cut by length alone: 25 bytes give two frames and leave five waiting. A stray
        // byte therefore shifts the framing until the gap timer drops the remainder.
        if (m_rx.size() < 10)
            return;
        const QByteArray frame = m_rx.left(10);
        m_rx.remove(0, 10);
        handleSerialFrame(frame);
    }
}

void SimDrive::onGapTimeout()
{
    // Bytes may be waiting that the event loop has not delivered yet: take them first.
    const int before = m_rx.size();
    if (m_pty)
        m_pty->drain();
    // A changed size means receiveSerial ran during the drain and has already set the timer for
    // what is left.
    if (m_rx.size() != before || m_rx.isEmpty())
        return;
    // Boot text is cut at CR, so a binary frame without one stays in m_rx until the gap expires.
    // Exactly ten bytes with a valid checksum tell it from an unfinished line.
    if (m_mode == Mode::Bootloader && !m_blockMode && m_rx.size() == 10 && checksumOk(m_rx)) {
        // A frame (for instance a repeated bootloader request) reaching the bootloader.
        const QByteArray frame = m_rx;
        m_rx.clear();
        const QByteArray payload = frame.mid(1, 8);
        if (SimSdoServer::odOf(payload) == 0x2FFF00 && SimSdoServer::dataOf(payload) == 0x55AA) {
            log(QStringLiteral("serial"), frame, QStringLiteral("bootloader request while in the bootloader"));
            bootSay(QString::fromLatin1(kBanner), 0);
        } else {
            log(QStringLiteral("serial"), frame, QStringLiteral("frame ignored by the bootloader"));
        }
        return;
    }
    // Leaving block mode makes the next input a command line again. m_bootBlocks has not advanced,
    // so the next "w" announces the same block number.
    if (m_blockMode) {
        log(QStringLiteral("text"), m_rx, QStringLiteral("block stalled after %1 bytes").arg(m_rx.size()));
        m_blockMode = false;
        m_rx.clear();
        bootSay(QStringLiteral("wrong data\r\n"), 0);
        return;
    }
    log(QStringLiteral("serial"), m_rx, QStringLiteral("partial input of %1 bytes dropped").arg(m_rx.size()));
    m_rx.clear();
}

void SimDrive::handleSerialFrame(const QByteArray &frame)
{
    // Byte 0 is the node, bytes 1 to 8 are the SDO payload and byte 9 is the checksum. A frame
    // refused by one of these checks is logged and gets no reply, so the sender sees a timeout.
    if (!checksumOk(frame)) {
        log(QStringLiteral("serial"), frame, QStringLiteral("bad checksum, ignored"));
        return;
    }
    const quint8 node = quint8(frame.at(0));
    if (!m_anyNode && node != m_node) {
        log(QStringLiteral("serial"), frame, QStringLiteral("node %1 is not mine, ignored").arg(node));
        return;
    }
    if (silenced()) {
        log(QStringLiteral("serial"), frame, QStringLiteral("ignored (silent)"));
        return;
    }
    // When any node is accepted, the reply carries the node the request named. The CAN id base is
    // 0 because a serial reply has no use for an id.
    handleSdo(Link::Serial, frame.mid(1, 8), frame, m_anyNode ? node : quint8(m_node), 0);
}

// --- CAN receive path ------------------------------------------------------------------

void SimDrive::handleCanFrames()
{
    // One framesReceived signal can stand for several frames, so the queue is read until it is
    // empty.
    while (m_can && m_can->framesAvailable() > 0)
        feedCanFrame(m_can->readFrame());
}

void SimDrive::feedCan(const QByteArray &payload)
{
    // Addressed to m_node with a standard id, so the payload meets the same checks as a frame from
    // the bus.
    feedCanFrame(QCanBusFrame(0x600u + quint32(m_node), payload));
}

void SimDrive::feedCanFrame(const QCanBusFrame &frame)
{
    if (frame.frameType() != QCanBusFrame::DataFrame || frame.hasExtendedFrameFormat())
        return;
    const quint32 id = frame.frameId();
    // Node 5 listens to 0x605 only; with m_anyNode the ids 0x601 to 0x67F, nodes 1 to 127, are
    // accepted. Other bus traffic is dropped without a log entry.
    if (m_anyNode ? (id < 0x601 || id > 0x67F) : id != 0x600u + quint32(m_node))
        return;
    const QByteArray payload = frame.payload();
    if (payload.size() != 8) {
        log(QStringLiteral("can"), payload, QStringLiteral("payload of %1 bytes, ignored").arg(payload.size()));
        return;
    }
    if (silenced()) {
        log(QStringLiteral("can"), payload, QStringLiteral("ignored (silent)"));
        return;
    }
    // The bootloader is reached over serial only, so CAN requests stay unanswered until "go"
    // brings the application mode back.
    if (m_mode == Mode::Bootloader) {
        log(QStringLiteral("can"), payload, QStringLiteral("ignored (bootloader mode)"));
        return;
    }
    // The id yields the node, and the reply goes to 0x580 plus that node: a request on 0x605 is
    // answered on 0x585.
    handleSdo(Link::Can, payload, payload, quint8(id - 0x600), 0x580);
}

// --- SDO --------------------------------------------------------------------------------

void SimDrive::handleSdo(Link link, const QByteArray &payload, const QByteArray &raw, quint8 node, quint32 canIdBase)
{
    // The server executes the request before any reply fault is considered, so a lost or late
    // reply still stands for a request that took effect.
    const SimSdoServer::Outcome outcome = m_sdo.handle(payload);
    log(link == Link::Serial ? QStringLiteral("serial") : QStringLiteral("can"), raw, outcome.note);
    if (!outcome.reply.isEmpty()) {
        Outgoing out;
        out.link = link;
        if (link == Link::Serial)
            out.chunks.append(serialFrame(node, outcome.reply));
        else
            out.chunks.append(outcome.reply);
        out.canId = canIdBase + node;
        // The drive's own answer follows the held one a moment later (two frames, not one).
        const int after = releaseHeldInto(payload) ? kAfterHeldReplyMs : 0;
        // Both lateDelayFor and loseFor run before the outcome is chosen, so each one's segment
        // count sees every request that has a reply. A result of -1 means the reply is to be kept
        // for a later upload.
        const int late = lateDelayFor(payload);
        if (loseFor(payload)) {
            log(QStringLiteral("drive"), outcome.reply, QStringLiteral("reply lost (injected)"));
        } else if (late >= 0) {
            sendReply(out, true, late + after);
        } else {
            // Only the first reply of a series starts the clock and the count of later uploads; a
            // second one shares both.
            if (m_intoHeld.isEmpty() && m_intoReleased == 0) {
                m_intoHeldClock.start();
                m_intoReadsSeen = 0;
            }
            m_intoHeld.append(out);
            // The same segment request of the next upload of the object is held too.
            if (++m_intoTaken < m_intoCount) {
                // lateDelayFor has just disarmed itself, so it is armed again for the same object
                // and segment. The hugely negative count keeps the rest of the current upload from
                // matching; counting restarts at the next initiate.
                m_lateMs = m_intoMs;
                m_lateSegmentsSeen = std::numeric_limits<int>::min() / 2;
            }
        }
    } else {
        // A request that gets no answer of its own can still be the one a held reply is due in.
        releaseHeldInto(payload);
    }
    // Comes after the reply is handed over. Silence started here blocks later requests only; a
    // reply waiting on a timer still goes out.
    applyAction(outcome.action, link);
}

void SimDrive::applyAction(SimSdoServer::Action action, Link link)
{
    switch (action) {
    case SimSdoServer::Action::None:
        break;
    case SimSdoServer::Action::EnterBootloader:
        // Over CAN the mode stays as it is, since the bootloader's text needs the serial side.
        if (link == Link::Serial) {
            setMode(Mode::Bootloader);
            // The banner enters the reply pipeline 20 ms later, behind the SDO reply.
            bootSay(QString::fromLatin1(kBanner), 20);
        }
        break;
    case SimSdoServer::Action::Reboot:
    case SimSdoServer::Action::ProgramStarted:
        // A reboot is only a time of silence here: the object table, m_mode and running timers are
        // left alone.
        if (m_rebootMs > 0)
            silence(m_rebootMs);
        break;
    case SimSdoServer::Action::RecordingStarted:
        // Without a recording time the value is cleared within the same call, so the next read
        // already finds the recording finished.
        if (m_recordMs > 0) {
            m_recordTimer->start(m_recordMs);
        } else if (SimObject *o = m_table.find(0x230007)) {
            o->value = 0;
        }
        break;
    case SimSdoServer::Action::RecordingStopped:
        m_recordTimer->stop();
        break;
    }
}

// --- text bootloader ----------------------------------------------------------------------

void SimDrive::setMode(Mode mode)
{
    // Each change of mode starts in line mode. m_rx, the image and the block count are kept; "e"
    // resets the last two.
    m_mode = mode;
    m_blockMode = false;
}

// With 0 the erase and block answers go out within the same call, while "go" still waits for a
// pass of the event loop.
void SimDrive::setBootDelays(int eraseMs, int programMs, int goMs)
{
    m_eraseMs = qMax(0, eraseMs);
    m_programMs = qMax(0, programMs);
    m_goMs = qMax(0, goMs);
}

void SimDrive::processBootText()
{
    while (m_mode == Mode::Bootloader) {
        if (m_blockMode) {
            // A block is raw data of fixed length plus one closing byte, so a CR inside the data
            // does not end it. Nothing is consumed until all of it has arrived.
            if (m_rx.size() < kBlockSize + 1)
                return;
            const QByteArray block = m_rx.left(kBlockSize);
            const char end = m_rx.at(kBlockSize);
            m_rx.remove(0, kBlockSize + 1);
            m_blockMode = false;
            // The number advances for refused blocks too, but only accepted ones reach
            // m_bootImage. An injected corruption thus hits one block and does not repeat until
            // "e" resets the count.
            const int index = m_bootBlocks++;
            if (end != '\r') {
                log(QStringLiteral("text"), block, QStringLiteral("block %1 not closed by CR").arg(index));
                bootSay(QStringLiteral("wrong data\r\n"), m_programMs);
            } else if (index == m_bootCorruptBlock) {
                log(QStringLiteral("text"), block, QStringLiteral("block %1 reported corrupt (injected)").arg(index));
                bootSay(QStringLiteral("wrong data\r\n"), m_programMs);
            } else {
                m_bootImage.append(block);
                log(QStringLiteral("text"), block, QStringLiteral("block %1 received").arg(index));
                bootSay(QStringLiteral("block %1 programmed.\r\n").arg(index), m_programMs);
            }
            continue;
        }
        const int cr = m_rx.indexOf('\r');
        if (cr < 0)
            return;
        const QByteArray line = m_rx.left(cr);
        m_rx.remove(0, cr + 1);
        // "w" sets m_blockMode in here, so the next pass takes the bytes right after its CR as
        // block data. The sender must therefore end "w" with CR alone: a following LF would count
        // as the first data byte.
        handleBootLine(line);
    }
}

void SimDrive::handleBootLine(const QByteArray &rawLine)
{
    // Removes the LF that a CRLF sender leaves at the start of the next line; a line holding
    // nothing else is ignored.
    const QByteArray line = rawLine.trimmed();
    if (line.isEmpty())
        return;
    if (silenced()) {
        log(QStringLiteral("text"), line, QStringLiteral("ignored (silent)"));
        return;
    }
    // The echo goes out before the command is handled, so it precedes the answer.
    if (m_bootChatty)
        bootSay(QString::fromLatin1(line) + QStringLiteral("\r\n"), 0);
    if (line == "hi") {
        log(QStringLiteral("text"), line, QStringLiteral("greeting"));
        bootSay(QString::fromLatin1(kBanner), 0);
    } else if (line == "e") {
        log(QStringLiteral("text"), line, QStringLiteral("erase"));
        // Erasing also restarts the numbering, so the next block is block 0.
        m_bootImage.clear();
        m_bootBlocks = 0;
        bootSay(QStringLiteral("flash erased successfully\r\n"), m_eraseMs);
    } else if (line == "w") {
        log(QStringLiteral("text"), line, QStringLiteral("block %1 follows").arg(m_bootBlocks));
        m_blockMode = true;
        bootSay(QStringLiteral("switch to block receive mode...\r\n"), 0);
    } else if (line == "go") {
        log(QStringLiteral("text"), line, QStringLiteral("start program, result %1").arg(m_bootResult));
        const QString result = QStringLiteral("%1\r\n").arg(m_bootResult);
        // The result is sent before the mode changes. Until the timer fires, further lines are
        // still handled as bootloader text; clearing m_rx then keeps leftover text from being
        // framed as a request. Silence comes last and does not hold back the result.
        QTimer::singleShot(m_goMs, Qt::PreciseTimer, this, [this, result] {
            Outgoing out;
            out.chunks.append(result.toLatin1());
            sendReply(out, false);
            setMode(Mode::Application);
            m_rx.clear();
            if (m_rebootMs > 0)
                silence(m_rebootMs);
        });
    } else {
        const QString kind = QString::fromLatin1(line);
        if (m_bootChatty)
            bootSay(QStringLiteral("checking firmware kind...\r\n"), 0);
        // Whatever is not a command counts as a firmware kind. An empty m_bootKind accepts all of
        // them; otherwise the comparison ignores case.
        if (m_bootKind.isEmpty() || kind.compare(m_bootKind, Qt::CaseInsensitive) == 0) {
            log(QStringLiteral("text"), line, QStringLiteral("firmware kind accepted"));
            bootSay(QStringLiteral("firmware kind %1 is right\r\n").arg(kind), 0);
        } else {
            log(QStringLiteral("text"), line, QStringLiteral("firmware kind rejected"));
            bootSay(QStringLiteral("firmware kind %1 does not match %2\r\n").arg(kind, m_bootKind), 0);
        }
    }
}

void SimDrive::bootSay(const QString &text, int delayMs)
{
    // Text is passed with isFrame false, so it can be dropped, duplicated or split but not
    // corrupted. The wait comes before sendReply, so fault counters are used up when the text is
    // due, not when it is requested.
    Outgoing out;
    out.chunks.append(text.toLatin1());
    if (delayMs <= 0) {
        sendReply(out, false);
        return;
    }
    QTimer::singleShot(delayMs, Qt::PreciseTimer, this, [this, out] { sendReply(out, false); });
}

// --- reply pipeline ------------------------------------------------------------------------

int SimDrive::lateDelayFor(const QByteArray &payload)
{
    // Returns 0 for a request that is not affected, a delay in milliseconds, or -1 when the reply
    // must be held for another upload.
    if (m_lateMs < 0 || payload.size() < 4)
        return 0;
    // The index is low byte first, then the subindex: bytes 41 60 00 after the command give
    // 0x604100. Segment requests are compared the same way, so they must repeat the object's
    // address to match.
    const qint64 od = (qint64(quint8(payload.at(2))) << 16) | (quint8(payload.at(1)) << 8) | quint8(payload.at(3));
    if (m_lateOd >= 0 && od != m_lateOd)
        return 0;
    if (m_lateSegment > 0) {
        // Segment requests are counted from the upload's initiate.
        const quint8 ccs = quint8(payload.at(0)) & 0xE0;
        // The top three bits are 0x40 for an upload initiate and 0x60 for a segment request. For
        // segment 2 the initiate sets the count to 0, the first segment request makes it 1 and the
        // second makes it 2, which matches. Other commands do not advance it.
        if (ccs == 0x40)
            m_lateSegmentsSeen = 0;
        if (ccs != 0x60 || ++m_lateSegmentsSeen != m_lateSegment)
            return 0;
    }
    // Disarmed on the first match, so one call of lateReply affects one reply.
    const int ms = m_lateMs;
    m_lateMs = -1;
    // A set m_intoOd marks a plan made by lateReplyInto; handleSdo then stores the reply in
    // m_intoHeld.
    if (m_intoOd >= 0) {
        log(QStringLiteral("drive"), payload,
            QStringLiteral("reply held back %1 ms, then into upload %2 of %3 at segment %4 (injected)")
                .arg(ms)
                .arg(m_intoRead)
                .arg(m_intoOd, 6, 16, QLatin1Char('0'))
                .arg(m_intoSegment));
        return -1;
    }
    log(QStringLiteral("drive"), payload, QStringLiteral("reply held back %1 ms (injected)").arg(ms));
    return ms;
}

bool SimDrive::loseFor(const QByteArray &payload)
{
    if (m_loseOd < 0 || payload.size() < 4)
        return false;
    const qint64 od = (qint64(quint8(payload.at(2))) << 16) | (quint8(payload.at(1)) << 8) | quint8(payload.at(3));
    if (od != m_loseOd)
        return false;
    // 0x40 starts a read and 0x20 a write. LoseWhat::Any passes both tests, which the segment case
    // below depends on.
    const quint8 kind = quint8(payload.at(0)) & 0xE0;
    if ((m_loseWhat == LoseWhat::Read && kind != 0x40) || (m_loseWhat == LoseWhat::Write && kind != 0x20))
        return false;
    if (m_loseSegment > 0) {
        // Segment requests are counted from the upload's initiate.
        const quint8 ccs = quint8(payload.at(0)) & 0xE0;
        if (ccs == 0x40)
            m_loseSegmentsSeen = 0;
        if (ccs != 0x60 || ++m_loseSegmentsSeen != m_loseSegment)
            return false;
    }
    // One reply is lost per loseReply call; a repeated request is answered again.
    m_loseOd = -1;
    return true;
}

bool SimDrive::releaseHeldInto(const QByteArray &payload)
{
    // Uploads begun before m_intoMs has passed are not even counted, so the reply is at least that
    // late.
    if (m_intoHeld.isEmpty() || payload.size() < 4 || m_intoHeldClock.elapsed() < m_intoMs)
        return false;
    const qint64 od = (qint64(quint8(payload.at(2))) << 16) | (quint8(payload.at(1)) << 8) | quint8(payload.at(3));
    if (od != m_intoOd)
        return false;
    const quint8 ccs = quint8(payload.at(0)) & 0xE0;
    // Each initiate opens a new upload and restarts its segment count; a held reply is never
    // released on the initiate itself.
    if (ccs == 0x40) {
        ++m_intoReadsSeen;
        m_intoSegmentsSeen = 0;
        return false;
    }
    // The first held reply goes into the intoRead'th upload, the next into the one after.
    if (ccs != 0x60 || m_intoReadsSeen != m_intoRead + m_intoReleased || ++m_intoSegmentsSeen != m_intoSegment)
        return false;
    // With m_intoRead 1 and m_intoSegment 2, the first held reply leaves at the second segment
    // request of the first counted upload. m_intoReleased then becomes 1, so another held reply
    // waits for the second segment request of the second upload.
    const Outgoing held = m_intoHeld.takeFirst();
    ++m_intoReleased;
    // The target stays set while replies are still to be taken, since lateDelayFor uses it to
    // choose between holding and merely delaying.
    if (m_intoHeld.isEmpty() && m_intoTaken >= m_intoCount)
        m_intoOd = -1;
    log(QStringLiteral("drive"), held.chunks.value(0),
        QStringLiteral("held reply sent %1 ms late into this upload (injected)").arg(m_intoHeldClock.elapsed()));
    sendReply(held, true);
    return true;
}

void SimDrive::sendReply(Outgoing out, bool isFrame, int extraDelayMs)
{
    // Tested first, so a dropped reply uses up none of the other faults.
    if (m_dropCount > 0) {
        --m_dropCount;
        log(QStringLiteral("drive"), out.chunks.value(0), QStringLiteral("reply dropped (injected)"));
        return;
    }
    if (isFrame && m_corruptCount > 0 && !out.chunks.isEmpty()) {
        --m_corruptCount;
        QByteArray &bytes = out.chunks.first();
        // Flipping bits of the checksum byte always makes the frame's sum wrong. A CAN payload has
        // no checksum of its own, so it is cut to seven bytes instead.
        if (out.link == Link::Serial)
            bytes[bytes.size() - 1] = char(bytes.at(bytes.size() - 1) ^ 0x55);
        else
            bytes.chop(1);
    }
    int delay = m_delayMs + extraDelayMs;
    // The reply leaves once its last bit could have been sent: ten bytes at 9600 baud add 10 ms.
    // CAN replies get no wire time.
    if (out.link == Link::Serial && m_wireBaud > 0) {
        int n = 0;
        for (const QByteArray &c : out.chunks)
            n += c.size();
        delay += int(std::lround(n * 10 * 1000.0 / m_wireBaud));
    }
    // The reply itself still goes out as usual. The copy is taken after corruption, so it carries
    // the same damage, and before coalescing, so it travels alone.
    if (m_duplicateMs >= 0) {
        const int late = m_duplicateMs;
        if (--m_duplicateCount <= 0)
            m_duplicateMs = -1;
        QTimer::singleShot(delay + late, Qt::PreciseTimer, this, [this, out] { writeOut(out); });
    }
    if (m_coalesce) {
        // The first reply waits here with no timer of its own, until a second reply arrives or
        // clearFaults writes it.
        if (!m_haveHeld) {
            m_held = out;
            m_haveHeld = true;
            return;
        }
        m_coalesce = false;
        m_haveHeld = false;
        // On the same link the two leave together after the second one's delay: serial bytes
        // joined into one write, CAN payloads as consecutive frames. On different links the held
        // one is written at once.
        if (m_held.link == out.link) {
            if (out.link == Link::Serial)
                out.chunks.first().prepend(m_held.chunks.join());
            else
                out.chunks = m_held.chunks + out.chunks;
        } else {
            writeOut(m_held);
        }
    }
    if (delay > 0)
        QTimer::singleShot(delay, Qt::PreciseTimer, this, [this, out] { writeOut(out); });
    else
        writeOut(out);
}

void SimDrive::writeOut(const Outgoing &out)
{
    if (out.link == Link::Can) {
        for (const QByteArray &payload : out.chunks)
            writeCanNow(out.canId, payload, false);
        return;
    }
    const QByteArray bytes = out.chunks.join();
    // Applies to serial output only; a CAN reply returned above leaves the split armed for the
    // next serial one.
    if (m_splitPieces > 1 && bytes.size() > 1) {
        const int pieces = qMin(m_splitPieces, bytes.size());
        const int gap = m_splitGapMs;
        m_splitPieces = 0;
        // Rounded up, so the last piece can be shorter and there may be fewer pieces than asked
        // for: ten bytes in 3 pieces give 4, 4 and 2, while in 6 pieces they give five of 2.
        const int step = (bytes.size() + pieces - 1) / pieces;
        for (int i = 0, pos = 0; pos < bytes.size(); ++i, pos += step) {
            const QByteArray piece = bytes.mid(pos, step);
            if (i == 0)
                writeSerialNow(piece);
            else
                QTimer::singleShot(i * gap, Qt::PreciseTimer, this, [this, piece] { writeSerialNow(piece); });
        }
        return;
    }
    writeSerialNow(bytes);
}

void SimDrive::writeSerialNow(const QByteArray &bytes)
{
    // A pty and a serial port that are both open receive the same bytes. The signal is emitted
    // with no link open too, so the drive can be used within one process.
    if (m_pty)
        m_pty->write(bytes);
    if (m_port) {
        m_port->write(bytes);
        m_port->flush();
    }
    emit sigSerialOut(bytes);
}

void SimDrive::writeCanNow(quint32 id, const QByteArray &payload, bool extended)
{
    QCanBusFrame frame(id, payload);
    frame.setExtendedFrameFormat(extended);
    // A device that is not connected is skipped, yet sigCanOut still reports the frame.
    if (m_can && m_can->state() == QCanBusDevice::ConnectedState)
        m_can->writeFrame(frame);
    emit sigCanOut(id, payload, extended);
}

// --- faults ------------------------------------------------------------------------------------

void SimDrive::dropReplies(int count) { m_dropCount = qMax(0, count); }

// Stored as a point on m_clock. A new call replaces the earlier deadline, so a shorter time can
// end a longer silence early.
void SimDrive::silence(int ms) { m_silentUntil = m_clock.elapsed() + qMax(0, ms); }

void SimDrive::setReplyDelay(int ms) { m_delayMs = qMax(0, ms); }

void SimDrive::corruptNextReplies(int count) { m_corruptCount = qMax(0, count); }

// The next serial output of more than one byte uses this up; 0 or 1 pieces leave it whole.
void SimDrive::splitNextReply(int pieces, int gapMs)
{
    m_splitPieces = qMax(0, pieces);
    m_splitGapMs = qMax(0, gapMs);
}

void SimDrive::coalesceNextReplies()
{
    m_coalesce = true;
    m_haveHeld = false;
}

void SimDrive::duplicateNextReply(int lateMs) { duplicateNextReplies(lateMs, 1); }

void SimDrive::lateReply(int lateMs, qint64 od, int segment)
{
    // A negative time disarms the fault. A negative od matches any object, and segment 0 matches
    // the first request that fits, whatever its command.
    m_lateMs = lateMs < 0 ? -1 : lateMs;
    m_lateOd = od;
    m_lateSegment = qMax(0, segment);
    // An upload already running is not counted: its initiate was not seen.
    m_lateSegmentsSeen = std::numeric_limits<int>::min() / 2;
    m_intoOd = -1;
    // Replies held for an earlier plan are given up, since their target has just been cleared.
    for (const Outgoing &held : qAsConst(m_intoHeld))
        log(QStringLiteral("drive"), held.chunks.value(0), QStringLiteral("held reply dropped"));
    m_intoHeld.clear();
    m_intoCount = 1;
    m_intoTaken = 0;
    m_intoReleased = 0;
}

void SimDrive::lateReplyInto(int lateMs, quint32 od, int segment, quint32 intoOd, int intoRead, int intoSegment,
                             int count)
{
    // Must come first, because lateReply resets the m_into fields that are set below. The segment
    // is at least 1, so only a segment reply can be held.
    lateReply(lateMs, od, qMax(1, segment));
    if (m_lateMs < 0)
        return;
    m_intoCount = qBound(1, count, 2);
    m_intoOd = intoOd;
    m_intoMs = m_lateMs;
    m_intoRead = qMax(1, intoRead);
    m_intoSegment = qMax(1, intoSegment);
}

void SimDrive::duplicateNextReplies(int lateMs, int count)
{
    // Each of the next count replies gets its own copy, lateMs after the reply itself; a count of
    // zero or less switches this off.
    m_duplicateMs = count > 0 ? qMax(0, lateMs) : -1;
    m_duplicateCount = qMax(0, count);
}

void SimDrive::loseReply(qint64 od, int segment, LoseWhat what)
{
    m_loseOd = od < 0 ? -1 : od;
    m_loseSegment = qMax(0, segment);
    // A segment request is neither a read nor a write initiate, so any other filter would reject
    // it before its segment is counted.
    m_loseWhat = segment > 0 ? LoseWhat::Any : what;
    // An upload already running is not counted: its initiate was not seen.
    m_loseSegmentsSeen = std::numeric_limits<int>::min() / 2;
}

void SimDrive::sendStrayEvery(int ms, quint32 od, quint32 value)
{
    m_strayTimer->stop();
    // Without this each call would add another connection, and one tick would send several
    // replies.
    m_strayTimer->disconnect(this);
    if (ms <= 0)
        return;
    connect(m_strayTimer, &QTimer::timeout, this, [this, od, value] { sendStray(od, value); });
    m_strayTimer->start(ms);
}

void SimDrive::sendStray(quint32 od, quint32 value)
{
    const SimObject *o = m_table.find(od);
    const int size = (o && o->kind == SimObject::Numeric) ? o->size : 4;
    // The command byte tells the reader how many data bytes count: 0x4F one, 0x4B two, 0x43 four.
    // An unknown or non-numeric object is sent as four bytes.
    const quint8 cmd = size == 1 ? 0x4F : size == 2 ? 0x4B : 0x43;
    const QByteArray payload = SimSdoServer::payload(cmd, od, value);
    log(QStringLiteral("drive"), payload, QStringLiteral("unsolicited reply (injected)"));
    // Written past sendReply and on both links, so neither reply faults nor silence affect stray
    // replies.
    writeSerialNow(serialFrame(quint8(m_node), payload));
    writeCanNow(0x580u + quint32(m_node), payload, false);
}

void SimDrive::sendCanFrame(quint32 id, const QByteArray &data, bool extended)
{
    log(QStringLiteral("drive"), data, QStringLiteral("foreign CAN frame %1%2 (injected)")
                                           .arg(id, 0, 16).arg(extended ? QStringLiteral(" extended") : QString()));
    writeCanNow(id, data, extended);
}

bool SimDrive::sendForeign(const QString &kind, QString *error)
{
    const quint32 node = quint32(m_node);
    // A well-formed two-byte read answer that must still not be taken as ours. "other" sends it
    // under the next node's id: node 5 gives 0x586 and node 127 wraps to 0x581. "ext" keeps our id
    // number but uses the extended frame format.
    const QByteArray sdoLike = SimSdoServer::payload(0x4B, 0x604100, 0x0237);
    if (kind == QLatin1String("emcy"))
        sendCanFrame(0x80 + node, QByteArray::fromHex("1023010000000000"), false);
    else if (kind == QLatin1String("pdo"))
        sendCanFrame(0x180 + node, QByteArray::fromHex("3702000010270000"), false);
    else if (kind == QLatin1String("nmt"))
        sendCanFrame(0x700 + node, QByteArray::fromHex("05"), false);
    else if (kind == QLatin1String("other"))
        sendCanFrame(0x580 + (node % 127) + 1, sdoLike, false);
    else if (kind == QLatin1String("ext"))
        sendCanFrame(0x580 + node, sdoLike, true);
    else {
        if (error)
            *error = QStringLiteral("unknown foreign frame kind '%1' (emcy, pdo, nmt, other, ext)").arg(kind);
        return false;
    }
    return true;
}

void SimDrive::clearFaults()
{
    m_dropCount = 0;
    m_silentUntil = 0;
    m_delayMs = 0;
    m_corruptCount = 0;
    m_splitPieces = 0;
    m_coalesce = false;
    // A reply waiting for a partner is sent instead of lost, and in one piece because the split
    // was cleared above.
    if (m_haveHeld) {
        m_haveHeld = false;
        writeOut(m_held);
    }
    m_duplicateMs = -1;
    m_duplicateCount = 0;
    // Also discards the replies held for a later upload, each with a log entry.
    lateReply(-1);
    m_sdo.clearSegmentFaults();
    m_sdo.abortByOd.clear();
    m_sdo.clampByOd.clear();
    loseReply(-1);
    sendStrayEvery(0, 0, 0);
    m_sdo.replyByteByOd.clear();
    m_sdo.expeditedOd.clear();
}

void SimDrive::setExpedited(quint32 od, bool on)
{
    if (on)
        m_sdo.expeditedOd.insert(od);
    else
        m_sdo.expeditedOd.remove(od);
}

// A negative max removes the limit; 0 is a real limit.
void SimDrive::setClamp(quint32 od, qint64 max)
{
    if (max < 0)
        m_sdo.clampByOd.remove(od);
    else
        m_sdo.clampByOd.insert(od, quint32(max));
}

// Changes the current table, so a later loadDictionary discards the value.
bool SimDrive::setValue(quint32 od, const QString &text, QString *error) { return m_table.setFromText(od, text, error); }

// An unknown object also gives 0, so the result alone does not show whether the object exists.
quint32 SimDrive::numericValue(quint32 od) const
{
    const SimObject *o = m_table.find(od);
    return o ? o->value : 0;
}

QByteArray SimDrive::bytesValue(quint32 od) const
{
    const SimObject *o = m_table.find(od);
    return o ? o->bytes : QByteArray();
}

// --- helpers ----------------------------------------------------------------------------------

QByteArray SimDrive::serialFrame(quint8 node, const QByteArray &payload)
{
    // A short payload is padded with zeros to eight bytes and a longer one is cut. The last byte
    // brings the sum of all ten to 0 modulo 256: node 01 with 40 41 60 and five zeros sums to E2,
    // so the checksum is 1E.
    QByteArray f;
    f.reserve(10);
    f.append(char(node));
    f.append(payload.left(8));
    while (f.size() < 9)
        f.append('\0');
    quint8 sum = 0;
    for (char c : f)
        sum = quint8(sum + quint8(c));
    f.append(char(quint8(0 - sum)));
    return f;
}

bool SimDrive::checksumOk(const QByteArray &frame)
{
    if (frame.size() != 10)
        return false;
    quint8 sum = 0;
    for (char c : frame)
        sum = quint8(sum + quint8(c));
    return sum == 0;
}

QString SimDrive::imageReport(const QByteArray &image)
{
    // The size in bytes, a space and the SHA-256 in lower-case hex, so two images can be compared
    // by this text alone.
    return QStringLiteral("%1 %2").arg(image.size()).arg(
        QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex()));
}

void SimDrive::log(const QString &link, const QByteArray &bytes, const QString &note)
{
    // Removing a quarter at a time keeps the costly shift of the remaining entries rare: the next
    // one comes 50000 entries later.
    if (m_log.size() >= kMaxLogEntries)
        m_log.remove(0, kMaxLogEntries / 4);
    LogEntry e;
    e.ms = m_clock.elapsed();
    e.link = link;
    e.bytes = bytes;
    e.note = note;
    m_log.append(e);
    // The bytes and the note go into one arg call, so a percent sign in the note is not taken as a
    // place marker.
    if (m_echoLog)
        emit sigLogLine(QStringLiteral("%1 ms %2 %3 | %4").arg(e.ms, 8).arg(link, -6).arg(hexBytes(bytes), note));
}

QString SimDrive::requestLogText() const
{
    // Formats the stored entries as the live echo does, whether or not the echo is on; entries
    // already trimmed are missing from the start.
    QStringList lines;
    for (const LogEntry &e : m_log)
        lines << QStringLiteral("%1 ms %2 %3 | %4").arg(e.ms, 8).arg(e.link, -6).arg(hexBytes(e.bytes), e.note);
    return lines.join(QLatin1Char('\n'));
}
