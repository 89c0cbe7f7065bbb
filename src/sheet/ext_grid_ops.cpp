// ExtGrid: the virtual operations, cell geometry and colours, hit tests and the keyboard.
#include "sheet/ext_grid.hpp"

#include "sheet/edit_controller.hpp"

#include <algorithm>
#include <cmath>

namespace kesta::sheet {

namespace {

// Screen colours of cell states (0xRRGGBB as written in colour tables).
constexpr std::uint32_t kScreenGuideSelected = rgbColour(0xFFC070);
// Background of a selected cell on the guide row or column, that is, a fixed cell in row 0 or
// column 0.
constexpr std::uint32_t kScreenFixedPlain = rgbColour(0xF4F4F8);
// Used for fixed cells of a not-added row, and for white data cells in such a row that nothing
// else colours.
constexpr std::uint32_t kScreenNotAdded = rgbColour(0xFFFFCF);
constexpr std::uint32_t kScreenSelected = rgbColour(0xE8E8EF);
constexpr std::uint32_t kScreenSelectedPointing = rgbColour(0xEFE8FF);
constexpr std::uint32_t kScreenCutCopy = rgbColour(0xE4F4F0);
constexpr std::uint32_t kScreenHiddenCell = rgbColour(0xD8FFD8);
// A bare value, not passed through rgbColour. It is compared with the attribute background after
// that background's top byte is masked off. Only a data cell whose background equals it exactly
// gets state colours.
constexpr std::uint32_t kScreenWhite = 0xFFFFFF;

// A border is grabbed this many pixels either side of its line.
constexpr int kBorderGrab = 3;

} // namespace

// ---- Virtual operations ----

bool ExtGrid::applyLayout(int layoutIndex)
{
    // layoutShape is an optional hook. If it is not set, or it returns no shape for this index,
    // nothing changes and the call reports false.
    const std::optional<LayoutShape> shape = layoutShape ? layoutShape(layoutIndex) : std::nullopt;
    if (!shape)
        return false;
    m_layoutIndex = layoutIndex;
    setGridDrawMode(shape->gridDrawMode);
    // At least one data column is kept beside the fixed ones. For example, 1 fixed column and a
    // shape with colCount 0 give 2 columns.
    setColCount(m_fixedCols + std::max(shape->colCount, 1));
    setLayoutMode(true, true);
    return true;
}

void ExtGrid::setLayoutMode(bool on, bool redraw)
{
    m_layoutMode = on;
    // Flagged after every mode switch, so cached geometry is not trusted across a change of layout
    // mode.
    m_geometryDirty = true;
    if (redraw)
        invalidateAll();
}

std::unique_ptr<EditController> ExtGrid::createEditor()
{
    return std::make_unique<EditController>(*this);
}

bool ExtGrid::canEditShow() const
{
    // The editor needs the goEditing option and either focus or always-active. Without them no
    // reference mode opens it.
    if (!hasOption(goEditing) || !(m_focused || m_alwaysActive))
        return false;
    // referenceMode 2 skips the sheet-level edit check; any other mode needs canEditSheet(true).
    return referenceMode() == 2 || canEditSheet(true);
}

// Default hooks: there is no edit text, every commit is accepted, and moves or copies of rows and
// columns do nothing.
std::string ExtGrid::getEditText(int, int) const
{
    return {};
}

bool ExtGrid::commitEdit(int, int, bool, const std::string &)
{
    return true;
}

void ExtGrid::moveColumns(int, int, int) { }
void ExtGrid::moveRows(int, int, int) { }
void ExtGrid::copyRows(int, int, int) { }

void ExtGrid::selectionChanged(int col, int row)
{
    if (onSelectChange)
        onSelectChange(*this, col, row);
}

void ExtGrid::pointModeChanged()
{
    invalidateAll();
}

bool ExtGrid::canEditSheet(bool) const
{
    return true;
}

void ExtGrid::setColumnWidths(const GridRect &, int) { }
void ExtGrid::setRowHeights(const GridRect &, int) { }

int ExtGrid::colMmm(int col) const
{
    // Out-of-range columns give extent 0, which extentToPixels turns into 0 pixels, like a hidden
    // column. Fixed columns take fixedColExtent; data columns take the sparse list.
    if (col < 0 || col >= m_colCount)
        return 0;
    return col < m_fixedCols ? fixedColExtent(col) : m_colExtents.extent(col);
}

int ExtGrid::rowMmm(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return 0;
    return row < m_fixedRows ? fixedRowExtent(row) : m_rowExtents.extent(row);
}

int ExtGrid::rowPixels(int row) const
{
    // For example, a row of 500 (hundredths of a mm) at 96 ppi and zoom 1 gives 500 x 96 / 2540 =
    // 18.9, so 19 pixels.
    return extentToPixels(rowMmm(row), m_ppiY, m_zoom);
}

bool ExtGrid::anyColVisible(int from, int to) const
{
    // The range is clipped to the existing columns. A reversed range, or a grid with no columns,
    // returns false.
    for (int c = std::max(from, 0); c <= std::min(to, m_colCount - 1); ++c) {
        if (colVisible(c))
            return true;
    }
    return false;
}

void ExtGrid::defaultWidthChanged()
{
    geometryChanged();
}

void ExtGrid::defaultHeightChanged()
{
    geometryChanged();
}

void ExtGrid::editingChanged(bool) { }

bool ExtGrid::hideEditor(bool commit)
{
    // Having no editor open counts as success. With commit, the result is the editor's own commit
    // result. Without it, the edit is discarded and true is returned.
    if (!isEditing())
        return true;
    if (commit)
        return m_editor->commit();
    m_editor->close();
    return true;
}

void ExtGrid::writeClipboardItems(base::TaggedWriter &) const { }
int ExtGrid::readClipboardItem(std::uint16_t, std::string_view)
{
    return 0;
}
void ExtGrid::writeUndoItems(base::TaggedWriter &) const { }
int ExtGrid::readUndoItem(std::uint16_t, std::string_view)
{
    return 0;
}

CellColours ExtGrid::cellColours(int row, int col, unsigned stateFlags,
        const CellColours &attribute, bool hiddenByAttribute, bool notAddedRow) const
{
    // Attribute colours are masked to 24 bits. Printing uses them as they are, with no state
    // colours.
    CellColours own = attribute;
    own.background &= 0xFFFFFF;
    own.styleColour &= 0xFFFFFF;
    if (stateFlags & StatePrinting)
        return own;
    const bool selected = (stateFlags & StateSelected) != 0;
    const std::uint32_t selectedColour =
            pointModeShown() ? kScreenSelectedPointing : kScreenSelected;
    // Precedence: fixed-cell colours, then the cut/copy mark, then a non-white attribute
    // background. Only after these come selection, the onBackedColor hook, hidden-by-attribute and
    // not-added.
    CellColours out;
    if (stateFlags & StateFixed) {
        // Guide cells (row 0 or column 0) use the configurable m_fixedColor. Other fixed cells use
        // the fixed screen colours.
        if (row == 0 || col == 0)
            out.background = selected ? kScreenGuideSelected : m_fixedColor;
        else if (selected)
            out.background = selectedColour;
        else
            out.background = notAddedRow ? kScreenNotAdded : kScreenFixedPlain;
        return out;
    }
    if (stateFlags & StateCutCopy) {
        out.background = kScreenCutCopy;
        return out;
    }
    // A data cell with its own non-white background keeps it even when selected. This also returns
    // before the hook is asked.
    if (own.background != kScreenWhite)
        return own;
    out = own;
    std::uint32_t handled = 0;
    if (selected)
        out.background = selectedColour;
    else if (onBackedColor && onBackedColor(const_cast<ExtGrid &>(*this), row, col, handled))
        out.background = handled & 0xFFFFFF;
    else if (hiddenByAttribute)
        out.background = kScreenHiddenCell;
    else if (notAddedRow)
        out.background = kScreenNotAdded;
    return out;
}

bool ExtGrid::setZoom(long double factor)
{
    // Zoom is refused while printing, and for NaN, infinite, zero or negative factors. Other
    // values are clamped to kMinZoom..kMaxZoom rather than refused.
    if (m_printing || !std::isfinite(factor) || factor <= 0)
        return false;
    m_zoom = std::clamp(factor, kMinZoom, kMaxZoom);
    geometryChanged();
    return true;
}

void ExtGrid::prepareDrawArea() { }
void ExtGrid::calcPageCells() { }
void ExtGrid::calcPrintExtents() { }
bool ExtGrid::nextPrintRange(bool)
{
    return false;
}

std::optional<std::string> ExtGrid::displayTextOf(int, int) const
{
    return std::nullopt;
}

bool ExtGrid::showsInCell(unsigned displayFlags) const
{
    constexpr unsigned kDisplayInsideCell = 4;
    // m_displayInCell turns in-cell display on for every cell; otherwise bit value 4 of
    // displayFlags decides per call.
    return m_displayInCell || (displayFlags & kDisplayInsideCell) != 0;
}

bool ExtGrid::canEditCell(int row, int col) const
{
    if (onCanEditCell)
        return onCanEditCell(const_cast<ExtGrid &>(*this), row, col);
    return true;
}

int ExtGrid::editKind(int row, int col, bool, const std::string &) const
{
    // Yields 2 for an editable cell and 0 otherwise, with editability decided by canEditCell.
    return canEditCell(row, col) ? 2 : 0;
}

int ExtGrid::rowImageIndex(int row) const
{
    const int kind = rowKind(row);
    // A kind outside 0..m_rowImageCount-1 falls back to image 0. For example, kind 5 with 3 images
    // gives 0, and so does any kind when there are no images.
    return kind >= 0 && kind < m_rowImageCount ? kind : 0;
}

void ExtGrid::cellChanged(int row, int col)
{
    repaintCell(row, col);
}

void ExtGrid::repaintCell(int row, int col)
{
    invalidateCell(row, col);
}

void ExtGrid::rowKindChanged(int row, int)
{
    invalidateRow(row);
}

void ExtGrid::beforeChange(int, const GridRect &) { }
void ExtGrid::afterChange(int, const GridRect &) { }

CellBox ExtGrid::cellGeometry(int row, int col) const
{
    const GridGeometry &g = geometry();
    const MergeIndex merges = mergeIndex();
    CellBox box;
    // A cell inside a merge is widened to the whole merged rectangle, so every cell of a merge
    // gets the same box.
    box.cells = merges.cellRect(row, col);
    // Positions are relative to the first scrolled column and row. They are summed in long long
    // and narrowed to int only for the rectangle.
    const long long x = g.cols.position(box.cells.left, leftCol());
    const long long y = g.rows.position(box.cells.top, topRow());
    const long long w = g.cols.span(box.cells.left, box.cells.right);
    const long long h = g.rows.span(box.cells.top, box.cells.bottom);
    box.pixels = base::Rect { static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + w),
        static_cast<int>(y + h) };
    return box;
}

