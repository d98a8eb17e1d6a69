#pragma once
#include "download/downloadpage.h"

namespace Ui {
class RS485DownloadWidget;
}

// Firmware download over RS485: the program objects' download in the 10-byte serial frame.
class RS485DownloadWidget : public DownloadPage
{
    Q_OBJECT
public:
    explicit RS485DownloadWidget(QWidget *parent = nullptr);
    ~RS485DownloadWidget() override;

public slots:
    void loadFirmwareFile() { DownloadPage::loadFirmwareFile(); }

private slots:
    void on_pushButtonLoadFile_clicked();
    void on_pushButtonDownLoad_clicked();

protected:
    void retranslateForm() override;

private:
    Ui::RS485DownloadWidget *ui;
};
