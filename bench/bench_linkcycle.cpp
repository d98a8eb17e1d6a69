// Memory the program keeps per cycle, the main window live, each figure measured after a
// warm-up:
//  - the link closed and opened through its connect button against simdrive, 300 cycles,
//    on the serial link (pseudo-terminal) and on CAN (ControlCAN adapter on a virtual bus):
//    "BENCH link_cycle_kb_per_cycle_<link> <kB> kB" and the larger of the two as
//    "BENCH link_cycle_kb_per_cycle <kB> kB" (goal: at most 1 kB);
//  - a kept sub-window (closing hides it) opened from its action and closed, 60 cycles:
//    "BENCH window_cycle_kb_per_cycle <kB> kB" (goal: at most 4 kB);
//  - the language switched through the menu with kept windows open, 60 switches, with Qt's
//    pixmap cache off: "BENCH language_switch_kb_per_switch <kB> kB" (goal: at most 16 kB),
//    and the heap in use kept as "BENCH language_switch_heap_kb_per_switch <kB> kB".
// Qt's pixmap cache is emptied where memory is read (see keptPerCycle); the figures with
// what it took in are printed too, as "..._pixmap_cache_kept", and for the language the
// figure with the cache on and emptied as "..._pixmap_cache_emptied".
#include "bench/benchutil.h"
#include "comm/commdialog.h"
#include "comm/myserialport.h"
#include "core/apppaths.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "core/mysubject.h"
#include "mainwindow/mainwindow.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmapCache>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <functional>
#include <malloc.h>
#include <memory>
#include <unistd.h>

