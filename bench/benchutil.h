#pragma once
// What the benchmark programs share: a silent message handler, waiting in the event loop,
// the process's CPU time, medians, and the simulated drive started beside the benchmark.
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace bench {

inline void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// CPU seconds this process has used, all threads together.
inline double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Runs the event loop for ms.
inline void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until pred holds or timeoutMs has passed; returns pred.
inline bool waitFor(const std::function<bool()> &pred, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!pred() && clock.elapsed() < timeoutMs)
        runFor(5);
    return pred();
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// How fast counter grows while the event loop runs for ms (after a short settle), and the
// CPU share of this process meanwhile, in % of one core.
inline void measureRate(const std::atomic<int> &counter, int ms, double *perSecond, double *cpuPct)
{
    runFor(300); // settle
    const int before = counter.load();
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runFor(ms);
    const double secs = wall.nsecsElapsed() / 1e9;
    *perSecond = (counter.load() - before) / secs;
    *cpuPct = (cpuSeconds() - cpu0) / secs * 100.0;
}

// Copies a folder with everything in it (the program's sys/ into a working folder).
inline bool copyFolder(const QString &from, const QString &to)
{
    QDir source(from);
    if (!source.exists() || !QDir().mkpath(to))
        return false;
    for (const QFileInfo &entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() ? !copyFolder(entry.absoluteFilePath(), target)
                          : !QFile::copy(entry.absoluteFilePath(), target))
            return false;
    }
    return true;
}

// A working folder as the program's own: the program's sys/ (from bin) and the dictionary
// dat3 as vorin.dat3 in dir, which becomes the current folder.
inline bool prepareWorkFolder(const QString &dir, const QString &bin, const QString &dat3)
{
    return copyFolder(bin + QStringLiteral("/sys"), dir + QStringLiteral("/sys"))
           && QFile::copy(dat3, dir + QStringLiteral("/vorin.dat3")) && QDir::setCurrent(dir);
}

// The wire time of one 10-byte serial frame (request or reply) at baud, 10 bits a byte: the
// least a request and its reply take together is twice this, whatever the program does.
inline double serialFrameWireMs(int baud) { return 10 * 10 * 1000.0 / baud; }
// Requests per second the serial link allows with the engine's pacing: each reply is
// followed by the pacing sleep, then the next request (both frames on the wire).
inline double serialPacedLimitPerSecond(int baud, int pacingMs)
{
    return 1000.0 / (pacingMs + 2 * serialFrameWireMs(baud));
}

inline quint16 freeTcpPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The simulated drive and the shipped dictionary in the program folder bin; false, with a
// line on standard error naming the benchmark, when either is missing.
inline bool findSimDrive(const char *benchName, const QString &bin, QString *simdrive, QString *dat3)
{
    *simdrive = QDir(bin).filePath(QStringLiteral("simdrive"));
    *dat3 = QDir(bin).filePath(QStringLiteral("vorin.dat3"));
    if (QFileInfo::exists(*simdrive) && QFileInfo::exists(*dat3))
        return true;
    std::fprintf(stderr, "%s: needs simdrive and vorin.dat3 in %s\n", benchName, qPrintable(bin));
    return false;
}

// Starts the simulated drive and waits for its first line, which it prints once its links
// are open.
inline bool startSim(QProcess &sim, const QString &program, const QStringList &args)
{
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(program, args);
    if (!sim.waitForStarted(5000))
        return false;
    return waitFor([&] { return sim.canReadLine(); }, 10000);
}

inline void stopSim(QProcess &sim)
{
    sim.write("quit\n");
    if (!sim.waitForFinished(2000)) {
        sim.terminate();
        sim.waitForFinished(2000);
    }
}

} // namespace bench
