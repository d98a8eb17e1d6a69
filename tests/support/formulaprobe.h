#pragma once
// What a stopped unit formula leaves behind in this process: its threads, the cores they
// keep busy and the memory the process took, and how long the caller may be held.
#include "core/formula.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <ctime>

namespace formulaprobe {

// The first value of a stopped formula is promised after its time limit and grace (0.7 s);
// this allows for a thread started slowly under sanitizers on a busy machine, not for a
// caller that waits for the formula to end.
constexpr qint64 kFirstValueMs = 3000;
// What one formula may hold the caller up in all: one run to the limit and grace (0.7 s) and
// its budget (0.5 s), with the same allowance.
constexpr qint64 kHeldMs = 1200 + 2000;
// The most the process may grow by a formula (the program's own bound is 256 MB and one
// built-in's worth).
constexpr qint64 kGrowthKb = 512 * 1024;

// Peak resident size of the process so far, in kB (0 where it cannot be read).
inline qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Starts the script engine's own helper thread from this thread: it starts with the first
// engine of the process and takes the name of the thread that made it, so that a first
// engine made by a formula thread would leave a thread named "formula" for good.
inline void startScriptEngineHere()
{
    Formula::evaluateScript(QStringLiteral("1"));
}

// Formula threads of the process now (the program names them "formula").
inline int formulaThreadCount()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    int count = 0;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "formula")
            ++count;
    }
    return count;
}

// CPU time the process has used so far, in ms.
inline qint64 processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// True once every formula thread has ended and the process then stays idle: a stopped
// formula's work ends, not only the caller's wait.
inline bool formulaWorkEnds()
{
    QElapsedTimer clock;
    clock.start();
    while (formulaThreadCount() > 0) {
        if (clock.elapsed() > 10000)
            return false;
        QThread::msleep(10);
    }
    const qint64 cpuBefore = processCpuMs();
    clock.restart();
    QThread::msleep(300);
    // Less than half a core over the pause (an endless loop would take all of one).
    return processCpuMs() - cpuBefore < clock.elapsed() / 2;
}

} // namespace formulaprobe
