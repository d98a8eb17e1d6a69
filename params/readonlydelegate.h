#pragma once
#include <QItemDelegate>

// A delegate that creates no editor: cells under it cannot be edited in place.
class ReadOnlyDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    using QItemDelegate::QItemDelegate;

    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return nullptr;
    }
};
