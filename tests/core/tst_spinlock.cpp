/*
 * Checks a lock that its own thread may take again but that keeps other threads out. The nesting
 * test asks a helper thread whether the lock is free, since the holder's own attempt would succeed
 * and prove nothing. The exclusion test lets two threads contend for one section and looks for an
 * overlap.
 */
#include "core/myspinlock.h"
#include <QtTest>
#include <atomic>
#include <thread>

class TstSpinLock : public QObject
{
    Q_OBJECT
private:
    // Whether another thread can take the lock right now.
    static bool otherThreadCanLock(MySpinLock *lock)
    {
        bool taken = false;
        std::thread other([lock, &taken] {
            taken = lock->tryLock(0);
            if (taken)
                lock->unlock();
        });
        other.join();
        return taken;
    }

private slots:
    void nestedGuardsInOneThread()
    {
        MySpinLock lock;
        {
            MySpinLockGuard outer(&lock);
            {
                MySpinLockGuard inner(&lock); // must not block its own thread
                QVERIFY(!otherThreadCanLock(&lock));
            }
            // the inner guard's end does not free the outer section
            QVERIFY(!otherThreadCanLock(&lock));
        }
        QVERIFY(otherThreadCanLock(&lock));
    }

    void excludesOtherThreads()
    {
        MySpinLock lock;
        // A plain int: if both threads got in at once, increments could be lost, and 2 x 20000
        // would not come to 40000.
        int counter = 0;
        std::atomic<int> inside{0};
        std::atomic<bool> overlap{false};
        auto work = [&] {
            for (int i = 0; i < 20000; ++i) {
                MySpinLockGuard guard(&lock);
                // fetch_add returns the value before the addition, so 1 here means the other
                // thread is inside too.
                if (inside.fetch_add(1) != 0)
                    overlap = true;
                ++counter;
                inside.fetch_sub(1);
            }
        };
        std::thread a(work);
        std::thread b(work);
        a.join();
        b.join();
        QVERIFY(!overlap);
        QCOMPARE(counter, 40000);
    }

    void nullGuardIsHarmless()
    {
        MySpinLockGuard guard(nullptr);
        Q_UNUSED(guard)
    }
};

QTEST_GUILESS_MAIN(TstSpinLock)
#include "tst_spinlock.moc"
