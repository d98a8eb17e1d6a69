#pragma once
// The simulated drive on a private virtual CAN bus, reached through the ControlCAN adapter
// (the download benchmarks). Needs vt_comm.
#include "bench/benchutil.h"
#include "comm/canopenprotocol.h"
#include "comm/commdialoglink.h"
#include "core/global.h"

#include <QProcess>
#include <atomic>
#include <cstdio>

namespace bench {

// Starts simdrive on the bus with its replies delayed by 1 ms, opens the ControlCAN adapter
// on it and waits until a read is answered (the bus clients connect in the background).
// False, with a line on standard error naming the benchmark, when any step fails.
inline bool openCanSim(const char *benchName, QProcess &sim, const QString &simdrive, const QString &dat3)
{
    const QString iface = QStringLiteral("tcp://127.0.0.1:%1/can").arg(freeTcpPort());
    if (!startSim(sim, simdrive,
                  {QStringLiteral("--can-plugin"), QStringLiteral("virtualcan"), QStringLiteral("--can-interface"),
                   iface + QLatin1Char('0'), QStringLiteral("--dat"), dat3})) {
        std::fprintf(stderr, "%s: simdrive did not open its CAN link\n", benchName);
        return false;
    }
    sim.write("delay 1\n");
    qputenv("VT_CONTROLCAN_PLUGIN", "virtualcan");
    qputenv("VT_CONTROLCAN_INTERFACE", (iface + QStringLiteral("%1")).toUtf8());
    Global *g = Global::instance();
    g->m_connectionType = ChuangxinCAN;
    if (!CommLink::controlCanOpen(4, 0, 500, 0)) {
        std::fprintf(stderr, "%s: the CAN adapter did not open\n", benchName);
        return false;
    }
    CommLink::resetEngineBuffers(ChuangxinCAN);
    g->m_connectionState = Opened;
    CANopenProtocol *can = CANopenProtocol::instance();
    std::atomic<int> replies{0};
    const QMetaObject::Connection probe = QObject::connect(
        can, &EngineInterface::sigReply, can, [&] { ++replies; }, Qt::DirectConnection);
    g->m_protocolMode = NormalMode;
    for (int i = 0; i < 50 && replies == 0; ++i) {
        can->write(0x604100, 0x40, 0);
        waitFor([&] { return replies > 0; }, 100);
    }
    QObject::disconnect(probe);
    return true;
}

} // namespace bench
