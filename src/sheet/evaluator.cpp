// The evaluator: runs postfix code on a stack of compact values, converts operands, carries the
// error flags, finishes the result and stores it into the formula cell.
//
// Error flags are ORed and never cleared; an operator or function whose operands carry flags
// does not compute (its result is 0, empty or false), so a fault can only come from values that
// are themselves sound. IF is the one place flags are dropped: those of the untaken branch.
#include "sheet/evaluator.hpp"

#include "sheet/format_detail.hpp"
#include "sheet/function_call.hpp"
#include "sheet/function_table.hpp"
#include "sheet/number_format.hpp"
#include "sheet/rounding.hpp"
#include "sheet/sheet.hpp"
#include "sheet/typed_input.hpp"

#include <cmath>
#include <vector>

namespace kesta::sheet {

using detail::EvalContext;
using detail::FunctionCall;
using detail::Value;
using detail::ValueKind;

namespace {

constexpr std::string_view kErrorTexts[] = {"!VALUE", "!NUM", "!NUM/0", "!REF"};
constexpr std::uint8_t kErrorBits = ValueErrorFlag | NumberErrorFlag | DivisionErrorFlag
        | ReferenceErrorFlag;
constexpr int kRowKindRatedFirst = 9; // subtotal, total and grand total with rate: 9, 11, 13

std::uint8_t flagOfErrorCode(long double code)
{
    if (code == 1)
        return NumberErrorFlag;
    if (code == 2)
        return DivisionErrorFlag;
    if (code == 3)
        return ReferenceErrorFlag;
    return ValueErrorFlag;
}

// The error of highest priority among the flags: reference, division, number, value.
CellError errorOfFlags(std::uint8_t flags)
{
    // Checked in this order, so a value carrying both the value and the division flags reports
    // Division. With no error bit at all the answer is Value, though finish() only asks when some
    // bit of kErrorBits is set.
    if (flags & ReferenceErrorFlag)
        return CellError::Reference;
    if (flags & DivisionErrorFlag)
        return CellError::Division;
    if (flags & NumberErrorFlag)
        return CellError::Number;
    return CellError::Value;
}

bool isDateKind(CellKind kind)
{
    return kind == CellKind::Date || kind == CellKind::DateFormula;
}

// Only the odd kinds 9, 11 and 13 pass: 10 fails the parity test and 15 is past the upper bound.
bool isRatedTotalRow(int rowKind)
{
    return rowKind >= kRowKindRatedFirst && rowKind <= 13 && rowKind % 2 == 1;
}

// Typed text read as a number: one leading "'" dropped, then the number syntax of typed input.
std::optional<long double> textAsNumber(std::string_view text)
{
    // "'12" reads as 12. An empty text, or a lone quote, reads as 0 rather than failing. The
    // typed-number syntax is tried first and the exponent form second.
    if (!text.empty() && text[0] == '\'')
        text.remove_prefix(1);
    if (text.empty())
        return 0.0L;
    if (std::optional<long double> n = readTypedNumber(text))
        return n;
    return readExponentNumber(text);
}

// x^y: exact powers for whole exponents (any sign of x), powl for x > 0, a fault for a negative
// x with a fractional y; 0^y is 0, 1 or a division by zero.
long double power(long double x, long double y, std::uint8_t &flags)
{
    // 0^0 is 1 and 0^3 is 0. 0^-1 would divide by zero, so it sets the division flag and yields 0.
    if (x == 0) {
        if (y < 0) {
            flags |= DivisionErrorFlag;
            return 0;
        }
        return y == 0 ? 1 : 0;
    }
    // Whole exponents use square-and-multiply on |y|. For example (-2)^3 with n=3: r=-2, n=1, b=4,
    // then r=-8 and n=0. A negative y then returns 1/r, so 2^-2 gives 1/4.
    if (std::trunc(y) == y) {
        const long double e = std::fabs(y);
        long double r = 1;
        // Below 2^62 the exponent fits an unsigned long long for the bit loop. Above it the sign
        // of x no longer matters, so pow on |x| gives the result.
        if (e < 0x1p62L) {
            auto n = static_cast<unsigned long long>(e);
            long double b = x;
            while (n != 0) {
                if (n & 1)
                    r *= b;
                n >>= 1;
                // The last squaring is skipped because its result would never be used.
                if (n != 0)
                    b *= b;
            }
        } else {
            // Every whole number this large is even.
            r = std::pow(std::fabs(x), e);
        }
        // If r overflowed to infinity, 1/r is 0. If r underflowed to 0, 1/r is infinite, and the
        // caller's isfinite check turns that into a fault.
        return y < 0 ? 1 / r : r;
    }
    // A negative base with a fractional exponent, such as (-8)^0.5, has no real result. It is
    // flagged as a fault and ends as "!NUM".
    if (x < 0) {
        flags |= kFaultFlag;
        return 0;
    }
    // pow may still overflow here; binary() catches the non-finite result.
    return std::pow(x, y);
}

} // namespace

std::string_view cellErrorText(CellError error)
{
    // The array is indexed by the CellError code (Value 0 to Reference 3). A code outside that
    // range falls back to "!VALUE".
    const int code = static_cast<int>(error);
    return code >= 0 && code < 4 ? kErrorTexts[code] : kErrorTexts[0];
}

const Sheet &resolveSheet(const Sheet &sheet, int row, int col, RefKind kind)
{
    // A Tab reference only switches to the partner when sheetReference() is 2 and tabSheet() is
    // set. Otherwise it falls through to the hook like any other kind.
    if (kind == RefKind::Tab && sheet.sheetReference() == 2 && sheet.tabSheet())
        return *sheet.tabSheet();
    if (kind == RefKind::ChildTotal)
        return sheet;
    // A child-total reference never reaches the hook. A null answer from the hook keeps the
    // formula's own sheet.
    if (sheet.onTabReferSheet) {
        if (const Sheet *other = sheet.onTabReferSheet(sheet, row, col))
            return *other;
    }
    return sheet;
}

// ---- The evaluation state ----

struct Evaluator::State : EvalContext
{
    // The value stack: storage sized for the longest code seen, top = one past the last value.
    std::vector<Value> stack;
    // base and top point into stack's storage. evaluate() resets both after any resize, because
    // resizing may move the storage.
    Value *base = nullptr;
    Value *top = nullptr;
    EvalResult result;

