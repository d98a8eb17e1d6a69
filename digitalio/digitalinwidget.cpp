#include "digitalio/digitalinwidget.h"

#include "mainwindow/placeholders/placeholderpage.h"

DigitalInWidget::DigitalInWidget(QWidget *parent) : MyWidget(parent)
{
    PlaceholderPage::fill(this, "Digital In");
}

void DigitalInWidget::changeLanguage()
{
    PlaceholderPage::retranslate(this, "Digital In");
}

void DigitalInWidget::dealReceiveData(uint, QString, bool) {}