void ExtGrid::colRowSized(bool rows)
{
    // The grid is marked modified before the hook runs, so the hook already sees it as modified.
    m_modified = true;
    if (onColRowSized)
        onColRowSized(*this, rows);
}

bool ExtGrid::beginPrint(long double, long double, int, int, const base::Rect &)
{
    return false;
}

void ExtGrid::endPrint() { }

bool ExtGrid::printPage(base::Canvas &)
{
    return false;
}

std::optional<CellBorders> ExtGrid::cellLineItem(int row, int col) const
{
    if (!onCellLineItem)
        return std::nullopt;
    bool status = false;
    const CellBorders lines = onCellLineItem(const_cast<ExtGrid &>(*this), row, col, status);
    // Borders count only when the hook sets status; otherwise the cell has no line item, whatever
    // the hook returned.
    return status ? std::optional<CellBorders>(lines) : std::nullopt;
}

std::string ExtGrid::referenceText(int, int, RefKind, int) const
{
    return {};
}

int ExtGrid::rowKind(int) const
{
    return 0;
}

const MergeList &ExtGrid::gridMerges() const
{
    // A function-local static, so the returned reference stays valid for callers.
    static const MergeList kNone;
    return kNone;
}

void ExtGrid::clearSelectionValues() { }
void ExtGrid::clipboardCommand(ClipboardCommand) { }
void ExtGrid::closeUndoStep(int, int) { }

