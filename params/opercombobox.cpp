#include "params/opercombobox.h"

#include <QKeyEvent>
#include <QWheelEvent>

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
