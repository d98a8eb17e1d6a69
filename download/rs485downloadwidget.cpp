/*
 * Binds the RS485 form to the shared download page, with a 200 ms wait before the first request.
 */
#include "download/rs485downloadwidget.h"
#include "ui_rs485downloadwidget.h"

RS485DownloadWidget::RS485DownloadWidget(QWidget *parent)
    : DownloadPage(Profile{Rs485Family, 200, "SpecialistTable::hideEvent remove success!"}, parent),
      ui(new Ui::RS485DownloadWidget)
{
    // The form's widgets must exist before setUpPage, which styles and connects the page.
    ui->setupUi(this);
    setUpPage();
}

RS485DownloadWidget::~RS485DownloadWidget() { delete ui; }

void RS485DownloadWidget::on_pushButtonLoadFile_clicked() { loadFileClicked(); }

void RS485DownloadWidget::on_pushButtonDownLoad_clicked() { downloadClicked(); }

void RS485DownloadWidget::retranslateForm() { ui->retranslateUi(this); }
