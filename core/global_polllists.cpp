#include "core/global.h"
#include "core/mylist.h"

#include <mutex>

// Runs of object keys that windows put into the poll lists while they are shown, and
// the holds that say which window still needs which keys. Every change of a list, its
// cursor and its holds is made under m_spinLock, so the engines never see one without
// the other.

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

QList<Global::PollHold> &Global::pollHoldsRef(PollList list)
{
    switch (list) {
    case ListA:
        return m_pollHoldsA;
    case ListB:
        return m_pollHoldsB;
    case ReadOnce:
    default:
        return m_readOnceHolds;
    }
}

int Global::findPollHold(PollList list, const void *owner, const QList<uint> &run)
{
    const QList<PollHold> &holds = pollHoldsRef(list);
    for (int i = 0; i < holds.size(); ++i) {
        if (holds.at(i).owner == owner && holds.at(i).run == run)
            return i;
    }
    return -1;
}

bool Global::coveredByPollHold(PollList list, int pos)
{
    for (const PollHold &hold : qAsConst(pollHoldsRef(list))) {
        if (pos >= hold.start && pos < hold.start + hold.run.size())
            return true;
    }
    return false;
}

bool Global::appendPollRun(PollList list, const QList<uint> &run, const void *owner)
{
    if (run.isEmpty())
        return false;
    std::lock_guard<MySpinLock> guard(m_spinLock);
    if (findPollHold(list, owner, run) >= 0)
        return false;
    QList<uint> &keys = pollListRef(list);
    int start = MyList::indexOfList(keys, run);
    if (start < 0) {
        start = keys.size();
        keys.append(run);
        if (std::atomic<int> *cursor = pollCursorRef(list))
            *cursor = start - 1;
    }
    pollHoldsRef(list).append({owner, run, start});
    return true;
}

void Global::removePollRange(PollList list, int pos, int count)
{
    QList<uint> &keys = pollListRef(list);
    for (int i = 0; i < count && pos < keys.size(); ++i)
        keys.removeAt(pos);
    for (PollHold &hold : pollHoldsRef(list)) {
        if (hold.start >= pos + count)
            hold.start -= count;
        else if (hold.start > pos)
            hold.start = pos;
    }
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

void Global::releasePollHold(PollList list, int index)
{
    const PollHold hold = pollHoldsRef(list).takeAt(index);
    QList<uint> &keys = pollListRef(list);
    int start = hold.start;
    // The engine takes read-once keys out as it reads them (and tests set lists whole):
    // where the run no longer stands, it is looked for; a run no longer whole stays.
    if (keys.mid(start, hold.run.size()) != hold.run)
        start = MyList::indexOfList(keys, hold.run);
    if (start < 0)
        return;
    for (int pos = start + hold.run.size() - 1; pos >= start; --pos) {
        bool needed = false;
        if (list == ReadOnce) {
            // A key another holder waits for stays (it is read once for both).
            for (const PollHold &other : qAsConst(m_readOnceHolds))
                needed = needed || other.run.contains(keys.at(pos));
        } else {
            needed = coveredByPollHold(list, pos);
        }
        if (!needed)
            removePollRange(list, pos, 1);
    }
}

bool Global::removePollRun(PollList list, const QList<uint> &run, const void *owner)
{
    std::lock_guard<MySpinLock> guard(m_spinLock);
    const int hold = findPollHold(list, owner, run);
    if (hold < 0)
        return false;
    releasePollHold(list, hold);
    return true;
}

void Global::prependPollKey(PollList list, uint od, const void *owner)
{
    std::lock_guard<MySpinLock> guard(m_spinLock);
    const QList<uint> run{od};
    const int earlier = findPollHold(list, owner, run);
    if (earlier >= 0)
        releasePollHold(list, earlier);
    QList<uint> &keys = pollListRef(list);
    keys.prepend(od);
    for (PollHold &hold : pollHoldsRef(list))
        ++hold.start;
    pollHoldsRef(list).append({owner, run, 0});
    if (std::atomic<int> *cursor = pollCursorRef(list))
        *cursor = keys.size() - 1;
}

bool Global::removePollKey(PollList list, uint od, const void *owner)
{
    return removePollRun(list, {od}, owner);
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
