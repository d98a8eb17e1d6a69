/*
 * Hosts the write page and the read page in two tabs and passes language and link changes on to
 * both. It does no transfer work itself.
 */
#include "params/transfersettingswidget.h"
#include "ui_transfersettingswidget.h"

#include "mainwindow/widgetsingleton.h"
#include "params/readsettingswidget.h"
#include "params/writesettingswidget.h"

TransferSettingsWidget *TransferSettingsWidget::instance()
{
    // A QPointer turns null when the widget is destroyed, so no dangling pointer stays behind in
    // the static.
    static QPointer<TransferSettingsWidget> s_instance;
    static QMutex s_mutex;
    return WidgetSingleton::instance(s_instance, s_mutex);
}

TransferSettingsWidget::TransferSettingsWidget(QWidget *parent) : QWidget(parent), ui(new Ui::TransferSettingsWidget)
{
    ui->setupUi(this);
    // The tab is the page's parent, so Qt deletes the page with the widget tree; the destructor
    // frees only the form object.
    m_writePage = new WriteSettingsWidget(ui->tabWriteSettings);
    ui->gridLayoutWrite->addWidget(m_writePage, 0, 0);
    m_readPage = new ReadSettingsWidget(ui->tabReadSettings);
    ui->gridLayoutRead->addWidget(m_readPage, 0, 0);
    ui->tabWidget->setCurrentIndex(0);
}

TransferSettingsWidget::~TransferSettingsWidget()
{
    delete ui;
}

int TransferSettingsWidget::currentTabIndex() const
{
    return ui->tabWidget->currentIndex();
}

void TransferSettingsWidget::setCurrentTabIndex(int index)
{
    ui->tabWidget->setCurrentIndex(index);
}

void TransferSettingsWidget::changeLanguage()
{
    setWindowTitle(tr("Form"));
    // The tab is looked up by its page, so the titles stay right if the tab order changes.
    ui->tabWidget->setTabText(ui->tabWidget->indexOf(ui->tabWriteSettings), tr("Write Settings to Driver"));
    ui->tabWidget->setTabText(ui->tabWidget->indexOf(ui->tabReadSettings), tr("Read Settings from Driver"));
    m_writePage->changeLanguage();
    m_readPage->changeLanguage();
}

void TransferSettingsWidget::dealConnect()
{
    m_writePage->dealConnect();
    m_readPage->dealConnect();
}
