// simdrive: the simulated drive as a program. Serves a pseudo-terminal (or a serial
// device) and/or a CAN device, and takes control commands on standard input.
#include "sim/simdrive.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The signal handler writes to end 1 and the event loop watches end 0. It is global because a
// handler receives no context of its own.
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, where Qt calls are not allowed but write() is. A single byte is enough
// to wake the event loop, which does the real work.
void onSignal(int)
{
    const char c = 1;
    const ssize_t ignored = ::write(g_signalPipe[1], &c, 1);
    (void)ignored;
}

// Flushes after each line, because stdout into a pipe is block-buffered and a test program waiting
// for the answer would otherwise not see it.
void say(const QString &text)
{
    fputs(text.toLocal8Bit().constData(), stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("simdrive"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Simulated servo drive for tests and manual runs. Control commands are read from "
        "standard input, one per line ('help' lists them)."));
    p.addHelpOption();
    const QCommandLineOption optDat({QStringLiteral("dat")}, QStringLiteral("Dictionary (dat3) file; default vorin.dat3 beside the program."), QStringLiteral("path"));
    const QCommandLineOption optOverrides({QStringLiteral("overrides")}, QStringLiteral("Text file of object values (IIIISS = value)."), QStringLiteral("path"));
    const QCommandLineOption optLink({QStringLiteral("serial-link")}, QStringLiteral("Open a pseudo-terminal and make a symbolic link to it here."), QStringLiteral("path"));
    const QCommandLineOption optPty({QStringLiteral("pty")}, QStringLiteral("Open a pseudo-terminal (default when no other link is given)."));
    const QCommandLineOption optDevice({QStringLiteral("device")}, QStringLiteral("Serve a serial device instead of a pseudo-terminal."), QStringLiteral("name"));
    const QCommandLineOption optBaud({QStringLiteral("baud")}, QStringLiteral("Baud rate of --device and of --emulate-wire (default 115200)."), QStringLiteral("rate"), QStringLiteral("115200"));
    const QCommandLineOption optWire({QStringLiteral("emulate-wire")}, QStringLiteral("Serial requests and replies take their wire time at --baud."));
    const QCommandLineOption optNode({QStringLiteral("node")}, QStringLiteral("Node ID (default 1; 0..255 on serial, 1..127 on CAN)."), QStringLiteral("id"), QString::number(SimDrive::kDefaultNode));
    const QCommandLineOption optAnyNode({QStringLiteral("any-node")}, QStringLiteral("Answer requests for every node ID."));
    const QCommandLineOption optGap({QStringLiteral("gap-ms")}, QStringLiteral("Drop a partial serial frame after this silence (default 20)."), QStringLiteral("ms"), QString::number(SimDrive::kDefaultGapMs));
    const QCommandLineOption optCanPlugin({QStringLiteral("can-plugin")}, QStringLiteral("Qt CAN bus plugin, e.g. virtualcan, socketcan."), QStringLiteral("plugin"));
    const QCommandLineOption optCanIf({QStringLiteral("can-interface")}, QStringLiteral("CAN interface, e.g. tcp://127.0.0.1:35468/can0 or can0."), QStringLiteral("name"));
    const QCommandLineOption optStdAck({QStringLiteral("standard-write-ack")}, QStringLiteral("Write acknowledgements carry zero data instead of the written value."));
    const QCommandLineOption optStdDlAck({QStringLiteral("standard-download-ack")}, QStringLiteral("Download segment acknowledgements without the object key."));
    const QCommandLineOption optVersionAbort({QStringLiteral("firmware-version-abort")}, QStringLiteral("Abort reads of 1F5601 with 0x06060000."));
    const QCommandLineOption optReboot({QStringLiteral("reboot-ms")}, QStringLiteral("Silent period after a program start or reboot (default 0)."), QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption optRecord({QStringLiteral("record-ms")}, QStringLiteral("Duration of a scope recording (default 200)."), QStringLiteral("ms"), QStringLiteral("200"));
    const QCommandLineOption optBootKind({QStringLiteral("boot-kind")}, QStringLiteral("Firmware kind the bootloader accepts (default: any)."), QStringLiteral("kind"));
    const QCommandLineOption optBootDelays({QStringLiteral("boot-delays")}, QStringLiteral("Bootloader erase,program,go delays in ms (default 50,20,20)."), QStringLiteral("e,p,g"));
    const QCommandLineOption optVerbose({QStringLiteral("verbose")}, QStringLiteral("Print every request as it arrives."));
    for (const auto &o : {optDat, optOverrides, optLink, optPty, optDevice, optBaud, optWire, optNode, optAnyNode, optGap,
                          optCanPlugin, optCanIf, optStdAck, optStdDlAck, optVersionAbort, optReboot, optRecord,
                          optBootKind, optBootDelays, optVerbose})
        p.addOption(o);
    // Handles --help and unknown options itself by ending the program, so the code below meets
    // only options declared above.
    p.process(app);

    // Errors go to stderr, so stdout carries only status lines, command answers and the log. The
    // return value 2 becomes the exit code.
    auto fail = [](const QString &text) {
        fprintf(stderr, "simdrive: %s\n", text.toLocal8Bit().constData());
        return 2;
    };
    // Writes the value only when the text is a decimal number within min..max. Options left out
    // pass through the same check with their default text.
    auto intOption = [&](const QCommandLineOption &o, int min, int max, int *value) {
        bool ok = false;
        const int v = p.value(o).toInt(&ok);
        if (!ok || v < min || v > max)
            return false;
        *value = v;
        return true;
    };

    SimDrive drive;
    QString error;
    QString dat = p.value(optDat);
    // Without --dat the file beside the program wins, then one in the working directory. A path
    // given explicitly is used as it is, with no fallback.
    if (dat.isEmpty()) {
        dat = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vorin.dat3"));
        if (!QFileInfo::exists(dat))
            dat = QStringLiteral("vorin.dat3");
    }
    if (!drive.loadDictionary(dat, &error))
        return fail(error);
    if (p.isSet(optOverrides) && !drive.loadOverrides(p.value(optOverrides), &error))
        return fail(error);

    int node = 0, baud = 0, gap = 0, reboot = 0, record = 0;
    // The serial frame carries the node in one byte; a CAN node ID is 1..127.
    const bool canLink = p.isSet(optCanPlugin) || p.isSet(optCanIf);
    // One CAN option is enough to narrow the range, even if a serial link is served as well:
    // --node 200 passes on serial alone and fails with --can-plugin.
    if (canLink ? !intOption(optNode, 1, 127, &node) : !intOption(optNode, 0, 255, &node))
        return fail(canLink ? QStringLiteral("--node must be 1..127 on a CAN link") : QStringLiteral("--node must be 0..255"));
    if (!intOption(optBaud, 1, 10000000, &baud))
        return fail(QStringLiteral("--baud must be a positive number"));
    if (!intOption(optGap, 1, 60000, &gap))
        return fail(QStringLiteral("--gap-ms must be 1..60000"));
    if (!intOption(optReboot, 0, 600000, &reboot))
        return fail(QStringLiteral("--reboot-ms must be 0..600000"));
    if (!intOption(optRecord, 0, 600000, &record))
        return fail(QStringLiteral("--record-ms must be 0..600000"));
    drive.setNodeId(node);
    drive.setAnyNode(p.isSet(optAnyNode));
    drive.setFrameGapMs(gap);
    // The baud rate is checked in any case, since --device uses it too, but reply timing follows
    // it only with --emulate-wire; 0 turns the timing off.
    drive.setWireBaud(p.isSet(optWire) ? baud : 0);
    drive.setRebootSilenceMs(reboot);
    drive.setScopeRecordMs(record);
    drive.setStandardWriteAck(p.isSet(optStdAck));
    drive.setStandardDownloadAck(p.isSet(optStdDlAck));
    drive.setFirmwareVersionAbort(p.isSet(optVersionAbort));
    if (p.isSet(optBootKind))
        drive.setBootKind(p.value(optBootKind));
    if (p.isSet(optBootDelays)) {
        const QStringList d = p.value(optBootDelays).split(QLatin1Char(','));
        bool ok0 = false, ok1 = false, ok2 = false;
        if (d.size() != 3)
            return fail(QStringLiteral("--boot-delays needs three numbers: erase,program,go"));
        // The flags can be tested only after the call has filled them. A part that is no number
        // arrives as 0, but the program then ends before any link is opened.
        drive.setBootDelays(d[0].toInt(&ok0), d[1].toInt(&ok1), d[2].toInt(&ok2));
        if (!ok0 || !ok1 || !ok2)
            return fail(QStringLiteral("--boot-delays needs three numbers: erase,program,go"));
    }

    const bool wantCan = p.isSet(optCanPlugin) || p.isSet(optCanIf);
    if (wantCan) {
        // Either option alone counts as a wish for CAN, so a forgotten partner is reported here
        // instead of quietly falling back to a pseudo-terminal.
        if (!p.isSet(optCanPlugin) || !p.isSet(optCanIf))
            return fail(QStringLiteral("--can-plugin and --can-interface go together"));
        if (!drive.openCan(p.value(optCanPlugin), p.value(optCanIf), &error))
            return fail(error);
        say(QStringLiteral("can: %1 %2 node %3").arg(p.value(optCanPlugin), p.value(optCanIf)).arg(node));
    }
    if (p.isSet(optDevice)) {
        if (p.isSet(optLink) || p.isSet(optPty))
            return fail(QStringLiteral("--device excludes --serial-link and --pty"));
        if (!drive.openSerialDevice(p.value(optDevice), baud, &error))
            return fail(error);
        say(QStringLiteral("serial: %1 node %2").arg(p.value(optDevice)).arg(node));
    } else if (p.isSet(optLink) || p.isSet(optPty) || !wantCan) {
        // Reached when a pseudo-terminal is asked for or when there is no CAN link, so the drive
        // has at least one link: no options give a pseudo-terminal, CAN options alone give CAN
        // only, and CAN with --pty gives both.
        if (!drive.openPty(p.value(optLink), &error))
            return fail(error);
        say(QStringLiteral("serial: %1%2 node %3")
                .arg(drive.ptyPath(), p.isSet(optLink) ? QStringLiteral(" (link ") + p.value(optLink) + QLatin1Char(')') : QString())
                .arg(node));
    }

    if (p.isSet(optVerbose)) {
        drive.setEchoLog(true);
        QObject::connect(&drive, &SimDrive::sigLogLine, &drive, [](const QString &line) { say(line); });
    }

    // SIGINT / SIGTERM end the event loop, so the link is removed on the way out.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0) {
        auto *sn = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        // Quitting happens here, inside the event loop, so exec() returns normally and
        // closeLinks() below still runs. If the socket pair could not be made, the signals keep
        // their default action.
        QObject::connect(sn, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
        struct sigaction sa = {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, nullptr);
        sigaction(SIGTERM, &sa, nullptr);
    }

    // Control commands on standard input; end of input leaves the drive running.
    QByteArray pending;
    auto *in = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    // Captures main's locals by reference; that holds because the notifier fires only while exec()
    // runs, and they outlive it.
    QObject::connect(in, &QSocketNotifier::activated, &app, [&] {
        char buf[1024];
        // One read per activation: the notifier fires again while data is left, whereas looping
        // here could block and stall the drive.
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            // At end of input the descriptor stays readable, so an enabled notifier would fire
            // without pause.
            in->setEnabled(false);
            return;
        }
        // A read may end anywhere in a line. If 'dro' and 'p 2' with its newline arrive
        // separately, they still make one command, because the rest waits in pending.
        pending.append(buf, int(n));
        int nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            // Decoding waits for the whole line, so a multi-byte character split between two reads
            // stays intact. Trimming also removes a carriage return before the newline.
            const QString line = QString::fromLocal8Bit(pending.left(nl)).trimmed();
            pending.remove(0, nl + 1);
            if (line.isEmpty())
                continue;
            // Handled here because execute() knows neither word. Lines already received after it
            // are dropped.
            if (line == QLatin1String("quit") || line == QLatin1String("exit")) {
                say(QStringLiteral("ok quit"));
                QCoreApplication::quit();
                return;
            }
            // Blank lines get no answer; other lines get one answer each, in order, though an
            // answer such as help or log can span several lines.
            say(drive.execute(line));
        }
    });

    const int rc = app.exec();
    drive.closeLinks();
    return rc;
}
