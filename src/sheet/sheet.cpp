// Sheet: settings, reading, display texts, storage primitives and compaction. Typed stores
// are in sheet_store.cpp, row and column actions in sheet_actions.cpp.
#include "sheet/sheet.hpp"

#include "sheet/engine.hpp"
#include "sheet/number_format.hpp"
#include "sheet/reference_text.hpp"

#include <algorithm>

namespace kesta::sheet {

namespace {

// Rows of the largest sheet and columns (1003 x 63: 1000 data rows, 60 data columns).
constexpr int kTitleRows = 1003;
constexpr int kTitleCols = 63;
// Compact keeps a cell stored when it holds a child total in a row whose kind lies from
// kNodeRowKindFirst to kNodeRowKindLast (3 to 4) under an aggregated column.
constexpr int kNodeRowKindFirst = 3;
constexpr int kNodeRowKindLast = 4;

} // namespace

// The sheet starts with its own CalcEngine, and setEngine with a null pointer puts a fresh one
// back.
Sheet::Sheet() : m_engine(std::make_unique<CalcEngine>())
{
}

Sheet::~Sheet() = default;

// ---- Settings ----

void Sheet::setClock(const base::Clock *clock)
{
    // A null argument is never stored: each of these setters falls back to a member object of the
    // sheet, so passing nullptr restores the built-in default.
    m_clock = clock ? clock : &m_systemClock;
}

void Sheet::setColumnDefinitions(const ColumnDefinitions *definitions)
{
    m_columnDefinitions = definitions ? definitions : &m_plainColumns;
}

void Sheet::setRateList(const RateList *rates)
{
    m_rateList = rates ? rates : &m_plainRates;
}

void Sheet::setFormatSource(FormatSource *formats)
{
    m_formats = formats ? formats : &m_plainFormats;
}

void Sheet::setEngine(std::unique_ptr<Engine> engine)
{
    // A null engine is replaced by a new CalcEngine, and the previous engine is destroyed either
    // way.
    m_engine = engine ? std::move(engine) : std::make_unique<CalcEngine>();
}

// ---- Virtual operations ----

std::string Sheet::referenceText(int row, int col, RefKind kind, int formulaRow) const
{
    return baseReferenceText(*this, row, col, kind, formulaRow);
}

int Sheet::rowKind(int row) const
{
    const Row *r = rowOf(row);
    // Rows with no storage report kind 0.
    return r ? r->rowKind : 0;
}

int Sheet::columnAttributeCode(int col) const
{
    return m_columnDefinitions->attributeCode(col);
}

// ---- Reading ----

bool Sheet::isStorable(int row, int col) const
{
    // Index 0 of either axis is never storable, and the counts are exclusive upper bounds.
    return row >= 1 && row < m_rowCount && col >= 1 && col < m_colCount;
}

const Cell *Sheet::findCell(int row, int col) const
{
    // Rows are stored 1-based, so grid row r lives at m_rows[r - 1] and a null slot is a row with
    // no storage. The upper column bound is left to Row::cell.
    if (row < 1 || col < 1 || static_cast<std::size_t>(row) > m_rows.size())
        return nullptr;
    const Row *r = m_rows[static_cast<std::size_t>(row) - 1].get();
    return r ? r->cell(static_cast<std::size_t>(col) - 1) : nullptr;
}

const Cell &Sheet::cellAt(int row, int col) const
{
    if (const Cell *cell = findCell(row, col))
        return *cell;
    // Every miss gets the one shared m_emptyCell, reset with the position's default round code and
    // attribute. The next miss overwrites it, so a caller must not hold this reference across
    // calls.
    Cell &empty = m_emptyCell;
    empty = Cell{};
    empty.roundCode = static_cast<std::int8_t>(positionDefaultRound(row, col));
    empty.attrIndex = positionDefaultAttribute(row, col);
    return empty;
}

const ColumnRecord *Sheet::columnOf(int col) const
{
    if (col < 1 || static_cast<std::size_t>(col) > m_columns.size())
        return nullptr;
    return m_columns[static_cast<std::size_t>(col) - 1].get();
}

int Sheet::findRowByRecord(std::int32_t recordId) const
{
    // Linear scan in row order: the first row carrying the record wins, and -1 means no row has
    // it.
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        if (m_rows[r] && m_rows[r]->recordId == recordId)
            return static_cast<int>(r) + 1;
    }
    return -1;
}

int Sheet::positionDefaultRound(int row, int col) const
{
    // Only rows from m_fixedRows - 1 on take defaults. With 3 fixed rows, rows 0 and 1 give 0 and
    // row 2 already takes the column's value. A column record, once created, takes precedence over
    // the column definitions.
    if (row < m_fixedRows - 1)
        return 0;
    if (const ColumnRecord *c = columnOf(col))
        return c->defaultRound;
    return m_columnDefinitions->defaultRound(col);
}

