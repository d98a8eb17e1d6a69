#pragma once
#include "digitalio/digitalrows.h"
#include "mainwindow/mywidget.h"

namespace Ui {
class DigitalInWidget;
}

// The drive's digital inputs, one row each: the functions assigned to the input, its
// polarity and simulate switches and its real and internal state. While shown, the
// page's objects are read in poll list B (and by a scope capture through the read-once
// list); a click writes through Global's write queue and shows once the drive reports
// the new value.
class DigitalInWidget : public MyWidget
{
    Q_OBJECT
public:
    explicit DigitalInWidget(QWidget *parent = nullptr);
    ~DigitalInWidget() override;

    // The rows (tests and benchmarks look at what they hold).
    const DigitalRows &rows() const { return m_rows; }

public slots:
    void changeLanguage() override;
    void showSelectWidget();
    void dealReceiveData(uint od, QString strData, bool isReadSuccess);
    void updateLineEdit(uint od, int data);
    // The link opened or closed (relayed by the main window from the connection dialog).
    void dealConnect();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    Ui::DigitalInWidget *ui;
    DigitalRows m_rows;
};
