// The CAN links' poll rate and CPU cost against the simulated drive, run as its own
// process on a virtual CAN bus, once through each adapter (PEAK path on "virtualcan",
// ControlCAN through our adapter library on "virtualcan").
//   can_<adapter>_round_trip_ms           request to reply, unpaced
//   can_<adapter>_poll_ratio_vs_pacing    achieved requests/s over 1 / (10 ms + round trip)
//   can_<adapter>_cpu_polling_pct         CPU of this process while it polls, % of one core
//   can_<adapter>_cpu_idle_open_pct       CPU with the link open and nothing sent
//   can_<adapter>_paced_reply_ms          mean time from a paced request leaving to its reply
//   can_<adapter>_paced_wait_ms           mean time from a reply to the next request leaving
//                                         (the pacing sleep and what it costs beyond it)
//   can_poll_ratio_vs_pacing, can_cpu_polling_pct   the lower ratio and the higher CPU of the two
// Prints "BENCH <name> <value> <unit>" lines.
#include "bench/benchutil.h"
#include "comm/canopenprotocol.h"
#include "comm/canthread.h"
#include "comm/peakcanthread.h"
#include "core/global.h"
#include "core/mysubject.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

using namespace bench;

std::atomic<int> s_replies{0};
// When the replies came in (engine thread, ProtocolEngine::monotonicNs), while s_recording.
std::atomic<bool> s_recording{false};
std::vector<qint64> s_replyTimes;

void measure(int ms, double *perSecond, double *cpuPct) { measureRate(s_replies, ms, perSecond, cpuPct); }

struct Figures
{
    double ratio = 0, cpu = 0;
};

// Mean request-to-reply and reply-to-next-request times (ms) from the send and reply times
// of the paced run: where a poll cycle beyond the pacing sleep goes.
void splitCycle(const QList<qint64> &sends, const std::vector<qint64> &replies, double *replyMs, double *waitMs)
{
    double replySum = 0, waitSum = 0;
    int n = 0;
    size_t r = 0;
    for (int i = 0; i + 1 < sends.size(); ++i) {
        while (r < replies.size() && replies[r] < sends[i])
            ++r;
        if (r == replies.size())
            break;
        if (replies[r] > sends[i + 1])
            continue; // no reply between the two requests
        replySum += (replies[r] - sends[i]) / 1e6;
        waitSum += (sends[i + 1] - replies[r]) / 1e6;
        ++n;
    }
    *replyMs = n ? replySum / n : 0;
    *waitMs = n ? waitSum / n : 0;
}

