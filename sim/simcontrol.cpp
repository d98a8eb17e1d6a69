// The text control channel of the simulated drive.
#include "sim/simdrive.h"
#include "sim/simpty.h"

#include <climits>

namespace {

// Parses in 64 bits and then checks the range, so 3000000000 is refused instead of wrapping to a
// negative number. On failure the target keeps its value, which lets callers preset a default.
bool toInt(const QString &text, int *value)
{
    qint64 v = 0;
    if (!SimObjectTable::parseNumber(text, &v) || v < INT_MIN || v > INT_MAX)
        return false;
    *value = int(v);
    return true;
}

// The unsigned counterpart: -1 is refused and 4294967295 is the largest value accepted. On failure
// the target is left alone.
bool toU32(const QString &text, quint32 *value)
{
    qint64 v = 0;
    if (!SimObjectTable::parseNumber(text, &v) || v < 0 || v > 0xFFFFFFFFll)
        return false;
    *value = quint32(v);
    return true;
}

// Failures start with 'error: ' and successes with 'ok', so a script can judge an answer by its
// first word.
QString err(const QString &text) { return QStringLiteral("error: ") + text; }

// Pads to six upper-case hex digits, four for the index and two for the subindex: 0x1F5601 prints
// as 1F5601.
QString odText(quint32 od) { return QStringLiteral("%1").arg(od, 6, 16, QLatin1Char('0')).toUpper(); }

} // namespace

// Nothing ties this text to the parser, so a change to a command in execute() or segmentCommand()
// has to be made here too. The words quit and exit are not listed, because main() takes them
// before execute() sees the line.
QString SimDrive::helpText()
{
    return QStringLiteral(
        "commands (numbers decimal or 0x-hex; OD = six hex digits IIIISS):\n"
        "  drop N                      drop the next N replies\n"
        "  silence MS                  ignore every request for MS ms\n"
        "  delay MS                    delay every reply by MS ms (0 = off)\n"
        "  wire BAUD|off               delay each serial reply by its wire time at BAUD\n"
        "  corrupt [N]                 next N replies: wrong checksum (serial), 7-byte payload (CAN)\n"
        "  split [PIECES [GAP_MS]]     next serial reply in pieces with gaps (default 2 5)\n"
        "  coalesce                    the next two replies leave in one write\n"
        "  duplicate [MS [COUNT]]      each of the next COUNT replies (default 1) is sent again MS ms later (default 50)\n"
        "  late MS [OD [segment [N]]]|off  the next reply (to a request of OD; to the Nth segment request, default 1,\n"
        "                              of OD's next upload) leaves MS ms late, once\n"
        "  late MS OD segment N into OD2 READ [SEGMENT [twice]]  that reply leaves inside the READth upload of OD2\n"
        "                              begun MS ms later, 15 ms before the answer to its SEGMENTth segment request;\n"
        "                              twice: the same segment of OD's next upload is held too, for the upload after\n"
        "  segment toggle [N]          the next N upload segments (default 1) carry the wrong toggle bit\n"
        "  segment extra N|off         uploads send N full segments more than announced\n"
        "  segment endless [on|off]    uploads announce no size and never end\n"
        "  segment announce N|off      segmented uploads announce N bytes (0x41), whatever they send\n"
        "  segment stall N|off         after N segments of an upload every segment request gets the Nth again\n"
        "  lose OD [read|write|segment [N]]|off  the next reply to a request of OD (a read, a write;\n"
        "                              the Nth segment request, default 1, of OD's next upload) is lost, once\n"
        "  clamp OD MAX|off            writes of OD above MAX store MAX; the echo carries it\n"
        "  stray [OD [VALUE]]          send an unsolicited read reply (default 604100)\n"
        "  stray every MS [OD [VALUE]]|off   the same every MS ms until switched off\n"
        "  abort OD CODE|off           answer every request to OD with an abort\n"
        "  reply OD BYTE|off           answer reads of OD with this reply byte\n"
        "  expedited OD [on|off]       answer text reads of OD expedited\n"
        "  foreign emcy|pdo|nmt|other|ext    send a foreign CAN frame\n"
        "  foreign frame ID HEXDATA [ext]    send any CAN frame\n"
        "  clear                       remove every fault above\n"
        "  set OD VALUE|\"text\"        set an object's value\n"
        "  get OD                      print an object's value\n"
        "  mode app|boot               switch application / bootloader mode\n"
        "  option write-ack echo|standard\n"
        "  option download-ack od|standard\n"
        "  option version-abort on|off\n"
        "  option reboot MS            silent period after a program start or reboot\n"
        "  scope time MS | channels W,W,.. | rows N | raw HEX | auto\n"
        "  boot delays ERASE PROGRAM GO | kind KIND|any | corrupt BLOCK|off | result N | chatty on|off\n"
        "  image | bootimage           length and SHA-256 of the received firmware\n"
        "  log [clear]                 print (or clear) the request log\n"
        "  status | help");
}

