// Sheet: the grid operations as the spreadsheet answers them: edit texts through onInputEntry,
// commits through setCellText with the editor origin, the last used row, display texts, merges,
// references for point mode, releasing what a smaller grid no longer holds, and Delete's
// clearing.
#include "sheet/sheet.hpp"

#include <algorithm>

namespace kesta::sheet {

namespace {

// Key handed to onUpdateCells and onInputChange when Delete clears a selection.
constexpr int kDeleteKey = 46;

} // namespace

std::string Sheet::getEditText(int row, int col) const
{
    const std::string input = cellInputText(row, col);
    if (onInputEntry)
        return onInputEntry(const_cast<Sheet &>(*this), row, col, input);
    return input;
}

bool Sheet::commitEdit(int col, int row, bool, const std::string &text)
{
    return setCellText(row, col, text, true, EntryOrigin::Editor);
}

int Sheet::lastUsedRow() const
{
    // Trailing empty rows are released, so the store ends at the last used row.
    return std::max(static_cast<int>(m_rows.size()), fixedRows());
}

std::optional<std::string> Sheet::displayTextOf(int row, int col) const
{
    if (onDisplayText)
        return onDisplayText(*this, row, col);
    return std::nullopt;
}

void Sheet::gridSizeChanged()
{
    const std::size_t keepRows = static_cast<std::size_t>(rowCount() - 1);
    const std::size_t keepCols = static_cast<std::size_t>(colCount() - 1);
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        if (!m_rows[r])
            continue;
        auto &cells = m_rows[r]->cells;
        const std::size_t from = r >= keepRows ? 0 : keepCols;
        for (std::size_t c = from; c < cells.size(); ++c) {
            if (cells[c].stored && cells[c].formula)
                m_engine->unregisterFormula(
                        *this, static_cast<int>(r) + 1, static_cast<int>(c) + 1);
        }
        if (cells.size() > keepCols)
            cells.resize(keepCols);
        trimRow(r);
    }
    if (m_rows.size() > keepRows)
        m_rows.resize(keepRows);
    if (m_columns.size() > keepCols)
        m_columns.resize(keepCols);
}

void Sheet::clearSelectionValues()
{
    std::string none;
    if (onUpdateCells && !onUpdateCells(*this, -1, -1, none, kDeleteKey))
        return;
    const GridBounds b = bounds();
    const GridRect &r = selection().rect;
    const int top = std::max(r.top, b.firstDataRow());
    const int bottom = std::min({ r.bottom, b.lastRow(), static_cast<int>(m_rows.size()) });
    const int left = std::max(r.left, b.firstDataCol());
    const int right = std::min(r.right, b.lastCol());
    // Interim, until the range operations' ClearRange (kind 8) takes this over with undo:
    // each editable cell holding something is cleared through the store.
    for (int row = top; row <= bottom; ++row) {
        for (int col = left; col <= right; ++col) {
            const Cell *cell = findCell(row, col);
            if (cell && !cell->inputText().empty() && canEditCell(row, col))
                clearCell(row, col, false, true);
        }
    }
    if (onInputChange)
        onInputChange(*this, currentRow(), currentCol(), kDeleteKey, std::string());
    invalidateAll();
}

} // namespace kesta::sheet
