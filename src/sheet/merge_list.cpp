// Merged-cell list operations.
#include "sheet/merge_list.hpp"

#include <utility>

namespace kesta::sheet {

// Corners are swapped so every stored item has left <= right and top <= bottom, as contains,
// intersects and countInside assume; an equal rectangle added twice is stored twice.
void MergeList::add(MergeItem rect)
{
    if (rect.left > rect.right)
        std::swap(rect.left, rect.right);
    if (rect.top > rect.bottom)
        std::swap(rect.top, rect.bottom);
    m_items.push_back(rect);
}

// Linear scan that returns the first match; the pointer points into m_items, so add or clear can
// invalidate it.
const MergeItem *MergeList::find(int row, int col) const
{
    for (const MergeItem &m : m_items) {
        if (m.contains(row, col))
            return &m;
    }
    return nullptr;
}

bool MergeList::intersectsAny(const MergeItem &rect) const
{
    for (const MergeItem &m : m_items) {
        if (m.intersects(rect))
            return true;
    }
    return false;
}

int MergeList::countInside(const MergeItem &rect) const
{
    int n = 0;
    for (const MergeItem &m : m_items) {
        if (m.left >= rect.left && m.right <= rect.right && m.top >= rect.top
            && m.bottom <= rect.bottom)
            ++n;
    }
    return n;
}

} // namespace kesta::sheet
