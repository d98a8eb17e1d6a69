// Scope capture over the serial link against the simulated drive, run as its own process on
// a pseudo-terminal with 115200 baud wire time emulated. The pacing limit is one request per
// (10 ms + the wire time of a request and its reply); the measured round trip is printed beside.
//   scope_pc_ratio_1ch, scope_pc_ratio_4ch  PC sampling: samples/s per channel over limit / channels
//   scope_upload_ratio                      buffer upload: bytes/s over 7 bytes x limit
// Prints "BENCH <name> <value> <unit>" lines.
#include "bench/benchutil.h"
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

// Counted on the engine's thread as the replies leave it.
std::atomic<int> s_replies{0};
std::atomic<int> s_samples{0};
std::atomic<qint64> s_firstSampleNs{0};
std::atomic<qint64> s_finishedNs{0};
QElapsedTimer s_clock;

// Every channel object used here; none of them is in the poll lists.
bool isChannel(uint od) { return od == 0x606100 || od == 0x230008 || od == 0x230009 || od == 0x23000D; }

void setChannels(const QList<uint> &channels)
{
    Global *g = Global::instance();
    int row = 0;
    for (uint od : channels)
        row += od ? g->getODBitLength(od) / 8 : 0;
    {
        MySpinLockGuard lock(&g->m_spinLock);
        g->m_scopeODList = channels;
    }
    g->m_scopeRowBytes = row;
}

// Channel samples per second over ms of PC sampling.
double pcSamplesPerSecond(const QList<uint> &channels, int ms)
{
    Global *g = Global::instance();
    setChannels(channels);
    g->m_protocolMode = PcScopeMode;
    runFor(300); // settle
    const int before = s_samples.load();
    QElapsedTimer wall;
    wall.start();
    runFor(ms);
    const double rate = (s_samples.load() - before) / (wall.nsecsElapsed() / 1e9);
    g->m_protocolMode = NormalMode;
    runFor(100);
    return rate;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    QString simdrive, dat3;
    if (!findSimDrive("bench_scope", QStringLiteral(VT_BIN_DIR), &simdrive, &dat3))
        return 1;
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ttySIM"));
    QProcess sim;
    if (!startSim(sim, simdrive,
                  {QStringLiteral("--serial-link"), link, QStringLiteral("--dat"), dat3, QStringLiteral("--emulate-wire"),
                   QStringLiteral("--baud"), QStringLiteral("115200"), QStringLiteral("--record-ms"),
                   QStringLiteral("20")})) {
        std::fprintf(stderr, "bench_scope: simdrive did not open its link\n");
        return 1;
    }

    Global *g = Global::instance();
    g->m_datFilePath = dat3;
    g->loadDatabase();
    MySubject::instance();
    RS232Protocol *engine = RS232Protocol::instance();
    s_clock.start();
    QObject::connect(
        engine, &EngineInterface::sigReply, engine,
        [](uint od, uint, QByteArray, bool) {
            ++s_replies;
            if (isChannel(od)) {
                if (s_samples++ == 0)
                    s_firstSampleNs = s_clock.nsecsElapsed();
            }
        },
        Qt::DirectConnection);
    QObject::connect(
        engine, &ProtocolEngine::sigDriverSampleFinished, engine, [] { s_finishedNs = s_clock.nsecsElapsed(); },
        Qt::DirectConnection);
    QString error;
    if (!engine->open(link, 115200, &error)) {
        std::fprintf(stderr, "bench_scope: %s\n", qPrintable(error));
        return 1;
    }
    g->m_driverID = 1;
    g->m_connectionType = RS232;
    g->m_connectionState = Opened;
    {
        MySpinLockGuard lock(&g->m_spinLock);
        g->m_pollListA = {0x604100, 0x606300};
        g->m_pollListB.clear();
    }

    // Round trip: polling without pacing, each reply at once followed by the next request.
    ProtocolEngine::setPacingOverride(0, 0);
    g->reRead();
    runFor(300);
    int before = s_replies.load();
    QElapsedTimer wall;
    wall.start();
    runFor(2000);
    const double unpaced = (s_replies.load() - before) / (wall.nsecsElapsed() / 1e9);
    const double roundTripMs = unpaced > 0 ? 1000.0 / unpaced : 0;
    ProtocolEngine::setPacingOverride(-1, -1);
    const double limit = serialPacedLimitPerSecond(115200, ProtocolEngine::kPacingSleepMs);
    std::printf("BENCH scope_round_trip_ms %.3f ms\n", roundTripMs);
    std::printf("BENCH scope_pacing_limit_per_s %.1f 1/s\n", limit);
    std::fflush(stdout);

    // PC sampling, one and four channels (8, 16 and 32 bits).
    const double one = pcSamplesPerSecond({0x230008, 0, 0, 0}, 4000);
    std::printf("BENCH scope_pc_samples_per_s_per_channel_1ch %.1f 1/s\n", one);
    std::printf("BENCH scope_pc_ratio_1ch %.3f ratio\n", limit > 0 ? one / limit : 0.0);
    std::fflush(stdout);
    const double four = pcSamplesPerSecond({0x606100, 0x230008, 0x230009, 0x23000D}, 4000) / 4;
    std::printf("BENCH scope_pc_samples_per_s_per_channel_4ch %.1f 1/s\n", four);
    std::printf("BENCH scope_pc_ratio_4ch %.3f ratio\n", limit > 0 ? four / (limit / 4) : 0.0);
    std::fflush(stdout);

    // Buffer upload: two 16-bit channels, 1,000 rows (4,000 bytes, 572 segments).
    sim.write("scope channels 2,2\nscope rows 1000\n");
    setChannels({0x230008, 0x230009, 0, 0});
    runFor(200);
    s_samples = 0;
    s_firstSampleNs = 0;
    s_finishedNs = 0;
    g->m_driverScopeState = ControlRead;
    g->insertWriteOD(0x230007, QStringLiteral("1"), QStringLiteral("DEC"));
    {
        MySpinLockGuard lock(&g->m_spinLock);
        g->m_pollListA.append(0x230007);
    }
    QElapsedTimer waited;
    waited.start();
    while (s_finishedNs.load() == 0 && waited.elapsed() < 60000)
        runFor(50);
    const qint64 ns = s_finishedNs.load() - s_firstSampleNs.load();
    if (s_finishedNs.load() == 0 || ns <= 0 || s_samples.load() != 2000) {
        std::fprintf(stderr, "bench_scope: the upload did not complete (%d samples)\n", s_samples.load());
        std::printf("BENCH scope_upload_ratio 0 ratio\n");
    } else {
        // From the first decoded segment to the end: the other 571 segments' bytes.
        const double bytesPerSecond = (4000.0 - 7.0) / (ns / 1e9);
        std::printf("BENCH scope_upload_bytes_per_s %.1f B/s\n", bytesPerSecond);
        std::printf("BENCH scope_upload_limit_bytes_per_s %.1f B/s\n", 7.0 * limit);
        std::printf("BENCH scope_upload_ratio %.3f ratio\n", bytesPerSecond / (7.0 * limit));
    }
    std::fflush(stdout);

    g->m_connectionState = Closed;
    g->m_driverScopeState = Idle;
    g->m_protocolMode = NormalMode;
    engine->close();
    stopSim(sim);
    return 0;
}
