#include "update/aboutwidget.h"

#include "mainwindow/placeholders/placeholderpage.h"

AboutWidget::AboutWidget(QWidget *parent) : QWidget(parent)
{
    PlaceholderPage::fill(this, "About");
}

void AboutWidget::changeLanguage()
{
    PlaceholderPage::retranslate(this, "About");
}
