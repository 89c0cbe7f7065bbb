// ExtGrid: properties, extents, geometry, scrolling, frozen panes, selection and repaints.
// The virtual operations and the keyboard are in ext_grid_ops.cpp, pointer gestures in
// grid_pointer.cpp.
#include "sheet/ext_grid.hpp"

#include "sheet/edit_controller.hpp"

#include <algorithm>
#include <cmath>

namespace kesta::sheet {

// The first data cell becomes current with an empty MergeIndex and without row selection; with the
// default 3 fixed rows and columns that is cell (3, 3).
ExtGrid::ExtGrid()
{
    m_selection = selectCell(bounds(), MergeIndex(), GridPoint { m_fixedRows, m_fixedCols }, false);
}

ExtGrid::~ExtGrid() = default;

// ---- Properties ----

void ExtGrid::setColCount(int cols)
{
    // At least one data column stays beyond the fixed ones, and the total stays within
    // kMaxGridCols. For example, with 3 fixed columns, setColCount(0) gives 4 and setColCount(100)
    // gives 63. An unchanged count returns before any hook or repaint.
    const int value = std::clamp(cols, m_fixedCols + 1, kMaxGridCols);
    if (value == m_colCount)
        return;
    m_colCount = value;
    // clampToGrid runs before gridSizeChanged, so a derived grid already sees the selection,
    // freeze and scroll inside the new size. geometryChanged then marks the geometry dirty and
    // repaints.
    clampToGrid();
    gridSizeChanged();
    geometryChanged();
}

void ExtGrid::setRowCount(int rows)
{
    // Same rule for rows: fixedRows + 1 up to kMaxGridRows, so 3 fixed rows allow 4 to 1003.
    const int value = std::clamp(rows, m_fixedRows + 1, kMaxGridRows);
    if (value == m_rowCount)
        return;
    m_rowCount = value;
    clampToGrid();
    gridSizeChanged();
    geometryChanged();
}

void ExtGrid::setFixedCols(int cols)
{
    // The fixed count may reach kMaxGridCols - 1. The total only grows, to keep one data column,
    // and is never reduced here. There is no early return, so even an unchanged value resets the
    // scroll and selection.
    m_fixedCols = std::clamp(cols, 0, kMaxGridCols - 1);
    m_colCount = std::max(m_colCount, m_fixedCols + 1);
    fixedAreaChanged();
}

void ExtGrid::setFixedRows(int rows)
{
    // Rows follow the same rule as setFixedCols: the row count grows to keep one data row.
    m_fixedRows = std::clamp(rows, 0, kMaxGridRows - 1);
    m_rowCount = std::max(m_rowCount, m_fixedRows + 1);
    fixedAreaChanged();
}

void ExtGrid::fixedAreaChanged()
{
    // A new fixed area starts over: first data cell current, scrolled to the start.
    m_topRow = m_fixedRows;
    m_leftCol = m_fixedCols;
    // The current cell is chosen without consulting the merges, since the MergeIndex is empty. Row
    // selection follows the current options.
    m_selection = selectCell(
            bounds(), MergeIndex(), GridPoint { m_fixedRows, m_fixedCols }, hasOption(goRowSelect));
    // clampToGrid also caps the freeze indexes and closes an editor whose cell is no longer a data
    // cell.
    clampToGrid();
    gridSizeChanged();
    geometryChanged();
}

bool ExtGrid::setDefaultMmmWidth(int extent)
{
    // The extents list decides refusal and clamping. On a refusal nothing is rebuilt, and the
    // virtual defaultWidthChanged is not called.
    if (!m_colExtents.setDefaultExtent(extent))
        return false;
    defaultWidthChanged();
    return true;
}

bool ExtGrid::setDefaultMmmHeight(int extent)
{
    if (!m_rowExtents.setDefaultExtent(extent))
        return false;
    defaultHeightChanged();
    return true;
}

void ExtGrid::setGridDrawMode(int mode)
{
    // Values outside 0..3 leave the mode and the fixed area untouched.
    if (mode < 0 || mode > 3)
        return;
    m_gridDrawMode = mode;
    // Modes 0 and 3 give one fixed row and column, modes 1 and 2 give three. For example, mode 2
    // on a grid with 2 columns raises the column count to 4. fixedAreaChanged runs even when the
    // mode is unchanged.
    const int fixed = mode == 0 || mode == 3 ? 1 : 3;
    m_fixedRows = fixed;
    m_fixedCols = fixed;
    m_rowCount = std::max(m_rowCount, fixed + 1);
    m_colCount = std::max(m_colCount, fixed + 1);
    fixedAreaChanged();
}

void ExtGrid::setColGuideDrawing(int value)
{
    // The guide setting decides whether fixedColExtent gives column 0 its guide extent or 0, so
    // the geometry is rebuilt.
    m_colGuideDrawing = value;
    geometryChanged();
}

void ExtGrid::setRowGuideDrawing(int value)
{
    m_rowGuideDrawing = value;
    geometryChanged();
}

void ExtGrid::setColCmdDrawing(bool on)
{
    // In draw mode 1 this switches column 1 between kCommandColExtent and 0 in fixedColExtent.
    m_colCmdDrawing = on;
    geometryChanged();
}

void ExtGrid::setRowTitleDrawing(bool on)
{
    m_rowTitleDrawing = on;
    geometryChanged();
}

void ExtGrid::setColSideDrawing(int value)
{
    // Side drawing 2 or 3 gives column 2 kSideColExtent in mode 1. Value 3 also makes calcDrawInfo
    // pin column 2.
    m_colSideDrawing = value;
    geometryChanged();
}

void ExtGrid::setRowSideDrawing(int value)
{
    m_rowSideDrawing = value;
    geometryChanged();
}

void ExtGrid::setSheetExtentsUsed(bool on)
{
    m_sheetExtentsUsed = on;
    geometryChanged();
}

void ExtGrid::setFixedColor(std::uint32_t colour)
{
    // Only painting depends on the colour, so the geometry is not rebuilt.
    m_fixedColor = colour;
    invalidateAll();
}

void ExtGrid::setOptions(GridOptions options)
{
    // goRowSelect and goAlwaysShowEditor exclude each other: row selection wins and the editor
    // option is dropped.
    if (options & goRowSelect)
        options &= ~static_cast<GridOptions>(goAlwaysShowEditor);
    // The XOR isolates a flip of the row-select bit. Only then is the current cell reselected, so
    // the selection becomes a whole row or a single cell.
    const bool rowSelectChanged = ((options ^ m_options) & goRowSelect) != 0;
    m_options = options;
    if (rowSelectChanged)
        m_selection =
                selectCell(bounds(), mergeIndex(), m_selection.current, hasOption(goRowSelect));
    invalidateAll();
}

int ExtGrid::visibleMaxCol() const
{
    // Counts from the stored left column, not from the normalized leftCol().
    return geometry().cols.lastFullyVisible(m_leftCol);
}

int ExtGrid::visibleMaxRow() const
{
    return geometry().rows.lastFullyVisible(m_topRow);
}

void ExtGrid::setDisplayInCell(bool on)
{
    m_displayInCell = on;
    invalidateAll();
}

void ExtGrid::setLinesDrawing(int style)
{
    if (style < 0 || style > 2)
        return;
    m_linesDrawing = style;
    invalidateAll();
}

// ---- Extents ----

void ExtGrid::setColWidth(int col, int extent)
{
    // Indexes outside the grid are ignored. Clamping and hiding by negative extents belong to the
    // extents list.
    if (col < 0 || col >= m_colCount)
        return;
    m_colExtents.setExtent(col, extent);
    geometryChanged();
}

void ExtGrid::setRowHeight(int row, int extent)
{
    if (row < 0 || row >= m_rowCount)
        return;
    m_rowExtents.setExtent(row, extent);
    geometryChanged();
}

void ExtGrid::hideColumn(int col)
{
    if (col < 0 || col >= m_colCount)
        return;
    m_colExtents.hide(col);
    geometryChanged();
}

void ExtGrid::hideRow(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    m_rowExtents.hide(row);
    geometryChanged();
}

void ExtGrid::showColumn(int col)
{
    if (col < 0 || col >= m_colCount)
        return;
    m_colExtents.show(col);
    geometryChanged();
}

void ExtGrid::showRow(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    m_rowExtents.show(row);
    geometryChanged();
}

void ExtGrid::replaceExtents(ExtentsList cols, ExtentsList rows)
{
    m_colExtents = std::move(cols);
    m_rowExtents = std::move(rows);
    geometryChanged();
}

void ExtGrid::applyExtentsAction(const ActionSpec &action)
{
    // The same action goes to both lists. The flag is true only for the row list, and each list
    // gets its own last index.
    m_colExtents.applyAction(action, false, m_colCount - 1);
    m_rowExtents.applyAction(action, true, m_rowCount - 1);
    geometryChanged();
}

void ExtGrid::extentsChanged()
{
    geometryChanged();
}

int ExtGrid::fixedColExtent(int col) const
{
    // Column 0 is the guide column: 0 when guide drawing is 2, else the constant kGuideColExtent
    // whatever its stored extent. In mode 1, column 2 with side drawing 3 gives 1800. Columns not
    // handled by a mode use the extents list.
    if (col == 0)
        return m_colGuideDrawing == 2 ? 0 : kGuideColExtent;
    if (m_gridDrawMode == 1 && col == 1)
        return m_colCmdDrawing ? kCommandColExtent : 0;
    if (m_gridDrawMode == 1 && col == 2)
        return m_colSideDrawing == 2 || m_colSideDrawing == 3 ? kSideColExtent : 0;
    if (m_gridDrawMode == 2 && (col == 1 || col == 2))
        return 0;
    return m_colExtents.extent(col);
}

int ExtGrid::fixedRowExtent(int row) const
{
    if (row == 0)
        return m_rowGuideDrawing == 2 ? 0 : kGuideRowExtent;
    // The title row and total row of mode 1 take the default row height rather than a constant.
    // Mode 2 gives rows 1 and 2 no height.
    if (m_gridDrawMode == 1 && row == 1)
        return m_rowTitleDrawing ? m_rowExtents.defaultExtent() : 0;
    if (m_gridDrawMode == 1 && row == 2)
        return m_rowSideDrawing == 2 || m_rowSideDrawing == 3 ? m_rowExtents.defaultExtent() : 0;
    if (m_gridDrawMode == 2 && (row == 1 || row == 2))
        return 0;
    return m_rowExtents.extent(row);
}

// ---- Device ----

void ExtGrid::setResolution(long double ppiX, long double ppiY)
{
    // A non-finite or non-positive resolution is ignored and the previous one kept; for example
    // NaN or 0 leaves 96 x 96.
    if (!std::isfinite(ppiX) || !std::isfinite(ppiY) || ppiX <= 0 || ppiY <= 0)
        return;
    m_ppiX = ppiX;
    m_ppiY = ppiY;
    geometryChanged();
}

int ExtGrid::colPixels(int col) const
{
    // Converts the virtual colMmm on every call instead of reading the cached geometry.
    return extentToPixels(colMmm(col), m_ppiX, m_zoom);
}

// ---- Geometry and scrolling ----

void ExtGrid::geometryChanged()
{
    // The rebuild is lazy: the next geometry() call runs calcDrawInfo, while the repaint is
    // requested at once.
    m_geometryDirty = true;
    invalidateAll();
}

void ExtGrid::calcDrawInfo()
{
    // Every column, fixed ones included, gets a pixel width from the virtual colMmm at the
    // horizontal resolution and the zoom. Rows use the vertical resolution.
    std::vector<int> colPx(static_cast<std::size_t>(m_colCount));
    for (int c = 0; c < m_colCount; ++c)
        colPx[static_cast<std::size_t>(c)] = extentToPixels(colMmm(c), m_ppiX, m_zoom);
    std::vector<int> rowPx(static_cast<std::size_t>(m_rowCount));
    for (int r = 0; r < m_rowCount; ++r)
        rowPx[static_cast<std::size_t>(r)] = extentToPixels(rowMmm(r), m_ppiY, m_zoom);
    AxisGeometry::Setup cols;
    cols.fixed = m_fixedCols;
    // Column 2 is pinned only in mode 1 with side drawing 3 and more than two fixed columns; -1
    // means nothing is pinned. Rows follow the same rule with the total row.
    cols.pinned = m_gridDrawMode == 1 && m_colSideDrawing == 3 && m_fixedCols > 2 ? 2 : -1;
    cols.frozenEnd = frozenColEnd();
    cols.viewport = m_viewportWidth;
    AxisGeometry::Setup rows;
    rows.fixed = m_fixedRows;
    rows.pinned = m_gridDrawMode == 1 && m_rowSideDrawing == 3 && m_fixedRows > 2 ? 2 : -1;
    rows.frozenEnd = frozenRowEnd();
    rows.viewport = m_viewportHeight;
    m_geometry.cols = AxisGeometry(std::move(colPx), cols);
    m_geometry.rows = AxisGeometry(std::move(rowPx), rows);
    m_geometryDirty = false;
}

const GridGeometry &ExtGrid::geometry() const
{
    // m_geometry and the dirty flag are mutable, and the const_cast lets const readers trigger the
    // virtual rebuild.
    if (m_geometryDirty)
        const_cast<ExtGrid *>(this)->calcDrawInfo();
    return m_geometry;
}

void ExtGrid::setViewportSize(int width, int height)
{
    // Negative sizes become 0. An unchanged size skips the rebuild and the repaint.
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == m_viewportWidth && height == m_viewportHeight)
        return;
    m_viewportWidth = width;
    m_viewportHeight = height;
    geometryChanged();
}

