#include "mainwindow/mylineedit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QPointer>
#include <QTimer>

MyLineEdit::MyLineEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &MyLineEdit::dealTextChange);
    // The user's own text shows plain.
    connect(this, &QLineEdit::textEdited, this, &MyLineEdit::applyLook);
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
    applyLook();
}

void MyLineEdit::discardEdit()
{
    if (isModified())
        setText(m_shownText);
}

bool MyLineEdit::userEditing() const
{
    return isModified() || (hasFocus() && !isReadOnly());
}

bool MyLineEdit::showFromDrive(const QString &text, bool readOk)
{
    // What the user typed is theirs until Return, Escape or leaving the field, whichever
    // window is active meanwhile; an editable field with the focus is about to be typed in.
    if (userEditing())
        return false;
    m_readFailed = !readOk;
    setText(text);
    applyLook();
    return true;
}

void MyLineEdit::setReadFailed(bool failed)
{
    // The look belongs to the value shown: while the user edits, the value stays as it was.
    if (failed == m_readFailed || userEditing())
        return;
    m_readFailed = failed;
    applyLook();
}

void MyLineEdit::setStale(bool stale)
{
    if (stale == m_stale)
        return;
    m_stale = stale;
    applyLook();
}

void MyLineEdit::applyLook()
{
    const bool plain = isModified() || (!m_readFailed && !m_stale);
    if (plain && !m_ownsTextColor)
        return;
    m_ownsTextColor = true;
    QPalette shown = palette();
    QColor color = QApplication::palette(this).color(QPalette::Active, QPalette::Text);
    if (!plain)
        color = m_stale ? shown.color(QPalette::Disabled, QPalette::Text) : QColor(Qt::red);
    // A field out of service keeps the style's disabled colour.
    if (shown.color(QPalette::Active, QPalette::Text) == color && shown.color(QPalette::Inactive, QPalette::Text) == color)
        return;
    shown.setColor(QPalette::Active, QPalette::Text, color);
    shown.setColor(QPalette::Inactive, QPalette::Text, color);
    setPalette(shown);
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
    // A style sheet brought a palette of its own: the value's look is set again.
    if (e->type() == QEvent::StyleChange && m_ownsTextColor)
        applyLook();
}
