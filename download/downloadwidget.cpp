#include "download/downloadwidget.h"

#include "mainwindow/placeholders/placeholderpage.h"

DownloadWidget::DownloadWidget(QWidget *parent) : MyWidget(parent)
{
    setObjectName(QStringLiteral("DownloadWidget"));
    PlaceholderPage::fill(this, "Load Firmware");
    // The note is the container's own until a link page is installed.
    connect(this, &MyWidget::sigLanguageChanged, this, &DownloadWidget::changeLanguage);
}

void DownloadWidget::changeLanguage()
{
    PlaceholderPage::retranslate(this, "Load Firmware");
}

void DownloadWidget::setDownloadWidget() {}
