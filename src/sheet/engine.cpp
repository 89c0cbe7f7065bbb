// The calculation engine: the seam's operations on the registries, the recalculations and the
// column totals. The evaluator-backed constructor is in engine_evaluator.cpp.
#include "sheet/engine.hpp"

#include "sheet/rounding.hpp"
#include "sheet/sheet.hpp"

namespace kesta::sheet {

namespace {

// updateColumnTotals runs only in this grid draw mode; every other mode leaves the sheet alone.
constexpr int kRecordBoundMode = 1;
constexpr int kTotalsRow = 2; // the last fixed row of a record-bound sheet shows the totals

void repaint(const Sheet &sheet, int row, int col)
{
    // A row or column of -1 is passed through unchanged: calculateAll uses column -1 for a whole
    // row, and recalcAll passes (-1, -1) for the whole sheet.
    if (sheet.onInvalidate)
        sheet.onInvalidate(row, col);
}

} // namespace

CalcEngine::CalcEngine(std::unique_ptr<CellCalculator> calculator)
    : m_calculator(std::move(calculator))
{
}

CalcEngine::~CalcEngine() = default;

// These forwards keep the registries in m_graph; the Sheet argument is not used.
bool CalcEngine::isCircular(const Sheet &, int row, int col, RefSpan refs)
{
    return m_graph.isCircular(row, col, refs);
}

void CalcEngine::registerFormula(Sheet &, int row, int col, RefSpan refs)
{
    m_graph.registerFormula(row, col, refs);
}

void CalcEngine::unregisterFormula(Sheet &, int row, int col)
{
    m_graph.unregisterFormula(row, col);
}

void CalcEngine::calculateCell(Sheet &sheet, int row, int col)
{
    m_calculator->calculate(sheet, row, col);
}

void CalcEngine::calculateAll(Sheet &sheet, const std::vector<GridPos> &order, bool repaintEach)
{
    for (const GridPos &p : order) {
        const CalcOutcome outcome = m_calculator->calculate(sheet, p.row, p.col);
        // A text may spill over its neighbours, so a text result repaints the whole row.
        if (repaintEach)
            repaint(sheet, p.row, outcome.textResult ? -1 : p.col);
    }
}

void CalcEngine::recalcDependents(Sheet &sheet, int row, int col, bool columnTotals)
{
    // A copy: calculating may re-enter the engine through the sheet's hooks.
    const std::vector<GridPos> order = m_graph.recalcOrder(row, col);
    calculateAll(sheet, order, true);
    // Totals are updated after every dependent is calculated, so they sum final values.
    if (columnTotals)
        updateColumnTotals(sheet);
}

void CalcEngine::recalcByKind(Sheet &sheet, int row, int col, RefKind kind, bool columnTotals)
{
    // Works like recalcDependents, except the order follows only references of the given kind.
    const std::vector<GridPos> order = m_graph.recalcOrderByKind(row, col, kind);
    calculateAll(sheet, order, true);
    if (columnTotals)
        updateColumnTotals(sheet);
}

void CalcEngine::recalcAll(Sheet &sheet)
{
    // Runs without per-cell repaints, then updates totals and trims the graph, and ends with one
    // whole-sheet repaint.
    calculateAll(sheet, m_graph.fullOrder(), false);
    updateColumnTotals(sheet);
    m_graph.trim();
    repaint(sheet, -1, -1);
}

void CalcEngine::followAction(Sheet &sheet, const ActionSpec &action)
{
    // The last index is the last row for a row action, else the last column; a sheet with 10 rows
    // gives 9 for a row action.
    const int lastIndex = isRowAction(action.action) ? sheet.rowCount() - 1 : sheet.colCount() - 1;
    m_graph.followAction(sheet, action, lastIndex);
}

void CalcEngine::clear(Sheet &)
{
    m_graph.clear();
}

bool CalcEngine::faults(const Sheet &sheet, const Formula &formula, int row, int col)
{
    return m_calculator->faults(sheet, formula, row, col);
}

void CalcEngine::updateColumnTotals(Sheet &sheet)
{
    kesta::sheet::updateColumnTotals(sheet);
}

void CalcEngine::rebuildDependents(Sheet &sheet)
{
    m_graph.rebuildIndex(sheet);
}

void updateColumnTotals(Sheet &sheet)
{
    if (sheet.gridDrawMode() != kRecordBoundMode)
        return;
    std::vector<int> columns;
    // Only data columns, counted from fixedCols, with the aggregated attribute code are summed. No
    // such column means no work and no repaint.
    for (int c = sheet.fixedCols(); c < sheet.colCount(); ++c) {
        if (sheet.columnAttributeCode(c) == kColumnCodeAggregated)
            columns.push_back(c);
    }
    if (columns.empty())
        return;
    std::vector<long double> sums(columns.size(), 0.0L);
    for (int r = sheet.fixedRows(); r < sheet.rowCount(); ++r) {
        const Row *row = sheet.rowOf(r);
        // Rows that are missing, hold no cells or carry MarkNotAdded add nothing to any sum.
        if (!row || row->cells.empty() || (sheet.rowMarks(r) & MarkNotAdded) != 0)
            continue;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const auto index = static_cast<std::size_t>(columns[i]) - 1;
            const Cell *stored = row->cell(index);
            if (!stored)
                continue;
            const Cell &cell = *stored;
            // Only number and number-formula cells are added; text and other kinds are ignored.
            if (cell.kind == CellKind::Number || cell.kind == CellKind::NumberFormula)
                sums[i] += cell.value;
        }
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int col = columns[i];
        // The column's total is stored even when the totals cell below is left untouched.
        sheet.ensureColumn(col).total = sums[i];
        // The totals row is written directly: no store, no recalculation, no change flags.
        Cell &cell = sheet.ensureCell(kTotalsRow, col);
        // A formula in the totals cell is never overwritten. An equal number, such as 150 already
        // shown for a sum of 150, causes no rewrite and no repaint.
        if (cell.formula || (cell.kind == CellKind::Number && cell.value == sums[i]))
            continue;
        cell.kind = CellKind::Number;
        cell.value = sums[i];
        cell.text = generalNumberText(sums[i]);
        cell.itemId = -1;
        // The display text is refreshed after the raw fields are set, so the shown form follows
        // the new sum.
        sheet.refreshDisplayText(kTotalsRow, col);
        repaint(sheet, kTotalsRow, col);
    }
}

} // namespace kesta::sheet
