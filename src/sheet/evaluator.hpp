// Formula evaluation: runs a formula's postfix code on a value stack and stores the result into
// its cell. Evaluation never throws; the four cell errors travel as flags on the stack values and
// end as an error result. Arithmetic faults (square root of a negative, NaN, overflow, ...) travel
// as a fifth, internal flag: the caller decides whether that refuses the input (editor) or stores
// "!NUM" (everything else).
//
// An Evaluator keeps its stack and text buffers between calls, so evaluating many formulas
// allocates only while the buffers grow. One sheet's engine owns one.
#pragma once

#include "sheet/formula_code.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kesta::sheet {

class Sheet;
struct Cell;

// Internal flag beside the four ErrorFlag bits: an arithmetic fault. Never stored in a cell.
inline constexpr std::uint8_t kFaultFlag = 16;

// Cell error codes and their texts.
enum class CellError : int { Value = 0, Number = 1, Division = 2, Reference = 3 };
std::string_view cellErrorText(CellError error);

// The finished value of an evaluation.
struct EvalResult
{
    enum class Kind : std::uint8_t { Number, Text, Logical, Date, Error };

    Kind kind = Kind::Number;
    // Number, date serial, logical 1/0, or the error code of an error result.
    long double number = 0;
    // Text result, or the error text ("!VALUE", ..., or the text of a "!ERROR"/"!REF" cell read).
    std::string text;
    // ErrorFlag bits of the finished value and kFaultFlag; an error result has at least one
    // ErrorFlag bit unless it came from reading a kind 14 or 15 cell (code 0).
    std::uint8_t flags = 0;

    bool faulted() const { return (flags & kFaultFlag) != 0; }
};

// What storing a result did to the cell.
struct CalcOutcome
{
    bool changed = false;     // value, text or kind changed (the value-changed bit was due)
    bool faulted = false;     // the evaluation faulted and "!NUM" was stored
    bool textResult = false;  // the result is a text: a changed one repaints the whole row
};

class Evaluator
{
public:
    Evaluator();
    ~Evaluator();
    Evaluator(const Evaluator &) = delete;
    Evaluator &operator=(const Evaluator &) = delete;

    // Evaluates `formula` as the formula of the cell at grid (row, col) of `sheet`, without
    // touching that cell: an editor store may evaluate a new formula and refuse it on a fault
    // before anything changes. The result stays valid until the next call.
    const EvalResult &evaluate(const Sheet &sheet, const Formula &formula, int row, int col);

    // Stores a finished result into the formula cell at (row, col): kind 6-9 or 13, the value
    // rounded by the cell's rounding code (times the row's rate in a rated total row of an
    // aggregated column), the text, the rate-list item of a text, the value-changed bit and the
    // display text. A faulted result is stored as "!NUM". The cell must exist and hold a formula.
    CalcOutcome store(Sheet &sheet, int row, int col, const EvalResult &result);

    // evaluate() of the cell's own formula, then store(): a fault is stored as "!NUM" (the
    // non-editor origin). A position without a formula cell is left alone (no change).
    CalcOutcome calculateCell(Sheet &sheet, int row, int col);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// One-shot forms (each builds a fresh Evaluator; tests and rare callers).
EvalResult evaluateFormula(const Sheet &sheet, const Formula &formula, int row, int col);
CalcOutcome calculateCell(Sheet &sheet, int row, int col);

// The sheet a reference of `kind` in the formula at (row, col) reads from: the partner for a Tab
// reference when the sheet's sheetReference is 2 and a partner is set; the sheet itself for a
// child-total reference; otherwise the onTabReferSheet hook's answer, or the sheet itself.
const Sheet &resolveSheet(const Sheet &sheet, int row, int col, RefKind kind);

} // namespace kesta::sheet
