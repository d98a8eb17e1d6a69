// Scope recordings of 10^5 rows and four channels: opening a ".scope3" file in the scope
// window to the plot shown (channels in DEC units, then in formula units) beside parsing
// the same file alone (read, split, converted to numbers); saving and copying the data.
// The largest recording the window opens (ScopeRecording::kMaxRows rows, within the size
// bound): the resident growth while it opens (peak), its time per row beside that of 10^5
// rows, and a unit change of one of its channels to a formula unit.
// A file at the size bound whose second line, the formula inputs, fills it: items that are
// no input, "0" items and valid ones, each opened in a process of its own (the time and the
// resident growth; the worst of the three is printed).
// Prints "BENCH <name> <value> <unit>" lines.
#include "bench/benchutil.h"
#include "core/apppaths.h"
#include "core/global.h"
#include "scope/scopeplotwidget.h"
#include "scope/scoperecording.h"
#include "scope/scopewidget.h"

#include <QApplication>
#include <QComboBox>
#include <QClipboard>
#include <QFile>
#include <QProcess>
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

// A ".scope3" file of rows rows and four channels written as it goes (the file at the bound
// is never held whole): small whole numbers, so that the rows stay within the size bound.
bool writeRows(const QString &path, int rows, const QList<uint> &ods)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = "Computer\n651003(2000)\n";
    for (uint od : ods)
        text += Global::instance()->getODNameEn(od).toUtf8() + ',' + QByteArray::number(od) + '\n';
    for (int i = 0; i < rows; ++i) {
        for (int ch = 0; ch < kChannels; ++ch) {
            if (ch > 0)
                text += ',';
            text += QByteArray::number(qint64(std::lround(99.0 * std::sin(i * 0.001 * (ch + 1)))));
        }
        text += '\n';
        if (text.size() > (1 << 20)) {
            if (f.write(text) != text.size())
                return false;
            text.clear();
        }
    }
    return f.write(text) == text.size() && f.size() <= kMaxFileBytes;
}

// Resident set figures of this process in kB ("VmRSS", "VmHWM").
qint64 statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Starts the peak resident figure afresh (it counts from here).
bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// A ".scope3" file at the size bound whose formula-input line takes all of it but the other
// lines: items of the kind named ("invalid": no input, "zero": "0", "valid": an object and
// its number), the channels, no samples.
bool writeInputsLine(const QString &path, const QByteArray &kind, const QList<uint> &ods)
{
    QByteArray channels;
    for (uint od : ods)
        channels += Global::instance()->getODNameEn(od).toUtf8() + ',' + QByteArray::number(od) + '\n';
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write("Computer\n") != 9)
        return false;
    const qint64 lineBytes = kMaxFileBytes - 9 - channels.size() - 1;
    QByteArray chunk;
    qint64 written = 0;
    for (uint i = 0; written < lineBytes; ++i) {
        QByteArray item;
        if (kind == "zero")
            item = "0";
        else if (kind == "valid")
            item = QByteArray::number(i % 0xFFFFFF + 1, 16) + '(' + QByteArray::number(i % 10000) + ')';
        else
            item = "x" + QByteArray::number(i) + "(1)";
        if (written > 0)
            item.prepend(',');
        if (written + item.size() > lineBytes)
            break;
        chunk += item;
        written += item.size();
        if (chunk.size() > (1 << 20)) {
            if (f.write(chunk) != chunk.size())
                return false;
            chunk.clear();
        }
    }
    chunk += '\n' + channels;
    return f.write(chunk) == chunk.size() && f.size() <= kMaxFileBytes && f.size() > kMaxFileBytes - 64;
}

bool saveFile(const QString &path, const Record &r)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(toScope3(r));
    return f.commit();
}

// The file at the size bound with its formula-input line of one kind of items opened in a
// fresh window: "<ms> <resident growth in MB> <1 opened, 0 refused>" on the standard output.
int inputsLineChild(QApplication &app, const QByteArray &kind)
{
    ScopeWidget window;
    window.resize(1366, 700);
    window.show();
    app.processEvents();
    const QString path = QDir::current().filePath(QStringLiteral("inputs.scope3"));
    if (!writeInputsLine(path, kind, {0x606C00, 0x607800, 0x100300, 0x100D00})) {
        std::fprintf(stderr, "bench_scopefiles: cannot write %s\n", qPrintable(path));
        return 1;
    }
    const qint64 rssBefore = statusKb("VmRSS:");
    const bool peakReset = resetPeak();
    QElapsedTimer clock;
    clock.start();
    const bool opened = window.openRecording(path);
    app.processEvents();
    const double ms = clock.nsecsElapsed() / 1e6;
    const qint64 peak = peakReset ? statusKb("VmHWM:") : statusKb("VmRSS:");
    QFile::remove(path);
    std::printf("%.0f %.0f %d\n", ms, (peak - rssBefore) / 1024.0, opened ? 1 : 0);
    return 0;
}

