// The scope plot: cost of a sample while channels grow, full and window redraws of four
// channels of 10^6 points beside a plain plot of the same data, and one mouse move with
// four value tags shown. Prints "BENCH <name> <value> <unit>" lines.
#include "bench/benchutil.h"
#include "core/global.h"
#include "scope/scopeplotwidget.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWindow>
#include <cmath>
#include <cstdio>

namespace {

using namespace bench;

const QColor kColours[4] = {QColor(255, 255, 0), QColor(0, 255, 255), QColor(255, 0, 255), QColor(255, 128, 0)};

// Four signals of different shape and amplitude.
double signal(int i, int channel)
{
    switch (channel) {
    case 1:
        return 100.0 * std::sin(i * 0.01);
    case 2:
        return 20.0 * std::sin(i * 0.003) + (i % 7);
    case 3:
        return (i / 500) % 2 ? 5.0 : -5.0;
    default:
        return 0.001 * (i % 1000);
    }
}

void fill(ScopePlotWidget &plot, int from, int to)
{
    for (int i = from; i < to; ++i)
        for (int ch = 1; ch <= 4; ++ch)
            plot.addData(ch, signal(i, ch));
}

// ns per addData while every channel holds about perChannel points: samples added to the
// four channels in turn, timed in chunks of `chunk` samples per channel; the median chunk
// (a shared machine preempts now and then), over `rounds` fills.
double addNsPerSample(ScopePlotWidget &plot, int perChannel, int chunk, int chunks, int rounds)
{
    std::vector<double> ns;
    for (int r = 0; r < rounds; ++r) {
        plot.clearData();
        fill(plot, 0, perChannel);
        int at = perChannel;
        for (int c = 0; c < chunks; ++c) {
            QElapsedTimer t;
            t.start();
            fill(plot, at, at + chunk);
            ns.push_back(double(t.nsecsElapsed()) / (chunk * 4.0));
            at += chunk;
        }
    }
    return median(ns);
}

double medianMs(int runs, const std::function<void()> &what)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        what();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(ms);
}

bool showAndWait(QWidget &w)
{
    w.resize(1200, 700);
    w.show();
    return waitFor([&w] { return w.windowHandle() && w.windowHandle()->isExposed(); }, 5000);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    Global::instance()->m_isScopeRunning = false;

    ScopePlotWidget plot;
    for (int ch = 1; ch <= 4; ++ch)
        plot.setLineColor(kColours[ch - 1], ch);

    // ---- cost of a sample ---------------------------------------------------------------
    const double ns1e4 = addNsPerSample(plot, 10000, 500, 5, 40);
    const double ns1e6 = addNsPerSample(plot, 1000000, 500, 200, 1);
    std::printf("BENCH scope_add_ns_per_sample_1e4 %.1f ns\n", ns1e4);
    std::fflush(stdout);
    std::printf("BENCH scope_add_ns_per_sample_1e6 %.1f ns\n", ns1e6);
    std::fflush(stdout);
    std::printf("BENCH scope_add_cost_ratio_1e6_vs_1e4 %.3f ratio\n", ns1e6 / ns1e4);
    std::fflush(stdout);
    std::fflush(stdout);

    // ---- redraws of 4 x 10^6 points -----------------------------------------------------
    plot.clearData();
    fill(plot, 0, 1000000);
    if (!showAndWait(plot)) {
        std::fprintf(stderr, "bench_scopeplot: the plot was not shown\n");
        return 1;
    }
    plot.xAxis->setRange(0, 1000000);

    // The same data, size and pens on a plain plot with four value axes.
    QCustomPlot plain;
    QCPAxis *axes[4] = {plain.yAxis, nullptr, nullptr, nullptr};
    for (int i = 1; i < 4; ++i)
        axes[i] = plain.axisRect()->addAxis(QCPAxis::atLeft);
    const QCPAxis *scopeAxes[4] = {plot.yAxis1, plot.yAxis2, plot.yAxis3, plot.yAxis4};
    for (int i = 0; i < 4; ++i) {
        QCPGraph *g = plain.addGraph(plain.xAxis, axes[i]);
        g->setData(plot.graph(i)->data());
        g->setPen(plot.graph(i)->pen());
        axes[i]->setRange(scopeAxes[i]->range());
    }
    plain.xAxis->setRange(plot.xAxis->range());
    if (!showAndWait(plain)) {
        std::fprintf(stderr, "bench_scopeplot: the plain plot was not shown\n");
        return 1;
    }

    // Interleaved, so neither gains from a warm cache the other lacks. The plain plot strokes
    // each dense channel as one outline (seconds per redraw): median of 3 there.
    std::vector<double> scopeMs, plainMs;
    for (int i = 0; i < 9; ++i) {
        scopeMs.push_back(medianMs(1, [&plot] { plot.replot(QCustomPlot::rpImmediateRefresh); }));
        if (i % 3 == 1)
            plainMs.push_back(medianMs(1, [&plain] { plain.replot(QCustomPlot::rpImmediateRefresh); }));
    }
    const double scopeFull = median(scopeMs), plainFull = median(plainMs);
    std::printf("BENCH scope_replot_full_ms_4x1e6 %.2f ms\n", scopeFull);
    std::fflush(stdout);
    std::printf("BENCH plain_replot_full_ms_4x1e6 %.2f ms\n", plainFull);
    std::fflush(stdout);
    std::printf("BENCH scope_replot_ratio_vs_plain %.3f ratio\n", scopeFull / plainFull);
    std::fflush(stdout);
    plain.hide();

    // What the capture timer redraws: the last 500 samples.
    plot.xAxis->setRange(1000000 - 500, 1000000);
    plot.replot(QCustomPlot::rpImmediateRefresh);
    std::printf("BENCH scope_replot_window_ms_4x1e6 %.3f ms\n",
                medianMs(9, [&plot] { plot.replot(QCustomPlot::rpImmediateRefresh); }));

    // ---- one mouse move with four tags shown, until they are on screen --------------------
    plot.xAxis->setRange(0, 1000000);
    for (int ch = 1; ch <= 4; ++ch)
        plot.setTagVisible(ch, true);
    plot.replot(QCustomPlot::rpImmediateRefresh);
    QCoreApplication::processEvents();
    const QRect rect = plot.axisRect()->rect();
    int step = 0;
    const double hoverMs = medianMs(21, [&] {
        const QPoint pos(rect.left() + 100 + (step++ % 2) * 400, rect.center().y());
        QMouseEvent move(QEvent::MouseMove, pos, plot.mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&plot, &move);
        QCoreApplication::processEvents(); // the repaint of the redrawn layer
    });
    std::printf("BENCH scope_hover_ms_4x1e6 %.3f ms\n", hoverMs);
    std::fflush(stdout);
    return 0;
}
