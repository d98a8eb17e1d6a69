#pragma once
#include <QDialog>

// A dialog that shakes and re-centres itself when a modal instance loses the focus.
class ShakeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ShakeDialog(QWidget *parent = nullptr);

public slots:
    void shake();
    void moveToApplicationScreen();

protected:
    void focusOutEvent(QFocusEvent *e) override;
};
