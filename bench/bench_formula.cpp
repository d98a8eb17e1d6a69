// Formula::toDisplay through a formula unit, per call, beside the same conversion with
// a new script engine for every call; and through a formula that calls a built-in. Prints "BENCH <name> <value> <unit>" lines.
#include "bench/benchutil.h"
#include "core/formula.h"
#include "core/global.h"
#include "tests/core/tst_global_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScriptEngine>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace bench;

const uint kOd = 0x200700; // "[DEC rpm]N/10"
const QString kUnit = QStringLiteral("rpm");
// A formula calling a built-in, as many dictionaries write their scaled values.
const uint kPlainOd = 0x201000;
const QString kPlainUnit = QStringLiteral("rpm");

// Calls per second of toDisplay through "parseInt(N)/10", for at least minMs.
double plainCallRate(int minMs)
{
    QElapsedTimer t;
    t.start();
    int sink = 0;
    qint64 n = 0;
    while (t.elapsed() < minMs) {
        for (int i = 0; i < 100; ++i, ++n)
            sink += Formula::toDisplay(kPlainOd, kPlainUnit, QString::number(n % 100000 + 1)).size();
    }
    const double s = t.nsecsElapsed() / 1e9;
    return sink > 0 ? n / s : 0;
}

// Calls per second of toDisplay over n values.
double displayRate(int n)
{
    QElapsedTimer t;
    t.start();
    int sink = 0;
    for (int i = 0; i < n; ++i)
        sink += Formula::toDisplay(kOd, kUnit, QString::number(i + 1)).size();
    const double s = t.nsecsElapsed() / 1e9;
    return sink > 0 ? n / s : 0;
}

// The same conversion (key choice, expression lookup, substitution) evaluated by a new
// engine per call.
double newEngineRate(int n)
{
    Global *g = Global::instance();
    QElapsedTimer t;
    t.start();
    int sink = 0;
    for (int i = 0; i < n; ++i) {
        const QString value = QString::number(i + 1);
        const QString key = g->getODFormulaKeys(kOd).contains(QStringLiteral("DEC ") + kUnit)
                                ? QStringLiteral("DEC ") + kUnit
                                : kUnit;
        QString program = g->getODUnitFormula(kOd, key);
        program.replace(QLatin1Char('N'), QLatin1Char('(') + value + QLatin1Char(')'));
        QScriptEngine engine;
        sink += engine.evaluate(program, QString(), 1).toString().size();
    }
    const double s = t.nsecsElapsed() / 1e9;
    return sink > 0 ? n / s : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()) || !QDir().mkpath(QStringLiteral("sys"))) {
        std::fprintf(stderr, "bench_formula: no temporary folder\n");
        return 1;
    }
    Global::setLocaleNameOverride(QStringLiteral("en_US"));
    QList<TestObject> objects = testObjects();
    objects.append({"2010", "00", "Integer32", "RW", "[DEC rpm]parseInt(N)/10"});
    if (!loadTestDictionary(objects)) {
        std::fprintf(stderr, "bench_formula: dictionary not loaded\n");
        return 1;
    }
    if (Formula::toDisplay(kOd, kUnit, QStringLiteral("125")) != QLatin1String("12.5")) {
        std::fprintf(stderr, "bench_formula: wrong result\n");
        return 1;
    }
    if (Formula::toDisplay(kPlainOd, kPlainUnit, QStringLiteral("125")) != QLatin1String("12.5")) {
        std::fprintf(stderr, "bench_formula: wrong result of parseInt(N)/10\n");
        return 1;
    }

    displayRate(2000); // warm-up
    newEngineRate(50);
    std::vector<double> display, fresh, ratio;
    for (int round = 0; round < 5; ++round) {
        const double d = displayRate(100000);
        const double f = newEngineRate(1000);
        display.push_back(d);
        fresh.push_back(f);
        ratio.push_back(d / f);
    }
    std::printf("BENCH formula_display_per_s %.0f calls/s\n", median(display));
    std::printf("BENCH formula_new_engine_per_s %.0f calls/s\n", median(fresh));
    std::printf("BENCH formula_speedup_vs_new_engine %.1f x\n", median(ratio));

    plainCallRate(100); // warm-up
    std::vector<double> plain;
    for (int round = 0; round < 5; ++round)
        plain.push_back(plainCallRate(400));
    std::printf("BENCH formula_plain_call_per_s %.0f calls/s\n", median(plain));
    return 0;
}
