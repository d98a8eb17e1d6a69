#include "core/global.h"
#include "core/mylist.h"

#include <mutex>

// Runs of object keys that windows put into the poll lists while they are shown.
// Every change of a list and its cursor is made under m_spinLock, so the engines
// never see one without the other.

QList<uint> &Global::pollListRef(PollList list)
{
    switch (list) {
    case ListA:
        return m_pollListA;
    case ListB:
        return m_pollListB;
    case ReadOnce:
    default:
        return m_readOnceList;
    }
}

std::atomic<int> *Global::pollCursorRef(PollList list)
{
    switch (list) {
    case ListA:
        return &m_pollIndexA;
    case ListB:
        return &m_pollIndexB;
    case ReadOnce:
    default:
        return nullptr;
    }
}

bool Global::appendPollRun(PollList list, const QList<uint> &run)
{
    if (run.isEmpty())
        return false;
    std::lock_guard<MySpinLock> guard(m_spinLock);
    QList<uint> &keys = pollListRef(list);
    if (MyList::indexOfList(keys, run) >= 0)
        return false;
    const int start = keys.size();
    keys.append(run);
    if (std::atomic<int> *cursor = pollCursorRef(list))
        *cursor = start - 1;
    return true;
}

void Global::removePollRange(PollList list, int pos, int count)
{
    QList<uint> &keys = pollListRef(list);
    for (int i = 0; i < count && pos < keys.size(); ++i)
        keys.removeAt(pos);
    std::atomic<int> *cursor = pollCursorRef(list);
    if (!cursor)
        return;
    int c = cursor->load();
    if (c >= pos + count)
        c -= count;          // after the run: same element
    else if (c >= pos)
        c = pos - 1;         // inside the run: just before where it stood
    if (c >= keys.size())
        c = keys.size() - 1;
    if (c < -1)
        c = -1;
    *cursor = c;
}

bool Global::removePollRun(PollList list, const QList<uint> &run)
{
    if (run.isEmpty())
        return false;
    std::lock_guard<MySpinLock> guard(m_spinLock);
    const int pos = MyList::indexOfList(pollListRef(list), run);
    if (pos < 0)
        return false;
    removePollRange(list, pos, run.size());
    return true;
}

void Global::prependPollKey(PollList list, uint od)
{
    std::lock_guard<MySpinLock> guard(m_spinLock);
    QList<uint> &keys = pollListRef(list);
    keys.prepend(od);
    if (std::atomic<int> *cursor = pollCursorRef(list))
        *cursor = keys.size() - 1;
}

bool Global::removePollKey(PollList list, uint od)
{
    std::lock_guard<MySpinLock> guard(m_spinLock);
    const int pos = pollListRef(list).indexOf(od);
    if (pos < 0)
        return false;
    removePollRange(list, pos, 1);
    return true;
}

QList<uint> Global::pollList(PollList list) const
{
    std::lock_guard<MySpinLock> guard(m_spinLock);
    return const_cast<Global *>(this)->pollListRef(list);
}

int Global::pollCursor(PollList list) const
{
    std::atomic<int> *cursor = const_cast<Global *>(this)->pollCursorRef(list);
    return cursor ? cursor->load() : -1;
}
