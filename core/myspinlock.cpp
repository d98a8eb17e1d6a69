/*
 * Wraps a recursive mutex as lock, unlock and timed try, plus a scope guard that, given a null
 * lock, does nothing at either end.
 */
#include "core/myspinlock.h"

MySpinLock::MySpinLock(QObject *parent) : QObject(parent) {}

void MySpinLock::lock() { m_mutex.lock(); }

void MySpinLock::unlock() { m_mutex.unlock(); }

bool MySpinLock::tryLock(int timeoutMs) { return m_mutex.tryLock(timeoutMs); }

MySpinLockGuard::MySpinLockGuard(MySpinLock *lock, QObject *parent) : QObject(parent), m_lock(lock)
{
    if (m_lock)
        m_lock->lock();
}

MySpinLockGuard::~MySpinLockGuard()
{
    if (m_lock)
        m_lock->unlock();
}
