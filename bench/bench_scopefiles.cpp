// Scope recordings of 10^5 rows and four channels: opening a ".scope3" file in the scope
// window to the plot shown (channels in DEC units, then in formula units) beside parsing
// the same file alone (read, split, converted to numbers); saving and copying the data.
// Prints "BENCH <name> <value> <unit>" lines.
#include "bench/benchutil.h"
#include "core/apppaths.h"
#include "core/global.h"
#include "scope/scopeplotwidget.h"
#include "scope/scoperecording.h"
#include "scope/scopewidget.h"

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

Record bigRecord(const QList<uint> &ods)
{
    Record r;
    r.trigger.control = "5";
    r.trigger.sampleTime = "1";
    r.trigger.samples = QString::number(kRows);
    r.formula = {{0x641003, "10000", true}, {0x651003, "1", true}};
    for (int ch = 0; ch < kChannels; ++ch) {
        r.channels[ch] = {Global::instance()->getODNameEn(ods.at(ch)), ods.at(ch)};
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QDir bin(QStringLiteral(VT_BIN_DIR));
    if (!dir.isValid() || !QFile::copy(bin.filePath(QStringLiteral("vorin.dat3")), dir.filePath(QStringLiteral("vorin.dat3")))) {
        std::fprintf(stderr, "bench_scopefiles: needs vorin.dat3 in %s\n", qPrintable(bin.path()));
        return 1;
    }
    QDir::setCurrent(dir.path());
    QDir().mkpath(QStringLiteral("sys"));
    QFile::copy(bin.filePath(QStringLiteral("sys/Oscilloscope.ini")), QStringLiteral("sys/Oscilloscope.ini"));
    AppPaths::setProgramDirOverride(dir.path());
    Global *g = Global::instance();
    g->loadDatabase();
    g->setODValue(0x651003, QStringLiteral("2000"));

    // DEC units: objects whose first unit is the raw value; formula units: velocity in rpm
    // and current in A (through the drive's peak current).
    const Record record = bigRecord({0x100300, 0x100D00, 0x101000, 0x101100});
    const Record formulaRecord = bigRecord({0x606C00, 0x607800, 0x606C00, 0x607800});
    const QString path = dir.filePath(QStringLiteral("big.scope3"));
    const QString formulaPath = dir.filePath(QStringLiteral("formula.scope3"));
    if (!saveFile(path, record) || !saveFile(formulaPath, formulaRecord)) {
        std::fprintf(stderr, "bench_scopefiles: cannot write %s\n", qPrintable(path));
        return 1;
    }

    ScopeWidget window;
    window.resize(1366, 700);
    window.show();
    app.processEvents();
    bool shown = true;
    auto openMs = [&](const QString &file) {
        return medianMs([&] {
            shown &= window.openRecording(file);
            app.processEvents(); // the replot and read-outs the open scheduled
        });
    };
    const double openDecMs = openMs(path);
    const double openFormulaMs = openMs(formulaPath);
    if (!shown || window.plot()->graph(3)->dataCount() != kRows) {
        std::fprintf(stderr, "bench_scopefiles: the recording was not shown\n");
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
    std::printf("BENCH scope3_open_ms_1e5 %.1f ms\n", openDecMs);
    std::printf("BENCH scope3_parse_ms_1e5 %.1f ms\n", parseMs);
    std::printf("BENCH scope3_open_vs_parse_ratio %.2f x\n", openDecMs / parseMs);
    std::printf("BENCH scope3_open_formula_ms_1e5 %.1f ms\n", openFormulaMs);
    std::printf("BENCH scope3_save_ms_1e5 %.1f ms\n", saveMs);
    std::printf("BENCH scope_copy_ms_1e5 %.1f ms\n", copyMs);
    return 0;
}
