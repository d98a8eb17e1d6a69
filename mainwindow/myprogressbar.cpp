/*
 * Draws a transfer's progress itself instead of leaving it to the style. setProgress clamps and
 * keeps two numbers, and paintEvent turns them into adjoining bands with the percentage on top.
 */
#include "mainwindow/myprogressbar.h"

#include <QPainter>

MyProgressBar::MyProgressBar(QWidget *parent) : QProgressBar(parent)
{
    setMaximum(100);
    m_value = 0;
    m_failedValue = 0;
    setValue(0);
    update();
}

void MyProgressBar::setProgress(int value, int failedValue)
{
    m_value = qBound(0, value, maximum());
    // Clamped against the value already clamped, so the succeeded share cannot be negative: (120,
    // 130) becomes 100 and 100.
    m_failedValue = qBound(0, failedValue, m_value);
    setValue(m_value);
    update();
}

void MyProgressBar::paintEvent(QPaintEvent *)
{
    const int w = width();
    const int h = height();
    const int m = maximum();
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    // Integer division rounds down, and the rest takes what is left over: a width of 150 at 45
    // with 10 failed gives 52, 15 and 83.
    const int ok = w * (m_value - m_failedValue) / m;
    const int fail = w * m_failedValue / m;
    const int rest = m_value != m ? w - ok - fail : 0;
    painter.fillRect(QRect(0, 0, ok, h), QBrush(Qt::green));
    painter.fillRect(QRect(ok, 0, fail, h), QBrush(Qt::red));
    if (rest > 0)
        painter.fillRect(QRect(ok + fail, 0, rest, h), QBrush(Qt::gray));

    const QString text = QString::number(m_value) + QLatin1Char('%');
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPointSize(10);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const QRect box = metrics.boundingRect(text);
    // drawText takes the baseline, not the top edge, hence the added ascent.
    painter.drawText((w - box.width()) / 2, (h - box.height()) / 2 + metrics.ascent(), text);
}
