#pragma once
#include <QComboBox>

// Unit chooser of a table row. Opening its list does not count as leaving the cell.
class UnitComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit UnitComboBox(QWidget *parent = nullptr);

    void showPopup() override;
    void hidePopup() override;

signals:
    void getFocus();
    void lostFocus();
    void sig_hidPopup();

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    bool m_isPopupShown = false;
};
