// ExtGrid: pointer gestures (selecting, pointing at cells for a formula, sizing and moving
// rows and columns, double clicks) and the pure rules behind sizing and moving.
//
// Drag states: None -> (press) Selecting | SelectingRows | SelectingColumns | Pointing |
// PointingPartner | SizingColumn | SizingRow | MovingRows | MovingColumns -> (release) None.
// A move drop may leave a pending move for the widget to ask about (finishMove).
#include "sheet/ext_grid.hpp"

#include "sheet/edit_controller.hpp"

#include <algorithm>

namespace kesta::sheet {

// A length under one pixel returns the old extent negated, so a positive extent becomes negative;
// a zero or negative one comes back unchanged. For example, 80 dragged to 0 pixels gives -80. Any
// other length gives at least 1.
int draggedExtent(int extentBefore, long long pixels, long double ppi, long double zoom)
{
    if (pixels < 1)
        return extentBefore > 0 ? -extentBefore : extentBefore;
    return std::max(1, pixelsToExtent(pixels, ppi, zoom));
}

// A drop is valid only when the matching moving option is on, the selection is of whole rows or
// columns of that axis within the data range, and the target is a data item outside the selection.
// Otherwise the plan returns before valid is set.
MovePlan planMoveDrop(const ExtGrid &grid, bool rows, int target)
{
    MovePlan plan;
    plan.rows = rows;
    const Selection &s = grid.selection();
    const GridBounds b = grid.bounds();
    const int first = rows ? s.rect.top : s.rect.left;
    const int last = rows ? s.rect.bottom : s.rect.right;
    const int lo = rows ? b.firstDataRow() : b.firstDataCol();
    const int hi = rows ? b.lastRow() : b.lastCol();
    const bool allowed = rows ? grid.hasOption(goRowMoving) && s.kind == SelectionKind::Rows
                              : grid.hasOption(goColMoving) && s.kind == SelectionKind::Columns;
    if (!allowed || first < lo || last > hi || first > last)
        return plan;
    if (target < lo || target > hi || (target >= first && target <= last))
        return plan;
    plan.valid = true;
    plan.from = first;
    plan.count = last - first + 1;
    plan.to = target;
    // Only row moves can ask, and only when onMovingAction is set; column moves always go ahead at
    // once.
    plan.ask = rows && static_cast<bool>(grid.onMovingAction);
    return plan;
}

// Maps any pointer position to a data cell so drags keep going outside the data.
GridPoint ExtGrid::dataCellNear(int x, int y) const
{
    using Region = AxisGeometry::Region;
    const GridGeometry &g = geometry();
    const auto nearest = [](const AxisGeometry &axis, int p, int first) {
        Region region = Region::None;
        const int item = axis.itemAt(p, first, &region);
        if (item >= 0 && (region == Region::Frozen || region == Region::Scrolling))
            return item;
        // Outside the data: the shown data item nearest to that side of the view.
        const int lo = axis.setup().fixed;
        const int hi = axis.count() - 1;
        // Before the scrolling area, over the fixed items or the frozen part, the first shown
        // frozen item wins, else the shown item from the normalized first.
        if (p < axis.scrollStart()) {
            const int frozen = axis.shownFrom(lo, 1, lo, axis.firstScrolling() - 1);
            return frozen >= 0 ? frozen : axis.nearestShown(axis.normalizeFirst(first), 1, lo, hi);
        }
        // Past the area's start, the last fully visible scrolling item wins, else the nearest
        // shown item back from the normalized first.
        const int last = axis.lastFullyVisible(first);
        return last >= 0 ? last : axis.nearestShown(axis.normalizeFirst(first), -1, lo, hi);
    };
    return GridPoint { nearest(g.rows, y, topRow()), nearest(g.cols, x, leftCol()) };
}

bool ExtGrid::pointerPress(int x, int y, unsigned modifiers)
{
    // The focus handler's answer is returned on every path. The drag and any unanswered pending
    // move are dropped on every press.
    const bool takeFocus = onFocusHandler ? onFocusHandler(*this, true) : true;
    m_drag = Drag {};
    m_pendingMove = MovePlan {};
    const HitResult hit = hitTest(x, y);
    const bool shift = (modifiers & ModShift) != 0;

    // A detail sheet points into its partner's editor.
    ExtGrid *partner = referenceMode() == 3 ? referencePartner() : nullptr;
    // Pointing into a partner's editor is tested before the grid's own editor.
    if (hit.kind == HitKind::DataCell && partner && partner != this && partner->isEditing()
            && partner->editor().isPointModePending()) {
        partner->editor().pointAt(*this, hit.row, hit.col, shift);
        m_drag = Drag { DragKind::PointingPartner, hit.row, hit.col };
        return takeFocus;
    }
    if (isEditing()) {
        if (hit.kind == HitKind::DataCell && m_editor->isPointModePending()) {
            m_editor->pointAt(*this, hit.row, hit.col, shift);
            m_drag = Drag { DragKind::Pointing, hit.row, hit.col };
            return takeFocus;
        }
        // A press outside the grid, or an editor that refuses to close, ends handling with the
        // editor left as it is.
        if (hit.kind == HitKind::Outside || !hideEditor(true))
            return takeFocus;
    }

    switch (hit.kind) {
    case HitKind::ColBorder:
        if (hasOption(goColSizing))
            m_drag = Drag { DragKind::SizingColumn, -1, hit.col, x, colPixels(hit.col),
                colMmm(hit.col) };
        break;
    case HitKind::RowBorder:
        if (hasOption(goRowSizing))
            m_drag = Drag { DragKind::SizingRow, hit.row, -1, y, rowPixels(hit.row),
                rowMmm(hit.row) };
        break;
    case HitKind::Corner:
        selectEverything();
        break;
    case HitKind::GuideCell:
        // Column 0 is the row guide. A press inside the selected whole rows without Shift starts a
        // move; any other press selects rows. With Shift and a row selection, it keeps the old
        // anchor.
        if (hit.col == 0) {
            const bool inRows = m_selection.kind == SelectionKind::Rows
                    && hit.row >= m_selection.rect.top && hit.row <= m_selection.rect.bottom;
            if (inRows && hasOption(goRowMoving) && !shift) {
                m_drag = Drag { DragKind::MovingRows, hit.row, -1 };
                break;
            }
            const int anchor = shift && m_selection.kind == SelectionKind::Rows
                    ? m_selection.anchor.row
                    : hit.row;
            selectWholeRows(anchor, hit.row);
            m_drag = Drag { DragKind::SelectingRows, anchor, -1 };
        } else {
            const bool inCols = m_selection.kind == SelectionKind::Columns
                    && hit.col >= m_selection.rect.left && hit.col <= m_selection.rect.right;
            if (inCols && hasOption(goColMoving) && !shift) {
                m_drag = Drag { DragKind::MovingColumns, -1, hit.col };
                break;
            }
            const int anchor = shift && m_selection.kind == SelectionKind::Columns
                    ? m_selection.anchor.col
                    : hit.col;
            selectWholeColumns(anchor, hit.col);
            m_drag = Drag { DragKind::SelectingColumns, -1, anchor };
        }
        break;
    case HitKind::DataCell:
        // Shift extends only with range selection on, and only range selection starts a dragging
        // selection.
        if (!canStartSelection())
            break;
        if (shift && hasOption(goRangeSelect))
            extendSelectionTo(hit.row, hit.col);
        else
            setCurrentCell(hit.row, hit.col);
        if (hasOption(goRangeSelect))
            m_drag = Drag { DragKind::Selecting, hit.row, hit.col };
        break;
    default:
        break;
    }
    return takeFocus;
}

void ExtGrid::pointerMove(int x, int y)
{
    // Sizing and moving drags ignore moves; dragToCell acts only on selecting and pointing drags.
    dragToCell(dataCellNear(x, y));
}

void ExtGrid::dragToCell(GridPoint cell)
{
    // Cells outside the data are ignored, so a drag never extends to guide cells.
    if (!bounds().isData(cell.row, cell.col))
        return;
    switch (m_drag.kind) {
    case DragKind::Selecting:
        extendSelectionTo(cell.row, cell.col);
        break;
    case DragKind::SelectingRows:
        selectWholeRows(m_drag.row, cell.row);
        break;
    case DragKind::SelectingColumns:
        selectWholeColumns(m_drag.col, cell.col);
        break;
    case DragKind::Pointing:
        if (isEditing())
            m_editor->pointAt(*this, cell.row, cell.col, true);
        break;
    case DragKind::PointingPartner:
        if (ExtGrid *partner = referencePartner(); partner && partner->isEditing())
            partner->editor().pointAt(*this, cell.row, cell.col, true);
        break;
    default:
        break;
    }
}

void ExtGrid::pointerRelease(int x, int y)
{
    // The drag is cleared before acting, so the width and height setters and finishMove run with
    // no drag in progress.
    const Drag drag = m_drag;
    m_drag = Drag {};
    switch (drag.kind) {
    case DragKind::SizingColumn: {
        // The new length is the start length plus the pointer's travel. For example, 64 pixels
        // started at x 100 and released at x 80 gives 44 pixels.
        const long long px = static_cast<long long>(drag.startLength) + (x - drag.startPixel);
        setColWidth(drag.col, draggedExtent(drag.startExtent, px, m_ppiX, m_zoom));
        colRowSized(false);
        break;
    }
    case DragKind::SizingRow: {
        const long long px = static_cast<long long>(drag.startLength) + (y - drag.startPixel);
        setRowHeight(drag.row, draggedExtent(drag.startExtent, px, m_ppiY, m_zoom));
        colRowSized(true);
        break;
    }
    case DragKind::MovingRows:
    case DragKind::MovingColumns: {
        const bool rows = drag.kind == DragKind::MovingRows;
        const HitResult hit = hitTest(x, y);
        const int target = rows ? hit.row : hit.col;
        const MovePlan plan =
                hit.kind == HitKind::Outside ? MovePlan {} : planMoveDrop(*this, rows, target);
        if (!plan.valid)
            break;
        // When the plan asks, it stays pending until the widget calls finishMove with the user's
        // answer.
        m_pendingMove = plan;
        if (!plan.ask)
            finishMove(MoveAnswer::Move);
        break;
    }
    default:
        break;
    }
}

void ExtGrid::finishMove(MoveAnswer answer)
{
    // Taking and clearing the plan first makes a second call do nothing.
    const MovePlan plan = m_pendingMove;
    m_pendingMove = MovePlan {};
    if (!plan.valid || answer == MoveAnswer::Cancel)
        return;
    // Columns are always moved, even for a Copy answer; only rows can be copied.
    if (!plan.rows)
        moveColumns(plan.from, plan.to, plan.count);
    else if (answer == MoveAnswer::Copy)
        copyRows(plan.from, plan.to, plan.count);
    else
        moveRows(plan.from, plan.to, plan.count);
}

void ExtGrid::autoScrollStep(int x, int y)
{
    switch (m_drag.kind) {
    case DragKind::Selecting:
    case DragKind::SelectingRows:
    case DragKind::SelectingColumns:
    case DragKind::Pointing:
        break;
    default:
        return;
    }
    const GridGeometry &g = geometry();
    // The pointer left the area backwards when it is before scrollStart, over the fixed or frozen
    // part too. Each call scrolls by one shown item on each axis it has left.
    const int rowStep = y < g.rows.scrollStart() ? -1 : y >= g.rows.scrollEnd() ? 1 : 0;
    const int colStep = x < g.cols.scrollStart() ? -1 : x >= g.cols.scrollEnd() ? 1 : 0;
    if (rowStep == 0 && colStep == 0)
        return;
    setTopLeft(g.rows.scrollBy(topRow(), rowStep), g.cols.scrollBy(leftCol(), colStep));
    // The drag reaches the first or last fully shown cell on the side the pointer left.
    const GridGeometry &now = geometry();
    // Geometry is read again after setTopLeft. Backwards, the drag goes to the new first item;
    // forwards, to the last fully visible one, or the first when none is.
    GridPoint cell = dataCellNear(x, y);
    if (rowStep != 0) {
        const int row = rowStep < 0 ? topRow() : now.rows.lastFullyVisible(topRow());
        cell.row = row >= 0 ? row : topRow();
    }
    if (colStep != 0) {
        const int col = colStep < 0 ? leftCol() : now.cols.lastFullyVisible(leftCol());
        cell.col = col >= 0 ? col : leftCol();
    }
    dragToCell(cell);
}

void ExtGrid::doubleClick(int x, int y)
{
    const HitResult hit = hitTest(x, y);
    if (hit.kind != HitKind::DataCell)
        return;
    // A double-click handler that returns true takes the event, and no editor is opened.
    if (onGridDblClick && onGridDblClick(*this, m_selection.rect))
        return;
    if (!isEditing() && hasOption(goEditing))
        editor().open();
}

} // namespace kesta::sheet
