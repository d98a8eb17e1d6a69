/*
 * Fills the About page's labels and answers clicks on their links. Texts that depend only on the
 * language come from applyTexts, while showVersion writes the change-log link from
 * m_latestVersion, which showEvent looks up afresh each time the page is shown. A language change
 * runs both again.
 */
#include "update/aboutwidget.h"
#include "ui_aboutwidget.h"

#include "core/desktop.h"
#include "core/global.h"
#include "core/productinfo.h"
#include "update/changelogdialog.h"

#include <QUrl>

AboutWidget::AboutWidget(QWidget *parent) : QWidget(parent), ui(new Ui::AboutWidget)
{
    ui->setupUi(this);
    setCursor(Qt::ArrowCursor);
    applyTexts();
    connect(ui->labelVersion, &QLabel::linkActivated, this, [this](const QString &) { openChangeLog(); });
    // With external opening off, QLabel emits linkActivated instead, so these addresses go through
    // Desktop::openUrl.
    for (QLabel *label : {ui->labelVersionDriver, ui->label_moreProducts, ui->label_latestSoftware, ui->label_5}) {
        label->setOpenExternalLinks(false);
        connect(label, &QLabel::linkActivated, this, [](const QString &url) { Desktop::openUrl(QUrl(url)); });
    }
}

AboutWidget::~AboutWidget()
{
    delete ui;
}

void AboutWidget::applyTexts()
{
    ui->label_3->setText(tr("Copyright © %1 %2").arg(ProductInfo::copyrightYear(), ProductInfo::shortCompanyName()));
    // The company's own name in each language.
    const bool chinese = Global::instance()->m_language.load() == 0;
    ui->label_4->setText(
        tr("All rights reserved: %1").arg(chinese ? ProductInfo::companyNameChinese() : ProductInfo::companyName()));
    ui->labelVersionDriver->setText(ProductInfo::linkHtml(ProductInfo::driverShareUrl(), tr("Driver")));
    ui->label_moreProducts->setText(ProductInfo::linkHtml(ProductInfo::homePageUrl(), tr("More Products")));
    ui->label_latestSoftware->setText(ProductInfo::linkHtml(ProductInfo::softwareDownloadUrl(), tr("Latest Software")));
    ui->label_5->setText(ProductInfo::qtLicenceNotice(
        tr("This software uses the Qt open-source application framework under the terms of the %1. Qt is licensed "
           "under the GNU Lesser General Public License, version 3. More information can be found at %2")));
}

void AboutWidget::changeLanguage()
{
    // This sets the form's own texts again, so the texts set in code have to follow it.
    ui->retranslateUi(this);
    applyTexts();
    showVersion();
}

void AboutWidget::showVersion()
{
    // The version is a file's base name, so characters such as "&" must be escaped inside the
    // HTML.
    ui->labelVersion->setText(tr("<a href='#'>%1</a>").arg(m_latestVersion.toHtmlEscaped()));
}

void AboutWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const QStringList versions = ChangeLogDialog::versionsIn(QStringLiteral("changelog"));
    // The list is sorted oldest first. When it is empty, the version found at an earlier show
    // stays.
    if (!versions.isEmpty())
        m_latestVersion = versions.last();
    showVersion();
}

void AboutWidget::openChangeLog()
{
    ChangeLogDialog dialog(nullptr);
    dialog.exec();
}
