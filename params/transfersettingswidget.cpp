#include "params/transfersettingswidget.h"

#include "mainwindow/widgetsingleton.h"
#include "params/readsettingswidget.h"
#include "params/writesettingswidget.h"

#include <QTabWidget>
#include <QVBoxLayout>

TransferSettingsWidget *TransferSettingsWidget::instance()
{
    static QPointer<TransferSettingsWidget> s_instance;
    static QMutex s_mutex;
    return WidgetSingleton::instance(s_instance, s_mutex);
}

TransferSettingsWidget::TransferSettingsWidget(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    m_tabWidget = new QTabWidget(this);
    m_writePage = new WriteSettingsWidget(m_tabWidget);
    m_readPage = new ReadSettingsWidget(m_tabWidget);
    m_tabWidget->addTab(m_writePage, QString());
    m_tabWidget->addTab(m_readPage, QString());
    layout->addWidget(m_tabWidget);
    changeLanguage();
}

int TransferSettingsWidget::currentTabIndex() const
{
    return m_tabWidget->currentIndex();
}

void TransferSettingsWidget::setCurrentTabIndex(int index)
{
    m_tabWidget->setCurrentIndex(index);
}

void TransferSettingsWidget::changeLanguage()
{
    m_tabWidget->setTabText(0, tr("Write Settings to Driver"));
    m_tabWidget->setTabText(1, tr("Read Settings from Driver"));
    m_writePage->changeLanguage();
    m_readPage->changeLanguage();
}
