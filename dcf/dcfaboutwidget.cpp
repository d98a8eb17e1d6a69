#include "dcf/dcfaboutwidget.h"

#include "mainwindow/placeholders/placeholderpage.h"

DcfAboutWidget::DcfAboutWidget(QWidget *parent) : QWidget(parent)
{
    PlaceholderPage::fill(this, "About");
}