// Gets the whole split line, so a[0] is 'segment' and a[1] the setting. Each branch changes one
// field of m_sdo and leaves the others, so several settings can be active together. A wrong word
// count matches no branch and ends at the common usage text.
QString SimDrive::segmentCommand(const QStringList &a)
{
    const int n = a.size();
    const QString what = n >= 2 ? a.at(1).toLower() : QString();
    int count = 1;
    // The word count is tested before a[2] is read, since 'segment toggle' alone has no third
    // word; count then keeps its preset 1.
    if (what == QLatin1String("toggle") && n <= 3 && (n == 2 || (toInt(a[2], &count) && count >= 0))) {
        m_sdo.wrongToggleSegments = count;
        return QStringLiteral("ok segment toggle %1").arg(count);
    }
    // 'off' and 0 mean the same here, and both are answered with 'ok segment extra 0'.
    if (what == QLatin1String("extra") && n == 3) {
        if (a[2] == QLatin1String("off"))
            count = 0;
        else if (!toInt(a[2], &count) || count < 0)
            return err(QStringLiteral("usage: segment extra N|off"));
        m_sdo.extraSegments = count;
        return QStringLiteral("ok segment extra %1").arg(count);
    }
    if (what == QLatin1String("endless") && n <= 3) {
        // Leaving out the argument means on. Another word than on or off is refused by the next
        // test before the field is touched.
        const bool on = n == 2 || a[2] == QLatin1String("on");
        if (n == 3 && !on && a[2] != QLatin1String("off"))
            return err(QStringLiteral("usage: segment endless [on|off]"));
        m_sdo.endlessUpload = on;
        return QStringLiteral("ok segment endless %1").arg(on ? QStringLiteral("on") : QStringLiteral("off"));
    }
    if (what == QLatin1String("announce") && n == 3) {
        quint32 size = 0;
        // -1 stands for no override, which leaves 0 free as a size that can really be announced.
        if (a[2] == QLatin1String("off"))
            m_sdo.announcedSize = -1;
        else if (toU32(a[2], &size))
            m_sdo.announcedSize = size;
        else
            return err(QStringLiteral("usage: segment announce N|off"));
        return a[2] == QLatin1String("off") ? QStringLiteral("ok segment announce off")
                                            : QStringLiteral("ok segment announce %1").arg(size);
    }
    if (what == QLatin1String("stall") && n == 3) {
        if (a[2] == QLatin1String("off"))
            count = 0;
        else if (!toInt(a[2], &count) || count < 1)
            return err(QStringLiteral("usage: segment stall N|off"));
        m_sdo.stallAfterSegments = count;
        return QStringLiteral("ok segment stall %1").arg(count);
    }
    return err(QStringLiteral("usage: segment toggle [N] | extra N|off | endless [on|off] | announce N|off | stall N|off"));
}

