// Inside the evaluator: the compact stack value, the evaluation context and FunctionCall, the
// view a built-in function gets of its call. Shared by evaluator.cpp and the functions_*.cpp
// files; nothing outside the sheet folder includes it.
//
// Texts never live in a value: a text value names a span of the context's text arena, which is
// emptied at the start of every evaluation. Stack values therefore stay 32-byte plain structs
// and evaluating allocates nothing once the buffers have grown.
#pragma once

#include "sheet/cell.hpp"
#include "sheet/evaluator.hpp"
#include "sheet/formula_code.hpp"
#include "sheet/function_table.hpp"
#include "sheet/sheet.hpp"

#include "base/cp932.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kesta::sheet::detail {

// A text value holds at most this many bytes.
inline constexpr std::size_t kTextCap = 255;

enum class ValueKind : char {
    Number = 'n',
    Text = 's',
    Logical = 'l',
    Date = 'd',
    Cell = 'c',       // a reference not yet read; index = reference index
    Range = 'r',      // index = reference index
    Function = 'f',   // a call head; index = function index
    Placeholder = 'p' // an omitted argument
};

struct Value
{
    long double number = 0;     // number, date serial, logical 1/0
    std::uint32_t textOffset = 0; // text: span of the arena
    std::uint32_t textSize = 0;
    std::int32_t index = 0;
    ValueKind kind = ValueKind::Number;
    std::uint8_t flags = 0;     // ErrorFlag bits and kFaultFlag
};

// nint: nearest integer, ties to even; NaN gives 0 and the result is clamped to +-(2^31 - 1) so
// that it always converts to an int. Done by hand: the value minus its integer part is exact,
// and this runs for every ROUND.
inline long long nintClamped(long double x)
{
    constexpr long double kLimit = 2147483647.0L;
    if (!(x >= -kLimit && x <= kLimit)) // also NaN
        return std::isnan(x) ? 0 : (x > 0 ? static_cast<long long>(kLimit)
                                          : -static_cast<long long>(kLimit));
    auto i = static_cast<long long>(x); // toward zero
    const long double f = x - static_cast<long double>(i);
    if (f > 0.5L || (f == 0.5L && (i & 1)))
        ++i;
    else if (f < -0.5L || (f == -0.5L && (i & 1)))
        --i;
    return i;
}

// The cell at a grid position without going through the sheet's shared empty cell; nullptr
// when none is stored.
inline const Cell *storedCell(const Sheet &sheet, int row, int col)
{
    const Row *r = sheet.rowOf(row);
    return r && col >= 1 ? r->cell(static_cast<std::size_t>(col) - 1) : nullptr;
}

// What one evaluation works on.
struct EvalContext
{
    const Sheet *sheet = nullptr;
    const Formula *formula = nullptr;
    int row = 0;
    int col = 0;
    std::string arena;   // texts of the stack values
    std::string scratch; // where functions build a new text

    std::string_view text(const Value &v) const
    {
        if (v.textSize == 0)
            return {};
        return std::string_view(arena).substr(v.textOffset, v.textSize);
    }
    // Makes v a text value holding t (cut to the cap without splitting a character). t may lie
    // inside the arena.
    void setText(Value &v, std::string_view t)
    {
        if (t.size() > kTextCap)
            t = base::cutBytes(t, kTextCap);
        v.kind = ValueKind::Text;
        const char *base = arena.data();
        const std::less_equal<const char *> le;
        if (le(base, t.data()) && le(t.data() + t.size(), base + arena.size())) {
            v.textOffset = static_cast<std::uint32_t>(t.data() - base);
        } else {
            v.textOffset = static_cast<std::uint32_t>(arena.size());
            arena.append(t);
        }
        v.textSize = static_cast<std::uint32_t>(t.size());
    }

    // The error a cell of a range gives (the range fetch): code 1 a number error, code 2
    // division by zero, any other code and "!ERROR"/"!REF" cells a value error.
    static std::uint8_t errorOfCell(const Cell &cell)
    {
        if (cell.kind != CellKind::ErrorFormula)
            return ValueErrorFlag;
        return cell.value == 1 ? NumberErrorFlag
                               : cell.value == 2 ? DivisionErrorFlag : ValueErrorFlag;
    }
};

// The sheet a reference reads from (see resolveSheet); plain references of a sheet without the
// hook, by far the most common, are answered here.
inline const Sheet &sheetFor(const EvalContext &ctx, RefKind kind)
{
    if (kind != RefKind::Tab && !ctx.sheet->onTabReferSheet)
        return *ctx.sheet;
    return resolveSheet(*ctx.sheet, ctx.row, ctx.col, kind);
}

