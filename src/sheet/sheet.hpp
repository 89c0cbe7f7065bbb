// The spreadsheet: a sparse store of rows, cells and column records with the settings that
// the formula parser and the formatter read, typed input, formulas, row and column actions
// and change tracking. Every sheet of the system is a Sheet or derives from one, changing its
// behaviour only through the virtual operations and the hooks below.
//
// Positions are grid indexes (fixed rows and columns included); data row m is grid row
// fixedRows() + m - 1, data column n grid column fixedCols() + n - 1. Grid row 0 and grid
// column 0 are never stored. A refused store changes nothing and sets lastError():
// 0 none, 1 formula still incomplete, 2 circular reference, -1 any other refusal.
#pragma once

#include "sheet/cell.hpp"
#include "sheet/engine_seam.hpp"
#include "sheet/ext_grid.hpp"
#include "sheet/format_source.hpp"
#include "sheet/formula_code.hpp"
#include "sheet/formula_parser.hpp"
#include "sheet/merge_list.hpp"
#include "sheet/row_col_action.hpp"
#include "sheet/sheet_owner.hpp"

#include "base/clock.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesta::sheet {

// Range record handed to onFormulaRange: right and bottom are -1 for a single cell.
struct FormulaRange
{
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
    RefKind kind = RefKind::Plain;
};

// Page settings stored with a sheet and used by printing.
struct PrintSettings
{
    std::int16_t marginLeft = 500;
    std::int16_t marginTop = 500;
    std::int16_t marginRight = 500;
    std::int16_t marginBottom = 500;
    std::int16_t rangeLeft = 0;
    std::int16_t rangeTop = 0;
    std::int16_t rangeRight = 0;
    std::int16_t rangeBottom = 0;
    std::int32_t paperCode = 9;
    std::uint8_t paperOption = 0;
};

enum class StoreResult { Refused, Unchanged, Changed };

// What loading a sheet file found: a file that was read, no file (the sheet is unchanged), or
// a damaged file (the sheet is left empty, so the caller can warn and keep the file).
enum class SheetLoadResult { Loaded, Missing, Damaged };

// Where typed input comes from. Only the editor (the in-place editor, kesta calc) has a user
// to tell: its formulas are refused on an arithmetic fault. Every other origin (loads, undo,
// paste, import) stores the fault as "!NUM" and goes on.
enum class EntryOrigin : std::uint8_t { Editor, Other };

// What a print-layout function gives: its text (TREE, TITLE) or its number (the page counts).
struct LayoutFunctionValue
{
    std::string text;
    long double number = 0;
};

// Key handed to onUpdateCells for typed input (Enter).
inline constexpr int kEnterKey = 13;

// The input cap: texts longer than this are refused, because sheet files cannot keep them.
inline constexpr std::size_t kDefaultTextCap = 2047;

class Sheet : public ExtGrid
{
public:
    Sheet();
    ~Sheet() override;
    Sheet(const Sheet &) = delete;
    Sheet &operator=(const Sheet &) = delete;

    // ---- Settings (the grid's own are ExtGrid's; shrinking the grid releases what lies
    // beyond) ----
    // 0 no references, 1 plain, 2 title sheet with a partner, 3 detail sheet whose partner is
    // the title sheet.
    int sheetReference() const { return m_sheetReference; }
    void setSheetReference(int value) { m_sheetReference = value; }
    Sheet *tabSheet() const { return m_tabSheet; }
    void setTabSheet(Sheet *partner) { m_tabSheet = partner; }
    bool onlyColRefer() const { return m_onlyColRefer; }
    void setOnlyColRefer(bool on) { m_onlyColRefer = on; }
    bool rcGuideSwap() const { return m_rcGuideSwap; }
    void setRcGuideSwap(bool on) { m_rcGuideSwap = on; }
    bool percentView() const { return m_percentView; }
    void setPercentView(bool on) { m_percentView = on; }
    bool showZeroValues() const { return m_showZeroValues; }
    void setShowZeroValues(bool on) { m_showZeroValues = on; }
    bool entryDrawing() const { return m_entryDrawing; }
    void setEntryDrawing(bool on) { m_entryDrawing = on; }
    bool displayFormulas() const { return m_displayFormulas; }
    void setDisplayFormulas(bool on) { m_displayFormulas = on; }
    // Longest text a cell takes (typed input, stored formula text).
    std::size_t textCap() const { return m_textCap; }
    void setTextCap(std::size_t cap) { m_textCap = cap; }
    // Change flags are collected only while tracking is on (after loading).
    bool trackingChanges() const { return m_tracking; }
    void setTrackingChanges(bool on) { m_tracking = on; }
    // "The current year" of typed dates without a year.
    const base::Clock &clock() const { return *m_clock; }
    void setClock(const base::Clock *clock);
    PrintSettings &printSettings() { return m_print; }
    const PrintSettings &printSettings() const { return m_print; }

