// Selection rectangles and the clean merge index.
#include "sheet/selection.hpp"

#include <algorithm>

namespace kesta::sheet {

// The arguments come row first, but GridRect is built as left, top, right, bottom.
GridRect normalizedRect(int row1, int col1, int row2, int col2)
{
    return GridRect { std::min(col1, col2), std::min(row1, row2), std::max(col1, col2),
        std::max(row1, row2) };
}

// Merges are taken in list order, and a rectangle meeting any already accepted one is skipped, so
// the earlier merge wins. Checking the two corners is enough for the grid test because inverted
// rectangles are already skipped. The overlap test is quadratic in the number of merges.
MergeIndex::MergeIndex(const MergeList &merges, const GridBounds &bounds)
{
    for (const MergeItem &m : merges.items()) {
        if (m.left > m.right || m.top > m.bottom)
            continue;
        if (!bounds.isData(m.top, m.left) || !bounds.isData(m.bottom, m.right))
            continue;
        // A single cell merges nothing.
        if (m.left == m.right && m.top == m.bottom)
            continue;
        const GridRect r { m.left, m.top, m.right, m.bottom };
        const bool claimed = std::any_of(
                m_items.begin(), m_items.end(), [&](const GridRect &o) { return o.intersects(r); });
        if (!claimed)
            m_items.push_back(r);
    }
}

// Linear scan; accepted merges never overlap, so at most one can match. The pointer points into
// m_items and stays valid as long as this index lives.
const GridRect *MergeIndex::find(int row, int col) const
{
    for (const GridRect &r : m_items) {
        if (r.contains(row, col))
            return &r;
    }
    return nullptr;
}

GridRect MergeIndex::cellRect(int row, int col) const
{
    if (const GridRect *m = find(row, col))
        return *m;
    return GridRect { col, row, col, row };
}

GridPoint MergeIndex::topLeft(int row, int col) const
{
    if (const GridRect *m = find(row, col))
        return GridPoint { m->top, m->left };
    return GridPoint { row, col };
}

GridRect MergeIndex::expand(GridRect rect) const
{
    // Each pass either grows the rectangle or ends; it can grow at most once per merge.
    for (std::size_t pass = 0; pass <= m_items.size(); ++pass) {
        bool grew = false;
        for (const GridRect &m : m_items) {
            if (!m.intersects(rect))
                continue;
            const GridRect u { std::min(rect.left, m.left), std::min(rect.top, m.top),
                std::max(rect.right, m.right), std::max(rect.bottom, m.bottom) };
            if (u != rect) {
                rect = u;
                grew = true;
            }
        }
        if (!grew)
            break;
    }
    return rect;
}

Selection selectCell(
        const GridBounds &bounds, const MergeIndex &merges, GridPoint cell, bool rowSelect)
{
    Selection s;
    s.current = merges.topLeft(cell.row, cell.col);
    s.anchor = s.current;
    s.rect = merges.cellRect(cell.row, cell.col);
    // Widening to the full row can cut merges that span more rows, so the rectangle is expanded
    // again and may grow up or down.
    if (rowSelect) {
        s.rect.left = bounds.firstDataCol();
        s.rect.right = bounds.lastCol();
        s.rect = merges.expand(s.rect);
    }
    return s;
}

Selection extendSelection(const Selection &from, const GridBounds &bounds, const MergeIndex &merges,
        GridPoint cell, bool rowSelect)
{
    Selection s = from;
    // A Rows, Columns or All kind turns back into Cells, and the anchor stays. The rectangle is
    // built from the raw cell, not its top-left, and expand then takes in whichever merge holds
    // either corner.
    s.kind = SelectionKind::Cells;
    s.current = merges.topLeft(cell.row, cell.col);
    GridRect r = normalizedRect(from.anchor.row, from.anchor.col, cell.row, cell.col);
    if (rowSelect) {
        r.left = bounds.firstDataCol();
        r.right = bounds.lastCol();
    }
    s.rect = merges.expand(r);
    return s;
}

Selection selectRows(const GridBounds &bounds, int first, int last)
{
    Selection s;
    s.kind = SelectionKind::Rows;
    s.rect = GridRect { bounds.firstDataCol(), std::min(first, last), bounds.lastCol(),
        std::max(first, last) };
    s.current = GridPoint { s.rect.top, bounds.firstDataCol() };
    // The anchor keeps first as given, which may be greater than last, while the current cell is
    // the rectangle's top row.
    s.anchor = GridPoint { first, bounds.firstDataCol() };
    return s;
}

Selection selectColumns(const GridBounds &bounds, int first, int last)
{
    Selection s;
    s.kind = SelectionKind::Columns;
    s.rect = GridRect { std::min(first, last), bounds.firstDataRow(), std::max(first, last),
        bounds.lastRow() };
    s.current = GridPoint { bounds.firstDataRow(), s.rect.left };
    // As with rows, the anchor stays at the given first column while the current cell takes the
    // rectangle's left column.
    s.anchor = GridPoint { bounds.firstDataRow(), first };
    return s;
}

Selection selectAll(const GridBounds &bounds)
{
    Selection s;
    s.kind = SelectionKind::All;
    s.rect = GridRect { bounds.firstDataCol(), bounds.firstDataRow(), bounds.lastCol(),
        bounds.lastRow() };
    s.current = GridPoint { bounds.firstDataRow(), bounds.firstDataCol() };
    s.anchor = s.current;
    return s;
}

} // namespace kesta::sheet
