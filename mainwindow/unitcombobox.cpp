#include "mainwindow/unitcombobox.h"

#include <QContextMenuEvent>
#include <QListView>
#include <QStyledItemDelegate>

UnitComboBox::UnitComboBox(QWidget *parent) : QComboBox(parent)
{
    // The entries are drawn by the list itself, so they take the list's colours; the
    // default drawing takes the chooser's own (white text while it has the focus).
    setItemDelegate(new QStyledItemDelegate(this));
}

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
        // The text colour is the list's own: the chooser's look while it has the focus
        // (white text on blue) would otherwise reach the entries on their pale background.
        list->setStyleSheet(QStringLiteral("QListView {background-color: lightyellow; color: black;}"
                                           "QListView::item:selected {background-color: darkviolet;color: white;}"));
}

void UnitComboBox::hidePopup()
{
    // The box calls this whenever it hides, list open or not: only a list that was open
    // closes (a table of many rows that hides would otherwise be told once per row).
    const bool wasShown = m_isPopupShown;
    QComboBox::hidePopup();
    m_isPopupShown = false;
    if (wasShown)
        emit sig_hidPopup();
}
