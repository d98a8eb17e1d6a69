#pragma once
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>

class QObject;

// Process-wide widgets reached through instance(). A window may take such a widget into
// one of its sub-windows and delete it with that sub-window: the guarded pointer then
// reads null, the next instance() call builds a new one, and nothing is deleted twice.
// Whatever still exists when the application object goes is deleted before it.
namespace WidgetSingleton {

// Deletes object as the application object is destroyed, unless it is gone by then.
void deleteAtExit(QObject *object);

template <class T>
T *instance(QPointer<T> &slot, QMutex &mutex)
{
    if (slot.isNull()) {
        QMutexLocker locker(&mutex);
        if (slot.isNull()) {
            slot = new T(nullptr);
            deleteAtExit(slot.data());
        }
    }
    return slot.data();
}

} // namespace WidgetSingleton
