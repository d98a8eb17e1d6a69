// Scope recordings of 10^5 rows and four channels: parsing a ".scope3" file (read, split,
// converted to numbers), saving one and the clipboard text of one. Prints
// "BENCH <name> <value> <unit>" lines.
#include "bench/benchutil.h"
#include "scope/scoperecording.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using namespace bench;
using namespace ScopeRecording;

constexpr int kRows = 100000;
constexpr int kRounds = 7;

Record bigRecord()
{
    Record r;
    r.trigger.control = "5";
    r.trigger.sampleTime = "1";
    r.trigger.samples = QString::number(kRows);
    r.formula = {{0x641003, "10000", true}, {0x651003, "1", true}};
    for (int ch = 0; ch < kChannels; ++ch) {
        r.channels[ch] = {QStringLiteral("Channel_%1").arg(ch + 1), 0x606400u + uint(ch) * 0x100};
        QVector<double> &s = r.samples[ch];
        s.reserve(kRows);
        for (int i = 0; i < kRows; ++i)
            s.append(std::round(100000.0 * std::sin(i * 0.001 * (ch + 1))) - 3 * ch);
    }
    return r;
}

template<typename F>
double medianMs(F &&f)
{
    std::vector<double> ms;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(ms);
}

bool saveFile(const QString &path, const Record &r)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(toScope3(r));
    return f.commit();
}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(quiet);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.scope3"));
    const Record record = bigRecord();
    if (!saveFile(path, record)) {
        std::fprintf(stderr, "bench_scopefiles: cannot write %s\n", qPrintable(path));
        return 1;
    }

    int sink = 0;
    const double parseMs = medianMs([&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const ParseResult r = parse(f.readAll(), Kind::Scope3);
        sink += r.record.samples[3].size();
    });
    const double saveMs = medianMs([&] { sink += saveFile(path, record); });
    const double copyMs = medianMs([&] {
        QApplication::clipboard()->setText(toClipboardText(record.samples));
        sink += QApplication::clipboard()->text().size() > 0;
    });
    if (sink == 0)
        return 1;
    std::printf("BENCH scope3_parse_ms_1e5 %.1f ms\n", parseMs);
    std::printf("BENCH scope3_save_ms_1e5 %.1f ms\n", saveMs);
    std::printf("BENCH scope_copy_ms_1e5 %.1f ms\n", copyMs);
    return 0;
}
