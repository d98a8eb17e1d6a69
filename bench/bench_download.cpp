// Object-based firmware download of a 64 KiB image against the simulated drive, run as its
// own process: over a pseudo-terminal with 115200 baud wire time emulated both ways (RS485),
// and over a virtual CAN bus with the drive's replies delayed by 1 ms (the emulated wire time).
// Each request/reply round trip carries 7 image bytes, so the link's limit is 7 bytes per
// wire round trip: on RS485 a 10-byte request and a 10-byte reply, 2 x 100 bits at 115200
// baud (1.74 ms, about 4,030 B/s); on CAN the 1 ms reply delay. A ratio says how close to the
// link the download runs and cannot pass 1. The round trip of plain reads measured in the same
// run is printed beside it.
//   download_ratio_rs485, download_ratio_can   download bytes/s over the link's limit
//   download_bytes_per_s_*, download_limit_bytes_per_s_*, download_measured_round_trip_*
// Prints "BENCH <name> <value> <unit>" lines.
#include "bench/benchcan.h"
#include "bench/benchutil.h"
#include "comm/canopenprotocol.h"
#include "comm/commdialoglink.h"
#include "comm/downloadconnectionchecker.h"
#include "comm/rs232protocol.h"
#include "core/global.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <cstdio>

namespace {

using namespace bench;

constexpr int kImageSize = 64 * 1024;
constexpr int kBaud = 115200;

struct Result
{
    bool ok = false;
    double bytesPerSecond = 0;
};

// One download through engine; the rate over the segments, from the first segment sent
// to the last one sent.
Result download(ProtocolEngine *engine, int connectionType)
{
    QByteArray image(kImageSize, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char((i * 131 + 7) & 0xFF);
    QElapsedTimer clock;
    std::atomic<qint64> first{-1}, last{-1};
    std::atomic<bool> finished{false}, failed{false};
    clock.start();
    const QMetaObject::Connection progress = QObject::connect(
        engine, &ProtocolEngine::sigProgress, engine,
        [&](int p) {
            qint64 none = -1;
            first.compare_exchange_strong(none, clock.nsecsElapsed());
            if (p == 100)
                last = clock.nsecsElapsed();
        },
        Qt::DirectConnection);
    const QMetaObject::Connection msg = QObject::connect(
        engine, &ProtocolEngine::sigShowMsg, engine,
        [&](const QString &title, const QString &) {
            if (title == QLatin1String("Warning"))
                failed = true;
            else
                finished = true;
        },
        Qt::DirectConnection);

    Global *g = Global::instance();
    DownloadConnectionChecker *checker = DownloadConnectionChecker::instance();
    engine->m_firmwareImage = image;
    engine->m_downloadPos = 0;
    (connectionType == RS485 ? checker->m_rs485Stage : checker->m_canStage) = 0;
    g->m_protocolMode = DownloadMode;
    checker->arm(DownloadConnectionChecker::dialogueOf(connectionType));
    g->stopConnectCheck();
    engine->write(0x1F5601, 0x40, 0);
    waitFor([&] { return finished.load() || failed.load(); }, 120000);
    QObject::disconnect(progress);
    QObject::disconnect(msg);
    g->stopConnectCheck();
    g->m_protocolMode = FormulaMode;

    Result r;
    const int segments = (kImageSize + 6) / 7 + (kImageSize % 7 == 0 ? 1 : 0);
    if (finished && first >= 0 && last > first) {
        r.ok = true;
        r.bytesPerSecond = 7.0 * (segments - 1) / ((last - first) / 1e9);
    }
    return r;
}

// Milliseconds per request/reply round trip of plain reads, polled back to back for ms.
double roundTripMs(ProtocolEngine *engine, int ms)
{
    Global *g = Global::instance();
    std::atomic<int> replies{0};
    const QMetaObject::Connection counter = QObject::connect(
        engine, &EngineInterface::sigReply, engine, [&] { ++replies; }, Qt::DirectConnection);
    {
        std::lock_guard<MySpinLock> lock(g->m_spinLock);
        g->m_pollListA = {0x604100};
        g->m_pollListB.clear();
    }
    ProtocolEngine::setPacingOverride(0, 0);
    g->m_protocolMode = NormalMode;
    engine->write(0x604100, 0x40, 0);
    runFor(300); // settle
    const int before = replies.load();
    QElapsedTimer wall;
    wall.start();
    runFor(ms);
    const int n = replies.load() - before;
    const double elapsed = wall.nsecsElapsed() / 1e6;
    // End the poll cycle: the reply still on its way meets a failed download stage.
    DownloadConnectionChecker *checker = DownloadConnectionChecker::instance();
    checker->m_rs485Stage = RS485_232DownloadState::Failed;
    checker->m_canStage = CANDownloadState::Failed;
    g->m_protocolMode = DownloadMode;
    runFor(100);
    QObject::disconnect(counter);
    ProtocolEngine::setPacingOverride(-1, -1);
    return n > 0 ? elapsed / n : 0;
}

void report(const char *link, const Result &r, double roundTrip, double nominalWireMs)
{
    if (!r.ok || roundTrip <= 0) {
        std::fprintf(stderr, "bench_download: the %s download did not complete\n", link);
        return;
    }
    // The link's limit from the wire time of a request and its reply; the measured round
    // trip (unpaced polling) is printed beside it.
    const double limit = 7.0 * 1000.0 / nominalWireMs;
    std::printf("BENCH download_round_trip_ms_%s %.3f ms\n", link, roundTrip);
    std::printf("BENCH download_bytes_per_s_%s %.0f B/s\n", link, r.bytesPerSecond);
    std::printf("BENCH download_limit_bytes_per_s_%s %.0f B/s\n", link, limit);
    std::printf("BENCH download_measured_round_trip_limit_bytes_per_s_%s %.0f B/s\n", link, 7.0 * 1000.0 / roundTrip);
    std::printf("BENCH download_ratio_%s %.3f ratio\n", link, r.bytesPerSecond / limit);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    QString simdrive, dat3;
    if (!findSimDrive("bench_download", QStringLiteral(VT_BIN_DIR), &simdrive, &dat3))
        return 1;
    Global *g = Global::instance();
    g->m_datFilePath = dat3;
    g->loadDatabase();
    g->m_driverID = 1;
    ProtocolEngine::setDownloadPauseOverride(0);
    RS232Protocol *serial = RS232Protocol::instance();
    CANopenProtocol *can = CANopenProtocol::instance();
    CommLink::connectReceivePaths();
    DownloadConnectionChecker::instance();

    // RS485 over a pseudo-terminal; the drive delays each reply by its wire time.
    {
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("ttySIM"));
        QProcess sim;
        if (!startSim(sim, simdrive,
                      {QStringLiteral("--serial-link"), link, QStringLiteral("--dat"), dat3,
                       QStringLiteral("--emulate-wire"), QStringLiteral("--baud"), QString::number(kBaud)})) {
            std::fprintf(stderr, "bench_download: simdrive did not open its serial link\n");
            return 1;
        }
        QString error;
        if (!serial->open(link, kBaud, &error)) {
            std::fprintf(stderr, "bench_download: %s\n", qPrintable(error));
            return 1;
        }
        g->m_connectionType = RS485;
        g->m_connectionState = Opened;
        // The limit: a request and its reply on the wire, 7 image bytes per round trip (the
        // download is not paced). The drive emulates the wire both ways, so nothing beats it.
        const double wireRoundTrip = 2 * serialFrameWireMs(kBaud);
        const double roundTrip = roundTripMs(serial, 3000);
        report("rs485", download(serial, RS485), roundTrip, wireRoundTrip);
        g->m_connectionState = Closed;
        serial->close();
        stopSim(sim);
    }

    // CAN through the ControlCAN adapter on a private virtual bus; replies delayed 1 ms.
    {
        QProcess sim;
        if (!openCanSim("bench_download", sim, simdrive, dat3))
            return 1;
        const double roundTrip = roundTripMs(can, 3000);
        report("can", download(can, ChuangxinCAN), roundTrip, 1.0);
        g->m_connectionState = Closed;
        CommLink::controlCanClose();
        stopSim(sim);
    }
    return 0;
}
