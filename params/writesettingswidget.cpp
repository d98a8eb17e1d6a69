#include "params/writesettingswidget.h"

#include "mainwindow/myprogressbar.h"

#include <QVBoxLayout>

WriteSettingsWidget::WriteSettingsWidget(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    m_progressBar = new MyProgressBar(this);
    layout->addWidget(m_progressBar);
}

void WriteSettingsWidget::changeLanguage() {}
