#include "params/initsaverebootwidget.h"

#include "mainwindow/placeholders/placeholderpage.h"

InitSaveRebootWidget::InitSaveRebootWidget(QWidget *parent) : QWidget(parent)
{
    PlaceholderPage::fill(this, "Init Save Reboot");
}

void InitSaveRebootWidget::changeLanguage()
{
    PlaceholderPage::retranslate(this, "Init Save Reboot");
}
