#include "digitalio/digitaloutwidget.h"

#include "mainwindow/placeholders/placeholderpage.h"

DigitalOutWidget::DigitalOutWidget(QWidget *parent) : QWidget(parent)
{
    PlaceholderPage::fill(this, "Digital Out");
}

void DigitalOutWidget::changeLanguage()
{
    PlaceholderPage::retranslate(this, "Digital Out");
}

void DigitalOutWidget::dealReceiveData(uint, QString, bool) {}
