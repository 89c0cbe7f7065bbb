// The records of the sheet store: cells, rows and column records. A sheet owns its rows, a row
// owns its cells, a cell owns its compiled formula. Positions are grid indexes; the store lists
// are indexed by grid index - 1 (grid row 0 and grid column 0 are never stored).
#pragma once

#include "sheet/formula_code.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kesta::sheet {

class Sheet;

// Value kind of a cell. The numbers reach files; 10-12 do not occur.
enum class CellKind : std::uint8_t {
    Empty = 0,
    AttributesOnly = 1,
    Number = 2,
    Text = 3,
    Logical = 4,
    Date = 5,
    NumberFormula = 6,
    TextFormula = 7,
    LogicalFormula = 8,
    DateFormula = 9,
    ErrorFormula = 13,    // formula with an error result; value = error code 0-3
    InvalidFormula = 14,  // invalid formula kept as text (shown "!ERROR")
    ReferenceError = 15,  // reference error kept as text (shown "!REF")
};

inline int kindNumber(CellKind kind)
{
    return static_cast<int>(kind);
}
inline bool isFormulaKind(CellKind kind)
{
    const int k = kindNumber(kind);
    return (k >= 6 && k <= 9) || k == 13;
}

// Change flags of a cell, collected while the sheet tracks changes and cleared by the owner
// after writing.
enum ChangeFlag : std::uint8_t {
    ChangedValue = 1,
    ChangedRounding = 2,
    ChangedAttribute = 4,
    ChangedRecalculated = 8,
    ChangedOptions = 16,
};

// Cell options of print layout sheets (`Flags`).
enum CellOption : std::uint8_t {
    OptionImeOn = 1,
    OptionNoPageTotals = 2,
    OptionNoBreakTotals = 4,
};

// Fields ordered so that nothing pads: tens of thousands of cells live in a sheet and range
// walks read them one after another.
struct Cell
{
    long double value = 0;
    long double childTotal = 0;
    std::string text;         // input text, constant's text or last result text; empty = none
    std::string displayText;  // formatted text, kept only when it differs from `text`
    std::unique_ptr<Formula> formula;
    std::int32_t itemId = -1; // rate-list item a text refers to
    std::int32_t attrIndex = 0;
    CellKind kind = CellKind::Empty;
    std::int8_t roundCode = 0;
    std::uint8_t changeFlags = 0;
    std::uint8_t flags = 0;

    // What was entered: the formula text for a formula, else the text.
    std::string_view inputText() const { return formula ? formula->text() : std::string_view(text); }
    // What is shown: the display text when kept, else the text.
    const std::string &shownText() const { return displayText.empty() ? text : displayText; }
};

// Row marks (`Marks`).
enum RowMark : std::uint8_t {
    MarkAggregationStart = 1,
    MarkNotAdded = 2,
    MarkPageBreak = 16,
};

struct Row
{
    std::int32_t recordId = -1;
    std::uint8_t rowKind = 0;   // 0-2 are the content status, recomputed after every store
    std::uint8_t marks = 0;
    std::int32_t linkId = -1;
    long double rate = 0;
    std::uint8_t rowDirty = 0;
    std::vector<std::unique_ptr<Cell>> cells; // by grid column - 1; trailing empties trimmed

    bool isEmpty() const
    {
        return cells.empty() && recordId == -1 && rowKind == 0 && marks == 0 && linkId == -1;
    }
};

struct ColumnRecord
{
    const Sheet *sheet = nullptr;
    std::int32_t columnId = -1;
    std::int8_t defaultRound = 0;
    std::int32_t defaultAttr = 0;
    long double total = 0;
};

} // namespace kesta::sheet
