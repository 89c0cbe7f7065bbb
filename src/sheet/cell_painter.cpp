// Cell painting; see cell_painter.hpp. One Painting object (cell_painting.hpp) lives for one
// paint call. This file: the public entry points, geometry, merges, backgrounds, grid lines and
// borders; cell_painter_text.cpp places the texts and guide texts.
#include "sheet/cell_painter.hpp"

#include "sheet/cell.hpp"
#include "sheet/cell_painting.hpp"
#include "sheet/sheet.hpp"

#include <algorithm>
#include <cmath>

namespace kesta::sheet {

namespace detail {

// ---- geometry ----------------------------------------------------------------------

void Painting::layOut()
{
    // Negative counts from the sheet are treated as an empty sheet.
    m_rowCount = std::max(0, m_sheet.rowCount());
    m_colCount = std::max(0, m_sheet.colCount());
    m_fixedRows = m_sheet.fixedRows();
    m_fixedCols = m_sheet.fixedCols();
    m_mode = m_sheet.gridDrawMode();
    m_scale = safeScale(m_in.device.scale);

    // Each prefix array holds count + 1 pixel offsets, where out[i] is where line i starts. Sizes
    // are clamped to 0..kMaxExtentPx, and missing entries count as 0, which means hidden. For
    // example, widths {20, -5, 30} give {0, 20, 20, 50}. The sums are kept in long long so that
    // many large lines cannot overflow.
    const auto prefix = [](std::vector<long long> &out, int count, std::span<const int> sizes) {
        out.assign(static_cast<std::size_t>(count) + 1, 0);
        for (int i = 0; i < count; ++i) {
            const int size = static_cast<std::size_t>(i) < sizes.size()
                    ? std::clamp(sizes[static_cast<std::size_t>(i)], 0, kMaxExtentPx)
                    : 0;
            out[static_cast<std::size_t>(i) + 1] = out[static_cast<std::size_t>(i)] + size;
        }
    };
    prefix(m_colPrefix, m_colCount, m_in.colWidths);
    prefix(m_rowPrefix, m_rowCount, m_in.rowHeights);

    // The requested block is clamped to the sheet. It may end up empty (left > right), and then no
    // line is visible and run() stops.
    m_block.left = std::max(0, m_in.cells.left);
    m_block.top = std::max(0, m_in.cells.top);
    m_block.right = std::min(m_colCount - 1, m_in.cells.right);
    m_block.bottom = std::min(m_rowCount - 1, m_in.cells.bottom);
    m_visCols.clear();
    m_visRows.clear();
    // Lines of zero size are left out of the visible lists, so every drawing pass skips them.
    for (int c = m_block.left; c <= m_block.right; ++c)
        if (colWidth(c) > 0)
            m_visCols.push_back(c);
    for (int r = m_block.top; r <= m_block.bottom; ++r)
        if (rowHeight(r) > 0)
            m_visRows.push_back(r);
    // The painted area starts at the origin and spans the block's prefix difference. With nothing
    // visible it is left as it was, and run() returns before using it.
    if (!m_visCols.empty() && !m_visRows.empty()) {
        m_area = { m_in.originX, m_in.originY,
            clampCoord(m_in.originX + m_colPrefix[std::size_t(m_block.right) + 1]
                    - m_colPrefix[std::size_t(m_block.left)]),
            clampCoord(m_in.originY + m_rowPrefix[std::size_t(m_block.bottom) + 1]
                    - m_rowPrefix[std::size_t(m_block.top)]) };
    }

    // The search walks the fixed columns backwards and stops at the first visible one that is not
    // the pinned side column. That column carries the fixed-area divider in gridLineRight.
    for (int c = std::min(m_fixedCols, m_colCount) - 1; c >= 0 && m_lastFixedCol < 0; --c)
        if (colWidth(c) > 0 && !pinnedSideCol(c))
            m_lastFixedCol = c;
    for (int r = std::min(m_fixedRows, m_rowCount) - 1; r >= 0 && m_lastFixedRow < 0; --r)
        if (rowHeight(r) > 0 && !pinnedTotalRow(r))
            m_lastFixedRow = r;

    // Margins and line units follow the device resolution and scale, so printed output keeps its
    // proportions.
    m_marginX = unitsToPixels(kMarginUnits, m_in.device.ppiX, m_scale);
    m_marginY = unitsToPixels(kMarginUnits, m_in.device.ppiY, m_scale);
    m_unitX = lineUnit(m_in.device, m_in.device.ppiX);
    m_unitY = lineUnit(m_in.device, m_in.device.ppiY);
}

int Painting::colWidth(int col) const
{
    // An out-of-range column has width 0, which callers treat like a hidden one.
    if (col < 0 || col >= m_colCount)
        return 0;
    return static_cast<int>(m_colPrefix[std::size_t(col) + 1] - m_colPrefix[std::size_t(col)]);
}

int Painting::rowHeight(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return 0;
    return static_cast<int>(m_rowPrefix[std::size_t(row) + 1] - m_rowPrefix[std::size_t(row)]);
}

int Painting::colX(int col) const
{
    // The clamp to m_colCount, not m_colCount - 1, lets colX(m_colCount) mean the right edge of
    // the last column. mergeBox relies on this through right + 1.
    col = std::clamp(col, 0, m_colCount);
    return clampCoord(
            m_in.originX + m_colPrefix[std::size_t(col)] - m_colPrefix[std::size_t(m_block.left)]);
}

int Painting::rowY(int row) const
{
    row = std::clamp(row, 0, m_rowCount);
    return clampCoord(
            m_in.originY + m_rowPrefix[std::size_t(row)] - m_rowPrefix[std::size_t(m_block.top)]);
}

Rect Painting::cellBox(int row, int col) const
{
    const int x = colX(col);
    const int y = rowY(row);
    return { x, y, x + colWidth(col), y + rowHeight(row) };
}

Rect Painting::mergeBox(const MergeItem &m) const
{
    // The far edges are the starts of the next column and row, so hidden lines inside a merge add
    // no width. For example, a merge of columns 2-4 with column 3 hidden spans colX(2) to colX(5).
    return { colX(m.left), rowY(m.top), colX(m.right + 1), rowY(m.bottom + 1) };
}

void Painting::indexMerges()
{
    // The merge list and the per-merge fill and text flags are rebuilt on every paint, so the
    // flags never carry over from an earlier call.
    m_merges = CellPainter::validMerges(m_sheet);
    m_mergeFilled.assign(m_merges.size(), 0);
    m_mergeTexted.assign(m_merges.size(), 0);
    // One cell of margin around the block covers the neighbours the edges and run-on ask for
    // in the common case; anything further away is looked up in the list.
    m_indexBlock = { std::max(0, m_block.left - 1), std::max(0, m_block.top - 1),
        std::min(m_colCount - 1, m_block.right + 1), std::min(m_rowCount - 1, m_block.bottom + 1) };
    // The index block may be empty when the sheet has no rows or columns, and then every lookup
    // falls back to the linear scan.
    const int width = m_indexBlock.right - m_indexBlock.left + 1;
    const int height = m_indexBlock.bottom - m_indexBlock.top + 1;
    if (width <= 0 || height <= 0) {
        m_mergeIndex.clear();
        return;
    }
    // This is a dense grid of merge numbers, with -1 meaning no merge. Each merge writes only its
    // part inside the index block. validMerges keeps no overlapping merges, so no cell is claimed
    // twice.
    m_mergeIndex.assign(std::size_t(width) * std::size_t(height), -1);
    for (std::size_t i = 0; i < m_merges.size(); ++i) {
        const MergeItem &m = m_merges[i];
        const int top = std::max(m.top, m_indexBlock.top);
        const int bottom = std::min(m.bottom, m_indexBlock.bottom);
        const int left = std::max(m.left, m_indexBlock.left);
        const int right = std::min(m.right, m_indexBlock.right);
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c)
                m_mergeIndex[std::size_t(r - m_indexBlock.top) * std::size_t(width)
                        + std::size_t(c - m_indexBlock.left)] = static_cast<int>(i);
    }
}

const MergeItem *Painting::mergeAt(int row, int col) const
{
    // Inside the index block the lookup costs one read. Further away, the list is scanned in
    // order.
    if (m_indexBlock.contains(row, col) && !m_mergeIndex.empty()) {
        const int width = m_indexBlock.right - m_indexBlock.left + 1;
        const int i = m_mergeIndex[std::size_t(row - m_indexBlock.top) * std::size_t(width)
                + std::size_t(col - m_indexBlock.left)];
        return i < 0 ? nullptr : &m_merges[std::size_t(i)];
    }
    for (const MergeItem &m : m_merges)
        if (m.contains(row, col))
            return &m;
    return nullptr;
}

// ---- cells -------------------------------------------------------------------------

const CellAttribute &Painting::attributeRecord(std::int32_t index) const
{
    // Without a source, or for a number the source does not know, the default record is used.
    if (m_attributes)
        if (const CellAttribute *a = m_attributes->attribute(index))
            return *a;
    return defaultCellAttribute();
}

Painting::CellData Painting::cellData(int row, int col) const
{
    CellData d;
    // Grid row 0 and column 0 are never stored, and slot col - 1 holds column col.
    if (row >= 1 && col >= 1) {
        if (const Row *r = m_sheet.rowOf(row))
            d.cell = r->cell(std::size_t(col) - 1);
    }
    // A position without a stored cell takes the sheet's default attribute for that position, so
    // empty cells still show their row's or column's look.
    const std::int32_t index =
            d.cell ? d.cell->attrIndex : m_sheet.positionDefaultAttribute(row, col);
    d.attr = &attributeRecord(index);
    // Kind 0 stands for no cell at all.
    d.kind = d.cell ? kindNumber(d.cell->kind) : 0;
    // A formula still without a result is content all the same: it stops run-on and shows
    // its formula text when formulas are displayed.
    if (d.cell && d.cell->formula && d.kind < 2)
        d.kind = kindNumber(CellKind::NumberFormula);
    return d;
}

bool Painting::rowHasMark(int row, std::uint8_t mark) const
{
    const Row *r = m_sheet.rowOf(row);
    return r && (r->marks & mark) != 0;
}

bool Painting::pinnedSideCol(int col) const
{
    // Only in grid mode 1, with side drawing 3 and at least three fixed columns, does grid column
    // 2 count as the pinned side column.
    return m_mode == 1 && m_in.colSideDrawing == 3 && col == 2 && m_fixedCols >= 3;
}

bool Painting::pinnedTotalRow(int row) const
{
    return m_mode == 1 && m_in.rowSideDrawing == 3 && row == 2 && m_fixedRows >= 3;
}

// Texts run on only within their own group: fixed columns, frozen columns, scrolling columns.
int Painting::colGroup(int col) const
{
    // For example, with 2 fixed columns and the last frozen column at 4, columns 0-1 are group 0,
    // columns 2-4 are group 1 and 5 on are group 2. There is no frozen group unless lastFrozenCol
    // reaches the first scrolling column.
    if (col < m_fixedCols)
        return 0;
    if (m_in.lastFrozenCol >= m_fixedCols && col <= m_in.lastFrozenCol)
        return 1;
    return 2;
}

CellBorders Painting::cellBorders(int row, int col) const
{
    CellBorders b;
    // A value from the cell-line callback replaces the attribute's borders for that cell. Without
    // one, the attribute's borders are used.
    if (m_in.cellLineItem) {
        if (auto item = m_in.cellLineItem(row, col))
            b = *item;
        else
            b = cellData(row, col).attr->borders;
    } else {
        b = cellData(row, col).attr->borders;
    }
    // The high byte is masked off, so the colours compare as 0x00BBGGRR and equal lines can merge
    // into one segment.
    for (BorderLine *line : { &b.left, &b.top, &b.right, &b.bottom })
        line->color &= 0xFFFFFF;
    return b;
}

// ---- the paint ---------------------------------------------------------------------

void Painting::run()
{
    // The passes paint over one another in this order: fills first, then grid lines and borders on
    // top, then texts and guides last.
    layOut();
    if (m_visCols.empty() || m_visRows.empty() || m_area.width() <= 0 || m_area.height() <= 0)
        return;
    indexMerges();
    m_canvas.setClip(m_area);
    drawBackgrounds();
    drawGridLines();
    drawBorders();
    drawTexts();
    drawGuides();
    m_canvas.clearClip();
}

// ---- backgrounds -------------------------------------------------------------------

Fill Painting::backgroundOf(int row, int col) const
{
    const CellData d = cellData(row, col);
    const CellAttribute &a = *d.attr;
    // Hatch codes outside 1-6 paint plain, as the attribute record allows.
    Fill own { a.backColor & 0xFFFFFF, a.backStyle >= 1 && a.backStyle <= 6 ? a.backStyle : 0,
        a.styleColor & 0xFFFFFF };
    const PaintState &s = m_in.state;
    // A printed page shows only the cells' own fills, and guide cells print blank, with no
    // selection or state colours.
    if (m_in.device.printing)
        return isGuide(row, col) ? Fill {} : own;
    const bool pointed = s.pointRange && s.pointRange->contains(row, col);
    const bool selected = s.selection && s.selection->contains(row, col);
    if (isGuide(row, col))
        return { selected ? kGuideSelected : s.fixedColor };
    // Fixed cells show their pointed or selected state before their own colour, and a not-added
    // row marks its fixed cells too.
    if (isFixed(row, col)) {
        if (pointed)
            return { kPointedCell };
        if (selected)
            return { kSelectedCell };
        return { rowHasMark(row, MarkNotAdded) ? kNotAddedRow : kFixedCell };
    }
    if (s.cutCopyRange && s.cutCopyRange->contains(row, col))
        return { kCutCopyCell };
    // In the normal cells, a non-white own colour wins over pointing, selection, backed colours
    // and the hidden tint. These apply only to white cells.
    if (own.color != kWhite)
        return own;
    if (pointed)
        own.color = kPointedCell;
    else if (selected)
        own.color = kSelectedCell;
    else if (auto backed = m_in.backedColor ? m_in.backedColor(row, col) : std::nullopt)
        own.color = *backed;
    else if (a.displayOptions & DisplayHidden)
        own.color = kHiddenCell;
    else if (rowHasMark(row, MarkNotAdded))
        own.color = kNotAddedRow;
    return own;
}

void Painting::drawBackgrounds()
{
    const auto paintFill = [&](const Rect &box, const Fill &f) {
        m_canvas.fillRect(box, f.color);
        if (f.hatch)
            m_canvas.fillHatch(box, static_cast<base::Hatch>(f.hatch), f.hatchColor);
    };
    // Runs of equal plain fills are built per row. For example, three white cells spanning 0-20,
    // 20-50 and 50-80 become one fill from 0 to 80. A hatch or a merge ends the run.
    for (int r : m_visRows) {
        // Plain neighbours of one colour share one fill.
        std::optional<Rect> run;
        Color runColor = 0;
        const auto flush = [&] {
            if (run)
                m_canvas.fillRect(*run, runColor);
            run.reset();
        };
        for (int c : m_visCols) {
            if (const MergeItem *m = mergeAt(r, c)) {
                flush();
                // A merge is filled once per paint, with its top-left cell's background, although
                // several visible cells reach it.
                char &filled = m_mergeFilled[std::size_t(mergeIndex(m))];
                if (!filled)
                    paintFill(mergeBox(*m), backgroundOf(m->top, m->left));
                filled = 1;
                continue;
            }
            const Fill f = backgroundOf(r, c);
            const Rect box = cellBox(r, c);
            if (f.hatch) {
                flush();
                paintFill(box, f);
                continue;
            }
            // The run grows only while boxes touch, so a hidden column between two cells starts a
            // new fill.
            if (run && runColor == f.color && run->right == box.left) {
                run->right = box.right;
                continue;
            }
            flush();
            run = box;
            runColor = f.color;
        }
        flush();
    }
}

// ---- grid lines --------------------------------------------------------------------

std::optional<GridLine> Painting::gridLineRight(int row, int col) const
{
    if (const MergeItem *m = mergeAt(row, col)) {
        // There is no line between two visible columns of the same merge. Its outer edges are
        // still drawn.
        const int next = m_resolver.nextVisibleCol(col);
        if (next >= 0 && mergeAt(row, next) == m)
            return std::nullopt;
    }
    if (pinnedSideCol(col))
        return gridLine(kPinnedLine);
    // The last fixed column gets the divider only with two or more fixed columns and no row/column
    // guide swap. Otherwise it gets a plain grid line.
    if (col == m_lastFixedCol)
        return gridLine(m_fixedCols >= 2 && !m_sheet.rcGuideSwap() ? kDividerLine : kGridLine);
    if (col == m_in.lastFrozenCol)
        return gridLine(kDividerLine);
    if (isFixed(row, col))
        return gridLine(kGridLine);
    // The lines setting applies only to normal cells: 0 hides them, 2 dots them, and any other
    // value draws them solid.
    switch (m_in.linesDrawing) {
    case 0:
        return std::nullopt;
    case 2:
        return GridLine { m_mode == 3 ? kLayoutGridLine : kGridLine, { 1, 1 } };
    default:
        return gridLine(m_mode == 3 ? kLayoutGridLine : kGridLine);
    }
}

std::optional<GridLine> Painting::gridLineBelow(int row, int col) const
{
    if (const MergeItem *m = mergeAt(row, col)) {
        const int next = m_resolver.nextVisibleRow(row);
        if (next >= 0 && mergeAt(next, col) == m)
            return std::nullopt;
    }
    if (pinnedTotalRow(row))
        return gridLine(kPinnedLine);
    if (row == m_lastFixedRow)
        return gridLine(m_fixedRows >= 2 && !m_sheet.rcGuideSwap() ? kDividerLine : kGridLine);
    if (row == m_in.lastFrozenRow)
        return gridLine(kDividerLine);
    // Aggregation and page-break marks only change lines below scrolling rows, and the aggregation
    // mark wins when a row has both.
    if (row >= m_fixedRows) {
        if (rowHasMark(row, MarkAggregationStart))
            return gridLine(kAggregationLine);
        if (rowHasMark(row, MarkPageBreak))
            return gridLine(kPageBreakLine);
    }
    if (isFixed(row, col))
        return gridLine(kGridLine);
    switch (m_in.linesDrawing) {
    case 0:
        return std::nullopt;
    case 2:
        return GridLine { m_mode == 3 ? kLayoutGridLine : kGridLine, { 1, 1 } };
    default:
        return gridLine(m_mode == 3 ? kLayoutGridLine : kGridLine);
    }
}

void Painting::drawGridLines()
{
    // Grid lines are a screen aid and never print. The borders are what print.
    if (m_in.device.printing)
        return;
    // Equal lines on consecutive cells of one line make one call.
    struct Run
    {
        bool active = false;
        int from = 0;
        int to = 0;
        GridLine line;
    };
    Run run;
    // Returning false means the line extended the run. Returning true means the caller must flush
    // the run and perhaps start a new one. A missing line always ends the run.
    const auto extend = [&](const std::optional<GridLine> &line, int from, int to) {
        if (line && run.active && run.line == *line && run.to == from) {
            run.to = to;
            return false;
        }
        return true; // the run ends here
    };
    for (int c : m_visCols) {
        // The line lies on the last pixel column of the cell, so it falls inside the cell's own
        // box.
        const int x = colX(c) + colWidth(c) - 1;
        const auto flush = [&] {
            if (run.active)
                m_canvas.drawVLine(x, run.from, run.to, 1, run.line.color, run.line.dash);
            run.active = false;
        };
        for (int r : m_visRows) {
            const std::optional<GridLine> line = gridLineRight(r, c);
            const int y = rowY(r);
            if (!extend(line, y, y + rowHeight(r)))
                continue;
            flush();
            if (line)
                run = { true, y, y + rowHeight(r), *line };
        }
        flush();
        // The pinned column also gets a line on its left edge, which no cell's right line covers.
        if (pinnedSideCol(c)) // its left edge lies on its own first pixel column
            m_canvas.drawVLine(colX(c), rowY(m_visRows.front()),
                    rowY(m_visRows.back()) + rowHeight(m_visRows.back()), 1, kPinnedLine, {});
    }
    for (int r : m_visRows) {
        const int y = rowY(r) + rowHeight(r) - 1;
        const auto flush = [&] {
            if (run.active)
                m_canvas.drawHLine(run.from, run.to, y, 1, run.line.color, run.line.dash);
            run.active = false;
        };
        for (int c : m_visCols) {
            const std::optional<GridLine> line = gridLineBelow(r, c);
            const int x = colX(c);
            if (!extend(line, x, x + colWidth(c)))
                continue;
            flush();
            if (line)
                run = { true, x, x + colWidth(c), *line };
        }
        flush();
        if (pinnedTotalRow(r))
            m_canvas.drawHLine(colX(m_visCols.front()),
                    colX(m_visCols.back()) + colWidth(m_visCols.back()), rowY(r), 1, kPinnedLine,
                    {});
    }
}

// ---- borders -----------------------------------------------------------------------

void Painting::stroke(const BorderSegment &segment, bool underlay)
{
    // A vertical line takes the horizontal unit, because its width runs across x.
    const BorderStroke s = borderStroke(
            segment.line.style, segment.vertical ? m_unitX : m_unitY, m_in.device.printing);
    if (s.kind == BorderStroke::Kind::None)
        return;
    // Reach the corner pixel before the first cell and half the width beyond both ends, so
    // that boxes close at their corners.
    const int half = (s.kind == BorderStroke::Kind::Double ? s.offset : 0) + (s.width - 1) / 2;
    const int from = segment.from - 1 - half;
    const int to = segment.to + half;
    const auto rule = [&](int at, int width, Color color, base::Dash dash) {
        if (segment.vertical)
            m_canvas.drawVLine(at, from, to, width, color, dash);
        else
            m_canvas.drawHLine(from, to, at, width, color, dash);
    };
    // White goes under dashed and double lines so that their gaps show white instead of the grid
    // line below. For a double line the white covers both rules and the space between them, 2 *
    // offset + 1 wide.
    if (underlay) {
        if (s.kind == BorderStroke::Kind::Dashed)
            rule(segment.at, s.width, kWhite, {});
        else if (s.kind == BorderStroke::Kind::Double)
            rule(segment.at, 2 * s.offset + 1, kWhite, {});
        return;
    }
    switch (s.kind) {
    case BorderStroke::Kind::None:
        return;
    case BorderStroke::Kind::Solid:
        rule(segment.at, s.width, segment.line.color, {});
        return;
    case BorderStroke::Kind::Dashed:
        rule(segment.at, s.width, segment.line.color, s.dash);
        return;
    case BorderStroke::Kind::Double:
        rule(segment.at - s.offset, s.width, segment.line.color, {});
        rule(segment.at + s.offset, s.width, segment.line.color, {});
        return;
    }
}

void Painting::drawBorders()
{
    // Codes that draw nothing never become segments, so blank codes leave the grid lines visible.
    const auto draws = [&](BorderLine line, int unit) {
        return borderStroke(line.style, unit, m_in.device.printing).kind
                != BorderStroke::Kind::None;
    };
    m_segments.clear();
    // Equal lines on consecutive cells of one edge line make one segment.
    const auto extend = [&](bool vertical, int at, int from, int to, BorderLine line) {
        if (!m_segments.empty()) {
            BorderSegment &last = m_segments.back();
            if (last.vertical == vertical && last.at == at && last.to == from
                    && last.line == line) {
                last.to = to;
                return;
            }
        }
        m_segments.push_back({ vertical, at, from, to, line });
    };

    // The edge before the block's first column (row) belongs to the block's first cells too.
    std::vector<int> cols;
    // The visible column before the block has the block's left edge as its right edge. It is
    // included so that the first cells' left borders are drawn too.
    if (const int before = m_resolver.prevVisibleCol(m_visCols.front());
            before >= 0 && before < m_block.left)
        cols.push_back(before);
    cols.insert(cols.end(), m_visCols.begin(), m_visCols.end());
    for (int c : cols) {
        const int x = colX(c) + colWidth(c) - 1;
        for (int r : m_visRows) {
            // Each shared edge is asked once, from the cell before it, so a line between two cells
            // is never drawn twice.
            const BorderLine line = m_resolver.rightEdge(r, c);
            if (draws(line, m_unitX))
                extend(true, x, rowY(r), rowY(r) + rowHeight(r), line);
        }
    }
    std::vector<int> rows;
    // The same is done for rows, for the block's top edge.
    if (const int before = m_resolver.prevVisibleRow(m_visRows.front());
            before >= 0 && before < m_block.top)
        rows.push_back(before);
    rows.insert(rows.end(), m_visRows.begin(), m_visRows.end());
    for (int r : rows) {
        const int y = rowY(r) + rowHeight(r) - 1;
        for (int c : m_visCols) {
            const BorderLine line = m_resolver.bottomEdge(r, c);
            if (draws(line, m_unitY))
                extend(false, y, colX(c), colX(c) + colWidth(c), line);
        }
    }
    // The white beneath dotted, dashed and double lines first, so that it never cuts into a
    // line crossing it.
    for (const BorderSegment &segment : m_segments)
        stroke(segment, true);
    // The lines are drawn after all underlays, so one segment's white never covers another's line.
    for (const BorderSegment &segment : m_segments)
        stroke(segment, false);
}

} // namespace detail