// ---- Hit tests ----

HitResult ExtGrid::borderHit(int x, int y, int row, int col, AxisGeometry::Region rowRegion,
        AxisGeometry::Region colRegion) const
{
    using Region = AxisGeometry::Region;
    const GridGeometry &g = geometry();
    const auto isData = [](Region r) { return r == Region::Frozen || r == Region::Scrolling; };
    // The last shown data item whose grid line (its last pixel) lies within reach of p.
    const auto near = [&](const AxisGeometry &axis, int p, int first) {
        int best = -1;
        int bestDistance = kBorderGrab + 1;
        for (const int probe : { p, p - kBorderGrab - 1, p + kBorderGrab }) {
            Region region = Region::None;
            const int item = axis.itemAt(probe, first, &region);
            if (item < 0 || !isData(region))
                continue;
            const long long line = axis.position(item, first) + axis.pixels(item) - 1;
            const int distance =
                    static_cast<int>(std::min<long long>(std::llabs(line - p), kBorderGrab + 1));
            if (distance < bestDistance) {
                best = item;
                bestDistance = distance;
            }
        }
        return best;
    };
    // Column borders are grabbed only on fixed rows, and row borders only on fixed columns.
    // Columns are tested first, so where both match, as in the corner, the column border wins.
    if (rowRegion == Region::Fixed && row >= 0) {
        const int c = near(g.cols, x, leftCol());
        if (c >= 0)
            return HitResult { HitKind::ColBorder, row, c };
    }
    if (colRegion == Region::Fixed && col >= 0) {
        const int r = near(g.rows, y, topRow());
        if (r >= 0)
            return HitResult { HitKind::RowBorder, r, col };
    }
    return HitResult {};
}

