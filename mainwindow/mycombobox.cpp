/*
 * Fills a combo box from a list widget so that each entry can be centred, as the read-only edit
 * centres the current text.
 */
#include "mainwindow/mycombobox.h"

#include <QLineEdit>
#include <QListWidget>

MyComboBox::MyComboBox(QWidget *parent) : QComboBox(parent)
{
    auto *edit = new QLineEdit(this);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignCenter);
    setLineEdit(edit);
    setStyleSheet(QStringLiteral("background:none; border:0px"));
}

void MyComboBox::setItems(QStringList items)
{
    const bool wasBlocked = blockSignals(true);
    auto *list = new QListWidget(this);
    for (const QString &text : items) {
        auto *item = new QListWidgetItem(text, list);
        item->setData(Qt::TextAlignmentRole, int(Qt::AlignCenter));
    }
    // The model goes in before the view: QComboBox expects a view that already works on its model.
    setModel(list->model());
    setView(list);
    blockSignals(wasBlocked);
}
