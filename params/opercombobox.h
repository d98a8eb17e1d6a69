#pragma once
#include <QComboBox>

// The operation-mode chooser of a parameter table's mode row. Turning the wheel or
// pressing Up/Down over it changes nothing, so the mode only changes by an explicit
// choice or a typed entry confirmed with Return. Opened at no entry (the drive's mode is
// not one of the list's), the list stays at no entry until the user moves in it.
class OperComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit OperComboBox(QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
};
