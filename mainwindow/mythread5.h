#pragma once
#include <QObject>

// An empty object class kept as part of the widget library.
class MyThread5 : public QObject
{
    Q_OBJECT
public:
    explicit MyThread5(QObject *parent = nullptr);
};