int ExtGrid::topRow() const
{
    // The stored top row is kept as set; readers get the geometry's normalized first row.
    return geometry().rows.normalizeFirst(m_topRow);
}

int ExtGrid::leftCol() const
{
    return geometry().cols.normalizeFirst(m_leftCol);
}

void ExtGrid::setTopLeft(int row, int col)
{
    const GridGeometry &g = geometry();
    const int top = g.rows.normalizeFirst(row);
    const int left = g.cols.normalizeFirst(col);
    // The normalized targets are compared with the stored values, so a request that normalizes to
    // the current position repaints nothing.
    if (top == m_topRow && left == m_leftCol)
        return;
    m_topRow = top;
    m_leftCol = left;
    invalidateAll();
}

void ExtGrid::setRowScrollPosition(int position)
{
    // The position counts shown rows. firstAtScrollPosition maps it back to a grid index, and the
    // column axis keeps its stored value.
    setTopLeft(geometry().rows.firstAtScrollPosition(position), m_leftCol);
}

void ExtGrid::setColScrollPosition(int position)
{
    setTopLeft(m_topRow, geometry().cols.firstAtScrollPosition(position));
}

void ExtGrid::scrollRows(int steps)
{
    setTopLeft(geometry().rows.scrollBy(m_topRow, steps), m_leftCol);
}

