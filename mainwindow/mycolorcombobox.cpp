/*
 * Lets the user pick a colour by pressing on the swatch field or on the box itself. Both ways lead
 * to onClickColorWidget, which asks Prompt for a colour, has setColor show and store a valid one,
 * and then emits sig_ColorChanged.
 */
#include "mainwindow/mycolorcombobox.h"

#include "core/myinifile.h"
#include "core/prompt.h"
#include "mainwindow/mycolorlineedit.h"

MyColorComboBox::MyColorComboBox(QWidget *parent) : QComboBox(parent)
{
    m_colorLineEdit = new MyColorLineEdit(this);
    m_colorLineEdit->setStyleSheet(QString());
    m_colorLineEdit->setContextMenuPolicy(Qt::NoContextMenu);
    setLineEdit(m_colorLineEdit);
    connect(m_colorLineEdit, &MyColorLineEdit::colorWidgetClicked, this, &MyColorComboBox::onClickColorWidget);
}

void MyColorComboBox::setColor(QColor color)
{
    // m_num is part of the key, so it has to be set before the call: with 2 the colour is stored
    // under /scope/ch2_color.
    const QString key = QStringLiteral("/scope/ch%1_color").arg(m_num);
    m_color = color;
    m_colorLineEdit->setColor(color);
    MyIniFile::writeValue(QStringLiteral("./sys/sys.ini"), key, color.name());
}

void MyColorComboBox::onClickColorWidget(QColor color)
{
    const QColor chosen = Prompt::getColor(color, this);
    if (!chosen.isValid())
        return;
    m_color = chosen;
    setColor(chosen);
    emit sig_ColorChanged(chosen, m_num);
}

void MyColorComboBox::mousePressEvent(QMouseEvent *e)
{
    onClickColorWidget(m_color);
    QComboBox::mousePressEvent(e);
}