// Each kind of the formula-input line at the size bound in a process of its own (so that
// what one leaves in the heap does not hide the growth of the next); the worst printed.
bool benchInputsLine()
{
    double worstMs = -1;
    double worstMb = -1;
    QStringList detail;
    for (const char *kind : {"invalid", "zero", "valid"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--inputs-line"), QString::fromLatin1(kind)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            return false;
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() != 3)
            return false;
        worstMs = std::max(worstMs, figures.at(0).toDouble());
        worstMb = std::max(worstMb, figures.at(1).toDouble());
        detail << QStringLiteral("%1: %2 ms %3 MB %4")
                      .arg(QString::fromLatin1(kind), QString::fromLatin1(figures.at(0)), QString::fromLatin1(figures.at(1)),
                           figures.at(2) == "1" ? QStringLiteral("opened") : QStringLiteral("refused"));
    }
    std::printf("BENCH scope3_open_ms_inputs_line_at_bound %.0f ms (worst of %s)\n", worstMs,
                qPrintable(detail.join(QStringLiteral("; "))));
    std::printf("BENCH scope3_open_rss_mb_inputs_line_at_bound %.0f MB\n", worstMb);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet);
    QApplication app(argc, argv);
    const QByteArray inputsLineKind =
        argc == 3 && qstrcmp(argv[1], "--inputs-line") == 0 ? QByteArray(argv[2]) : QByteArray();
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
    if (!inputsLineKind.isEmpty())
        return inputsLineChild(app, inputsLineKind);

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

    // The bound first, while the process is small. Velocity and current shown in their
    // formula units (rpm, A), two channels in DEC.
    const QList<uint> boundODs{0x606C00, 0x607800, 0x100300, 0x100D00};
    const QString smallPath = dir.filePath(QStringLiteral("rows1e5.scope3"));
    const QString boundPath = dir.filePath(QStringLiteral("bound.scope3"));
    if (!writeRows(smallPath, kRows, boundODs) || !writeRows(boundPath, kMaxRows, boundODs)) {
        std::fprintf(stderr, "bench_scopefiles: cannot write the files at the bound\n");
        return 1;
    }
    QComboBox *unit1 = window.findChild<QComboBox *>(QStringLiteral("comboBoxUnit1"));
    auto open = [&](const QString &file) {
        const bool ok = window.openRecording(file);
        app.processEvents(); // the replot and read-outs the open scheduled
        return ok;
    };
    if (!open(smallPath) || !unit1 || unit1->findText(QStringLiteral("DEC")) < 0) {
        std::fprintf(stderr, "bench_scopefiles: the file of 10^5 rows was not shown\n");
        return 1;
    }
    const double smallMs = medianMs([&] { open(smallPath); });
    const qint64 rssBefore = statusKb("VmRSS:");
    const bool peakReset = resetPeak();
    QElapsedTimer boundClock;
    boundClock.start();
    bool boundShown = open(boundPath);
    std::vector<double> boundRounds{boundClock.nsecsElapsed() / 1e6};
    const qint64 peak = peakReset ? statusKb("VmHWM:") : statusKb("VmRSS:");
    for (int round = 1; round < 3; ++round) {
        boundClock.start();
        boundShown &= open(boundPath);
        boundRounds.push_back(boundClock.nsecsElapsed() / 1e6);
    }
    const double boundMs = median(boundRounds);
    if (!boundShown || window.plot()->graph(3)->dataCount() != kMaxRows) {
        std::fprintf(stderr, "bench_scopefiles: the file at the bound was not shown\n");
        return 1;
    }
    // Channel 1 to DEC, then back to its formula unit: every sample of it converted.
    const QString formulaUnit = unit1->currentText();
    unit1->setCurrentIndex(unit1->findText(QStringLiteral("DEC")));
    app.processEvents();
    QElapsedTimer unitClock;
    unitClock.start();
    unit1->setCurrentIndex(unit1->findText(formulaUnit));
    app.processEvents();
    const double unitMs = unitClock.nsecsElapsed() / 1e6;
    window.openRecording(smallPath); // the window lets the bound's samples go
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
    std::printf("BENCH scope3_open_rss_mb_at_bound %.0f MB\n", (peak - rssBefore) / 1024.0);
    std::printf("BENCH scope3_open_ms_at_bound %.0f ms\n", boundMs);
    std::printf("BENCH scope3_open_ms_per_row_ratio_bound_vs_1e5 %.2f x\n",
                (boundMs / kMaxRows) / (smallMs / kRows));
    std::printf("BENCH scope3_unit_change_ms_at_bound %.0f ms (DEC to %s, one channel)\n", unitMs,
                qPrintable(formulaUnit));
    std::printf("BENCH scope3_open_ms_1e5 %.1f ms\n", openDecMs);
    std::printf("BENCH scope3_parse_ms_1e5 %.1f ms\n", parseMs);
    std::printf("BENCH scope3_open_vs_parse_ratio %.2f x\n", openDecMs / parseMs);
    std::printf("BENCH scope3_open_formula_ms_1e5 %.1f ms\n", openFormulaMs);
    std::printf("BENCH scope3_save_ms_1e5 %.1f ms\n", saveMs);
    std::printf("BENCH scope_copy_ms_1e5 %.1f ms\n", copyMs);
    std::fflush(stdout);
    if (!benchInputsLine()) {
        std::fprintf(stderr, "bench_scopefiles: the file at the size bound with its formula-input line was not measured\n");
        return 1;
    }
    return 0;
}
