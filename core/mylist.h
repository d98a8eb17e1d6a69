#pragma once
#include <QList>
#include <QObject>

// Finding and removing a run of object keys inside a list of keys (poll lists).
// Works on the list it is given; the caller guards shared lists.
class MyList : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Index of the first element of the first run of sub inside list; -1 when there is
    // none or list is empty; 0 for an empty sub inside a non-empty list.
    static int indexOfList(const QList<uint> &list, const QList<uint> &sub);
    // Removes the first run of sub from list; false (list unchanged) when there is none.
    static bool removeList(QList<uint> &list, const QList<uint> &sub);
};