std::int32_t Sheet::positionDefaultAttribute(int row, int col) const
{
    if (row < m_fixedRows - 1)
        return 0;
    if (const ColumnRecord *c = columnOf(col))
        return c->defaultAttr;
    return m_columnDefinitions->defaultAttribute(col);
}

int Sheet::contentStatus(int row) const
{
    const Row *r = rowOf(row);
    if (!r)
        return 0;
    int status = 0;
    // Unstored cells are gaps and do not count. Input text in any stored cell returns 2 at once;
    // otherwise any attributes-only cell makes the status 1.
    for (const Cell &cell : r->cells) {
        if (!cell.stored)
            continue;
        if (!cell.inputText().empty())
            return 2;
        if (cell.kind == CellKind::AttributesOnly)
            status = 1;
    }
    return status;
}

std::string Sheet::formatCellText(const Cell &cell) const
{
    if (cell.kind == CellKind::Empty)
        return {};
    FormatInput in;
    in.kind = kindNumber(cell.kind);
    in.value = cell.value;
    in.text = cell.text;
    in.format = m_formats->cellFormat(cell.attrIndex).format;
    in.percentView = m_percentView;
    in.entryDrawing = m_entryDrawing;
    // The namespace-qualified call reaches the free formatter, not this member.
    return kesta::sheet::formatCellText(in);
}

std::string Sheet::cellShownText(int row, int col) const
{
    const Cell &cell = cellAt(row, col);
    // A formula not yet calculated has no result kind but still shows its text.
    if (m_displayFormulas && cell.formula)
        return std::string(cell.formula->text());
    const CellFormat format = m_formats->cellFormat(cell.attrIndex);
    // The handler runs on every call. Its text is kept in this optional because in.handlerText
    // only views it, and the result is copied into a std::string before these locals end.
    std::optional<std::string> handler;
    if (onDisplayText)
        handler = onDisplayText(*this, row, col);
    ShownInput in;
    in.kind = kindNumber(cell.kind);
    in.value = cell.value;
    in.displayText = cell.shownText();
    if (handler)
        in.handlerText = std::string_view(*handler);
    if (cell.formula)
        in.formulaText = cell.formula->text();
    in.displayFormulas = m_displayFormulas;
    in.showZeroValues = m_showZeroValues;
    in.hidden = format.hidden;
    in.hideZero = format.hideZero;
    return std::string(shownCellText(in).text);
}

// ---- Storage primitives ----

Cell *Sheet::cellForUpdate(int row, int col)
{
    // The store owns its cells; only the lookup is shared with the const path.
    return const_cast<Cell *>(findCell(row, col));
}

Row *Sheet::rowForUpdate(int row)
{
    return const_cast<Row *>(rowOf(row));
}

Row &Sheet::ensureRow(int row)
{
    // row must be at least 1, and any slots between the old end and row stay null.
    const std::size_t index = static_cast<std::size_t>(row) - 1;
    if (m_rows.size() <= index)
        m_rows.resize(index + 1);
    if (!m_rows[index])
        m_rows[index] = std::make_unique<Row>();
    return *m_rows[index];
}

Cell &Sheet::ensureCell(int row, int col)
{
    Row &r = ensureRow(row);
    const std::size_t index = static_cast<std::size_t>(col) - 1;
    if (r.cells.size() <= index) {
        // The whole width at once: cells never move while their row fills.
        const auto width = std::max(index + 1, static_cast<std::size_t>(std::max(m_colCount - 1, 0)));
        // With m_colCount 63 the row reserves 62 cells, so references to cells stay valid while
        // resize fills the row up to that width. Only a column past it can reallocate.
        if (r.cells.capacity() < width)
            r.cells.reserve(width);
        r.cells.resize(index + 1);
    }
    Cell &cell = r.cells[index];
    // Only a cell that becomes stored here takes the position defaults; an already stored cell
    // keeps its round code and attribute.
    if (!cell.stored) {
        cell.stored = true;
        cell.roundCode = static_cast<std::int8_t>(positionDefaultRound(row, col));
        cell.attrIndex = positionDefaultAttribute(row, col);
    }
    return cell;
}

ColumnRecord &Sheet::ensureColumn(int col)
{
    const std::size_t index = static_cast<std::size_t>(col) - 1;
    if (m_columns.size() <= index)
        m_columns.resize(index + 1);
    if (!m_columns[index]) {
        auto column = std::make_unique<ColumnRecord>();
        column->sheet = this;
        // Defaults are copied from the definitions when the record is made, so later changes to
        // the definitions do not reach an existing record.
        column->defaultRound = static_cast<std::int8_t>(m_columnDefinitions->defaultRound(col));
        column->defaultAttr = m_columnDefinitions->defaultAttribute(col);
        m_columns[index] = std::move(column);
    }
    return *m_columns[index];
}

