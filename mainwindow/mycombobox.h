#pragma once
#include <QComboBox>

// A centred, read-only choice box.
class MyComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit MyComboBox(QWidget *parent = nullptr);

    // Replaces the items without emitting any change signal.
    void setItems(QStringList items);
};
