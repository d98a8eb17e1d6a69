#pragma once
#include "digitalio/digitalrows.h"
#include <QWidget>

namespace Ui {
class DigitalOutWidget;
}

// The drive's digital outputs, one row each: the functions assigned to the output, its
// polarity and simulate switches and its real state. While shown, the
// page's objects are read in poll list B (and by a scope capture through the read-once
// list); a click writes through Global's write queue and shows once the drive reports
// the new value.
class DigitalOutWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DigitalOutWidget(QWidget *parent = nullptr);
    ~DigitalOutWidget() override;

    // The rows (tests and benchmarks look at what they hold).
    const DigitalRows &rows() const { return m_rows; }

public slots:
    void changeLanguage();
    void showSelectWidget();
    void dealReceiveData(uint od, QString strData, bool isReadSuccess);
    void updateLineEdit(uint od, int data);
    // The link opened or closed (relayed by the main window from the connection dialog).
    void dealConnect();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    Ui::DigitalOutWidget *ui;
    DigitalRows m_rows;
};
