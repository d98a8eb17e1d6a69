#include "core/global.h"
#include <QMutex>
#include <memory>

Global *Global::instance()
{
    static std::unique_ptr<Global> s_instance;
    static QMutex s_mutex;
    if (!s_instance) {
        QMutexLocker locker(&s_mutex);
        if (!s_instance)
            s_instance.reset(new Global);
    }
    return s_instance.get();
}

Global::Global(QObject *parent) : QObject(parent) {}
