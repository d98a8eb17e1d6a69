#pragma once
#include "download/downloadpage.h"

namespace Ui {
class CANDownloadWidget;
}

// Firmware download over CAN (PEAK, ControlCAN and ZLG links): the program objects'
// download in SDO frames.
class CANDownloadWidget : public DownloadPage
{
    Q_OBJECT
public:
    explicit CANDownloadWidget(QWidget *parent = nullptr);
    ~CANDownloadWidget() override;

public slots:
    void ButtonLoadFileClicked();
    void ButtonDownLoadClicked();

protected:
    void retranslateForm() override;

private:
    Ui::CANDownloadWidget *ui;
};
