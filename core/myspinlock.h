#pragma once
#include <QObject>
#include <QRecursiveMutex>

// The lock that brackets frame sending and reply handling on every link and guards
// Global's shared containers. It excludes other threads; the thread that holds it may
// take it again (sending a frame from inside reply handling nests the lock).
class MySpinLock : public QObject
{
    Q_OBJECT
public:
    explicit MySpinLock(QObject *parent = nullptr);

    void lock();
    void unlock();
    bool tryLock(int timeoutMs = 0);

private:
    QRecursiveMutex m_mutex;
};

// Holds a MySpinLock for the lifetime of a scope.
class MySpinLockGuard : public QObject
{
    Q_OBJECT
public:
    explicit MySpinLockGuard(MySpinLock *lock, QObject *parent = nullptr);
    ~MySpinLockGuard() override;

private:
    MySpinLock *m_lock;
};
