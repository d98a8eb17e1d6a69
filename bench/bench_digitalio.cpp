// The digital I/O pages: what they add to the GUI thread's handling of every relayed reply,
// and how long a polarity click takes to show against the simulated drive.
//   dio_reply_overhead_ratio   GUI time per relayed reply of other objects with both pages
//                              open, over the same with the main window alone (same run)
//   dio_toggle_latency_ratio   polarity click to the changed icon, over one paced request
//                              period (pacing plus round trip, measured in the same run)
// Prints "BENCH <name> <value> <unit>" lines.
#include "bench/benchutil.h"
#include "comm/myserialport.h"
#include "comm/rs232protocol.h"
#include "core/apppaths.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "core/mysubject.h"
#include "digitalio/digitalinwidget.h"
#include "digitalio/digitaloutwidget.h"
#include "mainwindow/mainwindow.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace bench;

// Objects of other windows, as the poll lists bring them.
const uint kObjects[] = {0x260100, 0x260200, 0x260501, 0x260504, 0x604100, 0x606300, 0x606C00, 0x607800};
const int kReplies = 20000;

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

int replyOverhead(MainWindow &window)
{
    Global *g = Global::instance();
    g->m_connectionState = Opened;
    g->m_protocolMode = NormalMode;
    g->m_versionChecked = true; // the pages look at every reply
    MySubject *subject = MySubject::instance();
    // Rounds alternate between the main window alone and both pages open, so a busy
    // machine weighs on both alike.
    std::vector<double> ratios;
    for (int round = 0; round < 7; ++round) {
        const double alone = microsecondsPerReply(subject);
        window.form()->actionDigital_In->trigger();
        window.form()->actionDigital_Out->trigger();
        if (!window.findChild<DigitalInWidget *>() || !window.findChild<DigitalOutWidget *>())
            return 1;
        const double withPages = microsecondsPerReply(subject);
        ratios.push_back(withPages / alone);
        for (QMdiSubWindow *w : window.form()->mdiArea->subWindowList())
            w->close();
        QCoreApplication::processEvents();
    }
    g->m_connectionState = Closed;
    g->m_versionChecked = false;
    std::printf("BENCH dio_reply_overhead_ratio %.3f ratio\n", median(ratios));
    return 0;
}

int toggleLatency(QTemporaryDir &dir)
{
    QString simdrive, dat3;
    if (!findSimDrive("bench_digitalio", QStringLiteral(VT_BIN_DIR), &simdrive, &dat3))
        return 1;
    QProcess sim;
    const QString link = dir.filePath(QStringLiteral("ttySIM"));
    if (!startSim(sim, simdrive,
                  {QStringLiteral("--serial-link"), link, QStringLiteral("--dat"), dat3, QStringLiteral("--emulate-wire"),
                   QStringLiteral("--baud"), QStringLiteral("115200")})) {
        std::fprintf(stderr, "bench_digitalio: simdrive did not open its link\n");
        return 1;
    }
    qputenv(MySerialPort::kExtraPortsVariable, link.toLocal8Bit());
    const QString ini = QStringLiteral("./sys/sys.ini");
    MyIniFile::writeValue(ini, QStringLiteral("/sys/connection_type"), QStringLiteral("0"));
    MyIniFile::writeValue(ini, QStringLiteral("/RS232/serial"), link);
    MyIniFile::writeValue(ini, QStringLiteral("/RS232/baudrate"), QStringLiteral("115200"));

    Global *g = Global::instance();
    std::unique_ptr<MainWindow> window(new MainWindow);
    window->connectButton()->click();
    if (!waitFor([g] { return g->m_connectionState.load() == Opened && g->m_versionChecked.load(); }, 10000)) {
        std::fprintf(stderr, "bench_digitalio: the link did not open\n");
        stopSim(sim);
        return 1;
    }
    window->form()->actionDigital_In->trigger();
    auto *page = window->findChild<DigitalInWidget *>();
    auto *button = page ? page->findChild<QPushButton *>(QStringLiteral("pushButtonPolarity_1")) : nullptr;
    if (!button || !waitFor([] { return !Global::instance()->getODValue(0x201001).isEmpty(); }, 10000)) {
        std::fprintf(stderr, "bench_digitalio: the page did not read its polarity mask\n");
        stopSim(sim);
        return 1;
    }
    runFor(500); // the first values painted

    // One paced request period: replies relayed per second with the page's run polled.
    std::atomic<int> replies{0};
    QObject::connect(MySubject::instance(), &MySubject::updateData, page, [&replies] { ++replies; });
    double perSecond = 0, cpu = 0;
    measureRate(replies, 2000, &perSecond, &cpu);
    const double periodMs = 1000.0 / perSecond;

    std::vector<double> latencies;
    for (int click = 0; click < 20; ++click) {
        const qint64 before = button->icon().cacheKey();
        QElapsedTimer t;
        t.start();
        button->click();
        while (button->icon().cacheKey() == before && t.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        latencies.push_back(t.nsecsElapsed() / 1e6);
        runFor(30);
    }
    window->connectButton()->click();
    waitFor([g] { return g->m_connectionState.load() != Opened; }, 5000);
    window.reset();
    RS232Protocol::instance()->close();
    stopSim(sim);
    std::printf("BENCH dio_toggle_period_ms %.2f ms\n", periodMs);
    std::printf("BENCH dio_toggle_latency_ms %.2f ms\n", median(latencies));
    std::printf("BENCH dio_toggle_latency_ratio %.2f ratio\n", median(latencies) / periodMs);
    return 0;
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
    if (!dir.isValid() || !prepareWorkFolder(dir.path(), bin, bin + QStringLiteral("/vorin.dat3"))) {
        std::fprintf(stderr, "bench_digitalio: no working folder with the dictionary and sys/\n");
        return 1;
    }
    AppPaths::setProgramDirOverride(dir.path());
    Global::setLocaleNameOverride(QStringLiteral("en_US"));
    Global *g = Global::instance();
    g->m_datFilePath = QStringLiteral("./vorin.dat3");
    g->loadDatabase();
    g->loadDigitIOSettings();
    MySubject::instance();
    RS232Protocol::instance();
    {
        MainWindow window;
        window.show();
        if (!QTest::qWaitForWindowExposed(&window) || replyOverhead(window) != 0)
            return 1;
    }
    return toggleLatency(dir);
}
