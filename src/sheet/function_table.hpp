// The 68 built-in functions of the formula language as fixed data. A function's position in
// the table is its function index, which compiled code and files carry; never reorder it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kesta::sheet {

// Scope of a function: where the parser accepts it.
enum class FunctionScope : std::int8_t {
    Hidden = -1,        // never found by name (CHS is reached through unary minus only)
    Ordinary = 0,
    NoArgsBrackets = 1, // no arguments, written with "()"
    RecordBound = 20,   // only as the whole formula of a record-bound sheet
    Layout = 40,        // only as the whole formula of a print layout sheet
    LayoutBrackets = 41,// the same, written with "()"
};

inline constexpr std::uint8_t kAnyCount = 255;

struct FunctionInfo
{
    std::string_view name;   // at most 16 characters, upper case
    std::uint8_t minArgs;
    std::uint8_t maxArgs;    // kAnyCount: variadic
    std::string_view argTypes; // six type characters; a variadic function uses the first
    char resultType;           // n number, s text, l logical, d date, a any
    FunctionScope scope;

    bool variadic() const { return maxArgs == kAnyCount; }
    int scopeValue() const { return static_cast<int>(scope); }
};

inline constexpr int kFunctionCount = 68;
inline constexpr int kFunctionChs = 0;

// Rows in function-index order.

inline constexpr std::array<FunctionInfo, kFunctionCount> functionTable = {{
    {"CHS", 1, 1, "nnnnnn", 'n', FunctionScope::Hidden},
    {"FALSE", 0, 0, "nnnnnn", 'l', FunctionScope::Ordinary},
    {"TRUE", 0, 0, "nnnnnn", 'l', FunctionScope::Ordinary},
    {"PI", 0, 0, "nnnnnn", 'n', FunctionScope::NoArgsBrackets},
    {"SIN", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"COS", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"TAN", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"ATAN", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"ACOS", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"ASIN", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"ABS", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"SQRT", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"EXP", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"LN", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"LOG", 1, 2, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"INT", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"ROUND", 2, 2, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"IF", 3, 3, "laannn", 'a', FunctionScope::Ordinary},
    {"SIGN", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"FACT", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"COSH", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"SINH", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"TANH", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"ACOSH", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"ASINH", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"ATANH", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"MIN", 1, kAnyCount, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"MAX", 1, kAnyCount, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"SUM", 1, kAnyCount, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"PRODUCT", 1, kAnyCount, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"TRIM", 1, 1, "snnnnn", 's', FunctionScope::Hidden},
    {"AVERAGE", 1, kAnyCount, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"AND", 1, kAnyCount, "lnnnnn", 'l', FunctionScope::Ordinary},
    {"OR", 1, kAnyCount, "lnnnnn", 'l', FunctionScope::Ordinary},
    {"CHAR", 1, 1, "nnnnnn", 's', FunctionScope::Ordinary},
    {"CODE", 1, 1, "snnnnn", 'n', FunctionScope::Hidden},
    {"DATEVALUE", 1, 1, "dnnnnn", 'n', FunctionScope::Ordinary},
    {"EXACT", 2, 2, "ssnnnn", 'l', FunctionScope::Ordinary},
    {"ISBLANK", 1, 1, "snnnnn", 'l', FunctionScope::Hidden},
    {"LEFTB", 1, 2, "snnnnn", 's', FunctionScope::Ordinary},
    {"LENB", 1, 1, "snnnnn", 'n', FunctionScope::Ordinary},
    {"LOWER", 1, 1, "snnnnn", 's', FunctionScope::Ordinary},
    {"NOT", 1, 1, "lnnnnn", 'l', FunctionScope::Ordinary},
    {"PROPER", 1, 1, "snnnnn", 's', FunctionScope::Ordinary},
    {"REPT", 2, 2, "snnnnn", 's', FunctionScope::Ordinary},
    {"RIGHTB", 1, 2, "snnnnn", 's', FunctionScope::Ordinary},
    {"UPPER", 1, 1, "snnnnn", 's', FunctionScope::Ordinary},
    {"MIDB", 3, 3, "snnnnn", 's', FunctionScope::Ordinary},
    {"SEARCHB", 2, 3, "ssnnnn", 'n', FunctionScope::Ordinary},
    {"SUBSTITUTE", 3, 4, "sssnnn", 's', FunctionScope::Ordinary},
    {"TODAY", 0, 0, "nnnnnn", 'd', FunctionScope::NoArgsBrackets},
    {"YEAR", 1, 1, "dnnnnn", 'n', FunctionScope::Ordinary},
    {"MONTH", 1, 1, "dnnnnn", 'n', FunctionScope::Ordinary},
    {"DAY", 1, 1, "dnnnnn", 'n', FunctionScope::Ordinary},
    {"PMT", 3, 5, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"IPMT", 4, 6, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"FV", 3, 5, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"TTL", 1, kAnyCount, "nnnnnn", 'n', FunctionScope::RecordBound},
    {"RSUM", 1, kAnyCount, "nnnnnn", 'n', FunctionScope::RecordBound},
    {"ROUNDUP", 2, 2, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"ROUNDDOWN", 2, 2, "nnnnnn", 'n', FunctionScope::Ordinary},
    {"LEN", 1, 1, "snnnnn", 'n', FunctionScope::Ordinary},
    {"NOW", 0, 0, "nnnnnn", 'd', FunctionScope::NoArgsBrackets},
    {"TREE", 0, 0, "nnnnnn", 's', FunctionScope::LayoutBrackets},
    {"TITLE", 1, 1, "snnnnn", 's', FunctionScope::Layout},
    {"PAGE", 0, 0, "nnnnnn", 'n', FunctionScope::LayoutBrackets},
    {"SUBPAGE", 0, 0, "nnnnnn", 'n', FunctionScope::LayoutBrackets},
    {"SUBPAGEMAX", 0, 0, "nnnnnn", 'n', FunctionScope::LayoutBrackets},
}};

namespace detail {
constexpr bool namesAreUpperAndShort()
{
    for (const FunctionInfo &f : functionTable) {
        if (f.name.empty() || f.name.size() > 16 || f.argTypes.size() != 6)
            return false;
        for (char c : f.name) {
            if (c < 'A' || c > 'Z')
                return false;
        }
    }
    return true;
}
} // namespace detail
static_assert(detail::namesAreUpperAndShort());
static_assert(functionTable[kFunctionChs].name == "CHS");
static_assert(functionTable[57].name == "TTL" && functionTable[67].name == "SUBPAGEMAX");


// Index of the function named `upperName` (already upper case) that the parser may find, or
// -1: unknown names and hidden entries give -1.
int findFunction(std::string_view upperName);

} // namespace kesta::sheet
