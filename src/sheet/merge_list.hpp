// Merged cells of a sheet: rectangles of grid indexes. Small lists, searched linearly.
#pragma once

#include <cstdint>
#include <vector>

namespace kesta::sheet {

struct MergeItem
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    std::uint8_t work = 0; // scratch byte of the operations that walk merges

    bool contains(int row, int col) const
    {
        return row >= top && row <= bottom && col >= left && col <= right;
    }
    bool intersects(const MergeItem &r) const
    {
        return left <= r.right && r.left <= right && top <= r.bottom && r.top <= bottom;
    }
    friend bool operator==(const MergeItem &a, const MergeItem &b)
    {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
};

class MergeList
{
public:
    // Adds a rectangle (corners in any order).
    void add(MergeItem rect);
    // The rectangle containing the cell, or nullptr.
    const MergeItem *find(int row, int col) const;
    // Whether the rectangle intersects any merge.
    bool intersectsAny(const MergeItem &rect) const;
    // Number of merges lying wholly inside the rectangle.
    int countInside(const MergeItem &rect) const;
    void clear() { m_items.clear(); }

    int count() const { return static_cast<int>(m_items.size()); }
    const std::vector<MergeItem> &items() const { return m_items; }
    std::vector<MergeItem> &items() { return m_items; }

private:
    std::vector<MergeItem> m_items;
};

} // namespace kesta::sheet
