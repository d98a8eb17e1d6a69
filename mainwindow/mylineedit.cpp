#include "mainwindow/mylineedit.h"

#include <QContextMenuEvent>
#include <QPointer>
#include <QTimer>

MyLineEdit::MyLineEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &MyLineEdit::dealTextChange);
    connect(this, &QLineEdit::returnPressed, this, [this] { clearFocus(); });
    setAlignment(Qt::AlignRight);
}

void MyLineEdit::dealTextChange(QString str)
{
    // The user's own text is left as it is.
    if (isModified())
        return;
    // While the field has the focus the program's text is shown unchanged too.
    if (m_numberReformat && !(hasFocus() && !isReadOnly()) && str.contains(QLatin1Char('.'))) {
        bool ok = false;
        const double value = str.toDouble(&ok);
        // A text with a point that is no number (a version text, an error name) stays as it is.
        const QString formatted = QString::asprintf("%.2f", value);
        if (ok && formatted != str) {
            setText(formatted); // the change it raises records the text shown
            return;
        }
    }
    m_shownText = text();
}

void MyLineEdit::discardEdit()
{
    if (isModified())
        setText(m_shownText);
}

void MyLineEdit::focusInEvent(QFocusEvent *e)
{
    if (isReadOnly())
        return;
    emit getFocus();
    // Focus that comes back (the window activated again, a menu or box closed) leaves the
    // cursor where the user had it.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        QTimer::singleShot(0, this, &QLineEdit::selectAll);
    QLineEdit::focusInEvent(e);
}

void MyLineEdit::focusOutEvent(QFocusEvent *e)
{
    // The user moved on without Return: the typed text is dropped. Focus lost to another
    // window, a menu or a box only for a while keeps it.
    switch (e->reason()) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        discardEdit();
        break;
    default:
        break;
    }
    QLineEdit::focusOutEvent(e);
    emit lostFocus();
}

void MyLineEdit::contextMenuEvent(QContextMenuEvent *e)
{
    emit customContextMenuRequested(e->pos());
}

void MyLineEdit::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && isModified()) {
        discardEdit();
        e->accept();
        return;
    }
    const bool confirm = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    QPointer<MyLineEdit> self(this);
    QLineEdit::keyPressEvent(e);
    // Return handed the text to the owner, who wrote it or showed the value read again:
    // it is shown as the program's own, and the next reply shows.
    if (confirm && self && isModified()) {
        setModified(false);
        dealTextChange(text());
    }
}

void MyLineEdit::changeEvent(QEvent *e)
{
    // A field put out of service keeps no typed text: it was never written.
    if (e->type() == QEvent::EnabledChange && !isEnabled())
        discardEdit();
    QLineEdit::changeEvent(e);
}
