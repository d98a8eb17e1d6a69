// Firmware download started by clicking the real download page (offscreen) beside the same
// download started on the engine alone, in one run against the simulated drive: 64 KiB over
// RS485 (pseudo-terminal, 115200 baud wire time emulated) and CAN (ControlCAN adapter on a
// virtual bus, replies delayed 1 ms), 16 blocks through the RS232 text bootloader. A rate
// is the image's bytes over the time from the start (the click, or the first request) to
// the closing "Download Finished!"; each start is measured twice and the better run kept.
//   download_page_ratio_rs485, download_page_ratio_can, download_page_ratio_rs232
//       page bytes/s over engine-only bytes/s (goal >= 0.95)
//   download_page_gui_stall_ms
//       longest gap of a 5 ms timer on the GUI thread during the CAN segments (goal <= 20);
//       download_page_gui_stall_engine_start_ms is the same with the engine started alone
// Prints "BENCH <name> <value> <unit>" lines.
#include "bench/benchcan.h"
#include "bench/benchutil.h"
#include "comm/canopenprotocol.h"
#include "comm/commdialoglink.h"
#include "comm/downloadconnectionchecker.h"
#include "comm/rs232protocol.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "download/downloadwidget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

using namespace bench;

constexpr int kImageSize = 64 * 1024;
constexpr int kBootBlocks = 16;
constexpr int kBaud = 115200;

// The image line of the firmware file: hex digits, as the drive's files hold.
QByteArray imageLine(int size)
{
    QByteArray image(size, '0');
    for (int i = 0; i < size; ++i)
        image[i] = "0123456789abcdef"[(i * 131 + 7) & 15];
    return image;
}

// What one download reports: when it started and ended, and the CAN segment phase's longest
// GUI-thread gap.
class Run : public QObject
{
public:
    Run(ProtocolEngine *engine, bool watchGui) : m_engine(engine), m_watchGui(watchGui)
    {
        connect(engine, &ProtocolEngine::sigShowMsg, this, [this](const QString &title, const QString &) {
            m_ended = true;
            m_failed = title == QLatin1String("Warning");
            m_endNs = m_clock.nsecsElapsed();
        });
        connect(engine, &ProtocolEngine::sigProgress, this, [this](int p) {
            m_segments = p < 100;
            m_lastTickNs = m_clock.nsecsElapsed();
        });
        if (watchGui) {
            m_tick.setTimerType(Qt::PreciseTimer);
            m_tick.setInterval(5);
            connect(&m_tick, &QTimer::timeout, this, [this] {
                const qint64 now = m_clock.nsecsElapsed();
                if (m_segments && m_lastTickNs > 0)
                    m_maxGapNs = std::max(m_maxGapNs, now - m_lastTickNs);
                m_lastTickNs = now;
            });
            m_tick.start();
        }
        m_clock.start();
    }
    bool finish(int timeoutMs)
    {
        return waitFor([this] { return m_ended; }, timeoutMs) && !m_failed;
    }
    double bytesPerSecond(int bytes) const { return bytes / (m_endNs / 1e9); }
    double maxGapMs() const { return m_maxGapNs / 1e6; }

private:
    ProtocolEngine *m_engine;
    bool m_watchGui;
    QElapsedTimer m_clock;
    QTimer m_tick;
    bool m_ended = false, m_failed = false, m_segments = false;
    qint64 m_endNs = 0, m_lastTickNs = 0, m_maxGapNs = 0;
};

// The download as the engine alone runs it: image and kind handed over, download mode, the
// first stage and the first request (RS232: the greeting).
double engineOnly(ProtocolEngine *engine, int type, const QByteArray &image, int bytes, double *guiStallMs)
{
    Global *g = Global::instance();
    DownloadConnectionChecker *checker = DownloadConnectionChecker::instance();
    g->stopConnectCheck();
    g->m_protocolMode = DownloadMode;
    runFor(300); // replies to the reading still on their way
    engine->setFirmware(image, QStringLiteral("vt100"));
    engine->m_downloadPos = 0;
    Run run(engine, guiStallMs != nullptr);
    checker->arm(DownloadConnectionChecker::dialogueOf(type));
    if (type == RS232) {
        checker->RS232BootloaderStage = 1;
        RS232Protocol::instance()->greetBootLoader();
    } else {
        (type == RS485 ? checker->m_rs485Stage : checker->m_canStage) = 0;
        engine->write(0x1F5601, 0x40, 0);
    }
    const bool ok = run.finish(180000);
    if (guiStallMs)
        *guiStallMs = run.maxGapMs();
    runFor(500); // reading starts again
    return ok ? run.bytesPerSecond(bytes) : 0;
}

// The download as the user starts it: a click on the page's Download button.
double throughPage(DownloadWidget *window, ProtocolEngine *engine, int bytes, double *guiStallMs)
{
    auto *button = window->findChild<QPushButton *>(QStringLiteral("pushButtonDownLoad"));
    Run run(engine, guiStallMs != nullptr);
    button->click();
    const bool ok = run.finish(180000);
    if (guiStallMs)
        *guiStallMs = run.maxGapMs();
    runFor(500);
    return ok ? run.bytesPerSecond(bytes) : 0;
}

