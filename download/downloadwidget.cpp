#include "download/downloadwidget.h"

#include "mainwindow/placeholders/placeholderpage.h"

DownloadWidget::DownloadWidget(QWidget *parent) : MyWidget(parent)
{
    setObjectName(QStringLiteral("DownloadWidget"));
    PlaceholderPage::fill(this, "Load Firmware");
}

void DownloadWidget::changeLanguage() {}

void DownloadWidget::setDownloadWidget() {}
