#include "mainwindow/mainwindow.h"

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("VorinTune3"));
    resize(1024, 700);
}
