#include "params/errordisplaywidget.h"

#include "mainwindow/placeholders/placeholderpage.h"

ErrorDisplayWidget::ErrorDisplayWidget(QWidget *parent) : QWidget(parent)
{
    PlaceholderPage::fill(this, "Error Display");
}

void ErrorDisplayWidget::changeLanguage()
{
    PlaceholderPage::retranslate(this, "Error Display");
}
