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

    // How the editor got the focus last, and the text it showed then (an editor the
    // keyboard moved into holds the value shown, not one the user typed).
    Qt::FocusReason lastFocusReason() const { return m_lastFocusReason; }
    QString textAtFocus() const { return m_textAtFocus; }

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
    Qt::FocusReason m_lastFocusReason = Qt::OtherFocusReason;
    QString m_textAtFocus;
};