void ExtGrid::scrollCols(int steps)
{
    setTopLeft(m_topRow, geometry().cols.scrollBy(m_leftCol, steps));
}

// ---- Frozen panes ----

void ExtGrid::freezePanes(int row, int col)
{
    // A row inside the fixed rows means the click was in a fixed row, so only columns freeze. For
    // example, with 3 fixed rows, freezePanes(1, 5) gives freezeRow 0 and freezeCol 5, and the
    // corner does nothing.
    const bool rowFixed = row < m_fixedRows;
    const bool colFixed = col < m_fixedCols;
    if (rowFixed && colFixed)
        return;
    m_freezeRow = rowFixed ? 0 : std::min(row, m_rowCount - 1);
    m_freezeCol = colFixed ? 0 : std::min(col, m_colCount - 1);
    geometryChanged();
}

void ExtGrid::unfreezePanes()
{
    m_freezeRow = 0;
    m_freezeCol = 0;
    geometryChanged();
}

int ExtGrid::frozenRowEnd() const
{
    // The clamp turns 0 (nothing frozen) into fixedRows, the first scrolling row.
    return std::clamp(m_freezeRow, m_fixedRows, m_rowCount);
}

int ExtGrid::frozenColEnd() const
{
    return std::clamp(m_freezeCol, m_fixedCols, m_colCount);
}

