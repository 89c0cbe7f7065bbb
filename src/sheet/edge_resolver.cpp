// The shared-edge rule; see edge_resolver.hpp.
#include "sheet/edge_resolver.hpp"

namespace kesta::sheet {

// Colours are cut to their low 24 bits first, so any high bits never decide a tie. An unset side
// yields even when the other is unset too, and with equal style and colour the first argument
// wins.
BorderLine EdgeResolver::choose(BorderLine a, BorderLine b)
{
    a.color &= 0xFFFFFF;
    b.color &= 0xFFFFFF;
    if (a.style == BorderUnset)
        return b;
    if (b.style == BorderUnset)
        return a;
    if (a.style != b.style)
        return a.style > b.style ? a : b;
    return a.color <= b.color ? a : b;
}

int EdgeResolver::nextVisibleCol(int col) const
{
    const int count = m_source.colCount();
    // Any start below -1 scans from column 0, so -1 asks for the first visible column of the grid.
    for (int c = col < -1 ? 0 : col + 1; c < count; ++c)
        if (m_source.colVisible(c))
            return c;
    return -1;
}

int EdgeResolver::prevVisibleCol(int col) const
{
    const int count = m_source.colCount();
    // A start beyond the count is clamped, so the scan begins at the last column.
    for (int c = (col > count ? count : col) - 1; c >= 0; --c)
        if (m_source.colVisible(c))
            return c;
    return -1;
}

int EdgeResolver::nextVisibleRow(int row) const
{
    const int count = m_source.rowCount();
    for (int r = row < -1 ? 0 : row + 1; r < count; ++r)
        if (m_source.rowVisible(r))
            return r;
    return -1;
}

int EdgeResolver::prevVisibleRow(int row) const
{
    const int count = m_source.rowCount();
    for (int r = (row > count ? count : row) - 1; r >= 0; --r)
        if (m_source.rowVisible(r))
            return r;
    return -1;
}

BorderLine EdgeResolver::sideOf(int row, int col, Side side) const
{
    // A merged cell speaks with its top-left cell's borders, so every cell of a merge gives the
    // same lines.
    if (const MergeItem *m = m_source.mergeAt(row, col)) {
        row = m->top;
        col = m->left;
    }
    const CellBorders b = m_source.cellBorders(row, col);
    switch (side) {
    case Side::Left:
        return b.left;
    case Side::Top:
        return b.top;
    case Side::Right:
        return b.right;
    case Side::Bottom:
        return b.bottom;
    }
    return {};
}

BorderLine EdgeResolver::rightEdge(int row, int col) const
{
    const int next = nextVisibleCol(col);
    const MergeItem *own = m_source.mergeAt(row, col);
    // No visible neighbour: the own side is weighed against a default-constructed line.
    if (next < 0)
        return choose(sideOf(row, col, Side::Right), {});
    // Comparing merge pointers works because the source gives one pointer per merge. Hidden
    // columns in between do not matter.
    if (own && own == m_source.mergeAt(row, next))
        return { BorderUnset, 0 };
    return choose(sideOf(row, col, Side::Right), sideOf(row, next, Side::Left));
}

BorderLine EdgeResolver::bottomEdge(int row, int col) const
{
    const int next = nextVisibleRow(row);
    const MergeItem *own = m_source.mergeAt(row, col);
    if (next < 0)
        return choose(sideOf(row, col, Side::Bottom), {});
    if (own && own == m_source.mergeAt(next, col))
        return { BorderUnset, 0 };
    return choose(sideOf(row, col, Side::Bottom), sideOf(next, col, Side::Top));
}

BorderLine EdgeResolver::leftEdge(int row, int col) const
{
    const int prev = prevVisibleCol(col);
    if (prev < 0)
        return choose(sideOf(row, col, Side::Left), {});
    // The left edge is the previous visible cell's right edge, so both cells report one line.
    // Example: with column 4 hidden, leftEdge(r, 5) is rightEdge(r, 3), whose next visible column
    // is 5.
    return rightEdge(row, prev);
}

BorderLine EdgeResolver::topEdge(int row, int col) const
{
    const int prev = prevVisibleRow(row);
    if (prev < 0)
        return choose(sideOf(row, col, Side::Top), {});
    // Same delegation as leftEdge, for rows.
    return bottomEdge(prev, col);
}

} // namespace kesta::sheet