    // The number of values now on the stack; 0 after fail() has emptied it.
    std::size_t depth() const { return static_cast<std::size_t>(top - base); }
    // No bounds check: this relies on evaluate() sizing the stack to at least one slot per token.
    void push(const Value &v) { *top++ = v; }

    // Reading typed dates needs "the current year" for texts without one.
    std::optional<long double> textAsDate(std::string_view text) const
    {
        if (!text.empty() && text[0] == '\'')
            text.remove_prefix(1);
        // The year comes from the sheet's clock, so the same text may read as different serials in
        // different years.
        return readTypedDate(text, sheet->clock().now().year);
    }

    // Only the value and its text span are reset. Flags are left alone, so fail() can OR its flag
    // onto those already carried. Types 'n', 'a' and any unknown letter become Number.
    static void setDefault(Value &v, char type)
    {
        v.number = 0;
        v.textOffset = 0;
        v.textSize = 0;
        switch (type) {
        case 's':
            v.kind = ValueKind::Text;
            break;
        case 'l':
            v.kind = ValueKind::Logical;
            break;
        case 'd':
            v.kind = ValueKind::Date;
            break;
        default:
            v.kind = ValueKind::Number;
            break;
        }
    }
    // The failed value keeps a valid kind of the wanted type, so code after the conversion never
    // sees a reference or range it cannot read.
    void fail(Value &v, char type, std::uint8_t flag)
    {
        setDefault(v, type);
        v.flags |= flag;
    }

    // The text lives in the arena and the value holds only an offset and a size. A later append
    // that grows the arena therefore does not invalidate it. The arena is cleared at the start of
    // each evaluate().
    void setNumberText(Value &v, long double n)
    {
        v.kind = ValueKind::Text;
        v.textOffset = static_cast<std::uint32_t>(arena.size());
        appendGeneralNumberText(n, arena);
        v.textSize = static_cast<std::uint32_t>(arena.size() - v.textOffset);
    }
    // The short date text; false (and nothing appended) outside the years 1-9999.
    bool setDateText(Value &v, long double serial)
    {
        // The start is taken before appending, so the span covers only the new date text.
        const std::size_t start = arena.size();
        if (!detail::appendShortDate(serial, arena))
            return false;
        v.kind = ValueKind::Text;
        v.textOffset = static_cast<std::uint32_t>(start);
        v.textSize = static_cast<std::uint32_t>(arena.size() - start);
        return true;
    }

    // A negative or too-large index gives null, and convertCell and finishCell turn that into a
    // value error rather than reading past the reference list.
    const RefItem *refOf(const Value &v) const
    {
        const RefSpan refs = formula->refs();
        return v.index >= 0 && static_cast<std::size_t>(v.index) < refs.size()
                ? &refs[static_cast<std::size_t>(v.index)]
                : nullptr;
    }

