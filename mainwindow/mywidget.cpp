/*
 * Sets an arrow cursor, so the page does not inherit its parent's.
 */
#include "mainwindow/mywidget.h"

MyWidget::MyWidget(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::ArrowCursor);
}
