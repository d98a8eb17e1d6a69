/*
 * Supplies the RS232 form and a profile with no start wait and no hide line to the shared download
 * page, and passes button clicks to it.
 */
#include "download/rs232_downloadwidget.h"
#include "ui_rs232_downloadwidget.h"

RS232_DownloadWidget::RS232_DownloadWidget(QWidget *parent)
    : DownloadPage(Profile{Rs232Family, 0, nullptr}, parent), ui(new Ui::RS232_DownloadWidget)
{
    ui->setupUi(this);
    setUpPage();
}

RS232_DownloadWidget::~RS232_DownloadWidget() { delete ui; }

void RS232_DownloadWidget::on_pushButtonLoadFile_clicked() { loadFileClicked(); }

void RS232_DownloadWidget::on_pushButtonDownLoad_clicked() { downloadClicked(); }

void RS232_DownloadWidget::retranslateForm() { ui->retranslateUi(this); }
