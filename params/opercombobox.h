#pragma once
#include <QComboBox>

// The operation-mode chooser of a parameter table's mode row. Turning the wheel or
// pressing Up/Down over it changes nothing, so the mode only changes by an explicit
// choice or a typed entry confirmed with Return.
class OperComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;

protected:
    void wheelEvent(QWheelEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
};