    // ---- Owners (not owned; nullptr restores the plain answers) ----
    void setColumnDefinitions(const ColumnDefinitions *definitions);
    const ColumnDefinitions &columnDefinitions() const { return *m_columnDefinitions; }
    void setRateList(const RateList *rates);
    const RateList &rateList() const { return *m_rateList; }
    void setFormatSource(FormatSource *formats);
    FormatSource &formatSource() const { return *m_formats; }
    // The calculation engine of this sheet: a CalcEngine unless another is set (nullptr
    // restores a CalcEngine).
    void setEngine(std::unique_ptr<Engine> engine);
    Engine &engine() const { return *m_engine; }

    // ---- Hooks ----
    // Typed input first goes here: it may change the text; false refuses the input.
    std::function<bool(Sheet &, int row, int col, std::string &text, int key)> onUpdateCells;
    // Every reference of a formula being parsed; a negative answer makes the formula invalid.
    std::function<int(const Sheet &, int row, int col, const FormulaRange &)> onFormulaRange;
    // A text to show instead of the display text, or nullopt.
    std::function<std::optional<std::string>(const Sheet &, int row, int col)> onDisplayText;
    // The content status (row kind 0-2) of a row changed.
    std::function<void(Sheet &, int row, int oldKind, int newKind)> onRowKindChanged;
    // A store changed a cell.
    std::function<void(Sheet &, int row, int col)> onCellChanged;
    // acROWBREAK: the owner reassigns the subtotal ranges.
    std::function<void(Sheet &, const ActionSpec &)> onRowBreak;
    // The sheet a reference of the formula at (row, col) reads from, when not the partner of a
    // Tab reference; nullptr means the sheet itself.
    std::function<const Sheet *(const Sheet &, int row, int col)> onTabReferSheet;
    // A sheet file load starts (true: show the wait cursor) or ends (false: restore it).
    std::function<void(Sheet &, bool busy)> onWaitCursor;

    // ---- Virtual operations of derived sheets ----
    // Canonical text of one reference end for a formula in row formulaRow.
    std::string referenceText(int row, int col, RefKind kind, int formulaRow) const override;
    // Row kind of a grid row (the stored kind; a plain sheet only has 0-2).
    int rowKind(int row) const override;
    // Column attribute code of a grid column (1 without column definitions).
    virtual int columnAttributeCode(int col) const;
    // Values of the print-layout functions TREE, TITLE (its argument as text), PAGE, SUBPAGE
    // and SUBPAGEMAX for the formula at (row, col): "(未定)" and 999 outside print layouts.
    virtual LayoutFunctionValue layoutFunctionValue(int functionIndex, int row, int col,
                                                    std::string_view argument) const;
    // The sheet file (sheet_file.cpp). Saving replaces the file atomically and clears
    // modified(); on failure the old file is untouched and modified() stays. Loading a file
    // that exists empties the sheet first, recalculates, turns change tracking on and clears
    // modified(), also when the file turns out damaged.
    virtual bool saveSheetFile(const std::filesystem::path &path);
    virtual SheetLoadResult loadSheetFile(const std::filesystem::path &path);
    // Row marks and rate of a grid row, from its row record (none: 0).
    int rowMarks(int row) const
    {
        const Row *r = rowOf(row);
        return r ? r->marks : 0;
    }
    long double rowRate(int row) const
    {
        const Row *r = rowOf(row);
        return r ? r->rate : 0;
    }

    // ---- The grid's operations as the spreadsheet answers them (sheet_grid.cpp) ----
    // The cell's input text through onInputEntry.
    std::string getEditText(int row, int col) const override;
    // Stores through setCellText as the editor's entry; the refusal is lastError().
    bool commitEdit(int col, int row, bool showErrors, const std::string &text) override;
    // The last stored row (at least the last fixed one).
    int lastUsedRow() const override;
    std::optional<std::string> displayTextOf(int row, int col) const override;
    const MergeList &gridMerges() const override { return m_merges; }
    int referenceMode() const override { return m_sheetReference; }
    ExtGrid *referencePartner() const override { return m_tabSheet; }
    int editRefusal() const override { return m_lastError; }
    // Delete: onUpdateCells (key 46) may refuse; else the editable cells of the selection are
    // cleared and onInputChange raised with key 46.
    void clearSelectionValues() override;

