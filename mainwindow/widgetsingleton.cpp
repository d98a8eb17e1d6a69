/*
 * Keeps a list of guarded pointers and deletes what is left of them in a routine that Qt runs from
 * the application object's destructor.
 */
#include "mainwindow/widgetsingleton.h"

#include <QCoreApplication>
#include <QList>

#include <algorithm>

namespace {
bool g_routineAdded = false;

QList<QPointer<QObject>> &pending()
{
    static QList<QPointer<QObject>> objects;
    return objects;
}

void deletePending()
{
    // Qt drops a routine once it has run, so a later application object needs it added anew.
    g_routineAdded = false;
    // Works on a copy, since a destructor may call deleteAtExit() and change the list. An object
    // that went with an earlier one reads null, and deleting null does nothing.
    const QList<QPointer<QObject>> objects = pending();
    pending().clear();
    for (const QPointer<QObject> &object : objects)
        delete object.data();
}
} // namespace

void WidgetSingleton::deleteAtExit(QObject *object)
{
    if (!g_routineAdded) {
        qAddPostRoutine(deletePending);
        g_routineAdded = true;
    }
    QList<QPointer<QObject>> &objects = pending();
    // Forget the ones already gone, so the list does not grow with every rebuild.
    objects.erase(std::remove_if(objects.begin(), objects.end(),
                                 [](const QPointer<QObject> &p) { return p.isNull(); }),
                  objects.end());
    objects.append(object);
}
