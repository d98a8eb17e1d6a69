#include "core/global.h"
#include "mainwindow/mainwindow.h"
#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Global::instance();
    auto *w = new MainWindow;
    w->show();
    return app.exec();
}