    // ---- Reading (never creates storage) ----
    bool isStorable(int row, int col) const;
    // The cell, or the shared empty cell set up with the position defaults. The reference is
    // valid until the next call of a non-const operation or of cellAt.
    const Cell &cellAt(int row, int col) const;
    CellKind cellKind(int row, int col) const { return cellAt(row, col).kind; }
    std::string cellText(int row, int col) const { return cellAt(row, col).text.str(); }
    // The display text when kept, else the text.
    std::string cellDisplayText(int row, int col) const
    {
        return std::string(cellAt(row, col).shownText());
    }
    // For a formula its formula text, else the text.
    std::string cellInputText(int row, int col) const { return std::string(cellAt(row, col).inputText()); }
    long double cellValue(int row, int col) const { return cellAt(row, col).value; }
    // What the cell shows on screen: formula text with displayFormulas, the onDisplayText
    // answer, nothing for hidden cells and hidden zeros, else the display text.
    std::string cellShownText(int row, int col) const;
    const Row *rowOf(int row) const
    {
        if (row < 1 || static_cast<std::size_t>(row) > m_rows.size())
            return nullptr;
        return m_rows[static_cast<std::size_t>(row) - 1].get();
    }
    const ColumnRecord *columnOf(int col) const;
    int findRowByRecord(std::int32_t recordId) const;
    // Rounding code and attribute of a position without a cell.
    int positionDefaultRound(int row, int col) const;
    std::int32_t positionDefaultAttribute(int row, int col) const;
    // 2 when a cell of the row has text or formula text, 1 when it has an attributes-only cell,
    // 0 otherwise.
    int contentStatus(int row) const;
    int lastError() const { return m_lastError; }
    void setLastError(int error) { m_lastError = error; }
    // The formatted text of a cell through its attribute's format (its DisplayText or Text).
    std::string formatCellText(const Cell &cell) const;

    // ---- Storing ----
    // Typed input, classified into empty, column formula, rate-list text, text, number,
    // formula, logical, date or text. False when refused.
    bool setCellText(int row, int col, std::string_view text, bool recalc = true,
                     EntryOrigin origin = EntryOrigin::Other);
    // Typed stores. The optional input text is kept as the cell's text instead of the
    // canonical one.
    StoreResult setNumber(int row, int col, long double value,
                          std::optional<std::string_view> inputText = std::nullopt,
                          bool recalc = true);
    StoreResult setText(int row, int col, std::string_view text, std::int32_t itemId = -1,
                        std::optional<std::string_view> inputText = std::nullopt,
                        bool recalc = true);
    StoreResult setLogical(int row, int col, bool value,
                           std::optional<std::string_view> inputText = std::nullopt,
                           bool recalc = true);
    // The date text must read as a typed date; the value is its serial.
    StoreResult setDate(int row, int col, std::string_view dateText,
                        std::optional<std::string_view> inputText = std::nullopt,
                        bool recalc = true);
    // Parses, checks and stores a formula text starting with "=". From the editor a formula
    // whose evaluation faults is refused before anything changes.
    StoreResult setFormula(int row, int col, std::string_view formulaText,
                           std::optional<std::string_view> inputText = std::nullopt,
                           bool recalc = true, EntryOrigin origin = EntryOrigin::Other);
    // Kind InvalidFormula or ReferenceError with its text; "=..." gets a leading "'".
    StoreResult setErrorText(int row, int col, CellKind kind, std::string_view text,
                             bool recalc = true);
    StoreResult clearCell(int row, int col, bool resetAttribute = false, bool recalc = true);
    // Turns a formula cell into a text cell keeping its text.
    void clearFormula(int row, int col);
    StoreResult setChildTotal(int row, int col, long double value, bool recalc = true);
    // Codes -128..127 with a method 0-3; a number cell is re-rounded from its text.
    StoreResult setRoundCode(int row, int col, int roundCode, bool recalc = true);
    StoreResult setAttribute(int row, int col, std::int32_t attribute, bool recalc = true);
    // Releases the cell when it is disposable, then trailing empty rows.
    void compact(int row, int col);
    // Empties every list and registry and resets the page settings.
    void clearAll();

    // ---- Recalculation ----
    // Every formula once, each after what it reads; then the column totals and a repaint of
    // the whole sheet. Loads store without recalculating and end with this.
    void recalcAll() { m_engine->recalcAll(*this); }
    // The column totals of a record-bound sheet, written into grid row 2.
    void updateColumnTotals() { m_engine->updateColumnTotals(*this); }
    // Rebuilds the dependents index from the formula registry.
    void rebuildDependents() { m_engine->rebuildDependents(*this); }

