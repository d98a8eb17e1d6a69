#include "params/changedatwidget.h"

#include "core/global.h"
#include "mainwindow/placeholders/placeholderpage.h"
#include "mainwindow/widgetsingleton.h"

#include <mutex>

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
    if (m_shownPath == strDatFilePath)
        return;
    // The chooser shows the dictionary file in use.
    Global *g = Global::instance();
    std::lock_guard<MySpinLock> guard(g->m_spinLock);
    m_shownPath = g->m_datFilePath;
}

void ChangeDatWidget::changeLanguage()
{
    PlaceholderPage::retranslate(this, "Change Dat");
}
