#include "core/apppaths.h"
#include "core/global.h"
#include "core/messagehandler.h"
#include "core/shutdownhooks.h"
#include "mainwindow/mainwindow.h"

#include <QApplication>
#include <QDebug>
#include <QStyleFactory>
#include <QThread>
#include <memory>

namespace {

// The engines pace their frames with 1 ms timers. Where the system timer resolution
// has to be raised for that, this is the place; on Linux the default resolution
// already serves, so there is nothing to do and nothing to report.
void raiseTimerResolution() {}

} // namespace

int main(int argc, char **argv)
{
    // Process-wide objects of the communication layer, in this order, before anything
    // else: first the serial engine (it starts its worker thread), then the serial-port
    // watcher. Each registers, through ShutdownHooks::add, the stop-and-join of its
    // thread, so the threads end after the event loop and before any singleton dies.
    //   1. serial engine
    //   2. port watcher

    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "1");
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    qDebug() << QStyleFactory::keys();

    QApplication app(argc, argv);
    raiseTimerResolution();
    QThread::currentThread()->setPriority(QThread::TimeCriticalPriority);
    QCoreApplication::addLibraryPath(AppPaths::programDir());
    qInstallMessageHandler(messageHandler);

    Global *global = Global::instance();
    global->loadDatabase();
    global->loadDigitIOSettings();

    std::unique_ptr<MainWindow> window(new MainWindow);
    window->show();
    const int result = app.exec();

    // Worker threads stop and join first; then the window and the application go.
    ShutdownHooks::runAll();
    window.reset();
    return result;
}