    // Each converts v in place to type ('n', 's', 'l', 'd'; 'a' leaves it) and tells whether v
    // was a date operand: a date value, or a reference to a date constant or date formula.
    bool convert(Value &v, char type, bool total = false);
    void convertToken(Value &v, char type);
    // total is true for arguments of record-bound functions (TTL, RSUM). It makes rows marked
    // MarkNotAdded read as 0.
    bool convertCell(Value &v, char type, bool total);
    void binary(TokenKind op);
    void compare(int comparison);
    void call(int count);
    void finish();
    void finishCell(const Value &v);
    // A code that cannot come from the compiler: a value error.
    const EvalResult &fail()
    {
        // The whole stack is discarded, so finish() finds a depth other than 1 and sets the value
        // error.
        top = base;
        finish();
        return result;
    }
};

bool Evaluator::State::convert(Value &v, char type, bool total)
{
    // With type 'a' the value stays a Cell reference for the function to read itself, and it is
    // never reported as a date.
    if (v.kind == ValueKind::Cell) {
        if (type == 'a')
            return false;
        // Most operands are plain references to numbers of this sheet: read them here.
        const RefItem &ref = formula->refs()[static_cast<std::size_t>(v.index)];
        // The shortcut applies only to a plain in-bounds reference with no redirection hook,
        // outside a total argument, whose cell is a number or number formula. Every other case,
        // including other cell kinds, goes through convertCell.
        if (type == 'n' && ref.kind == RefKind::Plain && !sheet->onTabReferSheet && !total
            && ref.row1 >= 1 && ref.row1 < sheet->rowCount() && ref.col1 >= 1
            && ref.col1 < sheet->colCount()) {
            const Cell *cell = detail::storedCell(*sheet, ref.row1, ref.col1);
            if (cell
                && (cell->kind == CellKind::Number || cell->kind == CellKind::NumberFormula)) {
                v.number = cell->value;
                v.kind = ValueKind::Number;
                return false;
            }
        }
        return convertCell(v, type, total);
    }
    // Date-ness is captured before conversion, because convertToken may change the kind.
    const bool date = v.kind == ValueKind::Date;
    if (type != 'a')
        convertToken(v, type);
    return date;
}

void Evaluator::State::convertToken(Value &v, char type)
{
    switch (v.kind) {
    case ValueKind::Number:
        // A number converted to 'd' keeps its value as a serial. Converting to 'n' or 'a' leaves
        // it untouched.
        if (type == 's')
            setNumberText(v, v.number);
        else if (type == 'l')
            v = Value{v.number != 0 ? 1.0L : 0.0L, 0, 0, 0, ValueKind::Logical, v.flags};
        else if (type == 'd')
            v.kind = ValueKind::Date;
        return;
    case ValueKind::Text:
        // A text literal never converts to a number here. That differs from a text held in a
        // referenced cell, which convertCell parses with textAsNumber.
        if (type == 'n' || type == 'l') {
            fail(v, type, ValueErrorFlag);
        } else if (type == 'd') {
            if (const std::optional<long double> serial = textAsDate(text(v))) {
                v.kind = ValueKind::Date;
                v.number = *serial;
            } else {
                fail(v, type, ValueErrorFlag);
            }
        }
        return;
    // A logical keeps its 1/0 as a number, shows "TRUE" or "FALSE" as text, and cannot become a
    // date.
    case ValueKind::Logical:
        if (type == 'n')
            v.kind = ValueKind::Number;
        else if (type == 's')
            setText(v, v.number != 0 ? "TRUE" : "FALSE");
        else if (type == 'd')
            fail(v, type, ValueErrorFlag);
        return;
    case ValueKind::Date:
        // A date becomes its serial as a number. As text it fails with the number flag when
        // setDateText refuses the year.
        if (type == 'n') {
            v.kind = ValueKind::Number;
        } else if (type == 's') {
            if (!setDateText(v, v.number))
                fail(v, type, NumberErrorFlag);
        } else if (type == 'l') {
            fail(v, type, ValueErrorFlag);
        }
        return;
    // An omitted argument reads as the default of the wanted type with no flag: 0, empty text,
    // false or date 0.
    case ValueKind::Placeholder:
        setDefault(v, type);
        return;
    default: // a range given where one value is wanted, or a malformed code
        fail(v, type, ValueErrorFlag);
        return;
    }
}

bool Evaluator::State::convertCell(Value &v, char type, bool total)
{
    const RefItem *ref = refOf(v);
    if (!ref) {
        fail(v, type, ValueErrorFlag);
        return false;
    }
    const Sheet &s = detail::sheetFor(*this, ref->kind);
    const int r = ref->row1;
    const int c = ref->col1;
    // Valid positions are 1 to rowCount()-1 and 1 to colCount()-1. With rowCount() 10, row 10 is a
    // reference error.
    if (r < 1 || c < 1 || r >= s.rowCount() || c >= s.colCount()) {
        fail(v, type, ReferenceErrorFlag);
        return false;
    }
    const Cell *cell = detail::storedCell(s, r, c);
    // The incoming flags are saved because v is rebuilt below as a fresh Value.
    const std::uint8_t flags = v.flags;
    // A child total of a missing cell is 0. A not-added row inside TTL or RSUM also reads as 0,
    // whatever the cell holds.
    if (ref->kind == RefKind::ChildTotal || (total && (s.rowMarks(r) & MarkNotAdded))) {
        // A child total is a number; in TTL and RSUM a not-added row reads as 0.
        const long double n = ref->kind == RefKind::ChildTotal && cell ? cell->childTotal() : 0;
        v = Value{n, 0, 0, 0, ValueKind::Number, flags};
        // The number is then converted like a literal, so for 's' it becomes its general number
        // text.
        convertToken(v, type);
        return false;
    }
    const CellKind kind = cell ? cell->kind : CellKind::Empty;
    // The referenced cell's stored error code becomes the flag, so a cell holding division code 2
    // makes this formula a division error too.
    if (kind == CellKind::ErrorFormula) {
        fail(v, type, flagOfErrorCode(cell->value));
        return false;
    }
    if (kind == CellKind::InvalidFormula || kind == CellKind::ReferenceError) {
        fail(v, type, ValueErrorFlag);
        return false;
    }
    // Every readable kind gives what shownText() returns, and a missing cell gives empty text. The
    // date answer still follows the cell kind.
    if (type == 's') {
        setText(v, cell ? std::string_view(cell->shownText()) : std::string_view());
        return isDateKind(kind);
    }
    const long double value = cell ? cell->value : 0;
    switch (kind) {
    case CellKind::Text:
    case CellKind::TextFormula:
        // A rate-list item's value is preferred when the cell has an item. Otherwise the typed
        // text is parsed, so "'12" reads 12 and an unparsable text is a value error. The remaining
        // branch is the conversion to logical, which always fails.
        if (type == 'n') {
            std::optional<long double> n;
            if (cell->itemId >= 0)
                n = s.rateList().itemValue(c, cell->itemId);
            if (!n)
                n = textAsNumber(cell->text);
            if (n)
                v = Value{*n, 0, 0, 0, ValueKind::Number, flags};
            else
                fail(v, type, ValueErrorFlag);
        } else if (type == 'd') {
            if (const std::optional<long double> serial = textAsDate(cell->text))
                v = Value{*serial, 0, 0, 0, ValueKind::Date, flags};
            else
                fail(v, type, ValueErrorFlag);
        } else {
            fail(v, type, ValueErrorFlag);
        }
        return false;
    // Logical cells read as 1/0 both as numbers and as logicals, but fail as dates.
    case CellKind::Logical:
    case CellKind::LogicalFormula:
        if (type == 'd')
            fail(v, type, ValueErrorFlag);
        else
            v = Value{value, 0, 0, 0, type == 'l' ? ValueKind::Logical : ValueKind::Number, flags};
        return false;
    // true is returned even when the conversion to logical fails, because the operand was a date
    // cell.
    case CellKind::Date:
    case CellKind::DateFormula:
        if (type == 'l')
            fail(v, type, ValueErrorFlag);
        else
            v = Value{value, 0, 0, 0, type == 'd' ? ValueKind::Date : ValueKind::Number, flags};
        return true;
    case CellKind::Number:
    case CellKind::NumberFormula:
        // A number cell as logical is normalised to 1/0. As a date its value is reinterpreted as a
        // serial, yet false is returned, so binary() does not treat it as a date operand.
        v = Value{type == 'l' ? (value != 0 ? 1.0L : 0.0L) : value, 0, 0, 0,
                  type == 'l' ? ValueKind::Logical
                              : type == 'd' ? ValueKind::Date : ValueKind::Number,
                  flags};
        return false;
    default: // empty, attributes only, a formula not yet calculated
        if (type == 'd')
            fail(v, type, ValueErrorFlag);
        else
            v = Value{0, 0, 0, 0, type == 'l' ? ValueKind::Logical : ValueKind::Number, flags};
        return false;
    }
}

void Evaluator::State::binary(TokenKind op)
{
    // The right operand is popped. The left stays in place and receives the result, so the stack
    // shrinks by one.
    Value right = *--top;
    Value &left = top[-1];
    // If either side carries flags, the result is an empty text holding the flags of both.
    if (op == TokenKind::Concat) {
        convert(left, 's');
        convert(right, 's');
        const std::uint8_t flags = left.flags | right.flags;
        if (flags) {
            fail(left, 's', flags);
            return;
        }
        // Both operand texts are copied into scratch before setText writes the joined result.
        std::string &joined = scratch;
        joined.assign(text(left));
        joined.append(text(right));
        setText(left, joined);
        return;
    }
    // The != acts as exclusive or, so the result is a date only when exactly one operand is a
    // date. date+3 is a date, while date-date and 3+3 are numbers.
    const bool leftDate = convert(left, 'n');
    const bool date = leftDate != convert(right, 'n');
    std::uint8_t flags = left.flags | right.flags;
    long double r = 0;
    // A flagged operand skips the arithmetic, and the result stays 0.
    if (!flags) {
        const long double a = left.number;
        const long double b = right.number;
        switch (op) {
        case TokenKind::Add:
            r = a + b;
            break;
        case TokenKind::Subtract:
            r = a - b;
            break;
        case TokenKind::Multiply:
            r = a * b;
            break;
        case TokenKind::Divide:
            // Division by zero sets the division flag and leaves r at 0.
            if (b == 0)
                flags |= DivisionErrorFlag;
            else
                r = a / b;
            break;
        default: // Power
            r = power(a, b, flags);
            break;
        }
        // Overflow or NaN from any operator, such as 1e4000*1e4000, becomes a fault with value 0.
        if (!std::isfinite(r)) {
            flags |= kFaultFlag;
            r = 0;
        }
    }
    // A negative date result is clamped to serial 0: a serial of 10 minus 20 gives 0.
    if (date && r < 0)
        r = 0;
    // The result is built as a fresh value, so no text span or reference index survives from the
    // left operand.
    left = Value{r, 0, 0, 0, date ? ValueKind::Date : ValueKind::Number, flags};
}

void Evaluator::State::compare(int comparison)
{
    Value right = *--top;
    Value &left = top[-1];
    // The common type follows the token kinds alone: a cell reference is neither text nor date.
    char type = 'n';
    // The left kind decides before the right. Text and Number compares as text, and Number and
    // Date compares as dates. "10" < "9" is true, since '1' sorts before '9'. A reference followed
    // by "x" compares the cell's shown text.
    if (left.kind == ValueKind::Text)
        type = 's';
    else if (left.kind == ValueKind::Date)
        type = 'd';
    else if (right.kind == ValueKind::Text)
        type = 's';
    else if (right.kind == ValueKind::Date)
        type = 'd';
    convert(left, type);
    convert(right, type);
    const std::uint8_t flags = left.flags | right.flags;
    int order = 0;
    // A flagged comparison leaves order at 0.
    if (!flags) {
        if (type == 's') {
            // Byte order: char_traits<char> compares as unsigned char.
            const int c = text(left).compare(text(right));
            order = c < 0 ? -1 : (c > 0 ? 1 : 0);
        } else {
            order = left.number < right.number ? -1 : (left.number > right.number ? 1 : 0);
        }
    }
    bool result = false;
    switch (static_cast<Comparison>(comparison)) {
    case Comparison::Greater:
        result = order > 0;
        break;
    case Comparison::Less:
        result = order < 0;
        break;
    case Comparison::GreaterEqual:
        result = order >= 0;
        break;
    case Comparison::LessEqual:
        result = order <= 0;
        break;
    case Comparison::Equal:
        result = order == 0;
        break;
    case Comparison::NotEqual:
        result = order != 0;
        break;
    }
    // A flagged comparison is false even for =, <= and >=, which would otherwise hold at order 0.
    if (flags)
        result = false;
    left = Value{result ? 1.0L : 0.0L, 0, 0, 0, ValueKind::Logical, flags};
}

void Evaluator::State::call(int count)
{
    // The stack must hold the function value plus count arguments.
    if (count < 0 || depth() < static_cast<std::size_t>(count) + 1) {
        // Cannot come from compiled code; keep the stack sound.
        top = base;
        push(Value{0, 0, 0, 0, ValueKind::Number, ValueErrorFlag});
        return;
    }
    // The layout is [..., head, arg0 ... argN-1]. Moving top down to args leaves head as the top
    // value, and it receives the result.
    Value *args = top - count;
    Value &head = args[-1];
    top = args;
    // A head that is not a function value, or whose index is outside the table, becomes a value
    // error, and its arguments are dropped.
    if (head.kind != ValueKind::Function || head.index < 0 || head.index >= kFunctionCount) {
        head = Value{0, 0, 0, 0, ValueKind::Number, ValueErrorFlag};
        return;
    }
    const FunctionInfo &info = functionTable[static_cast<std::size_t>(head.index)];
    const bool chooses = info.resultType == 'a'; // IF: only the condition's flags count
    const bool total = info.scope == FunctionScope::RecordBound; // TTL, RSUM
    std::uint8_t flags = 0;
    // A wrong argument count flags the call, but the arguments are still converted. Variadic
    // functions have no upper limit.
    if (count < info.minArgs || (!info.variadic() && count > info.maxArgs))
        flags |= ValueErrorFlag;
    for (int i = 0; i < count; ++i) {
        Value &a = args[i];
        // Ranges are passed unconverted, and only variadic functions accept them.
        if (a.kind == ValueKind::Range) {
            if (!info.variadic())
                a.flags |= ValueErrorFlag;
        } else {
            // Variadic functions convert every argument to argTypes[0]. Fixed ones use the
            // per-position type for the first six arguments and leave any later argument as it is
            // ('a').
            const char type = info.variadic() ? info.argTypes[0]
                                              : (i < 6 ? info.argTypes[static_cast<std::size_t>(i)]
                                                       : 'a');
            convert(a, type, total);
        }
        // For IF, only the condition's flags stop the call. The branches keep their flags on their
        // own values.
        if (!chooses || i == 0)
            flags |= a.flags;
    }
    // The head is cleared before the implementation writes its result into it.
    head.flags = flags;
    head.number = 0;
    head.textOffset = 0;
    head.textSize = 0;
    // The implementation runs only on unflagged arguments, so it never sees an error operand.
    if (!flags) {
        FunctionCall fc(*this, args, count, head, total);
        info.impl(fc);
    }
    // An IF that computed keeps whatever kind and value its implementation set. Every other call
    // is forced to its declared result kind.
    if (!chooses || flags) {
        // The head takes the function's result kind; a call that did not compute holds 0,
        // an empty text or false.
        switch (info.resultType) {
        case 's':
            // A text result that the implementation did not produce, or one that is flagged,
            // becomes the empty text.
            if (head.kind != ValueKind::Text || head.flags)
                head.textSize = 0;
            head.kind = ValueKind::Text;
            break;
        case 'l':
            head.kind = ValueKind::Logical;
            break;
        case 'd':
            head.kind = ValueKind::Date;
            break;
        default:
            head.kind = ValueKind::Number;
            break;
        }
        // A flagged non-text result is reset to 0. A non-finite one becomes 0 with the fault flag.
        if (head.kind != ValueKind::Text) {
            if (head.flags) {
                head.number = 0;
            } else if (!std::isfinite(head.number)) {
                head.number = 0;
                head.flags |= kFaultFlag;
            }
        }
    }
}

void Evaluator::State::finishCell(const Value &v)
{
    // A formula that is only one reference, such as =A1, takes the referenced cell's own kind and
    // value instead of converting it.
    const RefItem *ref = refOf(v);
    if (!ref) {
        result.flags |= ValueErrorFlag;
        return;
    }
    const Sheet &s = detail::sheetFor(*this, ref->kind);
    const int r = ref->row1;
    const int c = ref->col1;
    if (r < 1 || c < 1 || r >= s.rowCount() || c >= s.colCount()) {
        result.flags |= ReferenceErrorFlag;
        return;
    }
    const Cell *cell = detail::storedCell(s, r, c);
    // A child-total reference always finishes as a number, 0 for a missing cell.
    if (ref->kind == RefKind::ChildTotal) {
        result.kind = EvalResult::Kind::Number;
        result.number = cell ? cell->childTotal() : 0;
        return;
    }
    const CellKind kind = cell ? cell->kind : CellKind::Empty;
    switch (kind) {
    case CellKind::Number:
    case CellKind::NumberFormula:
        result.kind = EvalResult::Kind::Number;
        result.number = cell->value;
        return;
    case CellKind::Text:
    case CellKind::TextFormula:
        result.kind = EvalResult::Kind::Text;
        result.text.assign(base::cutBytes(cell->shownText(), detail::kTextCap));
        return;
    case CellKind::Logical:
    case CellKind::LogicalFormula:
        result.kind = EvalResult::Kind::Logical;
        result.number = cell->value != 0 ? 1 : 0;
        return;
    case CellKind::Date:
    case CellKind::DateFormula:
        result.kind = EvalResult::Kind::Date;
        result.number = cell->value;
        return;
    // The error cell's code and text are copied and no flag is set, so finish() passes this error
    // result through unchanged.
    case CellKind::ErrorFormula:
        result.kind = EvalResult::Kind::Error;
        result.number = cell->value;
        result.text = cell->text;
        return;
    case CellKind::InvalidFormula:
    case CellKind::ReferenceError:
        result.kind = EvalResult::Kind::Error;
        result.number = 0;
        // These cells finish as error texts with code 0, as described for EvalResult.
        result.text = kind == CellKind::InvalidFormula ? "!ERROR" : "!REF";
        return;
    default: // empty, attributes only
        result.kind = EvalResult::Kind::Number;
        result.number = 0;
        return;
    }
}

void Evaluator::State::finish()
{
    // The result is reset first, because the same State serves every evaluation.
    result.kind = EvalResult::Kind::Number;
    result.number = 0;
    result.text.clear();
    result.flags = 0;
    // Anything other than exactly one value left, 0 after fail() or several from a leftover, is a
    // value error.
    if (depth() != 1) {
        result.flags = ValueErrorFlag;
    } else {
        const Value &v = *base;
        result.flags = v.flags;
        switch (v.kind) {
        case ValueKind::Number:
            result.number = v.number;
            break;
        case ValueKind::Text:
            result.kind = EvalResult::Kind::Text;
            result.text.assign(text(v));
            break;
        case ValueKind::Logical:
            result.kind = EvalResult::Kind::Logical;
            result.number = v.number != 0 ? 1 : 0;
            break;
        case ValueKind::Date:
            result.kind = EvalResult::Kind::Date;
            result.number = v.number;
            break;
        case ValueKind::Cell:
            finishCell(v);
            break;
        default: // a range, or a malformed code
            result.flags |= ValueErrorFlag;
            break;
        }
    }
    // For example, a serial whose year falls outside 1-9999 gets the number flag and ends as
    // "!NUM".
    if (result.kind == EvalResult::Kind::Date && !result.flags) {
        // A date has its text or is no date at all.
        if (!detail::appendShortDate(result.number, result.text))
            result.flags |= NumberErrorFlag;
    }
    // A fault outranks every cell-error flag: fault plus reference gives "!NUM". The flags are
    // kept, so faulted() still reports it.
    if (result.faulted()) {
        result.kind = EvalResult::Kind::Error;
        result.number = static_cast<long double>(CellError::Number);
        result.text.assign(cellErrorText(CellError::Number));
    } else if (result.flags & kErrorBits) {
        const CellError e = errorOfFlags(result.flags);
        result.kind = EvalResult::Kind::Error;
        result.number = static_cast<long double>(e);
        result.text.assign(cellErrorText(e));
    } else if (result.kind == EvalResult::Kind::Number) {
        if (!std::isfinite(result.number)) {
            result.flags |= kFaultFlag;
            result.kind = EvalResult::Kind::Error;
            result.number = static_cast<long double>(CellError::Number);
            result.text.assign(cellErrorText(CellError::Number));
        }
    } else if (result.kind == EvalResult::Kind::Logical) {
        // A logical result carries the text "TRUE" or "FALSE".
        result.text.assign(result.number != 0 ? "TRUE" : "FALSE");
    }
}

// ---- Evaluator ----

Evaluator::Evaluator() : m_state(std::make_unique<State>()) { }

// The destructor is defined here, where State is complete, as unique_ptr needs for deleting it.
Evaluator::~Evaluator() = default;

const EvalResult &Evaluator::evaluate(const Sheet &sheet, const Formula &formula, int row,
                                      int col)
{
    State &st = *m_state;
    st.sheet = &sheet;
    st.formula = &formula;
    st.row = row;
    st.col = col;
    // Text from a previous evaluation is not lost when the arena is cleared, since finish() copies
    // it into result.text.
    st.arena.clear();
    // Every token pushes at most one value.
    const std::span<const CodeToken> code = formula.code();
    // The stack only grows, so later formulas of the same or shorter length reuse it without
    // allocating.
    if (st.stack.size() < code.size() + 1)
        st.stack.resize(code.size() + 1);
    // base and top are reset after any resize, because resizing may move the storage.
    st.base = st.stack.data();
    st.top = st.base;
    const std::size_t refCount = formula.refs().size();
    for (const CodeToken &t : code) {
        switch (t.kind) {
        case TokenKind::Number:
            // Literals carry the error flags recorded in their token.
            st.push(Value{formula.number(t), 0, 0, 0, ValueKind::Number, t.errorFlags});
            break;
        case TokenKind::Date:
            st.push(Value{formula.number(t), 0, 0, 0, ValueKind::Date, t.errorFlags});
            break;
        case TokenKind::Logical:
            st.push(Value{t.value != 0 ? 1.0L : 0.0L, 0, 0, 0, ValueKind::Logical, t.errorFlags});
            break;
        case TokenKind::String: {
            Value v;
            st.setText(v, formula.text(t));
            v.flags = t.errorFlags;
            st.push(v);
            break;
        }
        case TokenKind::Cell:
        case TokenKind::Range:
            // A reference index outside the list cannot come from the parser; it reads as an
            // error rather than out of bounds.
            if (t.value >= refCount) {
                st.push(Value{0, 0, 0, 0, ValueKind::Number, ValueErrorFlag});
            } else {
                // Only the index counts until the reference is read.
                Value &v = *st.top++;
                v.index = t.value;
                v.kind = t.kind == TokenKind::Cell ? ValueKind::Cell : ValueKind::Range;
                v.flags = t.errorFlags;
            }
            break;
        // The function value sits below its arguments until the matching ArgCount token calls it.
        case TokenKind::Function: {
            Value &v = *st.top++;
            v.index = t.value;
            v.kind = ValueKind::Function;
            v.flags = 0;
            break;
        }
        case TokenKind::Placeholder:
            st.push(Value{0, 0, 0, 0, ValueKind::Placeholder, 0});
            break;
        // A Word token is pushed as a function value whose index is t.value, and it is called at
        // once with no arguments.
        case TokenKind::Word:
            st.push(Value{0, 0, 0, t.value, ValueKind::Function, 0});
            st.call(0);
            break;
        case TokenKind::ArgCount:
            st.call(t.value);
            break;
        // Fewer than two operands abandons the whole evaluation with a value error, not just this
        // operator.
        case TokenKind::Compare:
            if (st.depth() < 2)
                return st.fail();
            st.compare(t.value);
            break;
        case TokenKind::Concat:
        case TokenKind::Add:
        case TokenKind::Subtract:
        case TokenKind::Multiply:
        case TokenKind::Divide:
        case TokenKind::Power:
            if (st.depth() < 2)
                return st.fail();
            st.binary(t.kind);
            break;
        default: // ")" and anything compiled code never holds
            break;
        }
    }
    st.finish();
    return st.result;
}

CalcOutcome Evaluator::store(Sheet &sheet, int row, int col, const EvalResult &result)
{
    CalcOutcome outcome;
    // A position without a cell or without a formula is left alone, and the outcome reports
    // nothing.
    Cell *cell = sheet.cellForUpdate(row, col);
    if (!cell || !cell->formula)
        return outcome;
    CellKind kind = CellKind::ErrorFormula;
    long double value = result.number;
    std::string_view text = result.text;
    std::int32_t itemId = -1;
    std::string &numberText = m_state->scratch;
    outcome.faulted = result.faulted();
    switch (result.kind) {
    case EvalResult::Kind::Number:
        kind = CellKind::NumberFormula;
        // The rate is applied before rounding: a value of 10 at rate 1.5 becomes 15, which is then
        // rounded by the cell's code.
        if (isRatedTotalRow(sheet.rowKind(row))
            && sheet.columnAttributeCode(col) == kColumnCodeAggregated)
            value *= sheet.rowRate(row);
        if (cell->roundCode != 0)
            value = roundValue(value, cell->roundCode);
        // Rating or rounding may overflow, so the stored result becomes "!NUM" and the outcome
        // reports a fault.
        if (!std::isfinite(value)) {
            outcome.faulted = true;
            kind = CellKind::ErrorFormula;
            value = static_cast<long double>(CellError::Number);
            text = cellErrorText(CellError::Number);
        }
        break;
    case EvalResult::Kind::Text:
        kind = CellKind::TextFormula;
        value = 0;
        // Only a rate-list column looks the text up as an item; elsewhere itemId stays -1.
        if (sheet.columnAttributeCode(col) == kColumnCodeRateList)
            itemId = sheet.rateList().findItem(col, text);
        break;
    case EvalResult::Kind::Logical:
        kind = CellKind::LogicalFormula;
        break;
    case EvalResult::Kind::Date:
        kind = CellKind::DateFormula;
        break;
    case EvalResult::Kind::Error:
        break;
    }
    outcome.textResult = kind == CellKind::TextFormula;
    // Numbers, logicals and dates compare by value; a change of kind is always a change.
    bool same = cell->kind == kind;
    if (same) {
        if (kind == CellKind::TextFormula)
            same = cell->text == text && cell->itemId == itemId;
        else if (kind == CellKind::ErrorFormula)
            same = cell->value == value && cell->text == text;
        else
            same = cell->value == value;
    }
    // An unchanged result writes nothing, sets no change bit and calls no hook. faulted and
    // textResult are still reported.
    if (same)
        return outcome;
    // The stored text is the general text of the final value, after rating and rounding.
    if (kind == CellKind::NumberFormula) {
        numberText.clear();
        appendGeneralNumberText(value, numberText);
        text = numberText;
    }
    cell->kind = kind;
    cell->value = value;
    cell->text.assign(text);
    cell->itemId = itemId;
    // The value-changed bit is set only while the sheet tracks changes.
    if (sheet.trackingChanges())
        cell->changeFlags |= ChangedValue;
    // A general number shows its own text: no formatting needed (most results).
    if (kind == CellKind::NumberFormula
        && isGeneralFormat(sheet.formatSource().cellFormat(cell->attrIndex).format)) {
        // The display text is cleared because a general number shows its stored text.
        cell->setDisplayText({});
    } else {
        std::string shown = sheet.formatCellText(*cell);
        // The display text is kept empty when it would equal cell->text.
        if (cell->text == shown)
            shown.clear();
        cell->setDisplayText(shown);
    }
    outcome.changed = true;
    // The invalidate hook fires only when the cell really changed.
    if (sheet.onInvalidate)
        sheet.onInvalidate(row, col);
    return outcome;
}

CalcOutcome Evaluator::calculateCell(Sheet &sheet, int row, int col)
{
    const Cell *cell = sheet.cellForUpdate(row, col);
    if (!cell || !cell->formula)
        return {};
    // store() runs before any other evaluate(), so the returned reference is still valid when it
    // is used.
    const EvalResult &result = evaluate(sheet, *cell->formula, row, col);
    return store(sheet, row, col, result);
}

EvalResult evaluateFormula(const Sheet &sheet, const Formula &formula, int row, int col)
{
    Evaluator evaluator;
    // The result is returned by value, because the reference would die with the local evaluator.
    return evaluator.evaluate(sheet, formula, row, col);
}

CalcOutcome calculateCell(Sheet &sheet, int row, int col)
{
    Evaluator evaluator;
    // A fresh Evaluator is built for each call, so no buffers are reused between calls.
    return evaluator.calculateCell(sheet, row, col);
}

} // namespace kesta::sheet
