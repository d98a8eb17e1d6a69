// The scope window's own cost and its captures against the simulated drive (its own
// process, a pseudo-terminal, 115200 baud wire time emulated). The pacing limit is one
// request per (10 ms + round trip), the round trip measured here by unpaced polling.
//   scope_window_pc_ratio_4ch        PC sampling through the window, 4 channels plotted live:
//                                    samples/s per channel over (limit / 4)
//   scope_window_upload_ratio        a drive recording through the window: bytes/s over 7 x limit
//   scope_gui_us_per_sample          GUI-thread time per sample (DEC, 4 channels, read-outs and
//                                    two cursors live) with 10^6 samples stored, the plot's
//                                    drawings during the samples included
//   scope_gui_cost_ratio_1e6_vs_1e4  the same at 10^6 over 10^4 stored samples
//   scope_unit_replot_ms_4x1e5       a unit change to a formula unit, 4 x 10^5 samples stored
// Prints "BENCH <name> <value> <unit>" lines.
#include "bench/benchutil.h"
#include "comm/rs232protocol.h"
#include "core/global.h"
#include "core/mysubject.h"
#include "scope/scopeplotwidget.h"
#include "scope/scopewidget.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/typing.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <cstdio>
#include <ctime>

namespace {

using namespace bench;

const uint kStatus = 0x604100;  // Unsigned16
const uint kPos = 0x606300;     // Integer32
const uint kVel = 0x606C00;     // Integer32
const uint kCurrent = 0x607800; // Integer16

std::atomic<int> s_replies{0};

template<typename T> T *child(QWidget *w, const QString &name) { return w->findChild<T *>(name); }

void pick(ScopeWidget *w, int n, uint od)
{
    auto *combo = child<QComboBox>(w, QStringLiteral("comboBoxScope_OD%1").arg(n));
    combo->setCurrentIndex(combo->findData(od));
    auto *box = child<QCheckBox>(w, QStringLiteral("checkBoxCH%1").arg(n));
    if (!box->isChecked())
        box->click();
}

int storedSamples(const ScopeWidget *w)
{
    int n = 0;
    for (int i = 1; i <= 4; ++i)
        n += w->rawValues(i).size();
    return n;
}

// Every channel shown in DEC (raw values).
void decimalUnits(ScopeWidget *w)
{
    for (int n = 1; n <= 4; ++n)
        child<QComboBox>(w, QStringLiteral("comboBoxUnit%1").arg(n))->setCurrentText(QStringLiteral("DEC"));
}

void pressStart(ScopeWidget *w) { child<QPushButton>(w, QStringLiteral("pushButtonStart"))->click(); }

// CPU time of the GUI thread, in seconds.
double guiThreadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Stores samples quickly until `stored` are there (4 channels in turn).
void fill(ScopeWidget *w, int stored)
{
    MySubject *subject = MySubject::instance();
    const uint ods[4] = {kStatus, kPos, kVel, kCurrent};
    for (int i = 0; storedSamples(w) < stored; ++i) {
        emit subject->updateData(ods[i % 4], QString::number(i % 977), true);
        if (i % 4096 == 4095)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
}

// GUI-thread time per sample while `count` samples arrive, with `stored` already stored.
// The samples come a few per event-loop pass, as between replies of the link, spread over
// about kSpreadMs: the window draws the plot (and refreshes the read-outs with it) on its
// plot timer, so that work falls inside the measurement as it does during a capture. The
// GUI thread's own CPU time is counted: the pauses between batches, and time the thread
// waits for a core on a busy machine, are not GUI work.
double guiMicrosPerSample(ScopeWidget *w, int stored, int count)
{
    constexpr int kSpreadMs = 1600;
    constexpr int kBatches = 160; // one every 10 ms, about as often as the link answers
    MySubject *subject = MySubject::instance();
    const uint ods[4] = {kStatus, kPos, kVel, kCurrent};
    fill(w, stored);
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = guiThreadSeconds();
    for (int b = 0, k = 0; b < kBatches; ++b) {
        for (const int end = qint64(count) * (b + 1) / kBatches; k < end; ++k) {
            emit subject->updateData(ods[k % 4], QString::number(k % 977), true);
            // The event loop runs as it does between replies of the link (a few per pass).
            if (k % 4 == 3)
                QCoreApplication::processEvents();
        }
        // The next batch at its share of the spread; the event loop runs meanwhile.
        const qint64 due = qint64(kSpreadMs) * (b + 1) / kBatches;
        if (wall.elapsed() < due)
            runFor(int(due - wall.elapsed()));
    }
    QCoreApplication::processEvents();
    return (guiThreadSeconds() - cpu0) * 1e6 / count;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    // Messages are recorded, never shown: a benchmark waits on no dialog.
    PromptRecorder prompts;
    QString simdrive, dat3;
    if (!findSimDrive("bench_scopewindow", QStringLiteral(VT_BIN_DIR), &simdrive, &dat3))
        return 1;
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    QDir().mkpath(QStringLiteral("sys"));
    QFile::copy(QDir(QStringLiteral(VT_BIN_DIR)).filePath(QStringLiteral("sys/Oscilloscope.ini")),
                QStringLiteral("sys/Oscilloscope.ini"));

    Global *g = Global::instance();
    g->m_datFilePath = dat3;
    g->loadDatabase();
    MySubject::instance();

    // ---- GUI cost per sample, no link (updateData emitted as the relay does) -----------------
    {
        g->m_connectionState = Opened;
        auto *w = new ScopeWidget;
        w->resize(1366, 700);
        w->show();
        child<QComboBox>(w, QStringLiteral("comboBoxSampleMode"))->setCurrentIndex(1);
        pick(w, 1, kStatus);
        pick(w, 2, kPos);
        pick(w, 3, kVel);
        pick(w, 4, kCurrent);
        decimalUnits(w);
        pressStart(w);
        waitFor([&] { return g->m_protocolMode.load() == PcScopeMode; }, 5000);
        child<QPushButton>(w, QStringLiteral("pushButton_x1"))->click();
        child<QPushButton>(w, QStringLiteral("pushButton_y1"))->click();
        const double small = guiMicrosPerSample(w, 10000, 40000);
        const double large = guiMicrosPerSample(w, 1000000, 40000);
        std::printf("BENCH scope_gui_us_per_sample_1e4 %.3f us\n", small);
        std::printf("BENCH scope_gui_us_per_sample %.3f us\n", large);
        std::printf("BENCH scope_gui_cost_ratio_1e6_vs_1e4 %.3f ratio\n", small > 0 ? large / small : 0.0);
        std::fflush(stdout);
        pressStart(w); // stop
        delete w;
        g->stopConnectCheck();
        g->m_protocolMode = NormalMode;
    }

    // ---- unit change with 4 x 10^5 samples stored ------------------------------------------------
    {
        auto *w = new ScopeWidget;
        w->resize(1366, 700);
        w->show();
        child<QComboBox>(w, QStringLiteral("comboBoxSampleMode"))->setCurrentIndex(1);
        pick(w, 1, kStatus);
        pick(w, 2, kPos);
        pick(w, 3, kVel);
        pick(w, 4, kCurrent);
        pressStart(w);
        waitFor([&] { return g->m_protocolMode.load() == PcScopeMode; }, 5000);
        decimalUnits(w);
        fill(w, 400000);
        pressStart(w);
        auto *unit = child<QComboBox>(w, QStringLiteral("comboBoxUnit3"));
        int formula = -1;
        for (int i = 0; i < unit->count() && formula < 0; ++i) {
            const QString u = unit->itemText(i);
            if (u != QLatin1String("DEC") && u != QLatin1String("HEX"))
                formula = i;
        }
        QElapsedTimer clock;
        clock.start();
        unit->setCurrentIndex(formula);
        const double ms = clock.nsecsElapsed() / 1e6;
        std::printf("BENCH scope_unit_replot_ms_4x1e5 %.1f ms\n", formula >= 0 ? ms : -1.0);
        std::fflush(stdout);
        delete w;
        g->stopConnectCheck();
        g->m_protocolMode = NormalMode;
        g->m_connectionState = Closed;
    }

    // ---- captures against the simulated drive ------------------------------------------------------
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ttySIM"));
    QProcess sim;
    if (!startSim(sim, simdrive,
                  {QStringLiteral("--serial-link"), link, QStringLiteral("--dat"), dat3, QStringLiteral("--emulate-wire"),
                   QStringLiteral("--baud"), QStringLiteral("115200"), QStringLiteral("--record-ms"),
                   QStringLiteral("20")})) {
        std::fprintf(stderr, "bench_scopewindow: simdrive did not open its link\n");
        return 1;
    }
    RS232Protocol *engine = RS232Protocol::instance();
    QObject::connect(
        engine, &EngineInterface::sigReply, engine, [](uint, uint, QByteArray, bool) { ++s_replies; },
        Qt::DirectConnection);
    QString error;
    if (!engine->open(link, 115200, &error)) {
        std::fprintf(stderr, "bench_scopewindow: %s\n", qPrintable(error));
        return 1;
    }
    g->m_driverID = 1;
    g->m_connectionType = RS232;
    g->m_connectionState = Opened;
    {
        MySpinLockGuard lock(&g->m_spinLock);
        g->m_pollListA = {0x604100, 0x606300};
        g->m_pollListB.clear();
    }
    ProtocolEngine::setPacingOverride(0, 0);
    g->m_protocolMode = NormalMode;
    g->reRead();
    runFor(300);
    int before = s_replies.load();
    QElapsedTimer wall;
    wall.start();
    runFor(2000);
    const double unpaced = (s_replies.load() - before) / (wall.nsecsElapsed() / 1e9);
    const double roundTripMs = unpaced > 0 ? 1000.0 / unpaced : 0;
    ProtocolEngine::setPacingOverride(-1, -1);
    const double limit = 1000.0 / (ProtocolEngine::kPacingSleepMs + roundTripMs);
    std::printf("BENCH scope_window_pacing_limit_per_s %.1f 1/s\n", limit);
    std::fflush(stdout);
    // One object stays in list A, as the main window's status objects do: the poll keeps
    // the engine going, so PC sampling starts at its next reply.
    {
        MySpinLockGuard lock(&g->m_spinLock);
        g->m_pollListA = {0x604100};
        g->m_pollIndexA = 0;
    }

    auto *w = new ScopeWidget;
    w->resize(1366, 700);
    w->show();
    runFor(300);

    // PC sampling, four channels plotted live.
    child<QComboBox>(w, QStringLiteral("comboBoxSampleMode"))->setCurrentIndex(1);
    pick(w, 1, kStatus);
    pick(w, 2, kPos);
    pick(w, 3, kVel);
    pick(w, 4, kCurrent);
    decimalUnits(w);
    pressStart(w);
    waitFor([&] { return storedSamples(w) > 8; }, 5000);
    runFor(300);
    const int s0 = storedSamples(w);
    wall.restart();
    runFor(4000);
    const double perChannel = (storedSamples(w) - s0) / (wall.nsecsElapsed() / 1e9) / 4;
    pressStart(w);
    waitFor([&] { return w->captureState() == ScopeWidget::CaptureIdle; }, 5000);
    std::printf("BENCH scope_window_pc_samples_per_s_per_channel_4ch %.1f 1/s\n", perChannel);
    std::printf("BENCH scope_window_pc_ratio_4ch %.3f ratio\n", limit > 0 ? perChannel / (limit / 4) : 0.0);
    std::fflush(stdout);

    // A drive recording: two 16-bit channels, 1,000 rows (4,000 bytes), the sample count set
    // in the window as a user does (the drive records what the window asked for).
    waitFor([&] { return g->m_protocolMode.load() == NormalMode; }, 10000);
    runFor(1200); // past the restart delay after a stop
    child<QComboBox>(w, QStringLiteral("comboBoxSampleMode"))->setCurrentIndex(0);
    for (int n = 1; n <= 4; ++n) {
        auto *box = child<QCheckBox>(w, QStringLiteral("checkBoxCH%1").arg(n));
        if (box->isChecked())
            box->click();
    }
    pick(w, 1, kStatus);
    pick(w, 2, kCurrent);
    child<QCheckBox>(w, QStringLiteral("checkBoxSingle"))->setChecked(true);
    auto *samplesEdit = child<QLineEdit>(w, QStringLiteral("lineEditSamples"));
    samplesEdit->setFocus();
    typeOver(samplesEdit, QStringLiteral("1000")); // typed: the field writes only what the user typed
    QTest::keyClick(samplesEdit, Qt::Key_Return);
    // The window has the drive's count (and the mapping written with the picks) back.
    const bool countSet = waitFor([&] { return g->getODValue(0x23000A) == QLatin1String("1000"); }, 10000);
    runFor(300);
    qint64 firstNs = 0, endNs = 0;
    QElapsedTimer clock;
    clock.start();
    auto c1 = QObject::connect(MySubject::instance(), &MySubject::updateData, w, [&](uint od, QString, bool) {
        if (od == kStatus && firstNs == 0 && w->captureState() == ScopeWidget::CaptureRunning &&
            g->m_protocolMode.load() == DriverScopeMode)
            firstNs = clock.nsecsElapsed();
    });
    auto c2 = QObject::connect(MySubject::instance(), &MySubject::sigDriverSampleFinished, w,
                               [&] { endNs = clock.nsecsElapsed(); });
    pressStart(w);
    waitFor([&] { return w->captureState() == ScopeWidget::CaptureIdle && endNs != 0; }, 60000);
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    const int samples = w->rawValues(1).size() + w->rawValues(2).size();
    for (const PromptRecorder::Message &m : prompts.messages)
        std::fprintf(stderr, "bench_scopewindow: the window said: %s\n", qPrintable(m.text));
    if (!countSet || endNs == 0 || firstNs == 0 || samples != 2000) {
        std::fprintf(stderr, "bench_scopewindow: the recording did not arrive whole (%d samples%s)\n", samples,
                     countSet ? "" : ", the sample count was not set");
        std::printf("BENCH scope_window_upload_ratio 0 ratio\n");
    } else {
        const double bytesPerSecond = (4000.0 - 7.0) / ((endNs - firstNs) / 1e9);
        std::printf("BENCH scope_window_upload_bytes_per_s %.1f B/s\n", bytesPerSecond);
        std::printf("BENCH scope_window_upload_ratio %.3f ratio\n", bytesPerSecond / (7.0 * limit));
    }
    std::fflush(stdout);

    delete w;
    g->stopConnectCheck();
    g->m_connectionState = Closed;
    g->m_driverScopeState = Idle;
    g->m_protocolMode = NormalMode;
    engine->close();
    stopSim(sim);
    return 0;
}
