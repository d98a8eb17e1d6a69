#include "comm/comchange.h"
#include "comm/rs232protocol.h"
#include "core/apppaths.h"
#include "core/global.h"
#include "core/messagehandler.h"
#include "core/shutdownhooks.h"
#include "mainwindow/mainwindow.h"

#include <QApplication>
#include <QDebug>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>
#include <memory>

namespace {

// The engines pace their frames with 1 ms timers. Where the system timer resolution
// has to be raised for that, this is the place; on Linux the default resolution
// already serves, so there is nothing to do and nothing to report.
void raiseTimerResolution() {}

} // namespace

int main(int argc, char **argv)
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "1");
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    qDebug() << QStyleFactory::keys();

    QApplication app(argc, argv);
    // The process-wide objects of the communication layer, in this order: the serial
    // engine (it starts its worker thread here, before the GUI thread's priority is
    // raised), then the serial-port watcher (its poll timer needs the application).
    // The engine registers the stop-and-join of its thread with ShutdownHooks, so the
    // thread ends after the event loop and before any singleton is destroyed.
    RS232Protocol::instance();
    ComChange::instance();
    raiseTimerResolution();
    QThread::currentThread()->setPriority(QThread::TimeCriticalPriority);
    QCoreApplication::addLibraryPath(AppPaths::programDir());
    qInstallMessageHandler(messageHandler);

    Global *global = Global::instance();
    global->loadDatabase();
    global->loadDigitIOSettings();

    std::unique_ptr<MainWindow> window(new MainWindow);
    window->show();
    // Test seam: the window closes itself after this many milliseconds, as the user's close.
    bool closeAfterOk = false;
    const int closeAfterMs = qEnvironmentVariableIntValue("VT_CLOSE_MAIN_WINDOW_AFTER_MS", &closeAfterOk);
    if (closeAfterOk && closeAfterMs >= 0)
        QTimer::singleShot(closeAfterMs, window.get(), &QWidget::close);
    const int result = app.exec();

    // Worker threads stop and join first; then the window and the application go.
    ShutdownHooks::runAll();
    window.reset();
    return result;
}