// ---- Selection ----

GridBounds ExtGrid::bounds() const
{
    return GridBounds { m_fixedRows, m_fixedCols, m_rowCount, m_colCount };
}

MergeIndex ExtGrid::mergeIndex() const
{
    // Rebuilt from gridMerges on every call. Callers hold one local copy per operation, because
    // navContext keeps a pointer to it.
    return MergeIndex(gridMerges(), bounds());
}

void ExtGrid::clampToGrid()
{
    const GridBounds b = bounds();
    const GridPoint cur = m_selection.current;
    // The current cell is pulled into the data range. The selection falls back to that single cell
    // when the current cell moved or the rectangle reaches outside.
    const GridPoint inside { std::clamp(cur.row, b.firstDataRow(), b.lastRow()),
        std::clamp(cur.col, b.firstDataCol(), b.lastCol()) };
    const GridRect r = m_selection.rect;
    if (inside != cur || r.right > b.lastCol() || r.bottom > b.lastRow()
            || r.left < b.firstDataCol() || r.top < b.firstDataRow())
        m_selection = selectCell(b, MergeIndex(), inside, hasOption(goRowSelect));
    // The freeze indexes are only capped from above; the scroll origin is clamped into the
    // scrolling range.
    m_freezeRow = std::min(m_freezeRow, m_rowCount - 1);
    m_freezeCol = std::min(m_freezeCol, m_colCount - 1);
    m_topRow = std::clamp(m_topRow, m_fixedRows, m_rowCount - 1);
    m_leftCol = std::clamp(m_leftCol, m_fixedCols, m_colCount - 1);
    if (m_editor && m_editor->isEditing() && !b.isData(m_editor->row(), m_editor->col()))
        m_editor->close();
}

