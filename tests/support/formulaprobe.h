#pragma once
// What a hostile unit formula could cost the process: the memory it took and how long the
// caller was held.
#include <QFile>

namespace formulaprobe {

// The most a value's conversion may hold the caller up: a formula that runs at all would
// take longer (it loops or builds gigabytes); a refused one takes microseconds. The bound
// allows for sanitizers on a busy machine.
constexpr qint64 kHeldMs = 3000;
// The most the process may grow while values of a refused formula are shown.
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

} // namespace formulaprobe
