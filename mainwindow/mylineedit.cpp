#include "mainwindow/mylineedit.h"

#include <QContextMenuEvent>
#include <QTimer>

MyLineEdit::MyLineEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &MyLineEdit::dealTextChange);
    connect(this, &QLineEdit::returnPressed, this, [this] { clearFocus(); });
    setAlignment(Qt::AlignRight);
}

void MyLineEdit::dealTextChange(QString str)
{
    // The user is typing: leave the text alone.
    if (!m_numberReformat || (hasFocus() && !isReadOnly()))
        return;
    if (!str.contains(QLatin1Char('.'))) {
        setText(str);
        return;
    }
    bool ok = false;
    const double value = str.toDouble(&ok);
    // A text with a point that is no number (a version text, an error name) stays as it is.
    if (!ok)
        return;
    setText(QString::asprintf("%.2f", value));
}

void MyLineEdit::focusInEvent(QFocusEvent *e)
{
    if (isReadOnly())
        return;
    m_lastFocusReason = e->reason();
    m_textAtFocus = text();
    emit getFocus();
    QTimer::singleShot(0, this, &QLineEdit::selectAll);
    QLineEdit::focusInEvent(e);
}

void MyLineEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    emit lostFocus();
}

void MyLineEdit::contextMenuEvent(QContextMenuEvent *e)
{
    emit customContextMenuRequested(e->pos());
}
