#include "mainwindow/unitcombobox.h"

#include <QContextMenuEvent>
#include <QListView>

UnitComboBox::UnitComboBox(QWidget *parent) : QComboBox(parent) {}

void UnitComboBox::focusInEvent(QFocusEvent *e)
{
    emit getFocus();
    QComboBox::focusInEvent(e);
}

void UnitComboBox::focusOutEvent(QFocusEvent *e)
{
    if (!m_isPopupShown)
        emit lostFocus();
    QComboBox::focusOutEvent(e);
}

void UnitComboBox::contextMenuEvent(QContextMenuEvent *e)
{
    emit customContextMenuRequested(e->pos());
}

void UnitComboBox::showPopup()
{
    // Set first: the list takes the focus while it opens, which is no leaving of the cell.
    m_isPopupShown = true;
    QComboBox::showPopup();
    if (auto *list = findChild<QListView *>())
        list->setStyleSheet(QStringLiteral("QListView {background-color: lightyellow;}"
                                           "QListView::item:selected {background-color: darkviolet;color: white;}"));
}

void UnitComboBox::hidePopup()
{
    QComboBox::hidePopup();
    m_isPopupShown = false;
    emit sig_hidPopup();
}
