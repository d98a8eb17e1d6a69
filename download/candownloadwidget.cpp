/*
 * Ties the CAN form to the shared download page: the two button slots forward to DownloadPage,
 * which starts and stops the transfer.
 */
#include "download/candownloadwidget.h"
#include "ui_candownloadwidget.h"

CANDownloadWidget::CANDownloadWidget(QWidget *parent)
    : DownloadPage(Profile{CanFamily, 100, nullptr}, parent), ui(new Ui::CANDownloadWidget)
{
    ui->setupUi(this);
    // Looks up the form's widgets by object name, so it must follow setupUi.
    setUpPage();
    connect(ui->pushButtonLoadFile, &QPushButton::clicked, this, &CANDownloadWidget::ButtonLoadFileClicked);
    connect(ui->pushButtonDownLoad, &QPushButton::clicked, this, &CANDownloadWidget::ButtonDownLoadClicked);
}

CANDownloadWidget::~CANDownloadWidget() { delete ui; }

void CANDownloadWidget::ButtonLoadFileClicked() { loadFileClicked(); }

void CANDownloadWidget::ButtonDownLoadClicked() { downloadClicked(); }

void CANDownloadWidget::retranslateForm() { ui->retranslateUi(this); }