    // ---- Mutable access for owners and the engine ----
    Cell *cellForUpdate(int row, int col);
    Cell &ensureCell(int row, int col);
    Row *rowForUpdate(int row);
    Row &ensureRow(int row);
    ColumnRecord &ensureColumn(int col);
    void refreshDisplayText(int row, int col);
    // Recomputes the content status of a row (kinds below 3) after a store into column col
    // (0: any change) and reports a change.
    void updateContentStatus(int row, int col = 0);
    MergeList &merges() { return m_merges; }
    const MergeList &merges() const { return m_merges; }

    // ---- Row and column actions ----
    // Moves references, registries, merges, cells, rows and column records. Refuses (false,
    // nothing changed) positions, counts and targets outside the data area.
    bool performAction(const ActionSpec &action);
    // The partner changed its rows or columns: move this sheet's Tab references the same way
    // (references to grid row 2, the partner's totals, stay put under row actions).
    void followPartnerAction(const ActionSpec &action, int partnerLastIndex);

    // Calls fn(row, col, cell) for every formula cell, rows then columns.
    template<class Fn>
    void forEachFormulaCell(Fn &&fn)
    {
        for (std::size_t r = 0; r < m_rows.size(); ++r) {
            if (!m_rows[r])
                continue;
            auto &cells = m_rows[r]->cells;
            for (std::size_t c = 0; c < cells.size(); ++c) {
                if (cells[c].stored && cells[c].formula)
                    fn(static_cast<int>(r) + 1, static_cast<int>(c) + 1, cells[c]);
            }
        }
    }

protected:
    void gridSizeChanged() override;

private:
    struct TypedStore;

    const Cell *findCell(int row, int col) const;
    StoreResult storeTyped(int row, int col, const TypedStore &store, bool recalc);
    StoreResult refuse(int error);
    StoreResult storeNumber(int row, int col, long double value, std::string_view text,
                            bool generalText, bool recalc);
    bool classifyAndStore(int row, int col, std::string_view text,
                          std::optional<std::string_view> inputText, bool recalc,
                          EntryOrigin origin);
    void afterStore(int row, int col, bool changed, bool recalc);
    void markChanged(Cell &cell, std::uint8_t flag);
    void invalidate(int row, int col) const;
    void trimRow(std::size_t rowIndex);
    void trimRows();
    void releaseFormula(int row, int col, Cell &cell);
    void moveStore(const ActionSpec &action, int lastIndex);
    void clearBlock(const ActionSpec &action);
    void moveMerges(const ActionSpec &action, int lastIndex);
    void moveFormulaReferences(const ActionSpec &action, int lastIndex, bool partnerRefsOnly);
    bool validAction(const ActionSpec &action) const;
    int lastIndexFor(const ActionSpec &action) const;

    int m_sheetReference = 1;
    Sheet *m_tabSheet = nullptr;
    bool m_onlyColRefer = false;
    bool m_rcGuideSwap = false;
    bool m_percentView = true;
    bool m_showZeroValues = true;
    bool m_entryDrawing = false;
    bool m_displayFormulas = false;
    bool m_tracking = false;
    std::size_t m_textCap = kDefaultTextCap;
    int m_lastError = 0;

    std::vector<std::unique_ptr<Row>> m_rows;             // by grid row - 1
    std::vector<std::unique_ptr<ColumnRecord>> m_columns; // by grid column - 1
    MergeList m_merges;
    PrintSettings m_print;
    mutable Cell m_emptyCell;

    base::SystemClock m_systemClock;
    const base::Clock *m_clock = &m_systemClock;
    ColumnDefinitions m_plainColumns;
    const ColumnDefinitions *m_columnDefinitions = &m_plainColumns;
    RateList m_plainRates;
    const RateList *m_rateList = &m_plainRates;
    FormatSource m_plainFormats;
    FormatSource *m_formats = &m_plainFormats;
    std::unique_ptr<Engine> m_engine;
    FormulaParser m_parser{*this};
};

// Makes `sheet` the free-form title sheet: grid mode 2, three fixed rows and columns,
// 1003 x 63 cells (1000 data rows, 60 data columns), references to the partner when one is
// given (sheet reference 2) and plain references otherwise (1).
void configureTitleSheet(Sheet &sheet, Sheet *partner = nullptr);

} // namespace kesta::sheet
