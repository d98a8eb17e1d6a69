// The serial link's poll rate and CPU cost against the simulated drive, run as its own
// process on a pseudo-terminal with 115200 baud wire time emulated.
//   serial_poll_ratio_vs_pacing  achieved requests/s over 1 / (10 ms + wire time of request and reply)
//   serial_cpu_polling_pct       CPU of this process while it polls, % of one core
//   cpu_no_link_pct              CPU of this process with no link open (port watcher running)
// Prints "BENCH <name> <value> <unit>" lines.
#include "bench/benchutil.h"
#include "comm/comchange.h"
#include "comm/rs232protocol.h"
#include "core/global.h"
#include "core/mysubject.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdio>

namespace {

using namespace bench;

std::atomic<int> s_replies{0};

// Replies per second while polling for ms, and the CPU share of this process meanwhile.
void measure(int ms, double *perSecond, double *cpuPct) { measureRate(s_replies, ms, perSecond, cpuPct); }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    QString simdrive, dat3;
    if (!findSimDrive("bench_serial", QStringLiteral(VT_BIN_DIR), &simdrive, &dat3))
        return 1;
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ttySIM"));
    QProcess sim;
    if (!startSim(sim, simdrive,
                  {QStringLiteral("--serial-link"), link, QStringLiteral("--dat"), dat3, QStringLiteral("--emulate-wire"),
                   QStringLiteral("--baud"), QStringLiteral("115200")})) {
        std::fprintf(stderr, "bench_serial: simdrive did not open its link\n");
        return 1;
    }

    Global *g = Global::instance();
    g->m_datFilePath = dat3;
    g->loadDatabase();
    MySubject::instance();
    RS232Protocol *engine = RS232Protocol::instance();
    QObject::connect(engine, &EngineInterface::sigReply, engine, [] { ++s_replies; }, Qt::DirectConnection);
    QString error;
    if (!engine->open(link, 115200, &error)) {
        std::fprintf(stderr, "bench_serial: %s\n", qPrintable(error));
        return 1;
    }
    g->m_driverID = 1;
    g->m_connectionType = RS232;
    g->m_connectionState = Opened;
    {
        std::lock_guard<MySpinLock> lock(g->m_spinLock);
        // Numbers only, so that every request is answered by one reply.
        g->m_pollListA = {0x604100, 0x606300, 0x606C00, 0x606400};
        g->m_pollListB = {0x607A00, 0x606000, 0x604000};
    }

    // Round trip: poll without pacing, each reply at once followed by the next request.
    ProtocolEngine::setPacingOverride(0, 0);
    g->reRead();
    double unpaced = 0, cpu = 0;
    measure(2000, &unpaced, &cpu);
    const double roundTripMs = unpaced > 0 ? 1000.0 / unpaced : 0;

    // Paced polling as shipped.
    ProtocolEngine::setPacingOverride(-1, -1);
    double paced = 0;
    measure(5000, &paced, &cpu);
    // The limit comes from the wire time of both frames and the pacing, not from a measured
    // round trip, so the ratio says how close to the link the program runs.
    const double limit = serialPacedLimitPerSecond(115200, ProtocolEngine::kPacingSleepMs);
    std::printf("BENCH serial_round_trip_ms %.3f ms\n", roundTripMs);
    std::printf("BENCH serial_requests_per_s %.1f 1/s\n", paced);
    std::printf("BENCH serial_pacing_limit_per_s %.1f 1/s\n", limit);
    std::printf("BENCH serial_poll_ratio_vs_pacing %.3f ratio\n", limit > 0 ? paced / limit : 0.0);
    std::printf("BENCH serial_cpu_polling_pct %.2f %%\n", cpu);
    std::fflush(stdout);

    // No link: the port closed, the watcher looking at the port list.
    g->m_connectionState = Closed;
    g->stopConnectCheck();
    engine->close();
    ComChange::instance();
    runFor(500);
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runFor(5000);
    const double idlePct = (cpuSeconds() - cpu0) / (wall.nsecsElapsed() / 1e9) * 100.0;
    std::printf("BENCH cpu_no_link_pct %.2f %%\n", idlePct);

    stopSim(sim);
    return 0;
}