// ---- public ------------------------------------------------------------------------

int lineUnit(const PaintDevice &device, int ppi)
{
    // On screen every unit is one pixel. When printing, the unit is ppi × scale / 144, rounded and
    // at least 1. For example, at 288 ppi and a scale of 1, the unit is 2.
    if (!device.printing)
        return 1;
    const double unit = ppi * detail::safeScale(device.scale) / 144.0;
    return std::max(1, static_cast<int>(std::lround(std::clamp(unit, 0.0, 1e6))));
}

BorderStroke borderStroke(int code, int unit, bool printing)
{
    // A unit below 1 counts as 1, so every style keeps a width.
    unit = std::max(1, unit);
    BorderStroke s;
    switch (code) {
    case BorderNone:
    case BorderBlank240:
    case BorderBlank254:
    case BorderUnset:
        return s;
    case BorderDotted:
    case BorderDashed: {
        s.kind = BorderStroke::Kind::Dashed;
        s.width = detail::oddWidth(unit);
        if (!printing) {
            // On screen, dotted lines alternate single pixels and dashed lines use 4 units. On
            // paper the dash is one pixel shorter and the gap one pixel longer. For example,
            // dotted at unit 4 gives a length of 6, so the dash is {5, 7}.
            s.dash = code == BorderDotted ? base::Dash { 1, 1 } : base::Dash { 4 * unit, 4 * unit };
        } else {
            // Printer dashes: length L less one pixel, gaps one pixel longer.
            const int length =
                    code == BorderDotted ? static_cast<int>(std::lround(1.5 * unit)) : 4 * unit;
            s.dash = { std::max(1, length - 1), length + 1 };
        }
        return s;
    }
    case BorderThick:
        s.kind = BorderStroke::Kind::Solid;
        s.width = detail::oddWidth(3 * unit);
        return s;
    case BorderHeavy:
        s.kind = BorderStroke::Kind::Solid;
        s.width = detail::oddWidth(5 * unit);
        return s;
    case BorderDouble:
        s.kind = BorderStroke::Kind::Double;
        s.width = detail::oddWidth(unit);
        // A double line is drawn as two rules at ±offset around the edge, one unit apart from it.
        s.offset = unit;
        return s;
    // Any code not listed here, including thin, draws a solid line one unit wide.
    default: // thin (18) and every code without a style of its own
        s.kind = BorderStroke::Kind::Solid;
        s.width = detail::oddWidth(unit);
        return s;
    }
}