void Sheet::refreshDisplayText(int row, int col)
{
    Cell *cell = cellForUpdate(row, col);
    if (!cell)
        return;
    std::string shown = formatCellText(*cell);
    // The stored display text is left empty when it would equal the cell text. Invalidation
    // happens only when the display text actually changes.
    if (cell->text == shown)
        shown.clear();
    if (shown != cell->displayText()) {
        cell->setDisplayText(shown);
        invalidate(row, col);
    }
}

void Sheet::updateContentStatus(int row, int col)
{
    Row *r = rowForUpdate(row);
    // Row kinds 3 and above are not derived from content and are left untouched.
    if (!r || r->rowKind >= 3)
        return;
    // A cell with input text decides at once; otherwise the row is scanned.
    const Cell *stored = col > 0 ? cellForUpdate(row, col) : nullptr;
    const int status = stored && !stored->inputText().empty() ? 2 : contentStatus(row);
    if (status == r->rowKind)
        return;
    const int old = r->rowKind;
    r->rowKind = static_cast<std::uint8_t>(status);
    if (onRowKindChanged)
        onRowKindChanged(*this, row, old, status);
}

void Sheet::markChanged(Cell &cell, std::uint8_t flag)
{
    // Without tracking, no change flags are recorded.
    if (m_tracking)
        cell.changeFlags |= flag;
}

void Sheet::invalidate(int row, int col) const
{
    if (onInvalidate)
        onInvalidate(row, col);
}

void Sheet::trimRow(std::size_t rowIndex)
{
    if (rowIndex >= m_rows.size() || !m_rows[rowIndex])
        return;
    auto &cells = m_rows[rowIndex]->cells;
    // Only trailing unstored cells are removed; gaps inside the row stay, so column indexes do not
    // shift.
    while (!cells.empty() && !cells.back().stored)
        cells.pop_back();
}

void Sheet::trimRows()
{
    for (auto &row : m_rows) {
        if (row && row->isEmpty())
            row.reset();
    }
    // Empty rows in the middle become null slots so that later rows keep their index; only the
    // null tail is popped.
    while (!m_rows.empty() && !m_rows.back())
        m_rows.pop_back();
}

void Sheet::compact(int row, int col)
{
    Cell *cell = cellForUpdate(row, col);
    // Missing cells and cells with input text are not compacted.
    if (!cell || !cell->inputText().empty())
        return;
    bool released = false;
    cell->kind = CellKind::AttributesOnly;
    cell->text.clear();
    cell->setDisplayText({});
    cell->value = 0;
    const bool childTotalKept = cell->childTotal() != 0 && rowKind(row) >= kNodeRowKindFirst
            && rowKind(row) <= kNodeRowKindLast
            && columnAttributeCode(col) == kColumnCodeAggregated;
    // The cell is released only when it keeps no child total and its round code and attribute
    // equal the position defaults.
    if (!childTotalKept && cell->roundCode == positionDefaultRound(row, col)
        && cell->attrIndex == positionDefaultAttribute(row, col)) {
        // Not null, because the cell was just found in this row.
        Row &r = *rowForUpdate(row);
        if (r.recordId != -1 && cell->changeFlags != 0) {
            // The row's record must be rewritten first; the cell goes with the next write.
            r.rowDirty |= 1;
        } else {
            r.cells[static_cast<std::size_t>(col) - 1] = Cell{};
            trimRow(static_cast<std::size_t>(row) - 1);
            released = true;
        }
    }
    updateContentStatus(row);
    // Only a released cell can leave rows to drop; the scan is over every row, so it runs
    // only then (loads keep many attributes-only cells).
    if (released)
        trimRows();
}

void Sheet::clearAll()
{
    m_rows.clear();
    m_columns.clear();
    m_merges.clear();
    // Rows, columns, merges, this sheet's engine state, print settings and the last error are
    // cleared, while row and column counts and other settings stay. The (-1, -1) call invalidates
    // the whole grid through the callback.
    m_engine->clear(*this);
    m_print = PrintSettings();
    m_lastError = 0;
    invalidate(-1, -1);
}

void configureTitleSheet(Sheet &sheet, Sheet *partner)
{
    sheet.setGridDrawMode(2);
    sheet.setRowCount(kTitleRows);
    sheet.setColCount(kTitleCols);
    // The sheet reference is 2 when a partner is given and 1 otherwise; the partner, possibly
    // null, becomes the tab sheet.
    sheet.setSheetReference(partner ? 2 : 1);
    sheet.setTabSheet(partner);
}

} // namespace kesta::sheet
