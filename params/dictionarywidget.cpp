#include "params/dictionarywidget.h"

#include "mainwindow/placeholders/placeholderpage.h"
#include "mainwindow/widgetsingleton.h"

DictionaryWidget *DictionaryWidget::instance()
{
    static QPointer<DictionaryWidget> s_instance;
    static QMutex s_mutex;
    return WidgetSingleton::instance(s_instance, s_mutex);
}

DictionaryWidget::DictionaryWidget(QWidget *parent) : QWidget(parent)
{
    PlaceholderPage::fill(this, "Object Dictionary");
}

void DictionaryWidget::showCurrentOD() {}

void DictionaryWidget::changeList()
{
    PlaceholderPage::retranslate(this, "Object Dictionary");
}

void DictionaryWidget::initTableViewOD() {}
