#pragma once
#include <QLineEdit>

// Line edit of value cells and read-outs: numbers with a decimal point are shown with
// two decimals, focus changes are signalled, and the context menu is left to the owner.
class MyLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit MyLineEdit(QWidget *parent = nullptr);

    // On (the default): a text with a decimal point is shown as its value with two
    // decimals. Off: every text is shown as it is set (a version text such as "3.1").
    void setNumberReformat(bool on) { m_numberReformat = on; }
    bool numberReformat() const { return m_numberReformat; }

signals:
    void getFocus();
    void lostFocus();

public slots:
    void dealTextChange(QString str);

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    bool m_numberReformat = true;
};
