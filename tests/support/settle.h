#pragma once
#include <QtTest>
#include <functional>

// Waits until a count has stayed the same for quietMs (at most maxMs in all) and returns it.
// Frames that left before a close or a Stop may still be on their way on a loaded machine;
// what is sent after must be measured from the settled count.
inline int settledCount(const std::function<int()> &count, int quietMs = 300, int maxMs = 3000)
{
    int last = count();
    QElapsedTimer sinceChange, total;
    sinceChange.start();
    total.start();
    while (sinceChange.elapsed() < quietMs && total.elapsed() < maxMs) {
        QTest::qWait(20);
        const int now = count();
        if (now != last) {
            last = now;
            sinceChange.restart();
        }
    }
    return last;
}
