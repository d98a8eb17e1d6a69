#pragma once
// What the digital I/O tests read off the pages and the chooser, as a user sees it.
#include "digitalio/selectdialog.h"

#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

namespace DioTest {

template<typename T> T *child(QWidget *page, const QString &pattern, int row)
{
    return page->findChild<T *>(pattern.arg(row));
}

inline QString rowText(QWidget *page, int row)
{
    return child<QLineEdit>(page, QStringLiteral("lineEditSelect_%1"), row)->text();
}

inline QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(QSize(21, 21)).toImage();
}

// Per row: 1 where the button shows the set icon, 0 where the clear icon, ? otherwise.
inline QString buttonBits(QWidget *page, const QString &pattern, int rows)
{
    const QImage set = iconImage(QIcon(QStringLiteral(":/Pictures/S_on.ico")));
    const QImage clear = iconImage(QIcon(QStringLiteral(":/Pictures/S_off.ico")));
    QString out;
    for (int n = 1; n <= rows; ++n) {
        const QImage shown = iconImage(child<QPushButton>(page, pattern, n)->icon());
        out += shown == set ? QLatin1Char('1') : shown == clear ? QLatin1Char('0') : QLatin1Char('?');
    }
    return out;
}

// Per row: 1 where the lamp shows on.png, 0 where off.png, ? otherwise.
inline QString lampBits(QWidget *page, const QString &pattern, int rows)
{
    const QImage on = QPixmap(QStringLiteral(":/Pictures/on.png")).toImage();
    const QImage off = QPixmap(QStringLiteral(":/Pictures/off.png")).toImage();
    QString out;
    for (int n = 1; n <= rows; ++n) {
        const QImage image = child<QLabel>(page, pattern, n)->pixmap(Qt::ReturnByValue).toImage();
        out += image == on ? QLatin1Char('1') : image == off ? QLatin1Char('0') : QLatin1Char('?');
    }
    return out;
}

// The chooser's ticks, x for a ticked row and . for another.
inline QString tickedRows(const SelectDialog &dialog)
{
    QString out;
    for (int r = 0; r < dialog.rowCount(); ++r)
        out += dialog.checkBoxAt(r)->isChecked() ? QLatin1Char('x') : QLatin1Char('.');
    return out;
}

inline void setTicks(SelectDialog &dialog, const QString &ticks)
{
    for (int r = 0; r < ticks.size(); ++r)
        dialog.checkBoxAt(r)->setChecked(ticks.at(r) == QLatin1Char('x'));
}

} // namespace DioTest
