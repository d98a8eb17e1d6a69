/*
 * Moves a modal dialog about its place when it loses the focus, then, 300 ms later and after the
 * 50 ms animations are over, centres it on the active window's screen or, failing that, the
 * primary one.
 */
#include "mainwindow/shakedialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

ShakeDialog::ShakeDialog(QWidget *parent) : QDialog(parent) {}

void ShakeDialog::focusOutEvent(QFocusEvent *e)
{
    QWidget::focusOutEvent(e);
    // Hiding a dialog also takes its focus away, and that must not start a shake.
    if (windowModality() != Qt::NonModal && !isHidden())
        shake();
}

void ShakeDialog::shake()
{
    // The animations belong to the dialog: they go with it, and the running shake is seen.
    const QPoint p = pos();
    const QPoint out = p + QPoint(10, 0);
    for (int i = 0; i < 3; ++i) {
        auto *there = new QPropertyAnimation(this, "pos", this);
        there->setDuration(50);
        there->setEasingCurve(QEasingCurve::OutInQuad);
        there->setStartValue(p);
        there->setEndValue(out);
        there->start(QAbstractAnimation::DeleteWhenStopped);
        auto *back = new QPropertyAnimation(this, "pos", this);
        back->setDuration(50);
        back->setEasingCurve(QEasingCurve::OutInQuad);
        back->setStartValue(out);
        back->setEndValue(p);
        back->start(QAbstractAnimation::DeleteWhenStopped);
    }
    QTimer::singleShot(300, this, &ShakeDialog::moveToApplicationScreen);
}

void ShakeDialog::moveToApplicationScreen()
{
    QScreen *screen = nullptr;
    if (QWidget *active = QApplication::activeWindow())
        screen = active->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // Summed in 64 bits so that large coordinates cannot overflow; a screen spanning 0 to 1919
    // gives 959.
    const qint64 cx = (qint64(area.left()) + area.right()) / 2;
    const qint64 cy = (qint64(area.top()) + area.bottom()) / 2;
    QRect frame = geometry();
    frame.moveCenter(QPoint(int(cx), int(cy)));
    // move() places the outer frame while the rectangle is the client area, so the frame's margin
    // comes off: geometry at (108, 131) with pos() at (100, 100) makes it (8, 31).
    move(frame.topLeft() - (geometry().topLeft() - pos()));
}
