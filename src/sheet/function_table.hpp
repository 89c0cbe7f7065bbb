// The 68 built-in functions of the formula language as fixed data. A function's position in
// the table is its function index, which compiled code and files carry; never reorder it.
#pragma once

#include "sheet/functions.hpp"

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

// An implementation: computes the call's result from its converted arguments.
using FunctionImpl = void (*)(detail::FunctionCall &call);

struct FunctionInfo
{
    std::string_view name;   // at most 16 characters, upper case
    std::uint8_t minArgs;
    std::uint8_t maxArgs;    // kAnyCount: variadic
    std::string_view argTypes; // six type characters; a variadic function uses the first
    char resultType;           // n number, s text, l logical, d date, a any
    FunctionScope scope;
    FunctionImpl impl;

    bool variadic() const { return maxArgs == kAnyCount; }
    int scopeValue() const { return static_cast<int>(scope); }
};

inline constexpr int kFunctionCount = 68;
inline constexpr int kFunctionChs = 0;

// Rows in function-index order.

inline constexpr std::array<FunctionInfo, kFunctionCount> functionTable = {{
    {"CHS", 1, 1, "nnnnnn", 'n', FunctionScope::Hidden, &detail::fnChs},
    {"FALSE", 0, 0, "nnnnnn", 'l', FunctionScope::Ordinary, &detail::fnFalse},
    {"TRUE", 0, 0, "nnnnnn", 'l', FunctionScope::Ordinary, &detail::fnTrue},
    {"PI", 0, 0, "nnnnnn", 'n', FunctionScope::NoArgsBrackets, &detail::fnPi},
    {"SIN", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnSin},
    {"COS", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnCos},
    {"TAN", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnTan},
    {"ATAN", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnAtan},
    {"ACOS", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnAcos},
    {"ASIN", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnAsin},
    {"ABS", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnAbs},
    {"SQRT", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnSqrt},
    {"EXP", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnExp},
    {"LN", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnLn},
    {"LOG", 1, 2, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnLog},
    {"INT", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnInt},
    {"ROUND", 2, 2, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnRound},
    {"IF", 3, 3, "laannn", 'a', FunctionScope::Ordinary, &detail::fnIf},
    {"SIGN", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnSign},
    {"FACT", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnFact},
    {"COSH", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnCosh},
    {"SINH", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnSinh},
    {"TANH", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnTanh},
    {"ACOSH", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnAcosh},
    {"ASINH", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnAsinh},
    {"ATANH", 1, 1, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnAtanh},
    {"MIN", 1, kAnyCount, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnMin},
    {"MAX", 1, kAnyCount, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnMax},
    {"SUM", 1, kAnyCount, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnSum},
    {"PRODUCT", 1, kAnyCount, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnProduct},
    {"TRIM", 1, 1, "snnnnn", 's', FunctionScope::Hidden, &detail::fnTrim},
    {"AVERAGE", 1, kAnyCount, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnAverage},
    {"AND", 1, kAnyCount, "lnnnnn", 'l', FunctionScope::Ordinary, &detail::fnAnd},
    {"OR", 1, kAnyCount, "lnnnnn", 'l', FunctionScope::Ordinary, &detail::fnOr},
    {"CHAR", 1, 1, "nnnnnn", 's', FunctionScope::Ordinary, &detail::fnChar},
    {"CODE", 1, 1, "snnnnn", 'n', FunctionScope::Hidden, &detail::fnCode},
    {"DATEVALUE", 1, 1, "dnnnnn", 'n', FunctionScope::Ordinary, &detail::fnDateValue},
    {"EXACT", 2, 2, "ssnnnn", 'l', FunctionScope::Ordinary, &detail::fnExact},
    {"ISBLANK", 1, 1, "snnnnn", 'l', FunctionScope::Hidden, &detail::fnIsBlank},
    {"LEFTB", 1, 2, "snnnnn", 's', FunctionScope::Ordinary, &detail::fnLeftB},
    {"LENB", 1, 1, "snnnnn", 'n', FunctionScope::Ordinary, &detail::fnLenB},
    {"LOWER", 1, 1, "snnnnn", 's', FunctionScope::Ordinary, &detail::fnLower},
    {"NOT", 1, 1, "lnnnnn", 'l', FunctionScope::Ordinary, &detail::fnNot},
    {"PROPER", 1, 1, "snnnnn", 's', FunctionScope::Ordinary, &detail::fnProper},
    {"REPT", 2, 2, "snnnnn", 's', FunctionScope::Ordinary, &detail::fnRept},
    {"RIGHTB", 1, 2, "snnnnn", 's', FunctionScope::Ordinary, &detail::fnRightB},
    {"UPPER", 1, 1, "snnnnn", 's', FunctionScope::Ordinary, &detail::fnUpper},
    {"MIDB", 3, 3, "snnnnn", 's', FunctionScope::Ordinary, &detail::fnMidB},
    {"SEARCHB", 2, 3, "ssnnnn", 'n', FunctionScope::Ordinary, &detail::fnSearchB},
    {"SUBSTITUTE", 3, 4, "sssnnn", 's', FunctionScope::Ordinary, &detail::fnSubstitute},
    {"TODAY", 0, 0, "nnnnnn", 'd', FunctionScope::NoArgsBrackets, &detail::fnToday},
    {"YEAR", 1, 1, "dnnnnn", 'n', FunctionScope::Ordinary, &detail::fnYear},
    {"MONTH", 1, 1, "dnnnnn", 'n', FunctionScope::Ordinary, &detail::fnMonth},
    {"DAY", 1, 1, "dnnnnn", 'n', FunctionScope::Ordinary, &detail::fnDay},
    {"PMT", 3, 5, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnPmt},
    {"IPMT", 4, 6, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnIpmt},
    {"FV", 3, 5, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnFv},
    {"TTL", 1, kAnyCount, "nnnnnn", 'n', FunctionScope::RecordBound, &detail::fnTtl},
    {"RSUM", 1, kAnyCount, "nnnnnn", 'n', FunctionScope::RecordBound, &detail::fnRsum},
    {"ROUNDUP", 2, 2, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnRoundUp},
    {"ROUNDDOWN", 2, 2, "nnnnnn", 'n', FunctionScope::Ordinary, &detail::fnRoundDown},
    {"LEN", 1, 1, "snnnnn", 'n', FunctionScope::Ordinary, &detail::fnLen},
    {"NOW", 0, 0, "nnnnnn", 'd', FunctionScope::NoArgsBrackets, &detail::fnNow},
    {"TREE", 0, 0, "nnnnnn", 's', FunctionScope::LayoutBrackets, &detail::fnTree},
    {"TITLE", 1, 1, "snnnnn", 's', FunctionScope::Layout, &detail::fnTitle},
    {"PAGE", 0, 0, "nnnnnn", 'n', FunctionScope::LayoutBrackets, &detail::fnPage},
    {"SUBPAGE", 0, 0, "nnnnnn", 'n', FunctionScope::LayoutBrackets, &detail::fnSubPage},
    {"SUBPAGEMAX", 0, 0, "nnnnnn", 'n', FunctionScope::LayoutBrackets, &detail::fnSubPageMax},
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
