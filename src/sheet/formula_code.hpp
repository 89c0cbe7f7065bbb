// Compiled formulas: references, tokens (infix from the parser, postfix after compiling) and
// the formula a cell owns. The evaluator runs the postfix code; dumpCode prints it for tests
// and diagnostics. All positions are grid indexes, fixed rows and columns included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace kesta::sheet {

// Kind of a reference. The numbers reach files and registries.
enum class RefKind : std::uint8_t {
    Plain = 0,         // "A1": a cell of this sheet
    Tab = 1,           // "!A1" outside record-bound sheets: a cell of the partner sheet
    ChildTotal = 253,  // "!A" in a record-bound sheet: the child total of a cell of this sheet
    Subtotal = 254,    // the argument of TTL; its rows are assigned by the row-kind owner
    Any = 255,         // never written; wildcard of the registries
};

// A cell or a rectangle; a single cell has row1 == row2 and col1 == col2.
struct RefItem
{
    std::int32_t row1 = 0;
    std::int32_t col1 = 0;
    std::int32_t row2 = 0;
    std::int32_t col2 = 0;
    RefKind kind = RefKind::Plain;

    bool isSingle() const { return row1 == row2 && col1 == col2; }
    bool contains(int row, int col) const
    {
        return row >= row1 && row <= row2 && col >= col1 && col <= col2;
    }
    friend bool operator==(const RefItem &, const RefItem &) = default;
};

// Rows and columns an invalidated reference is moved to: outside every sheet.
inline constexpr int kInvalidRow = 50001;
inline constexpr int kInvalidColumn = 704;

// Token kinds; the character is the kind's name in the formula language.
enum class TokenKind : char {
    Number = 'n',
    String = 's',
    Logical = 'l',
    Date = 'd',
    Error = 'e',
    Cell = 'c',
    Range = 'r',
    Function = 'f',     // call head; value = function index
    ArgCount = '#',     // after every call head; value = number of arguments
    Word = 'w',         // function without arguments; value = function index
    Compare = 'o',      // value = comparison index
    Placeholder = 'p',  // omitted optional argument
    Open = '(',
    Close = ')',
    Concat = '&',
    Multiply = '*',
    Add = '+',
    Subtract = '-',
    Divide = '/',
    Power = '^',
    Separator = ',',
};

// Comparison indexes of "o" tokens.
enum class Comparison : int { Greater = 0, Less = 1, GreaterEqual = 2, LessEqual = 3, Equal = 4,
                              NotEqual = 5 };
std::string_view comparisonText(int index);

// Evaluation error bits of a token.
enum ErrorFlag : std::uint8_t {
    ValueErrorFlag = 1,
    NumberErrorFlag = 2,
    DivisionErrorFlag = 4,
    ReferenceErrorFlag = 8,
};

// Value -1 on a number token marks a literal constant of the formula text.
inline constexpr std::int32_t kLiteral = -1;

// Where the text of a string token lies in its formula's string pool.
struct TextSpan
{
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// One token. The operand holds the number ("n", "d"), the text ("s", at most 255 bytes, kept
// in the formula's string pool so that tokens stay plain values) or the logical ("l"); the
// other kinds carry only `value`.
struct ExprItem
{
    using Operand = std::variant<std::monostate, long double, bool, TextSpan>;

    TokenKind kind = TokenKind::Number;
    std::uint8_t errorFlags = 0;
    std::int32_t value = 0;
    Operand operand;

    long double number() const
    {
        const long double *n = std::get_if<long double>(&operand);
        return n ? *n : 0.0L;
    }
    // The text of a string token, given the pool of its formula.
    std::string_view text(std::string_view strings) const
    {
        const TextSpan *t = std::get_if<TextSpan>(&operand);
        if (!t || t->offset > strings.size())
            return {};
        return strings.substr(t->offset, t->size);
    }
    bool logical() const
    {
        const bool *b = std::get_if<bool>(&operand);
        return b && *b;
    }
};

static_assert(std::is_trivially_copyable_v<ExprItem>, "tokens are plain values");

using ExprArray = std::vector<ExprItem>;
using RefList = std::vector<RefItem>;
using RefSpan = std::span<const RefItem>;

// One token of stored code: 4 bytes. Numbers and dates index the formula's number pool,
// strings give the offset of their entry in its string pool (a 16-bit length, then the bytes),
// logicals hold 0 or 1; the other kinds carry ExprItem's value, which is never negative there.
struct CodeToken
{
    TokenKind kind = TokenKind::Number;
    std::uint8_t errorFlags = 0;
    std::uint16_t value = 0;
};

static_assert(sizeof(CodeToken) == 4, "stored tokens stay compact");

// The compiled formula a cell owns, in one allocation: each distinct reference once, the postfix
// code whose "c"/"r" tokens index the references, the number and string pools of its tokens,
// and the formula text (canonical unless the cell was given an input text such as "." for the
// column formula). Tens of thousands live in a sheet, so nothing here is a separate block.
class alignas(alignof(long double)) Formula
{
public:
    // Nullptr when the parts exceed what a formula can hold (65,535 references, tokens or
    // numbers; 65,535 bytes of strings), which text of an accepted length never reaches.
    static std::unique_ptr<Formula> create(RefSpan refs, const ExprArray &code,
                                           std::string_view strings, std::string_view text);
    // The same code with other references and text (a row or column action moved them); the
    // reference count must not change.
    std::unique_ptr<Formula> withReferences(RefSpan refs, std::string_view text) const;