CellPainter::CellPainter(
        const Sheet &sheet, const CellAttributeSource *attributes, base::TextMeasurer &measurer)
    : m_sheet(sheet), m_attributes(attributes), m_measurer(measurer)
{
}

CellPainter::~CellPainter() = default;

void CellPainter::paint(base::Canvas &canvas, const PaintInput &input)
{
    // Each paint builds a new Painting that shares the painter's merge list and prefix buffers, so
    // those vectors are reused from call to call.
    detail::Painting painting(
            m_sheet, m_attributes, m_measurer, canvas, input, m_merges, m_colPrefix, m_rowPrefix);
    painting.run();
}

std::vector<MergeItem> CellPainter::validMerges(const Sheet &sheet)
{
    std::vector<MergeItem> valid;
    for (const MergeItem &m : sheet.merges().items()) {
        // Merges with inverted corners are dropped.
        if (m.left > m.right || m.top > m.bottom)
            continue;
        // Merges that touch the fixed rows or columns, or reach past the sheet, are dropped as
        // well.
        if (m.left < sheet.fixedCols() || m.top < sheet.fixedRows() || m.right >= sheet.colCount()
                || m.bottom >= sheet.rowCount())
            continue;
        // The first merge in list order wins. For example, a merge over columns 1-3 is kept, and a
        // later one over columns 2-4 that overlaps it is dropped.
        bool claimed = false;
        for (const MergeItem &earlier : valid)
            claimed = claimed || earlier.intersects(m);
        if (!claimed)
            valid.push_back(m);
    }
    return valid;
}

} // namespace kesta::sheet
