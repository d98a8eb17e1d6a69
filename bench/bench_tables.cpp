// The parameter table in the GUI thread (shipped dictionary, offscreen).
//   table_build_ms_500               building and showing a table of 500 rows, painted
//   table_build_linearity_500_vs_50  time per row at 500 rows over the time per row at 50
//                                    (goal <= 1.5: nothing per row walks the whole table)
//   table_recolor_ms_200             one updateTableColor after a focus change, 200 rows
//                                    (goal <= 2 ms)
//   table_reply_gui_us_200           GUI time per reply relayed through MySubject::updateUI
//                                    to a shown 200-row table (replies for its own objects
//                                    in turn, painting included)
//   table_reply_ratio_200_vs_10      the same at 200 rows over 10 rows (goal <= 1.3)
// Prints "BENCH <name> <value> <unit>" lines.
#include "bench/benchutil.h"
#include "core/apppaths.h"
#include "core/global.h"
#include "core/mysubject.h"
#include "mainwindow/mylineedit.h"
#include "params/specialisttable.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace bench;

// A template of the first n numeric objects of the dictionary.
QList<uint> writeTemplate(const QString &name, int n)
{
    Global *g = Global::instance();
    QList<uint> ods;
    for (uint od : qAsConst(g->m_odList)) {
        if (ods.size() >= n)
            break;
        if (g->getODDataType(od) != QLatin1String("Visible String") && !ods.contains(od))
            ods << od;
    }
    QFile file(QStringLiteral("sys/") + name + QStringLiteral(".ini"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    QByteArray text = "[" + name.toLatin1() + "]\n";
    for (int i = 0; i < ods.size(); ++i)
        text += QByteArray::number(i + 1) + "=" + g->getODText(ods[i]).toLatin1() + "\n";
    file.write(text);
    return ods;
}

std::unique_ptr<SpecialistTable> showTable(const QString &name)
{
    auto table = std::make_unique<SpecialistTable>(name);
    table->resize(600, 800);
    table->show();
    QCoreApplication::processEvents();
    return table;
}

// Build and show, median of several, in ms.
double buildMs(const QString &name, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        auto table = showTable(name);
        table->repaint();
        times.push_back(clock.nsecsElapsed() / 1e6);
        table.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return median(times);
}

// GUI time per relayed reply, painting included, in us.
double replyUs(const QString &name, const QList<uint> &ods, int replies)
{
    auto table = showTable(name);
    MySubject *subject = MySubject::instance();
    std::vector<double> rounds;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < replies; ++i) {
            subject->updateUI(ods[i % ods.size()], uint(round * replies + i), QByteArray(), true);
            QCoreApplication::processEvents();
        }
        rounds.push_back(clock.nsecsElapsed() / 1e3 / replies);
    }
    return median(rounds);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);

    QTemporaryDir dir;
    const QString bin = QStringLiteral(VT_BIN_DIR);
    if (!dir.isValid() || !QFile::copy(QDir(bin).filePath(QStringLiteral("vorin.dat3")), dir.filePath(QStringLiteral("vorin.dat3")))) {
        std::fprintf(stderr, "bench_tables: needs vorin.dat3 in %s\n", qPrintable(bin));
        return 1;
    }
    QDir::setCurrent(dir.path());
    QDir().mkpath(QStringLiteral("sys"));
    AppPaths::setProgramDirOverride(dir.path());
    Global *g = Global::instance();
    g->loadDatabase();
    g->m_connectionState = Opened;
    g->m_versionChecked = true;
    g->m_protocolMode = NormalMode;

    const QList<uint> ods500 = writeTemplate(QStringLiteral("T500"), 500);
    const QList<uint> ods200 = writeTemplate(QStringLiteral("T200"), 200);
    const QList<uint> ods50 = writeTemplate(QStringLiteral("T50"), 50);
    const QList<uint> ods10 = writeTemplate(QStringLiteral("T10"), 10);
    if (ods500.size() < 500) {
        std::fprintf(stderr, "bench_tables: the dictionary has fewer than 500 numeric objects\n");
        return 1;
    }

    buildMs(QStringLiteral("T50"), 2); // warm-up
    const double build500 = buildMs(QStringLiteral("T500"), 5);
    const double build50 = buildMs(QStringLiteral("T50"), 9);
    std::printf("BENCH table_build_ms_500 %.1f ms\n", build500);
    std::printf("BENCH table_build_linearity_500_vs_50 %.2f ratio\n", (build500 / 500) / (build50 / 50));

    {
        auto table = showTable(QStringLiteral("T200"));
        std::vector<double> times;
        for (int i = 0; i < 60; ++i) {
            // A focus change: one row's editor highlighted, as its focus handler does.
            int row = (i * 7) % 200;
            while (g->isODReadOnly(table->rowOD(row)))
                row = (row + 1) % 200;
            table->valueEditor(row)->setStyleSheet(
                QStringLiteral("border-style: outset; border-width: 2px; border-color:#0078D7;"));
            QElapsedTimer clock;
            clock.start();
            table->updateTableColor();
            times.push_back(clock.nsecsElapsed() / 1e6);
        }
        std::printf("BENCH table_recolor_ms_200 %.3f ms\n", median(times));
    }

    const double reply200 = replyUs(QStringLiteral("T200"), ods200, 2000);
    const double reply10 = replyUs(QStringLiteral("T10"), ods10, 2000);
    std::printf("BENCH table_reply_gui_us_200 %.1f us\n", reply200);
    std::printf("BENCH table_reply_ratio_200_vs_10 %.2f ratio\n", reply200 / reply10);
    AppPaths::setProgramDirOverride(QString());
    return 0;
}