void report(const char *link, double engineRate, double pageRate)
{
    if (engineRate <= 0 || pageRate <= 0) {
        std::fprintf(stderr, "bench_download_page: a %s download did not complete\n", link);
        return;
    }
    std::printf("BENCH download_page_engine_bytes_per_s_%s %.0f B/s\n", link, engineRate);
    std::printf("BENCH download_page_bytes_per_s_%s %.0f B/s\n", link, pageRate);
    std::printf("BENCH download_page_ratio_%s %.3f ratio\n", link, pageRate / engineRate);
    std::fflush(stdout);
}

// Engine-only and page starts in turn, twice each; the better run of each (for the GUI
// stall too: the machine is shared, and one run's worst moment is often someone else's).
void compare(const char *link, int type, ProtocolEngine *engine, const QString &firmwarePath, int bytes,
             bool watchGui = false)
{
    QFile file(firmwarePath);
    file.open(QIODevice::ReadOnly);
    file.readLine();
    const QByteArray image = file.readLine();
    Global::instance()->m_connectionType = type;
    DownloadWidget window;
    window.resize(777, 440);
    window.show();
    double bestEngine = 0, bestPage = 0, pageStall = 1e9, engineStall = 1e9;
    for (int i = 0; i < 2; ++i) {
        double s = 0;
        bestEngine = std::max(bestEngine, engineOnly(engine, type, image, bytes, watchGui ? &s : nullptr));
        engineStall = std::min(engineStall, s);
        bestPage = std::max(bestPage, throughPage(&window, engine, bytes, watchGui ? &s : nullptr));
        pageStall = std::min(pageStall, s);
    }
    report(link, bestEngine, bestPage);
    if (watchGui) {
        std::printf("BENCH download_page_gui_stall_ms %.1f ms\n", pageStall);
        // The same timer while the engine alone was started (the page still shows
        // progress).
        std::printf("BENCH download_page_gui_stall_engine_start_ms %.1f ms\n", engineStall);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    QString simdrive, dat3;
    if (!findSimDrive("bench_download_page", QStringLiteral(VT_BIN_DIR), &simdrive, &dat3))
        return 1;
    // The page keeps its firmware path in ./sys/sys.ini: a folder of the benchmark's own.
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    QDir().mkpath(QStringLiteral("sys"));
    const QString firmware = work.filePath(QStringLiteral("bench.vorin"));
    const QString bootFirmware = work.filePath(QStringLiteral("boot.vorin"));
    {
        const QByteArray header("VT100 is vt100 firmware.a1b2c3d4.V3_0_0\n");
        QFile f(firmware), b(bootFirmware);
        f.open(QIODevice::WriteOnly);
        f.write(header + imageLine(kImageSize) + '\n');
        b.open(QIODevice::WriteOnly);
        b.write(header + imageLine(kBootBlocks * RS232Protocol::kBootBlockSize) + '\n');
    }

    Global *g = Global::instance();
    g->m_datFilePath = dat3;
    g->loadDatabase();
    g->m_driverID = 1;
    RS232Protocol *serial = RS232Protocol::instance();
    CANopenProtocol *can = CANopenProtocol::instance();
    CommLink::connectReceivePaths();
    DownloadConnectionChecker::instance();

    // RS485 and RS232 over a pseudo-terminal; the drive delays each reply by its wire time.
    for (int type : {int(RS485), int(RS232)}) {
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("ttySIM"));
        QProcess sim;
        if (!startSim(sim, simdrive,
                      {QStringLiteral("--serial-link"), link, QStringLiteral("--dat"), dat3,
                       QStringLiteral("--emulate-wire"), QStringLiteral("--baud"), QString::number(kBaud)})) {
            std::fprintf(stderr, "bench_download_page: simdrive did not open its serial link\n");
            return 1;
        }
        QString error;
        if (!serial->open(link, kBaud, &error)) {
            std::fprintf(stderr, "bench_download_page: %s\n", qPrintable(error));
            return 1;
        }
        g->m_connectionType = type;
        g->m_connectionState = Opened;
        const bool boot = type == RS232;
        MyIniFile::writeValue(QStringLiteral("./sys/sys.ini"), QStringLiteral("/Firmware/firmwareFilePath"),
                              boot ? bootFirmware : firmware);
        compare(boot ? "rs232" : "rs485", type, serial, boot ? bootFirmware : firmware,
                boot ? kBootBlocks * RS232Protocol::kBootBlockSize : kImageSize);
        g->stopConnectCheck();
        g->m_connectionState = Closed;
        serial->close();
        stopSim(sim);
    }

    // CAN through the ControlCAN adapter on a private virtual bus; replies delayed 1 ms.
    {
        QProcess sim;
        if (!openCanSim("bench_download_page", sim, simdrive, dat3))
            return 1;
        MyIniFile::writeValue(QStringLiteral("./sys/sys.ini"), QStringLiteral("/Firmware/firmwareFilePath"), firmware);
        compare("can", ChuangxinCAN, can, firmware, kImageSize, true);
        g->stopConnectCheck();
        g->m_connectionState = Closed;
        CommLink::controlCanClose();
        stopSim(sim);
    }
    QDir::setCurrent(QDir::tempPath());
    return 0;
}