NavState ExtGrid::navState() const
{
    // Uses the normalized origin, so applyNavState's scroll test compares like with like.
    return NavState { m_selection, topRow(), leftCol() };
}

NavContext ExtGrid::navContext(const GridGeometry &geometry, const MergeIndex &merges) const
{
    NavContext c;
    // Only pointers are stored, so the geometry and merges passed in must outlive every use of the
    // context.
    c.geometry = &geometry;
    c.merges = &merges;
    c.bounds = bounds();
    c.options = m_options;
    c.isCellOnCycle = m_isCellOnCycle;
    c.enterKeyDown = m_enterKeyDown;
    c.pointModePending = m_editor && m_editor->isPointModePending();
    c.lastUsedRow = lastUsedRow();
    return c;
}

void ExtGrid::applyNavState(const NavState &state)
{
    // The old selection is kept to choose the repaint: a scroll repaints everything, otherwise
    // only the rows the selection change touches.
    const Selection before = m_selection;
    const bool scrolled = state.topRow != topRow() || state.leftCol != leftCol();
    m_selection = state.selection;
    m_topRow = state.topRow;
    m_leftCol = state.leftCol;
    if (scrolled)
        invalidateAll();
    else if (before != m_selection)
        invalidateSelectionChange(before, m_selection);
    // onSelectChange fires only when the current cell moves, not when only the rectangle changes.
    // Only then may goAlwaysShowEditor open the editor.
    if (before.current != m_selection.current) {
        selectionChanged(m_selection.current.col, m_selection.current.row);
        if (hasOption(goAlwaysShowEditor) && !isEditing())
            editor().open();
    }
}

void ExtGrid::setCurrentCell(int row, int col)
{
    const GridBounds b = bounds();
    if (!b.isData(row, col))
        return;
    const MergeIndex merges = mergeIndex();
    const GridGeometry &g = geometry();
    NavState s = navState();
    s.selection = selectCell(b, merges, GridPoint { row, col }, hasOption(goRowSelect));
    // scrolledToCurrent shifts the origin so the new current cell is on screen before
    // applyNavState stores it.
    applyNavState(scrolledToCurrent(s, navContext(g, merges)));
}

void ExtGrid::extendSelectionTo(int row, int col)
{
    const GridBounds b = bounds();
    // Ignored unless both the target is a data cell and goRangeSelect is set.
    if (!b.isData(row, col) || !hasOption(goRangeSelect))
        return;
    const MergeIndex merges = mergeIndex();
    NavState s = navState();
    s.selection =
            extendSelection(m_selection, b, merges, GridPoint { row, col }, hasOption(goRowSelect));
    applyNavState(scrolledToCurrent(s, navContext(geometry(), merges)));
}

