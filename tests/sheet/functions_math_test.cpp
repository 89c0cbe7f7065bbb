// Numeric, logical and financial built-in functions: values, domains (faults versus error
// values), nint ties to even, exact powers, the aggregates over ranges and the hidden CHS.
#include "sheet/function_table.hpp"

#include "evaluator_test_support.hpp"

#include <gtest/gtest.h>

namespace kesta::sheet {
namespace {

using test::EvalFixture;
using test::FormulaCase;

constexpr auto N = CellKind::NumberFormula;
constexpr auto T = CellKind::TextFormula;
constexpr auto L = CellKind::LogicalFormula;
constexpr auto E = CellKind::ErrorFormula;

// The fixture gives every test A1 = 8, B1 = the text abc and B2 = the quoted text '3; A2 onwards
// stay empty, so ranges such as A1:A4 read 8, 0, 0, 0 (AVERAGE gives 8 / 4 = 2).
class MathFunctionsTest : public EvalFixture
{
protected:
    MathFunctionsTest()
    {
        enter("A1", "8");
        enter("B1", "abc");
        enter("B2", "'3");
    }
};

TEST_F(MathFunctionsTest, Elementary)
{
    // FACT(-3) gives 6, the factorial of the magnitude; FACT(1754) passing 1E4930 needs long
    // double range; PI is accepted without parentheses.
    const FormulaCase cases[] = {
            {"=SIN(0)", N, "0"},          {"=COS(0)", N, "1"},
            {"=TAN(PI()/4)", N, "1"},     {"=ATAN(1)*4", N, "3.14159265358979"},
            {"=ACOS(-1)", N, "3.14159265358979"}, {"=ASIN(1)*2", N, "3.14159265358979"},
            {"=ACOS(1)", N, "0"},         {"=ABS(-3)", N, "3"},
            {"=SQRT(16)", N, "4"},        {"=EXP(0)", N, "1"},
            {"=LN(EXP(2))", N, "2"},      {"=LOG(1000)", N, "3"},
            {"=LOG(8,2)", N, "3"},        {"=SIGN(-0.1)", N, "-1"},
            {"=SIGN(0)", N, "0"},         {"=SIGN(A1)", N, "1"},
            {"=COSH(0)", N, "1"},         {"=SINH(0)", N, "0"},
            {"=COSH(1)", N, "1.54308063481524"}, {"=TANH(0.5)", N, "0.46211715726001"},
            {"=TANH(100)", N, "1"},       {"=TANH(-100)", N, "-1"},
            {"=ACOSH(1)", N, "0"},        {"=ASINH(1)", N, "0.881373587019543"},
            {"=ASINH(-1E20)+ASINH(1E20)", N, "0"},
            {"=ATANH(0.5)", N, "0.549306144334055"},
            {"=PI", N, "3.14159265358979"},
            {"=FACT(0)", N, "1"},         {"=FACT(5)", N, "120"},
            {"=FACT(-3)", N, "6"},        {"=FACT(1754)>1E4930", L, "TRUE"},
    };
    expectFormulas(cases);
}

TEST_F(MathFunctionsTest, RoundingAndNearestIntegerTiesToEven)
{
    // ROUND sends halves away from zero, but whole-number arguments use the nearest integer with
    // ties to even: FACT(2.5) uses 2 and FACT(3.5) uses 4 (24); CHAR(65.5) and CHAR(66.5) both use
    // 66; REPT(…,0.5) repeats 0 times. The digits argument of ROUND follows the same rule: 0.5
    // becomes 0, 1.5 and 2.5 both become 2. INT truncates toward zero (-2.7 gives -2).
    const FormulaCase cases[] = {
            {"=ROUND(2.5,0)", N, "3"},       {"=ROUND(-2.5,0)", N, "-3"},
            {"=INT(-2.7)", N, "-2"},         {"=INT(2.7)", N, "2"},
            {"=ROUND(1234,-2)", N, "1200"},  {"=ROUND(1.005,2)", N, "1.01"},
            {"=ROUNDUP(1.21,1)", N, "1.3"},  {"=ROUNDDOWN(-1.29,1)", N, "-1.2"},
            {"=ROUNDUP(-1.21,0)", N, "-2"},  {"=ROUND(1.25,0.5)", N, "1"},
            {"=ROUND(1.25,1.5)", N, "1.25"}, {"=ROUND(1.25,2.5)", N, "1.25"},
            {"=ROUND(1.26,1E300)", N, "1.26"}, {"=ROUND(1.26,-1E300)", N, "0"},
            {"=FACT(2.5)", N, "2"},          {"=FACT(3.5)", N, "24"},
            {"=CHAR(65.5)", T, "B"},         {"=CHAR(66.5)", T, "B"},
            {"=LEFTB(\"abcdef\",2.5)", T, "ab"}, {"=LEFTB(\"abcdef\",3.5)", T, "abcd"},
            {"=REPT(\"a\",0.5)", T, ""},     {"=REPT(\"a\",1.5)", T, "aa"},
    };
    expectFormulas(cases);
}

TEST_F(MathFunctionsTest, PowersAreExactForWholeExponents)
{
    // Unary minus binds tighter than ^ (-2^2 is 4), and ^ groups left to right ((2^3)^2 is 64).
    // 3^40 is 12157665459056928801, so the difference of 1 survives only if the whole-exponent
    // power is exact.
    const FormulaCase cases[] = {
            {"=-2^2", N, "4"},        {"=2^3^2", N, "64"},      {"=0^2", N, "0"},
            {"=(-2)^3", N, "-8"},     {"=0^0", N, "1"},         {"=2^(-2)", N, "0.25"},
            {"=(-2)^(-3)", N, "-0.125"}, {"=4^0.5", N, "2"},    {"=(-1)^1E20", N, "1"},
            {"=3^40-12157665459056928800", N, "1"}, {"=-A1^2", N, "64"},
            {"=0^(-1)", E, "!NUM/0"}, {"=10^(-5000)", N, "0"},
    };
    expectFormulas(cases);
    // A negative base with a fractional exponent faults the evaluation instead of giving an error
    // value.
    EXPECT_TRUE(evaluate("=(-2)^0.5").faulted());
    EXPECT_TRUE(evaluate("=(-8)^(1/3)").faulted());
}

TEST_F(MathFunctionsTest, AggregatesOverRanges)
{
    // Inside a range, text cells are skipped (SUM(A1:B2) is 8), while a direct reference reads the
    // text as a number: '3 gives 3 and abc gives !VALUE. A string literal fails even when it reads
    // as a number. AVERAGE(A1:A2,4) counts the empty cell: (8 + 0 + 4) / 3 = 4.
    const FormulaCase cases[] = {
            {"=AVERAGE(A1:A4)", N, "2"},      {"=MIN(A2:A4)", N, "0"},
            {"=MAX(A1:A4,9)", N, "9"},        {"=SUM(A1:A4,1,TRUE)", N, "10"},
            {"=PRODUCT(A1,2)", N, "16"},      {"=PRODUCT(A1:A2)", N, "0"},
            {"=AVERAGE(A1:A2,4)", N, "4"},    {"=SUM(A1,B1:B2)", N, "8"},
            {"=SUM(B1)", E, "!VALUE"},        {"=SUM(B2)", N, "3"},
            {"=AVERAGE(B1:B2)", N, "0"},      {"=MIN(-5,A1:A2)", N, "-5"},
            {"=MAX(-5,-7)", N, "-5"},         {"=SUM(\"1\")", E, "!VALUE"},
            {"=SUM(A1:B2)", N, "8"},
    };
    expectFormulas(cases);
}

TEST_F(MathFunctionsTest, Logical)
{
    // The empty A2 reads as 0, so AND over A1:A2 is FALSE. A text condition in AND, OR or IF is
    // !VALUE.
    const FormulaCase cases[] = {
            {"=AND(1,A1:A2)", L, "FALSE"}, {"=AND(1,A1)", L, "TRUE"},
            {"=OR(0,A1:A2)", L, "TRUE"},   {"=OR(0,A2:A3)", L, "FALSE"},
            {"=AND(\"a\")", E, "!VALUE"},  {"=OR(B1)", E, "!VALUE"},
            {"=NOT(5)", L, "FALSE"},       {"=NOT(0)", L, "TRUE"},
            {"=TRUE", L, "TRUE"},          {"=FALSE", L, "FALSE"},
            {"=IF(0,1,\"x\")", T, "x"},    {"=IF(\"a\",1,2)", E, "!VALUE"},
    };
    expectFormulas(cases);
}

TEST_F(MathFunctionsTest, Financial)
{
    // Payment periods outside 1..nper give !NUM. A zero rate pays principal / nper (1200 / 12 =
    // 100). 12.5 periods rounds to 12 by ties to even, so the difference is 0. Zero periods divide
    // by zero.
    const FormulaCase cases[] = {
            {"=PMT(0.01,12,1000,,1)", N, "-87.9690977013284"},
            {"=IPMT(0.1,2,12,1000)", N, "-95.3236684899713"},
            {"=IPMT(0.1,0,12,1000)", E, "!NUM"},
            {"=IPMT(0.1,13,12,1000)", E, "!NUM"},
            {"=IPMT(0.1,1,12,1000,0,1)", N, "-100"},
            {"=PMT(0.1,12,1000)", N, "-146.763315100287"},
            {"=PMT(0.1,12.5,1000)-PMT(0.1,12,1000)", N, "0"},
            {"=PMT(0.05,10,0,1000)", N, "-79.5045749654567"},
            {"=PMT(0,12,1200)", N, "-100"},
            {"=PMT(0,0,100)", E, "!NUM/0"},
            {"=PMT(0.1,0,100)", E, "!NUM/0"},
            {"=FV(0,10,-100,-50)", N, "1050"},
            {"=FV(0.05,10,-100)", N, "1257.78925355488"},
    };
    expectFormulas(cases);
    // These rates fault the evaluation instead of returning an error value.
    EXPECT_TRUE(evaluate("=FV(-2,2,1)").faulted());
    EXPECT_TRUE(evaluate("=PMT(-3,2,1)").faulted());
}

// CHS is reached only through unary minus; its row must still compute.
TEST_F(MathFunctionsTest, HiddenChsNegates)
{
    // Unary minus on the text abc takes the same number conversion as a direct reference, so it
    // gives !VALUE.
    const FormulaCase cases[] = {{"=-A1", N, "-8"}, {"=-(A1+1)", N, "-9"},
                                 {"=-SUM(A1,1)", N, "-9"}, {"=-B1", E, "!VALUE"}};
    expectFormulas(cases);
}

} // namespace
} // namespace kesta::sheet
