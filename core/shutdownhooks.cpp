/*
 * Keeps a mutex-guarded stack of callbacks; runAll pops and runs them until none is left,
 * including those added meanwhile.
 */
#include "core/shutdownhooks.h"

#include <QMutex>
#include <vector>

namespace {
QMutex s_mutex;
std::vector<std::function<void()>> s_hooks;
} // namespace

void ShutdownHooks::add(std::function<void()> hook)
{
    // Calling an empty std::function would throw in runAll.
    if (!hook)
        return;
    QMutexLocker locker(&s_mutex);
    s_hooks.push_back(std::move(hook));
}

void ShutdownHooks::runAll()
{
    for (;;) {
        std::function<void()> hook;
        {
            QMutexLocker locker(&s_mutex);
            if (s_hooks.empty())
                return;
            hook = std::move(s_hooks.back());
            s_hooks.pop_back();
        }
        hook(); // outside the lock: a hook may add another
    }
}
