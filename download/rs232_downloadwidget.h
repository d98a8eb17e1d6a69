/*
 * Declares the RS232 page, which owns its form and leaves the download logic to DownloadPage.
 */
#pragma once
#include "download/downloadpage.h"

namespace Ui {
class RS232_DownloadWidget;
}

// Firmware download over RS232: the drive's text bootloader.
class RS232_DownloadWidget : public DownloadPage
{
    Q_OBJECT
public:
    explicit RS232_DownloadWidget(QWidget *parent = nullptr);
    ~RS232_DownloadWidget() override;

public slots:
    // Redeclared as a slot because the base method is not one, so it can be invoked by name.
    void loadFirmwareFile() { DownloadPage::loadFirmwareFile(); }

private slots:
    void on_pushButtonLoadFile_clicked();
    void on_pushButtonDownLoad_clicked();

protected:
    void retranslateForm() override;

private:
    Ui::RS232_DownloadWidget *ui;
};