// Runs one control command and returns its answer. A branch matches on command word, word count
// and often the parsed arguments together; when one of these fails, control falls through to later
// branches and finally to the general error. Special forms therefore stand before the general form
// of the same command. The first word is matched in any letter case, while most later words must
// be typed as shown in the help.
QString SimDrive::execute(const QString &commandLine)
{
    // Runs of blanks shrink to one and quotes have no meaning here, so a quoted text arrives in
    // pieces; 'set' goes back to the original line for that reason.
    const QStringList a = commandLine.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (a.isEmpty())
        return err(QStringLiteral("empty command"));
    const QString cmd = a.at(0).toLower();
    const int n = a.size();
    // Scratch values shared by the branches. A parse in a condition may fill one even if that
    // branch is then not taken, so a branch with optional arguments sets its own defaults first.
    int i1 = 0, i2 = 0, i3 = 0;
    quint32 od = 0, u = 0;
    QString e;

    if (cmd == QLatin1String("help"))
        return QStringLiteral("ok help\n") + helpText();
    if (cmd == QLatin1String("drop") && n == 2 && toInt(a[1], &i1) && i1 >= 0) {
        dropReplies(i1);
        return QStringLiteral("ok drop %1").arg(i1);
    }
    if (cmd == QLatin1String("silence") && n == 2 && toInt(a[1], &i1) && i1 >= 0) {
        silence(i1);
        return QStringLiteral("ok silence %1 ms").arg(i1);
    }
    if (cmd == QLatin1String("delay") && n == 2 && toInt(a[1], &i1) && i1 >= 0) {
        setReplyDelay(i1);
        return QStringLiteral("ok delay %1 ms").arg(i1);
    }
    if (cmd == QLatin1String("wire") && n == 2) {
        if (a[1] == QLatin1String("off")) {
            setWireBaud(0);
            return QStringLiteral("ok wire off");
        }
        // A rate of 0 or a word that is no number leaves this block and gets the general error at
        // the end; only 'off' switches the timing off.
        if (toInt(a[1], &i1) && i1 > 0) {
            setWireBaud(i1);
            return QStringLiteral("ok wire %1 baud").arg(i1);
        }
    }
    if (cmd == QLatin1String("corrupt") && n <= 2) {
        // The default has to be set before the parse: 'corrupt' alone means 1, and 'corrupt 3'
        // overwrites it.
        i1 = 1;
        if (n == 2 && (!toInt(a[1], &i1) || i1 < 0))
            return err(QStringLiteral("usage: corrupt [N]"));
        corruptNextReplies(i1);
        return QStringLiteral("ok corrupt %1").arg(i1);
    }
    if (cmd == QLatin1String("split") && n <= 3) {
        // Defaults to two pieces 5 ms apart. Fewer than two pieces is refused, as one piece would
        // be no split; a gap of 0 is allowed.
        i1 = 2;
        i2 = 5;
        if ((n >= 2 && (!toInt(a[1], &i1) || i1 < 2)) || (n == 3 && (!toInt(a[2], &i2) || i2 < 0)))
            return err(QStringLiteral("usage: split [PIECES>=2 [GAP_MS]]"));
        splitNextReply(i1, i2);
        return QStringLiteral("ok split %1 pieces %2 ms").arg(i1).arg(i2);
    }
    if (cmd == QLatin1String("coalesce") && n == 1) {
        coalesceNextReplies();
        return QStringLiteral("ok coalesce");
    }
    if (cmd == QLatin1String("duplicate") && n <= 3) {
        // The first number is the delay and the second the count: 'duplicate 100 3' repeats each
        // of three replies after 100 ms, and 'duplicate' alone repeats one reply after 50 ms.
        i1 = 50;
        i2 = 1;
        if ((n >= 2 && (!toInt(a[1], &i1) || i1 < 0)) || (n == 3 && (!toInt(a[2], &i2) || i2 < 1)))
            return err(QStringLiteral("usage: duplicate [MS [COUNT]]"));
        duplicateNextReplies(i1, i2);
        return i2 == 1 ? QStringLiteral("ok duplicate %1 ms").arg(i1)
                       : QStringLiteral("ok duplicate %1 ms, %2 replies").arg(i1).arg(i2);
    }
    // Has to stand before the general form, which would try to read 'off' as a number. The drive
    // gets -1 because 0 ms is a valid lateness.
    if (cmd == QLatin1String("late") && n == 2 && a[1] == QLatin1String("off")) {
        lateReply(-1);
        return QStringLiteral("ok late off");
    }
    // The long form, told apart by 'segment' and 'into' at fixed places. It stands before the
    // short form, which takes at most five words.
    if (cmd == QLatin1String("late") && n >= 8 && n <= 10 && a[3] == QLatin1String("segment")
        && a[5] == QLatin1String("into")) {
        quint32 into = 0;
        int read = 0, intoSegment = 1;
        const bool twice = n == 10 && a[9] == QLatin1String("twice");
        // In 'late 200 604100 segment 2 into 1F5601 1 3 twice' i1 is 200, i2 is 2, read is 1 and
        // intoSegment is 3. Without the eighth argument's number intoSegment stays 1, and a tenth
        // word other than 'twice' is refused.
        if (!toInt(a[1], &i1) || i1 < 0 || !toInt(a[4], &i2) || i2 < 1 || !toInt(a[7], &read) || read < 1
            || (n >= 9 && (!toInt(a[8], &intoSegment) || intoSegment < 1)) || (n == 10 && !twice))
            return err(QStringLiteral("usage: late MS OD segment N into OD2 READ [SEGMENT [twice]]"));
        if (!SimObjectTable::parseOd(a[2], &od))
            return err(QStringLiteral("bad object key '%1'").arg(a[2]));
        if (!SimObjectTable::parseOd(a[6], &into))
            return err(QStringLiteral("bad object key '%1'").arg(a[6]));
        lateReplyInto(i1, od, i2, into, read, intoSegment, twice ? 2 : 1);
        return QStringLiteral("ok late %1 ms %2 segment %3 into %4 upload %5 segment %6%7")
            .arg(i1)
            .arg(odText(od))
            .arg(i2)
            .arg(odText(into))
            .arg(read)
            .arg(intoSegment)
            .arg(twice ? QStringLiteral(", twice") : QString());
    }
    if (cmd == QLatin1String("late") && n >= 2 && n <= 5) {
        const QString usage = QStringLiteral("usage: late MS [OD [segment [N]]]|off");
        // i2 is the segment number, with 0 for a reply that is not tied to a segment: 'late 100
        // 604100' gives 0, the same with 'segment' gives 1, and with 'segment 4' gives 4.
        i2 = n >= 4 ? 1 : 0;
        if (!toInt(a[1], &i1) || i1 < 0 || (n >= 4 && a[3] != QLatin1String("segment"))
            || (n == 5 && (!toInt(a[4], &i2) || i2 < 1)))
            return err(usage);
        if (n >= 3 && !SimObjectTable::parseOd(a[2], &od))
            return err(QStringLiteral("bad object key '%1'").arg(a[2]));
        // A missing key is passed as -1. The key is widened to 64 bits first, so no 32-bit key can
        // be mistaken for it.
        lateReply(i1, n >= 3 ? qint64(od) : -1, i2);
        QString what = n >= 3 ? QStringLiteral(" %1").arg(odText(od)) : QString();
        if (i2 > 0)
            what += QStringLiteral(" segment %1").arg(i2);
        return QStringLiteral("ok late %1 ms%2").arg(i1).arg(what);
    }
    if (cmd == QLatin1String("segment"))
        return segmentCommand(a);
    // Taken first, as the general form below expects an object key in this place.
    if (cmd == QLatin1String("lose") && n == 2 && a[1] == QLatin1String("off")) {
        loseReply(-1);
        return QStringLiteral("ok lose off");
    }
    if (cmd == QLatin1String("lose") && n >= 2 && n <= 4) {
        const QString usage = QStringLiteral("usage: lose OD [read|write|segment [N]]|off");
        const QString what = n >= 3 ? a[2] : QString();
        const bool segment = what == QLatin1String("segment");
        const bool kind = what == QLatin1String("read") || what == QLatin1String("write");
        // As for late, 0 means no particular segment and numbering starts at 1.
        i1 = segment ? 1 : 0;
        // A count is allowed only after 'segment': 'lose 604100 read 2' is refused, while 'lose
        // 604100 segment 2' passes.
        if (!SimObjectTable::parseOd(a[1], &od) || (n >= 3 && !segment && !kind) || (kind && n == 4)
            || (n == 4 && (!toInt(a[3], &i1) || i1 < 1)))
            return err(usage);
        // The segment form is passed as LoseWhat::Any, and the number in i1 tells it apart:
        // 'segment 2' gives Any with 2, a bare key gives Any with 0.
        loseReply(od, i1,
                  what == QLatin1String("read")    ? LoseWhat::Read
                  : what == QLatin1String("write") ? LoseWhat::Write
                                                   : LoseWhat::Any);
        QString shown = n >= 3 ? QStringLiteral(" ") + what : QString();
        if (segment)
            shown += QStringLiteral(" %1").arg(i1);
        return QStringLiteral("ok lose %1%2").arg(odText(od), shown);
    }
    // The key is parsed in the condition, so a bad key is answered by the general error, not by
    // the usage text below.
    if (cmd == QLatin1String("clamp") && n == 3 && SimObjectTable::parseOd(a[1], &od)) {
        if (a[2] == QLatin1String("off")) {
            // -1 removes the limit, since 0 is a maximum that can be asked for.
            setClamp(od, -1);
            return QStringLiteral("ok clamp %1 off").arg(odText(od));
        }
        if (!toU32(a[2], &u))
            return err(QStringLiteral("usage: clamp OD MAX|off"));
        setClamp(od, u);
        return QStringLiteral("ok clamp %1 %2").arg(odText(od)).arg(u);
    }
    if (cmd == QLatin1String("stray") && n == 2 && a[1] == QLatin1String("off")) {
        // A period of 0 stops the repetition; the key and value do not matter then.
        sendStrayEvery(0, 0, 0);
        return QStringLiteral("ok stray off");
    }
    // Stands before the single form, which would take 'every' for an object key.
    if (cmd == QLatin1String("stray") && n >= 3 && n <= 5 && a[1] == QLatin1String("every")) {
        od = 0x604100;
        if (!toInt(a[2], &i1) || i1 < 1 || (n >= 4 && !SimObjectTable::parseOd(a[3], &od)))
            return err(QStringLiteral("usage: stray every MS [OD [VALUE]]|off"));
        // The default value depends on the key, so it is fetched after the key is settled and
        // before an explicit value may replace it. It is the object's value at the moment of the
        // command.
        u = numericValue(od);
        if (n == 5 && !toU32(a[4], &u))
            return err(QStringLiteral("bad value '%1'").arg(a[4]));
        sendStrayEvery(i1, od, u);
        return QStringLiteral("ok stray every %1 ms %2 %3").arg(i1).arg(odText(od)).arg(u);
    }
    // Sends once, with the same defaults as the repeating form: 'stray' alone sends 604100 with
    // its present value.
    if (cmd == QLatin1String("stray") && n <= 3) {
        od = 0x604100;
        if (n >= 2 && !SimObjectTable::parseOd(a[1], &od))
            return err(QStringLiteral("bad object key '%1'").arg(a[1]));
        u = numericValue(od);
        if (n == 3 && !toU32(a[2], &u))
            return err(QStringLiteral("bad value '%1'").arg(a[2]));
        sendStray(od, u);
        return QStringLiteral("ok stray %1 %2").arg(odText(od)).arg(u);
    }
    if (cmd == QLatin1String("abort") && n == 3 && SimObjectTable::parseOd(a[1], &od)) {
        if (a[2] == QLatin1String("off")) {
            clearAbort(od);
            return QStringLiteral("ok abort %1 off").arg(odText(od));
        }
        // The code may use all 32 bits; the answer prints it as eight hex digits, so 0x06060000
        // reads 06060000.
        if (!toU32(a[2], &u))
            return err(QStringLiteral("bad abort code '%1'").arg(a[2]));
        setAbort(od, u);
        return QStringLiteral("ok abort %1 %2").arg(odText(od)).arg(u, 8, 16, QLatin1Char('0'));
    }
    if (cmd == QLatin1String("reply") && n == 3 && SimObjectTable::parseOd(a[1], &od)) {
        if (a[2] == QLatin1String("off")) {
            clearReplyByte(od);
            return QStringLiteral("ok reply %1 off").arg(odText(od));
        }
        // The limit is checked before the cast below, which would cut 0x143 down to 0x43 and set
        // another byte than the one typed.
        if (!toU32(a[2], &u) || u > 0xFF)
            return err(QStringLiteral("bad reply byte '%1'").arg(a[2]));
        setReplyByte(od, quint8(u));
        return QStringLiteral("ok reply %1 %2").arg(odText(od)).arg(u, 2, 16, QLatin1Char('0'));
    }
    if (cmd == QLatin1String("expedited") && (n == 2 || n == 3) && SimObjectTable::parseOd(a[1], &od)) {
        // Without a third word the setting is switched on; a word other than on or off is refused
        // before anything changes.
        const bool on = n == 2 || a[2] == QLatin1String("on");
        if (n == 3 && !on && a[2] != QLatin1String("off"))
            return err(QStringLiteral("usage: expedited OD [on|off]"));
        setExpedited(od, on);
        return QStringLiteral("ok expedited %1 %2").arg(odText(od), on ? QStringLiteral("on") : QStringLiteral("off"));
    }
    // Which kinds exist is decided by sendForeign, which also supplies the error text, so a new
    // kind needs no change here.
    if (cmd == QLatin1String("foreign") && n == 2) {
        if (!sendForeign(a[1].toLower(), &e))
            return err(e);
        return QStringLiteral("ok foreign %1").arg(a[1].toLower());
    }
    if (cmd == QLatin1String("foreign") && (n == 4 || n == 5) && a[1] == QLatin1String("frame")) {
        bool ok = false;
        QString idText = a[2];
        // The ID is read as hex with or without the prefix, unlike the other numbers of this
        // channel: 80 means 0x80, that is 128.
        if (idText.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            idText = idText.mid(2);
        const quint32 id = idText.toUInt(&ok, 16);
        const QByteArray data = QByteArray::fromHex(a[3].toLatin1());
        const bool ext = n == 5 && a[4] == QLatin1String("ext");
        // A standard CAN ID has 11 bits and an extended one 29, and a classic frame holds at most
        // 8 data bytes. An ID of 800 is therefore refused alone and accepted with 'ext'.
        if (!ok || id > (ext ? 0x1FFFFFFFu : 0x7FFu) || data.size() > 8 || (n == 5 && !ext))
            return err(QStringLiteral("usage: foreign frame HEX_ID HEXDATA(<=8 bytes) [ext]"));
        sendCanFrame(id, data, ext);
        return QStringLiteral("ok foreign frame %1").arg(id, 0, 16);
    }
    if (cmd == QLatin1String("clear") && n == 1) {
        clearFaults();
        return QStringLiteral("ok clear");
    }
    if (cmd == QLatin1String("set") && n >= 3 && SimObjectTable::parseOd(a[1], &od)) {
        // keep the text after the key as written (strings may hold blanks)
        QString rest = commandLine.trimmed();
        // Cuts the original line after the key, so repeated blanks inside a text survive; the
        // split list would have lost them. The answer then shows the value read back from the
        // table, not the text typed.
        rest = rest.mid(rest.indexOf(a[1]) + a[1].size()).trimmed();
        if (!setValue(od, rest, &e))
            return err(e);
        return QStringLiteral("ok set %1 %2").arg(odText(od), m_table.valueText(od));
    }
    if (cmd == QLatin1String("get") && n == 2 && SimObjectTable::parseOd(a[1], &od)) {
        // Checked first, so that a key the dictionary lacks gives an error and not a value that
        // looks real.
        if (!m_table.contains(od))
            return err(QStringLiteral("object %1 is not in the dictionary").arg(odText(od)));
        return QStringLiteral("ok get %1 %2").arg(odText(od), m_table.valueText(od));
    }
    if (cmd == QLatin1String("mode") && n == 2 && (a[1] == QLatin1String("app") || a[1] == QLatin1String("boot"))) {
        setMode(a[1] == QLatin1String("app") ? Mode::Application : Mode::Bootloader);
        // Emptied with the switch, so input gathered under the old mode does not run into the new
        // one.
        m_rx.clear();
        return QStringLiteral("ok mode %1").arg(a[1]);
    }
    // The name and its value are tested together, so a known option with a wrong value reaches the
    // same error as an unknown option.
    if (cmd == QLatin1String("option") && n == 3) {
        const QString key = a[1], v = a[2];
        if (key == QLatin1String("write-ack") && (v == QLatin1String("echo") || v == QLatin1String("standard"))) {
            setStandardWriteAck(v == QLatin1String("standard"));
            return QStringLiteral("ok option write-ack %1").arg(v);
        }
        if (key == QLatin1String("download-ack") && (v == QLatin1String("od") || v == QLatin1String("standard"))) {
            setStandardDownloadAck(v == QLatin1String("standard"));
            return QStringLiteral("ok option download-ack %1").arg(v);
        }
        if (key == QLatin1String("version-abort") && (v == QLatin1String("on") || v == QLatin1String("off"))) {
            setFirmwareVersionAbort(v == QLatin1String("on"));
            return QStringLiteral("ok option version-abort %1").arg(v);
        }
        if (key == QLatin1String("reboot") && toInt(v, &i1) && i1 >= 0) {
            setRebootSilenceMs(i1);
            return QStringLiteral("ok option reboot %1 ms").arg(i1);
        }
        return err(QStringLiteral("unknown option or value: %1 %2").arg(key, v));
    }
    // Once 'scope' has a second word, a mistake is answered with the scope usage text; 'scope'
    // alone falls through to the general error.
    if (cmd == QLatin1String("scope") && n >= 2) {
        const QString sub = a[1];
        if (sub == QLatin1String("time") && n == 3 && toInt(a[2], &i1) && i1 >= 0) {
            setScopeRecordMs(i1);
            return QStringLiteral("ok scope time %1 ms").arg(i1);
        }
        if (sub == QLatin1String("rows") && n == 3 && toInt(a[2], &i1) && i1 >= 0) {
            setScopeRows(i1);
            return QStringLiteral("ok scope rows %1").arg(i1);
        }
        if (sub == QLatin1String("channels") && n == 3) {
            QVector<int> widths;
            // Widths are gathered in a local list and handed over only when the whole list has
            // passed: '2,4,1' gives three channels, while '2,3' is refused at the 3 and the
            // previous setup stays.
            for (const QString &w : a[2].split(QLatin1Char(','))) {
                if (!toInt(w, &i1) || (i1 != 1 && i1 != 2 && i1 != 4))
                    return err(QStringLiteral("channel widths are 1, 2 or 4 bytes, comma-separated"));
                widths.append(i1);
            }
            if (widths.size() > 4)
                return err(QStringLiteral("at most 4 channels"));
            setScopeChannels(widths);
            return QStringLiteral("ok scope channels %1").arg(a[2]);
        }
        if (sub == QLatin1String("raw") && n == 3) {
            const QByteArray raw = QByteArray::fromHex(a[2].toLatin1());
            // fromHex skips characters that are not hex digits, so the result is turned back into
            // hex and compared with the input. '123' decodes to 01 23, comes back as '0123' and is
            // refused, which also rules out an odd number of digits.
            if (raw.isEmpty() || raw.toHex().compare(a[2].toLatin1().toLower()) != 0)
                return err(QStringLiteral("raw buffer must be hex digits"));
            setScopeRaw(raw);
            return QStringLiteral("ok scope raw %1 bytes").arg(raw.size());
        }
        if (sub == QLatin1String("auto") && n == 2) {
            // Takes back the three settings made by raw, channels and rows. The recording time is
            // not among them and stays as set.
            setScopeRaw(QByteArray());
            setScopeChannels({});
            setScopeRows(0);
            return QStringLiteral("ok scope auto");
        }
        return err(QStringLiteral("usage: scope time MS | channels W,W,.. | rows N | raw HEX | auto"));
    }
    // Works like scope: the subcommands need at least one argument, and a mismatch below ends at
    // the boot usage text.
    if (cmd == QLatin1String("boot") && n >= 3) {
        const QString sub = a[1];
        if (sub == QLatin1String("delays") && n == 5 && toInt(a[2], &i1) && toInt(a[3], &i2) && toInt(a[4], &i3)) {
            setBootDelays(i1, i2, i3);
            // Prints the drive's own fields after the call instead of the typed numbers, so the
            // answer shows what is in force.
            return QStringLiteral("ok boot delays %1 %2 %3 ms").arg(m_eraseMs).arg(m_programMs).arg(m_goMs);
        }
        if (sub == QLatin1String("kind") && n == 3) {
            // The word 'any' lifts the restriction, so it cannot serve as the name of a kind.
            setBootKind(a[2] == QLatin1String("any") ? QString() : a[2]);
            return QStringLiteral("ok boot kind %1").arg(a[2]);
        }
        if (sub == QLatin1String("corrupt") && n == 3) {
            if (a[2] == QLatin1String("off")) {
                // Blocks count from 0, so -1 is what switches the corruption off.
                setBootCorruptBlock(-1);
                return QStringLiteral("ok boot corrupt off");
            }
            if (toInt(a[2], &i1) && i1 >= 0) {
                setBootCorruptBlock(i1);
                return QStringLiteral("ok boot corrupt %1").arg(i1);
            }
        }
        if (sub == QLatin1String("chatty") && n == 3 && (a[2] == QLatin1String("on") || a[2] == QLatin1String("off"))) {
            setBootChatty(a[2] == QLatin1String("on"));
            return QStringLiteral("ok boot chatty %1").arg(a[2]);
        }
        // Takes any int, negative ones included, so that failure codes can be set as well.
        if (sub == QLatin1String("result") && n == 3 && toInt(a[2], &i1)) {
            setBootResult(i1);
            return QStringLiteral("ok boot result %1").arg(i1);
        }
        return err(QStringLiteral("usage: boot delays E P G | kind KIND|any | corrupt BLOCK|off | result N | chatty on|off"));
    }
    if (cmd == QLatin1String("image") && n == 1)
        return QStringLiteral("ok image %1").arg(imageReport(firmwareImage()));
    if (cmd == QLatin1String("bootimage") && n == 1)
        return QStringLiteral("ok bootimage %1").arg(imageReport(bootloaderImage()));
    if (cmd == QLatin1String("log") && n == 1) {
        const QString text = requestLogText();
        // The line break is added only when there are entries, so an empty log is answered by the
        // single line 'ok log 0 entries'.
        return QStringLiteral("ok log %1 entries").arg(m_log.size()) + (text.isEmpty() ? QString() : QStringLiteral("\n") + text);
    }
    if (cmd == QLatin1String("log") && n == 2 && a[1] == QLatin1String("clear")) {
        clearLog();
        return QStringLiteral("ok log clear");
    }
    if (cmd == QLatin1String("status") && n == 1) {
        // The silent time is what is left of it, never below 0: with an end at 5000 and the clock
        // at 4200 it shows 800, and at 6000 it shows 0. The serial field prefers the
        // pseudo-terminal's path, then 'device' for an open port, then a dash.
        return QStringLiteral("ok status node %1%2 mode %3 objects %4 drop %5 delay %6 ms silent %7 ms serial %8 can %9")
            .arg(m_node)
            .arg(m_anyNode ? QStringLiteral(" (any)") : QString())
            .arg(m_mode == Mode::Application ? QStringLiteral("app") : QStringLiteral("boot"))
            .arg(m_table.count())
            .arg(m_dropCount)
            .arg(m_delayMs)
            .arg(qMax<qint64>(0, m_silentUntil - m_clock.elapsed()))
            .arg(m_pty ? m_pty->slavePath() : (m_port ? QStringLiteral("device") : QStringLiteral("-")))
            .arg(m_can ? QStringLiteral("open") : QStringLiteral("-"));
    }
    // Also the end for a known command whose word count or arguments matched no branch, hence the
    // double wording.
    return err(QStringLiteral("unknown command or bad arguments: '%1' (try: help)").arg(commandLine.trimmed()));
}
