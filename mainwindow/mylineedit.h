#pragma once
#include <QLineEdit>

// Line edit of value cells and read-outs: numbers with a decimal point are shown with
// two decimals, focus changes are signalled, and the context menu is left to the owner.
class MyLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit MyLineEdit(QWidget *parent = nullptr);

signals:
    void getFocus();
    void lostFocus();

public slots:
    void dealTextChange(QString str);

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
};
