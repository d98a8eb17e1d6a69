#pragma once
#include <QLineEdit>

// Line edit of value cells and read-outs: numbers with a decimal point are shown with
// two decimals, focus changes are signalled, and the context menu is left to the owner.
//
// What the user types, pastes, cuts or clears is theirs (isModified() tells): it is not
// reformatted, and an owner shows no reply over it. It stays until the user confirms it
// with Return, drops it with Escape, or leaves the field (Tab, a click elsewhere); focus
// that only goes away for a while (another window, a menu, a message box) keeps it. A
// text dropped, or left behind when the field is disabled, gives way to the last text
// the program showed.
class MyLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit MyLineEdit(QWidget *parent = nullptr);

    // On (the default): a text with a decimal point is shown as its value with two
    // decimals. Off: every text is shown as it is set (a version text such as "3.1").
    void setNumberReformat(bool on) { m_numberReformat = on; }
    bool numberReformat() const { return m_numberReformat; }

    // Drops what the user typed and not confirmed: the last text the program set returns.
    void discardEdit();

signals:
    void getFocus();
    void lostFocus();

public slots:
    void dealTextChange(QString str);

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    bool m_numberReformat = true;
    // The text as the program last set it (after reformatting).
    QString m_shownText;
};
