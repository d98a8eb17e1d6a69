/*
 * Fills the labels of an About page once at construction and handles its two links itself: the
 * licence link goes to Desktop, the version link opens a modal dialog.
 */
#include "dcf/dcfaboutwidget.h"
#include "ui_dcfaboutwidget.h"

#include "core/desktop.h"
#include "core/productinfo.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

DcfAboutWidget::DcfAboutWidget(QWidget *parent) : QWidget(parent), ui(new Ui::DcfAboutWidget)
{
    ui->setupUi(this);
    setCursor(Qt::ArrowCursor);
    ui->label_3->setText(tr("Copyright %1").arg(ProductInfo::copyrightYear()));
    ui->label_4->setText(QStringLiteral("© ") + ProductInfo::companyName());
    ui->label_5->setText(ProductInfo::qtLicenceNotice(
        tr("This software uses the Qt open-source application framework under the terms of the %1. Qt is licensed "
           "under the GNU Lesser General Public License, version 3. More information can be found at %2")));
    // With external links on, QLabel would open the address itself and not emit linkActivated, so
    // the handler connected below would not run.
    ui->label_5->setOpenExternalLinks(false);
    connect(ui->label_5, &QLabel::linkActivated, this, [](const QString &url) { Desktop::openUrl(QUrl(url)); });
    connect(ui->label_Version, &QLabel::linkActivated, this, [this](const QString &) { showVersionDialog(); });
}

DcfAboutWidget::~DcfAboutWidget()
{
    delete ui;
}

void DcfAboutWidget::showVersionDialog()
{
    // Lives on the stack while exec() blocks; the layout and text are its children and go with it.
    VersionDialog dialog(nullptr);
    auto *layout = new QVBoxLayout(&dialog);
    auto *text = new QTextBrowser(&dialog);
    text->setText(QStringLiteral("This is Version 1.0.0"));
    layout->addWidget(text);
    dialog.exec();
}
