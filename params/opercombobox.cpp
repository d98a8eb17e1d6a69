#include "params/opercombobox.h"

#include <QKeyEvent>
#include <QWheelEvent>

void OperComboBox::wheelEvent(QWheelEvent *e)
{
    e->ignore();
}

void OperComboBox::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
        e->ignore();
        return;
    }
    QComboBox::keyPressEvent(e);
}
