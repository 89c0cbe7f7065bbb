// The records of the sheet store: cells, rows and column records. A sheet owns its rows, a row
// owns its cells, a cell owns its compiled formula. Positions are grid indexes; the store lists
// are indexed by grid index - 1 (grid row 0 and grid column 0 are never stored).
#pragma once

#include "sheet/formula_code.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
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

// The text of a cell: up to 15 bytes in place, a longer one in a heap block of its own size.
// 16 bytes, so that a cell stays one cache line.
class CellText
{
public:
    CellText() = default;
    CellText(const CellText &) = delete;
    CellText &operator=(const CellText &) = delete;
    CellText(CellText &&other) noexcept;
    CellText &operator=(CellText &&other) noexcept;
    ~CellText() { release(); }

    CellText &operator=(std::string_view text)
    {
        assign(text);
        return *this;
    }
    void assign(std::string_view text);
    void clear() { assign({}); }

    std::string_view view() const
    {
        if (onHeap()) {
            const char *p;
            std::uint32_t n;
            std::memcpy(&p, m_bytes, sizeof p);
            std::memcpy(&n, m_bytes + sizeof p, sizeof n);
            return {p, n};
        }
        return {reinterpret_cast<const char *>(m_bytes), m_bytes[kTag]};
    }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    // A text in a heap block is never empty; in place, the tag byte is the size.
    bool empty() const { return m_bytes[kTag] == 0; }
    std::size_t size() const { return view().size(); }

    friend bool operator==(const CellText &a, std::string_view b) { return a.view() == b; }

private:
    static constexpr std::size_t kTag = 15;      // in-place size, or kHeap
    static constexpr unsigned char kHeap = 0xFF;
    bool onHeap() const { return m_bytes[kTag] == kHeap; }
    void release();

    alignas(8) unsigned char m_bytes[16] = {};
};

// What few cells carry: a display text that differs from the text, a child total.
struct CellExtra
{
    std::string displayText;
    long double childTotal = 0;
};

// One cache line: rows keep their cells in place, and range walks read them one after another.
// A slot that holds no cell is a default Cell with `stored` false.
struct alignas(64) Cell
{
    long double value = 0;
    std::unique_ptr<Formula> formula;
    CellText text;            // input text, constant's text or last result text; empty = none
    std::unique_ptr<CellExtra> extra;
    std::int32_t attrIndex = 0;
    std::int32_t itemId = -1; // rate-list item a text refers to
    CellKind kind = CellKind::Empty;
    std::int8_t roundCode = 0;
    std::uint8_t changeFlags = 0;
    std::uint8_t flags = 0;
    bool stored = false;

    // What was entered: the formula text for a formula, else the text.
    std::string_view inputText() const { return formula ? formula->text() : text.view(); }
    // The formatted text, kept only when it differs from `text`.
    std::string_view displayText() const
    {
        return extra ? std::string_view(extra->displayText) : std::string_view();
    }
    void setDisplayText(std::string_view shown);
    // The child total of a cell of a node row.
    long double childTotal() const { return extra ? extra->childTotal : 0; }
    void setChildTotal(long double total);
    // What is shown: the display text when kept, else the text.
    std::string_view shownText() const
    {
        const std::string_view shown = displayText();
        return shown.empty() ? text.view() : shown;
    }
};

static_assert(sizeof(Cell) == 64, "a cell is one cache line");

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
    // By grid column - 1; trailing slots without a cell are trimmed. The capacity is the
    // sheet's width from the first cell on, so cells do not move while the row fills.
    std::vector<Cell> cells;

    // The stored cell in slot `index`, or nullptr.
    Cell *cell(std::size_t index)
    {
        return index < cells.size() && cells[index].stored ? &cells[index] : nullptr;
    }
    const Cell *cell(std::size_t index) const
    {
        return index < cells.size() && cells[index].stored ? &cells[index] : nullptr;
    }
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