    RefSpan refs() const { return {refData(), m_refCount}; }
    // For an owner that places references itself (the rows of TTL's subtotal reference); the
    // dependents index must be told afterwards.
    std::span<RefItem> mutableRefs() { return {const_cast<RefItem *>(refData()), m_refCount}; }
    std::span<const CodeToken> code() const { return {codeData(), m_codeCount}; }
    // The string pool: each string token's text with its length in front.
    std::string_view strings() const { return {stringData(), m_stringSize}; }
    std::string_view text() const { return {stringData() + m_stringSize, m_textSize}; }
    long double number(const CodeToken &t) const
    {
        return t.value < m_numberCount ? numberData()[t.value] : 0.0L;
    }
    std::string_view text(const CodeToken &t) const
    {
        const std::string_view pool = strings();
        if (std::size_t(t.value) + 2 > pool.size())
            return {};
        const auto size = static_cast<std::size_t>(static_cast<unsigned char>(pool[t.value]))
                | static_cast<std::size_t>(static_cast<unsigned char>(pool[t.value + 1u])) << 8;
        return pool.substr(t.value + 2u, size);
    }
    // The code as parser tokens, for dumps and tests.
    ExprArray expandedCode() const;

    // Allocated as raw bytes by create(); the class is trivially destructible.
    static void operator delete(void *p) { ::operator delete(p); }

private:
    Formula() = default;
    static std::size_t numbersOffset() { return sizeof(Formula); }
    std::size_t refsOffset() const { return numbersOffset() + m_numberCount * sizeof(long double); }
    std::size_t codeOffset() const { return refsOffset() + m_refCount * sizeof(RefItem); }
    std::size_t stringsOffset() const { return codeOffset() + m_codeCount * sizeof(CodeToken); }
    const std::byte *bytes() const { return reinterpret_cast<const std::byte *>(this); }
    const long double *numberData() const
    {
        return reinterpret_cast<const long double *>(bytes() + numbersOffset());
    }
    const RefItem *refData() const
    {
        return reinterpret_cast<const RefItem *>(bytes() + refsOffset());
    }
    const CodeToken *codeData() const
    {
        return reinterpret_cast<const CodeToken *>(bytes() + codeOffset());
    }
    const char *stringData() const
    {
        return reinterpret_cast<const char *>(bytes() + stringsOffset());
    }
    static std::unique_ptr<Formula> allocate(std::size_t refs, std::size_t tokens,
                                             std::size_t numbers, std::size_t strings,
                                             std::size_t text);

    std::uint16_t m_refCount = 0;
    std::uint16_t m_codeCount = 0;
    std::uint16_t m_numberCount = 0;
    std::uint16_t m_stringSize = 0;
    std::uint32_t m_textSize = 0;
};

static_assert(sizeof(Formula) % alignof(long double) == 0, "the number pool follows aligned");

// Index of `ref` in `refs`, appending it when new.
int addReference(RefList &refs, const RefItem &ref);

// Space-separated dump of code: n<general number text> s"…" c<ref> r<ref> f<NAME> #<count>
// w<NAME> o<comparison> p, operators and ")" as themselves. String tokens are read from
// `strings`, the pool of the code's formula.
std::string dumpCode(const ExprArray &code, std::string_view strings = {});
inline std::string dumpCode(const Formula &formula)
{
    return dumpCode(formula.expandedCode(), formula.strings());
}

// Entries the code leaves on an evaluation stack that counts operands: operands push one,
// operators and comparisons take two and give one, "#n" takes n and gives one, "f" and ")"
// do nothing. Code compiled from an accepted formula leaves exactly 1; -1 on underflow.
int codeStackDepth(const ExprArray &code);

} // namespace kesta::sheet
