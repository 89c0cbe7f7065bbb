// Date built-in functions with a fixed clock (2024-02-28 12:00): TODAY and NOW carry the time as
// the fraction but show the day; YEAR, MONTH and DAY agree with the shown date; serials outside
// the years 1-9999 have no parts.
#include "evaluator_test_support.hpp"

#include <gtest/gtest.h>

namespace kesta::sheet {
namespace {

using test::EvalFixture;
using test::FormulaCase;

constexpr auto N = CellKind::NumberFormula;
constexpr auto D = CellKind::DateFormula;
constexpr auto E = CellKind::ErrorFormula;

using DateFunctionsTest = EvalFixture;

TEST_F(DateFunctionsTest, Parts)
{
    const FormulaCase cases[] = {
            {"=YEAR(\"2024/2/29\")", N, "2024"}, {"=MONTH(\"2024/2/29\")", N, "2"},
            {"=DAY(\"2024/2/29\")", N, "29"},    {"=DAY(\"2023/2/29\")", E, "!VALUE"},
            {"=MONTH(45350)", N, "2"},           {"=DAY(45350.75)", N, "28"},
            {"=YEAR(-1)", N, "1899"},            {"=DAY(-1)", N, "29"},
            {"=YEAR(2958465)", N, "9999"},       {"=YEAR(2958466)", E, "!NUM"},
            {"=YEAR(-700000)", E, "!NUM"},       {"=MONTH(1E300)", E, "!NUM"},
            {"=DATEVALUE(\"2024/2/28\")", N, "45350"},
            {"=DATEVALUE(\"2/28\")", N, "45350"}, // the clock's year
            {"=DATEVALUE(\"x\")", E, "!VALUE"},  {"=DATEVALUE(45350)", N, "45350"},
            {"=DATEVALUE(TRUE)", E, "!VALUE"},
    };
    expectFormulas(cases);
}

TEST_F(DateFunctionsTest, TodayAndNowReadTheClock)
{
    const FormulaCase cases[] = {
            {"=TODAY()", D, "2024/02/28"},  {"=NOW()", D, "2024/02/28"},
            {"=SUM(TODAY())-45350", N, "0.5"},   {"=NOW()+0.5", D, "2024/02/29"},
            {"=YEAR(NOW())", N, "2024"},
    };
    expectFormulas(cases);
    enter("A1", "=TODAY()");
    EXPECT_EQ(cell("A1").value, 45350.5L);
    EXPECT_FALSE(recalc("A1").changed);
    clock.set(base::DateTime{2025, 1, 1});
    EXPECT_TRUE(recalc("A1").changed);
    EXPECT_EQ(shown("A1"), "2025/01/01");
}

} // namespace
} // namespace kesta::sheet