HitResult ExtGrid::hitTest(int x, int y) const
{
    using Region = AxisGeometry::Region;
    const GridGeometry &g = geometry();
    Region colRegion = Region::None;
    Region rowRegion = Region::None;
    const int col = g.cols.itemAt(x, leftCol(), &colRegion);
    const int row = g.rows.itemAt(y, topRow(), &rowRegion);
    const HitResult border = borderHit(x, y, row, col, rowRegion, colRegion);
    // Borders take priority over the cell under the pointer. A point outside any item on either
    // axis hits nothing.
    if (border.kind != HitKind::Outside)
        return border;
    if (col < 0 || row < 0)
        return HitResult {};
    if (colRegion == Region::Pinned || rowRegion == Region::Pinned)
        return HitResult { HitKind::Pinned, row, col };
    if (row == 0 && col == 0)
        return HitResult { HitKind::Corner, row, col };
    const bool fixedRow = row < m_fixedRows;
    const bool fixedCol = col < m_fixedCols;
    // Guide cells are row 0 outside the fixed columns, or column 0 outside the fixed rows. Other
    // fixed-row or fixed-column cells are plain fixed cells.
    if ((row == 0 && !fixedCol) || (col == 0 && !fixedRow))
        return HitResult { HitKind::GuideCell, row, col };
    if (fixedRow || fixedCol)
        return HitResult { HitKind::FixedCell, row, col };
    return HitResult { HitKind::DataCell, row, col };
}

// ---- Keyboard ----

KeyOutcome ExtGrid::keyDown(const KeyPress &key)
{
    if (isEditing())
        return m_editor->editorKey(key);
    const MergeIndex merges = mergeIndex();
    const GridGeometry &g = geometry();
    const NavResult r = navigate(navState(), key, navContext(g, merges));
    KeyOutcome out;
    out.handled = r.handled;
    // The new navigation state is applied before the commands run, so opening the editor or
    // clearing acts on the moved selection.
    applyNavState(r.state);
    for (const NavCommand command : r.commands) {
        switch (command) {
        case NavCommand::OpenEditor:
            editor().open();
            break;
        case NavCommand::OpenEditorWithText:
            editor().open(r.editorText);
            break;
        case NavCommand::Delete:
            // Delete clears values only if the sheet is editable in this non-edit context; the key
            // may still count as handled.
            if (canEditSheet(false))
                clearSelectionValues();
            break;
        case NavCommand::CancelCutCopy:
            clipboardCommand(ClipboardCommand::CancelCutCopy);
            break;
        case NavCommand::Copy:
            clipboardCommand(ClipboardCommand::Copy);
            break;
        case NavCommand::Cut:
            clipboardCommand(ClipboardCommand::Cut);
            break;
        case NavCommand::Paste:
            clipboardCommand(ClipboardCommand::Paste);
            break;
        case NavCommand::FocusNext:
            // Focus changes are reported to the caller rather than carried out here.
            out.focusNext = true;
            break;
        case NavCommand::FocusPrevious:
            out.focusPrevious = true;
            break;
        }
    }
    return out;
}

} // namespace kesta::sheet
