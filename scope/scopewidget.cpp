#include "scope/scopewidget.h"

#include "mainwindow/placeholders/placeholderpage.h"

ScopeWidget::ScopeWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ScopeWidget"));
    PlaceholderPage::fill(this, "Scope");
}

void ScopeWidget::changeLanguage()
{
    PlaceholderPage::retranslate(this, "Scope");
}

void ScopeWidget::dealConnect() {}

void ScopeWidget::dealReceiveData(uint, QString) {}
