#include "params/changedatwidget.h"

#include "mainwindow/placeholders/placeholderpage.h"
#include "mainwindow/widgetsingleton.h"

ChangeDatWidget *ChangeDatWidget::instance()
{
    static QPointer<ChangeDatWidget> s_instance;
    static QMutex s_mutex;
    return WidgetSingleton::instance(s_instance, s_mutex);
}

ChangeDatWidget::ChangeDatWidget(QWidget *parent) : QWidget(parent)
{
    PlaceholderPage::fill(this, "Change Dat");
}

void ChangeDatWidget::changeDat(QString strDatFilePath)
{
    m_shownPath = strDatFilePath;
}

void ChangeDatWidget::changeLanguage()
{
    PlaceholderPage::retranslate(this, "Change Dat");
}
