/*
 * Shows a colour as a small square label laid out inside a line edit that takes no typing.
 * setColor keeps the colour and repaints the label; a mouse press emits the kept colour before the
 * base class handles the event.
 */
#include "mainwindow/mycolorlineedit.h"

#include <QHBoxLayout>
#include <QLabel>

MyColorLineEdit::MyColorLineEdit(QWidget *parent) : QLineEdit(parent)
{
    m_colorLabel = new QLabel(this);
    m_colorLabel->setFixedSize(13, 13);
    setReadOnly(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 0, 0, 1);
    layout->addWidget(m_colorLabel);
    setStyleSheet(QStringLiteral("QLineEdit{border: none;}QLineEdit:hover{background-color:rgb(0,125,255);}"));
}

void MyColorLineEdit::setColor(QColor color)
{
    m_color = color;
    // Only red, green and blue reach the style sheet, so an alpha value is kept in m_color but not
    // shown.
    m_colorLabel->setStyleSheet(QStringLiteral("border:1px solid black;background-color:rgb(%1,%2,%3);")
                                    .arg(color.red())
                                    .arg(color.green())
                                    .arg(color.blue()));
}

void MyColorLineEdit::mousePressEvent(QMouseEvent *e)
{
    emit colorWidgetClicked(m_color);
    QLineEdit::mousePressEvent(e);
}
