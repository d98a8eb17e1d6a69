#include "params/readsettingswidget.h"

#include "mainwindow/myprogressbar.h"

#include <QVBoxLayout>

ReadSettingsWidget::ReadSettingsWidget(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    m_progressBar = new MyProgressBar(this);
    layout->addWidget(m_progressBar);
}

void ReadSettingsWidget::changeLanguage() {}
