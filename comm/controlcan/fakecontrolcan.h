/*
 * Stands in for the adapter library in tests, with no hardware behind it. Constructing the object
 * makes it the library that ControlCanLibrary::current() returns, and destroying it brings the
 * default back. Library calls log a text line, and all but receive() take their answer from a
 * table keyed by the line's first word. Test and tested code may run on different threads, so one
 * mutex guards the logs and queues, and a condition wakes a waiting receive().
 */
#pragma once
// A ControlCanLibrary for unit tests: records every call, answers with programmed
// results, keeps the records it was given and hands out frames queued by the test.
#include "comm/controlcan/controlcan.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <QWaitCondition>

class FakeControlCan : public ControlCanLibrary
{
public:
    // The pointer is installed without ownership, so the object must outlive the calls made
    // through current(). With two fakes alive the later one answers, and destroying either
    // restores the default.
    FakeControlCan() { ControlCanLibrary::setCurrent(this); }
    ~FakeControlCan() override { ControlCanLibrary::setCurrent(nullptr); }

    // The result of a call by its name ("open", "close", "init", "board", "clear", "start",
    // "reset", "transmit"); unset names answer 1 (transmit: the frame count).
    void setResult(const QString &call, quint32 result)
    {
        QMutexLocker l(&m_mutex);
        m_results.insert(call, result);
    }
    // The next receive returns this count as it is, without frames (a library error).
    void setNextReceiveResult(quint32 result)
    {
        QMutexLocker l(&m_mutex);
        m_nextReceive = result;
        m_haveNextReceive = true;
        m_cond.wakeAll();
    }
    void queueFrame(const VCI_CAN_OBJ &obj)
    {
        QMutexLocker l(&m_mutex);
        m_rx.append(obj);
        m_cond.wakeAll();
    }
    // Calls in order, e.g. "open 4 0 0", "init 4 0 1", "transmit 4 0 0 1", "receive 4 0 0 2500".
    QStringList calls() const
    {
        QMutexLocker l(&m_mutex);
        return m_calls;
    }
    // Calls without receive (the loop's calls vary with timing).
    QStringList callsWithoutReceive() const
    {
        QStringList out;
        for (const QString &c : calls())
            if (!c.startsWith(QLatin1String("receive")))
                out << c;
        return out;
    }
    void clearCalls()
    {
        QMutexLocker l(&m_mutex);
        m_calls.clear();
    }
    QList<VCI_INIT_CONFIG> initConfigs() const
    {
        QMutexLocker l(&m_mutex);
        return m_inits;
    }
    QList<VCI_CAN_OBJ> sentFrames() const
    {
        QMutexLocker l(&m_mutex);
        return m_sent;
    }
    int pendingFrames() const
    {
        QMutexLocker l(&m_mutex);
        return m_rx.size();
    }
    int receiveCalls() const
    {
        QMutexLocker l(&m_mutex);
        return m_receiveCalls;
    }
    // Copied by readBoardInfo() without the mutex, so a test fills it before the tested code
    // starts.
    VCI_BOARD_INFO board;

    quint32 openDevice(quint32 t, quint32 i, quint32 r) override { return call(QStringLiteral("open %1 %2 %3").arg(t).arg(i).arg(r)); }
    quint32 closeDevice(quint32 t, quint32 i) override { return call(QStringLiteral("close %1 %2").arg(t).arg(i)); }
    quint32 initChannel(quint32 t, quint32 i, quint32 c, const VCI_INIT_CONFIG *config) override
    {
        {
            // The inner block releases the mutex before call() locks it again; one thread locking
            // it twice would deadlock. The record is kept even when "init" is programmed to fail.
            QMutexLocker l(&m_mutex);
            m_inits.append(*config);
        }
        return call(QStringLiteral("init %1 %2 %3").arg(t).arg(i).arg(c));
    }
    quint32 readBoardInfo(quint32 t, quint32 i, VCI_BOARD_INFO *info) override
    {
        *info = board;
        return call(QStringLiteral("board %1 %2").arg(t).arg(i));
    }
    quint32 clearBuffer(quint32 t, quint32 i, quint32 c) override { return call(QStringLiteral("clear %1 %2 %3").arg(t).arg(i).arg(c)); }
    quint32 startChannel(quint32 t, quint32 i, quint32 c) override { return call(QStringLiteral("start %1 %2 %3").arg(t).arg(i).arg(c)); }
    quint32 resetChannel(quint32 t, quint32 i, quint32 c) override { return call(QStringLiteral("reset %1 %2 %3").arg(t).arg(i).arg(c)); }
    quint32 transmit(quint32 t, quint32 i, quint32 c, const VCI_CAN_OBJ *frames, quint32 count) override
    {
        {
            QMutexLocker l(&m_mutex);
            for (quint32 k = 0; k < count; ++k)
                m_sent.append(frames[k]);
        }
        const QString name = QStringLiteral("transmit %1 %2 %3 %4").arg(t).arg(i).arg(c).arg(count);
        QMutexLocker l(&m_mutex);
        m_calls << name;
        return m_results.value(QStringLiteral("transmit"), count);
    }
    quint32 receive(quint32 t, quint32 i, quint32 c, VCI_CAN_OBJ *frames, quint32 capacity, int waitMs) override
    {
        QMutexLocker l(&m_mutex);
        ++m_receiveCalls;
        m_calls << QStringLiteral("receive %1 %2 %3 %4").arg(t).arg(i).arg(c).arg(capacity);
        // The wait releases the mutex, which lets queueFrame() add a frame meanwhile. After a
        // timeout the code below finds nothing and returns 0.
        if (m_rx.isEmpty() && !m_haveNextReceive && waitMs > 0)
            m_cond.wait(&m_mutex, ulong(waitMs));
        // A programmed result goes ahead of queued frames and is used once; the frames stay for
        // the next call.
        if (m_haveNextReceive) {
            m_haveNextReceive = false;
            return m_nextReceive;
        }
        quint32 n = 0;
        // With three frames queued and a capacity of 2, this call returns 2 and the next one
        // returns 1.
        while (n < capacity && !m_rx.isEmpty())
            frames[n++] = m_rx.takeFirst();
        return n;
    }

private:
    quint32 call(const QString &name)
    {
        QMutexLocker l(&m_mutex);
        m_calls << name;
        // "init 4 0 1" is looked up as "init", so a programmed result holds for all adapters and
        // channels until it is overwritten.
        return m_results.value(name.section(QLatin1Char(' '), 0, 0), kOk);
    }

    mutable QMutex m_mutex;
    QWaitCondition m_cond;
    QHash<QString, quint32> m_results;
    QStringList m_calls;
    QList<VCI_INIT_CONFIG> m_inits;
    QList<VCI_CAN_OBJ> m_sent;
    QList<VCI_CAN_OBJ> m_rx;
    quint32 m_nextReceive = 0;
    bool m_haveNextReceive = false;
    int m_receiveCalls = 0;
};
