#include "params/opercombobox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QWheelEvent>

OperComboBox::OperComboBox(QWidget *parent) : QComboBox(parent)
{
    view()->installEventFilter(this);
}

void OperComboBox::wheelEvent(QWheelEvent *e)
{
    e->ignore();
}

void OperComboBox::keyPressEvent(QKeyEvent *e)
{
    // Up and Down (Alt held or not) change nothing, and go no further: passed on, they
    // would move the table's cursor to another row and give that row's editor the focus.
    if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
        e->accept();
        return;
    }
    QComboBox::keyPressEvent(e);
}

bool OperComboBox::eventFilter(QObject *watched, QEvent *e)
{
    // A list view given the focus without a current entry takes its first one, which a
    // Return in the open list would then choose. With no entry chosen the list keeps none.
    if (watched == view() && e->type() == QEvent::FocusIn && currentIndex() < 0) {
        const bool handled = static_cast<QObject *>(view())->event(e);
        view()->selectionModel()->clearCurrentIndex();
        return handled;
    }
    return QComboBox::eventFilter(watched, e);
}