// One call of a built-in function: its converted arguments and its result (the call head).
// A function sets a number (also date serials and logicals as 1/0) or a text, or raises flags;
// the evaluator then gives the head the function's result kind.
class FunctionCall
{
public:
    // `total`: ranges are read through the total fetch (TTL, RSUM).
    FunctionCall(EvalContext &ctx, Value *args, int count, Value &head, bool total)
        : m_ctx(ctx), m_args(args), m_count(count), m_head(head), m_total(total)
    {
    }

    int count() const { return m_count; }
    // True when argument i was written (not beyond the count and not an empty argument).
    bool given(int i) const { return i < m_count && m_args[i].kind != ValueKind::Placeholder; }
    const Value &arg(int i) const { return m_args[i]; }
    long double number(int i) const { return m_args[i].number; }
    bool logical(int i) const { return m_args[i].number != 0; }
    std::string_view text(int i) const { return m_ctx.text(m_args[i]); }

    void setNumber(long double n) { m_head.number = n; }
    void setLogical(bool b) { m_head.number = b ? 1 : 0; }
    void setText(std::string_view t) { m_ctx.setText(m_head, t); }
    // The call's result becomes argument i as it is, with its own flags added (IF).
    void choose(int i)
    {
        const std::uint8_t flags = m_head.flags;
        m_head = m_args[i];
        m_head.flags |= flags;
    }
    void raise(std::uint8_t flag) { m_head.flags |= flag; }
    bool failed() const { return m_head.flags != 0; }

    // A buffer for building a new text; pass it to setText when done.
    std::string &scratch()
    {
        m_ctx.scratch.clear();
        return m_ctx.scratch;
    }
    const Sheet &sheet() const { return *m_ctx.sheet; }
    int row() const { return m_ctx.row; }
    int col() const { return m_ctx.col; }

    // Every number of a variadic call in order: scalar arguments (already converted to the
    // function's type) and the cells of range arguments, rows outer, columns inner, through the
    // range fetch or, for TTL and RSUM, the total fetch (a row with the not-added mark counts
    // 0). The first error raises its flag and ends the walk. fn(long double) is called once per
    // number.
    template<class Fn>
    void forEachNumber(Fn &&fn)
    {
        for (int i = 0; i < m_count; ++i) {
            const Value &a = m_args[i];
            if (a.kind != ValueKind::Range) {
                fn(a.number);
                continue;
            }
            // Ranges read every cell, rows outer: the stored number (0 for empty and text
            // cells), a child total for a child-total range, or the error of an error cell.
            const RefItem &ref = m_ctx.formula->refs()[static_cast<std::size_t>(a.index)];
            const bool childTotal = ref.kind == RefKind::ChildTotal;
            const Sheet &s = sheetFor(m_ctx, ref.kind);
            if (ref.row1 < 1 || ref.col1 < 1) {
                raise(ReferenceErrorFlag);
                return;
            }
            // Cells beyond the sheet end the walk with a reference error where they come.
            const int lastCol = std::min(ref.col2, s.colCount() - 1);
            for (int r = ref.row1; r <= ref.row2; ++r) {
                if (r >= s.rowCount()) {
                    raise(ReferenceErrorFlag);
                    return;
                }
                const Row *row = s.rowOf(r);
                // Columns the row stores cells for; the rest read as empty.
                const int stored = row && !(m_total && (row->marks & MarkNotAdded))
                        ? std::min(lastCol, static_cast<int>(row->cells.size()))
                        : ref.col1 - 1;
                int c = ref.col1;
                for (; c <= stored; ++c) {
                    const Cell &cell = row->cells[static_cast<std::size_t>(c) - 1];
                    if (!cell.stored) {
                        fn(0.0L);
                    } else if (childTotal) {
                        fn(cell.childTotal());
                    } else if (cell.kind < CellKind::ErrorFormula) {
                        fn(cell.value);
                    } else {
                        raise(EvalContext::errorOfCell(cell));
                        return;
                    }
                }
                for (; c <= lastCol; ++c)
                    fn(0.0L);
                if (lastCol < ref.col2) {
                    raise(ReferenceErrorFlag);
                    return;
                }
            }
        }
    }

private:
    EvalContext &m_ctx;
    Value *m_args;
    int m_count;
    Value &m_head;
    bool m_total;
};

} // namespace kesta::sheet::detail
