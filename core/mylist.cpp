/*
 * Finds a contiguous run of keys by searching from the front and removes it in place.
 */
#include "core/mylist.h"

#include <algorithm>

int MyList::indexOfList(const QList<uint> &list, const QList<uint> &sub)
{
    if (list.isEmpty())
        return -1;
    const auto it = std::search(list.cbegin(), list.cend(), sub.cbegin(), sub.cend());
    if (it == list.cend() && !sub.isEmpty())
        return -1;
    return int(it - list.cbegin());
}

bool MyList::removeList(QList<uint> &list, const QList<uint> &sub)
{
    const int pos = indexOfList(list, sub);
    if (pos < 0)
        return false;
    // Later keys move down, so pos stays fixed: {2,3} leaves {1,2,3,4} by two removals at 1.
    for (int i = 0; i < sub.size() && pos < list.size(); ++i)
        list.removeAt(pos);
    return true;
}