void ExtGrid::selectWhole(Selection selection)
{
    // Merges crossing the rectangle join it; the current cell is a shown one inside it.
    const GridBounds b = bounds();
    const MergeIndex merges = mergeIndex();
    const GridGeometry &g = geometry();
    // The rectangle grows to cover merges that cross it. nearestShown then finds a shown row and
    // column inside it, and a negative result keeps the old current cell. The scroll position is
    // not changed.
    selection.rect = merges.expand(selection.rect);
    const GridRect &r = selection.rect;
    const int row = g.rows.nearestShown(selection.current.row, 1, r.top, r.bottom);
    const int col = g.cols.nearestShown(selection.current.col, 1, r.left, r.right);
    if (row >= 0 && col >= 0 && b.isData(row, col))
        selection.current = merges.topLeft(row, col);
    NavState s = navState();
    s.selection = selection;
    applyNavState(s);
}

void ExtGrid::selectWholeRows(int first, int last)
{
    const GridBounds b = bounds();
    // Both ends must be data rows; each is checked against the first data column.
    if (!b.isData(first, b.firstDataCol()) || !b.isData(last, b.firstDataCol()))
        return;
    selectWhole(kesta::sheet::selectRows(b, first, last));
}

void ExtGrid::selectWholeColumns(int first, int last)
{
    const GridBounds b = bounds();
    if (!b.isData(b.firstDataRow(), first) || !b.isData(b.firstDataRow(), last))
        return;
    selectWhole(kesta::sheet::selectColumns(b, first, last));
}

void ExtGrid::selectEverything()
{
    if (!bounds().hasData())
        return;
    selectWhole(selectAll(bounds()));
}

void ExtGrid::mergesChanged()
{
    const MergeIndex merges = mergeIndex();
    // settledState moves the selection onto the merges and shown cells. The full repaint follows
    // even when the selection stays, since the merges are drawn differently.
    applyNavState(settledState(navState(), navContext(geometry(), merges)));
    invalidateAll();
}

// ---- Editor ----

EditController &ExtGrid::editor()
{
    // Made once through the virtual createEditor. isEditing and pointModeShown test the pointer
    // instead, so they never create it.
    if (!m_editor)
        m_editor = createEditor();
    return *m_editor;
}

bool ExtGrid::isEditing() const
{
    return m_editor && m_editor->isEditing();
}

bool ExtGrid::pointModeShown() const
{
    if (m_editor && m_editor->isPointModePending())
        return true;
    // Only a detail sheet (reference mode 3) looks at its partner, and a partner that is this grid
    // itself is skipped.
    const ExtGrid *partner = referenceMode() == 3 ? referencePartner() : nullptr;
    return partner && partner != this && partner->m_editor
            && partner->m_editor->isPointModePending();
}

void ExtGrid::setCutCopyRect(std::optional<GridRect> rect)
{
    m_cutCopyRect = rect;
    invalidateAll();
}

// ---- Repaints ----

void ExtGrid::invalidateCell(int row, int col) const
{
    // Without a handler every repaint request is dropped; -1 stands for a whole row or everything.
    if (onInvalidate)
        onInvalidate(row, col);
}

void ExtGrid::invalidateRow(int row) const
{
    if (onInvalidate)
        onInvalidate(row, -1);
}

void ExtGrid::invalidateAll() const
{
    if (onInvalidate)
        onInvalidate(-1, -1);
}

void ExtGrid::invalidateSelectionChange(const Selection &before, const Selection &after) const
{
    // Guide cells of selected rows and columns change colour too, so whole rows are repainted;
    // a change over many rows repaints everything.
    constexpr int kRowsRepaintedOneByOne = 64;
    // Both heights are added, overlap included. For example, rows 10..20 before (11) and 15..70
    // after (56) give 67, which is over 64, so everything is repainted. Whole-row or whole-column
    // selections always repaint everything.
    const int rows =
            (before.rect.bottom - before.rect.top + 1) + (after.rect.bottom - after.rect.top + 1);
    if (before.kind != SelectionKind::Cells || after.kind != SelectionKind::Cells
            || rows > kRowsRepaintedOneByOne) {
        invalidateAll();
        return;
    }
    // Row 0 is repainted for the guide row's column letters. Rows already covered by the old
    // rectangle's row span are not requested twice.
    invalidateRow(0);
    for (int r = before.rect.top; r <= before.rect.bottom; ++r)
        invalidateRow(r);
    for (int r = after.rect.top; r <= after.rect.bottom; ++r) {
        if (!before.rect.contains(r, before.rect.left))
            invalidateRow(r);
    }
}

} // namespace kesta::sheet
