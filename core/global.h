#pragma once
#include <QObject>

// Process-wide state: dictionary, link state, poll lists, write queue.
class Global : public QObject
{
    Q_OBJECT
public:
    static Global *instance();

private:
    explicit Global(QObject *parent = nullptr);
};