// Opens the adapter of type, polls unpaced then paced, and closes it again.
bool run(int type, const char *name, const QString &iface, Figures *out)
{
    Global *g = Global::instance();
    g->m_connectionType = type;
    bool opened = false;
    if (type == PeakCAN) {
        opened = PeakCanThread::instance()->openDevice(iface, 500000);
    } else {
        CANThread *a = CANThread::instance();
        a->m_devType = 4;
        a->m_devIndex = 0;
        a->m_baudRate = 500;
        a->m_channel = 0;
        opened = a->openCAN();
    }
    if (!opened) {
        std::fprintf(stderr, "bench_can: cannot open the %s adapter\n", name);
        return false;
    }
    g->m_connectionState = Opened;
    CANopenProtocol::instance()->resetBuffers();

    // Open and idle: nothing is sent.
    double idleRate = 0, idleCpu = 0;
    measure(2000, &idleRate, &idleCpu);

    ProtocolEngine::setPacingOverride(0, 0);
    g->m_protocolMode = NormalMode;
    g->reRead();
    double unpaced = 0, cpu = 0;
    measure(2000, &unpaced, &cpu);
    const double roundTripMs = unpaced > 0 ? 1000.0 / unpaced : 0;

    ProtocolEngine::setPacingOverride(-1, -1);
    CANopenProtocol *engine = CANopenProtocol::instance();
    engine->runOnEngineThread([] {
        s_replyTimes.clear();
        s_replyTimes.reserve(2048);
        s_recording = true;
    });
    double paced = 0;
    measure(5000, &paced, &cpu);
    QList<qint64> sends;
    std::vector<qint64> replies;
    engine->runOnEngineThread([&] {
        s_recording = false;
        sends = engine->sendTimes();
        replies = s_replyTimes;
    });
    double replyMs = 0, waitMs = 0;
    splitCycle(sends, replies, &replyMs, &waitMs);
    const double limit = 1000.0 / (ProtocolEngine::kPacingSleepMs + roundTripMs);
    out->ratio = limit > 0 ? paced / limit : 0.0;
    out->cpu = cpu;
    std::printf("BENCH can_%s_round_trip_ms %.3f ms\n", name, roundTripMs);
    std::printf("BENCH can_%s_requests_per_s %.1f 1/s\n", name, paced);
    std::printf("BENCH can_%s_pacing_limit_per_s %.1f 1/s\n", name, limit);
    std::printf("BENCH can_%s_poll_ratio_vs_pacing %.3f ratio\n", name, out->ratio);
    std::printf("BENCH can_%s_cpu_polling_pct %.2f %%\n", name, cpu);
    std::printf("BENCH can_%s_cpu_idle_open_pct %.2f %%\n", name, idleCpu);
    std::printf("BENCH can_%s_paced_reply_ms %.3f ms\n", name, replyMs);
    std::printf("BENCH can_%s_paced_wait_ms %.3f ms\n", name, waitMs);
    std::fflush(stdout);

    g->m_connectionState = Closed;
    g->stopConnectCheck();
    if (type == PeakCAN)
        PeakCanThread::instance()->closeDevice();
    else
        CANThread::instance()->closeCAN();
    runFor(200); // the last reply drains
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    QString simdrive, dat3;
    if (!findSimDrive("bench_can", QStringLiteral(VT_BIN_DIR), &simdrive, &dat3))
        return 1;
    const quint16 port = freeTcpPort();
    const QString iface = QStringLiteral("tcp://127.0.0.1:%1/can0").arg(port);

    // The drive's process hosts the bus.
    QProcess sim;
    if (!startSim(sim, simdrive,
                  {QStringLiteral("--dat"), dat3, QStringLiteral("--can-plugin"), QStringLiteral("virtualcan"),
                   QStringLiteral("--can-interface"), iface})) {
        std::fprintf(stderr, "bench_can: simdrive did not open its CAN link\n");
        return 1;
    }

    qputenv("VT_PEAK_PLUGIN", "virtualcan");
    qputenv("VT_CONTROLCAN_PLUGIN", "virtualcan");
    qputenv("VT_CONTROLCAN_INTERFACE", QStringLiteral("tcp://127.0.0.1:%1/can%2").arg(port).arg(QStringLiteral("%1")).toUtf8());

    Global *g = Global::instance();
    g->m_datFilePath = dat3;
    g->loadDatabase();
    MySubject::instance();
    CANopenProtocol *engine = CANopenProtocol::instance();
    QObject::connect(
        engine, &EngineInterface::sigReply, engine,
        [] {
            ++s_replies;
            if (s_recording && s_replyTimes.size() < 4096)
                s_replyTimes.push_back(ProtocolEngine::monotonicNs());
        },
        Qt::DirectConnection);
    QObject::connect(CANThread::instance(), &CANThread::sigReceiveData, engine, &CANopenProtocol::dealRecvData,
                     Qt::QueuedConnection);
    QObject::connect(PeakCanThread::instance(), &PeakCanThread::sigReceiveData, engine,
                     &CANopenProtocol::dealRecvData, Qt::AutoConnection);
    g->m_driverID = 1;
    {
        std::lock_guard<MySpinLock> lock(g->m_spinLock);
        // Numbers only, so that every request is answered by one reply.
        g->m_pollListA = {0x604100, 0x606300, 0x606C00, 0x606400};
        g->m_pollListB = {0x607A00, 0x606000, 0x604000};
    }

    Figures peak, controlCan;
    const bool okPeak = run(PeakCAN, "peak", iface, &peak);
    const bool okControl = run(ChuangxinCAN, "controlcan", iface, &controlCan);
    if (okPeak && okControl) {
        std::printf("BENCH can_poll_ratio_vs_pacing %.3f ratio\n", qMin(peak.ratio, controlCan.ratio));
        std::printf("BENCH can_cpu_polling_pct %.2f %%\n", qMax(peak.cpu, controlCan.cpu));
    }

    stopSim(sim);
    return okPeak && okControl ? 0 : 1;
}
