// The main window: start-up to the window shown with the 5,000-object dictionary, and
// the GUI-thread time per relayed reply while the status strip is live.
// Prints "BENCH <name> <value> <unit>" lines.
#include "bench/benchutil.h"
#include "core/apppaths.h"
#include "core/global.h"
#include "core/mysubject.h"
#include "mainwindow/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace bench;

// Objects of the status strip and the error lamp, as the poll lists bring them.
const uint kObjects[] = {0x260100, 0x260200, 0x260501, 0x260504, 0x604100, 0x606300, 0x606C00, 0x607800};
const int kReplies = 20000;

// Time per reply handed to the relay in the GUI thread, painting included.
double microsecondsPerReply(MySubject *subject)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kReplies; ++i) {
        subject->updateUI(kObjects[i % 8], uint(i % 1000), QByteArray(), true);
        if (i % 64 == 63)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    return t.nsecsElapsed() / 1e3 / kReplies;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);

    QTemporaryDir dir;
    const QString bin = QStringLiteral(VT_BIN_DIR);
    if (!dir.isValid() || !prepareWorkFolder(dir.path(), bin, QStringLiteral(VT_DAT3_BENCH))) {
        std::fprintf(stderr, "bench_mainwindow: no working folder with the 5,000-object dictionary\n");
        return 1;
    }
    AppPaths::setProgramDirOverride(dir.path());
    Global::setLocaleNameOverride(QStringLiteral("en_US"));

    // Start-up as the program does it: dictionary, I/O texts, the window shown.
    std::vector<double> startup;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer t;
        t.start();
        Global *g = Global::instance();
        g->m_datFilePath = QStringLiteral("./vorin.dat3");
        g->loadDatabase();
        g->loadDigitIOSettings();
        std::unique_ptr<MainWindow> window(new MainWindow);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) {
            std::fprintf(stderr, "bench_mainwindow: the window was not shown\n");
            return 1;
        }
        startup.push_back(t.nsecsElapsed() / 1e6);
        if (g->m_odHash.size() < 5000) {
            std::fprintf(stderr, "bench_mainwindow: dictionary holds %d objects\n", int(g->m_odHash.size()));
            return 1;
        }
    }

    // Replies with the main window live, beside the bare relay with no window listening.
    Global *g = Global::instance();
    g->m_connectionState = Opened;
    g->m_protocolMode = NormalMode;
    MySubject *subject = MySubject::instance();
    std::vector<double> live, bare;
    for (int round = 0; round < 5; ++round)
        bare.push_back(microsecondsPerReply(subject));
    {
        MainWindow window;
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;
        for (int round = 0; round < 5; ++round)
            live.push_back(microsecondsPerReply(subject));
    }
    g->m_connectionState = Closed;

    std::printf("BENCH startup_ms_5000 %.1f ms\n", median(startup));
    std::printf("BENCH relay_gui_us_per_reply %.2f us\n", median(live));
    std::printf("BENCH relay_gui_ratio_vs_bare %.2f x\n", median(live) / median(bare));
    return 0;
}