namespace {

using namespace bench;

constexpr int kWarmUp = 40;
constexpr int kCycles = 300;
constexpr int kLanguageWarmUp = 10;
constexpr int kLanguageSwitches = 60;
constexpr int kWindowWarmUp = 10;
constexpr int kWindowCycles = 60;

// Resident memory of the process in kB, free heap handed back first.
double residentKb()
{
    QCoreApplication::processEvents();
    malloc_trim(0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / 1024.0;
}

// Heap memory in use in kB (malloc's own count: what is allocated and not yet freed, the
// holes between live blocks left out).
double heapInUseKb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / 1024.0;
}

// One press opens the link and waits for replies; the next closes it.
bool cycle(MainWindow *window, int *replies)
{
    Global *g = Global::instance();
    const int before = *replies;
    window->connectButton()->click();
    if (!waitFor([&] { return g->m_connectionState == Opened && *replies >= before + 3; }, 5000))
        return false;
    window->connectButton()->click();
    return waitFor([&] { return g->m_connectionState == Closed; }, 5000);
}

// kB kept per cycle over cycles runs of step after warmUp runs, in *kb (resident memory
// may also shrink: the figure is then negative); false when a step fails.
// Qt's pixmap cache (the style's drawn parts, bounded by QPixmapCache::cacheLimit()) is
// emptied at both measuring points: a switch of language or a window shown again draws
// with new palettes and fills it until its limit. withCache, when given, receives the
// figure with what the cache took in meanwhile; heapKb the heap in use kept per cycle
// (heapInUseKb).
bool keptPerCycle(int warmUp, int cycles, const std::function<bool()> &step, double *kb,
                  double *withCache = nullptr, double *heapKb = nullptr)
{
    for (int i = 0; i < warmUp; ++i) {
        if (!step())
            return false;
    }
    runFor(200);
    QPixmapCache::clear();
    const double before = residentKb();
    const double heapBefore = heapInUseKb();
    for (int i = 0; i < cycles; ++i) {
        if (!step())
            return false;
    }
    runFor(200);
    if (withCache)
        *withCache = (residentKb() - before) / cycles;
    QPixmapCache::clear();
    *kb = (residentKb() - before) / cycles;
    if (heapKb)
        *heapKb = (heapInUseKb() - heapBefore) / cycles;
    return true;
}

// One switch to the other language through the menu, triggered from the running event
// loop as a click on the entry is: what the switch hands to deleteLater goes as in the
// program (triggered outside any event loop, it would pile up until the next one ran).
bool switchLanguage(MainWindow *window)
{
    Ui_MainWindow *form = window->form();
    const bool english = Global::instance()->m_language != 0;
    QTimer::singleShot(0, english ? form->actionChinese : form->actionEnglish, &QAction::trigger);
    return waitFor([english] { return (Global::instance()->m_language != 0) != english; }, 5000);
}

// One kept window opened from its action, shown, and closed again (closing hides it); the
// scope window and the Digital In window take turns.
bool cycleWindow(MainWindow *window)
{
    static int turn = 0;
    Ui_MainWindow *form = window->form();
    QAction *action = (turn++ % 2) ? form->actionDigital_In : form->actionScope;
    action->trigger();
    QMdiSubWindow *sub = form->mdiArea->activeSubWindow();
    if (!sub || !waitFor([sub] { return sub->isVisible(); }, 5000))
        return false;
    sub->close();
    return waitFor([sub] { return !sub->isVisible(); }, 5000);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.canbus*=false");
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    QString simdrive, dat3;
    const QString bin = QStringLiteral(VT_BIN_DIR);
    if (!findSimDrive("bench_linkcycle", bin, &simdrive, &dat3))
        return 1;
    QTemporaryDir dir;
    if (!dir.isValid() || !prepareWorkFolder(dir.path(), bin, dat3)) {
        std::fprintf(stderr, "bench_linkcycle: no working folder\n");
        return 1;
    }
    AppPaths::setProgramDirOverride(dir.path());
    const QString ini = QStringLiteral("./sys/sys.ini");
    MyIniFile::writeValue(ini, QStringLiteral("/sys/language"), QStringLiteral("1"));

    // The serial drive on a pseudo-terminal, the CAN drive on a private virtual bus.
    const QString link = dir.filePath(QStringLiteral("ttySIM"));
    const QString can = QStringLiteral("tcp://127.0.0.1:%1/can").arg(freeTcpPort());
    QProcess serialSim, canSim;
    if (!startSim(serialSim, simdrive, {QStringLiteral("--serial-link"), link, QStringLiteral("--dat"), dat3})
        || !startSim(canSim, simdrive,
                     {QStringLiteral("--can-plugin"), QStringLiteral("virtualcan"), QStringLiteral("--can-interface"),
                      can + QLatin1Char('0'), QStringLiteral("--dat"), dat3})) {
        std::fprintf(stderr, "bench_linkcycle: simdrive did not open its links\n");
        return 1;
    }
    qputenv(MySerialPort::kExtraPortsVariable, link.toLocal8Bit());
    qputenv("VT_CONTROLCAN_PLUGIN", "virtualcan");
    qputenv("VT_CONTROLCAN_INTERFACE", (can + QStringLiteral("%1")).toUtf8());

    Global *g = Global::instance();
    g->m_datFilePath = QStringLiteral("./vorin.dat3");
    g->loadDatabase();
    g->loadDigitIOSettings();
    auto window = std::make_unique<MainWindow>();
    int replies = 0;
    QObject::connect(MySubject::instance(), &MySubject::updateData, window.get(), [&] { ++replies; });

    struct Link
    {
        const char *name;
        QList<QPair<QString, QString>> keys;
    };
    const Link links[] = {
        {"serial",
         {{"/sys/connection_type", "0"}, {"/RS232/serial", link}, {"/RS232/baudrate", "115200"}, {"/RS232/driverID", "1"}}},
        {"can",
         {{"/sys/connection_type", "3"}, {"/CAN/type", "3"}, {"/chuangxinCAN/port", "CAN 1"},
          {"/CAN/baudRate", "500 KBit/s"}, {"/chuangxinCAN/driverID", "1"}}},
    };
    double worst = 0;
    for (const Link &l : links) {
        for (const auto &kv : l.keys)
            MyIniFile::writeValue(ini, kv.first, kv.second);
        CommDialog::instance()->initFromSettings();
        CommDialog::instance()->updateCANPort();
        double kb = 0;
        if (!keptPerCycle(kWarmUp, kCycles, [&] { return cycle(window.get(), &replies); }, &kb)) {
            std::fprintf(stderr, "bench_linkcycle: the %s link did not open and close\n", l.name);
            return 1;
        }
        std::printf("BENCH link_cycle_kb_per_cycle_%s %.2f kB\n", l.name, kb);
        std::fflush(stdout);
        worst = qMax(worst, kb);
    }
    std::printf("BENCH link_cycle_kb_per_cycle %.2f kB\n", worst);
    std::fflush(stdout);

    // The link is closed: what follows measures the windows alone.
    window->show();
    double windows = 0, windowsWithCache = 0;
    if (!keptPerCycle(kWindowWarmUp, kWindowCycles, [&] { return cycleWindow(window.get()); }, &windows,
                      &windowsWithCache)) {
        std::fprintf(stderr, "bench_linkcycle: a kept window did not open and close\n");
        return 1;
    }
    std::printf("BENCH window_cycle_kb_per_cycle %.2f kB\n", windows);
    std::printf("BENCH window_cycle_kb_per_cycle_pixmap_cache_kept %.2f kB\n", windowsWithCache);
    std::fflush(stdout);
    // The language follows in every kept window: a few more are opened and left open.
    Ui_MainWindow *form = window->form();
    for (QAction *action : {form->actionScope, form->actionDigital_In, form->actionObject_Dictionary,
                            form->actionError_History, form->actionTPDO, form->actionRPDO})
        action->trigger();
    // A switch repaints every window with new palettes, so Qt's pixmap cache takes in new
    // pixmaps under new names each time; emptying the cache leaves those names until its
    // own timer drops them, half a minute later. The program's figure is read with the
    // cache off; the same switches with the cache on follow, printed apart.
    const int cacheLimit = QPixmapCache::cacheLimit();
    QPixmapCache::setCacheLimit(0);
    double language = 0, languageHeap = 0;
    bool switched = keptPerCycle(kLanguageWarmUp, kLanguageSwitches, [&] { return switchLanguage(window.get()); },
                                 &language, nullptr, &languageHeap);
    QPixmapCache::setCacheLimit(cacheLimit);
    double languageCacheEmptied = 0, languageWithCache = 0;
    switched = switched
               && keptPerCycle(kLanguageWarmUp, kLanguageSwitches, [&] { return switchLanguage(window.get()); },
                               &languageCacheEmptied, &languageWithCache);
    if (!switched) {
        std::fprintf(stderr, "bench_linkcycle: the language did not switch\n");
        return 1;
    }
    std::printf("BENCH language_switch_kb_per_switch %.2f kB\n", language);
    std::printf("BENCH language_switch_heap_kb_per_switch %.2f kB\n", languageHeap);
    std::printf("BENCH language_switch_kb_per_switch_pixmap_cache_emptied %.2f kB\n", languageCacheEmptied);
    std::printf("BENCH language_switch_kb_per_switch_pixmap_cache_kept %.2f kB (cache limit %d kB)\n", languageWithCache,
                cacheLimit);
    window.reset();
    stopSim(serialSim);
    stopSim(canSim);
    return 0;
}
