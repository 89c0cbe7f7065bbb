// The evaluator: operand conversion of every token and cell kind, date marking, the comparison
// rule, error flags and their priority, IF and the non-computing rule, the range fetch,
// finishing, and storing results (kinds, texts, rounding, M3 kind changes, change flags,
// display texts) without and with committing.
#include "sheet/evaluator.hpp"

#include "sheet/format_source.hpp"
#include "sheet/rounding.hpp"
#include "evaluator_test_support.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace kesta::sheet {
namespace {

using test::at;
using test::cp932;
using test::EvalFixture;
using test::FormulaCase;

// Short aliases for the formula result kinds, so that each FormulaCase row reads as formula,
// expected kind and expected result text.
constexpr auto N = CellKind::NumberFormula;
constexpr auto T = CellKind::TextFormula;
constexpr auto L = CellKind::LogicalFormula;
constexpr auto D = CellKind::DateFormula;
constexpr auto E = CellKind::ErrorFormula;

// A1..A16 hold one cell of every kind (see the constructor); formulas read them.
class EvaluatorTest : public EvalFixture
{
protected:
    // The format list is indexed by a cell's attribute. Attribute 1 picks "0%" and attribute 2
    // picks "#,##0", which A16 and the display tests rely on.
    EvaluatorTest() : formats({cp932("標準"), "0%", "#,##0"})
    {
        // Set before any entry, so cells entered afterwards resolve their attribute against this
        // list.
        sheet.setFormatSource(&formats);
        enter("A1", "8");
        enter("A2", "abc");
        enter("A3", "'1");
        enter("A4", "TRUE");
        enter("A5", "2024/01/05");
        enter("A6", "=A5+1");
        enter("A7", "=1/0");
        // The error kinds are written directly with setErrorText, so A8 and A9 hold exactly these
        // kinds and texts whatever typed input would produce.
        sheet.setErrorText(at("A8").row, at("A8").col, CellKind::InvalidFormula, "=1+");
        sheet.setErrorText(at("A9").row, at("A9").col, CellKind::ReferenceError, "x");
        // A10 stays empty.
        sheet.setAttribute(at("A11").row, at("A11").col, 0);
        sheet.setRoundCode(at("A11").row, at("A11").col, 21);
        enter("A12", "=A1*2");
        enter("A13", "=\"x\"&\"y\"");
        enter("A14", "=1>0");
        // setText stores the string without parsing it, so A15 stays Text rather than Date.
        // DAY(A15) still reads a day out of it.
        sheet.setText(at("A15").row, at("A15").col, "2024/2/3");
        enter("A16", "0.25");
        // A16 stores the number 0.25. Arithmetic reads 0.25, while text conversion reads the
        // formatted "25%".
        sheet.setAttribute(at("A16").row, at("A16").col, 1); // "0%"
    }

    FormatList formats;
};

// Checks the constructor's cells first, since every later test reads them by kind.
TEST_F(EvaluatorTest, FixtureHoldsEveryKind)
{
    const std::pair<const char *, CellKind> kinds[] = {
            {"A1", CellKind::Number},        {"A2", CellKind::Text},
            {"A3", CellKind::Text},          {"A4", CellKind::Logical},
            {"A5", CellKind::Date},          {"A6", CellKind::DateFormula},
            {"A7", CellKind::ErrorFormula},  {"A8", CellKind::InvalidFormula},
            {"A9", CellKind::ReferenceError}, {"A10", CellKind::Empty},
            {"A11", CellKind::AttributesOnly}, {"A12", CellKind::NumberFormula},
            {"A13", CellKind::TextFormula},  {"A14", CellKind::LogicalFormula},
            {"A15", CellKind::Text},         {"A16", CellKind::Number},
    };
    // Kind names are compared instead of enum values, so a failure prints readable names.
    for (const auto &[ref, k] : kinds)
        EXPECT_EQ(test::kindName(kind(ref)), test::kindName(k)) << ref;
    EXPECT_EQ(shown("A16"), "25%");
}

// A quoted number such as A3 converts to 1, but other texts give !VALUE, and so does the text date
// in A15. A date converts to its serial, and empty or attribute-only cells give 0. An error
// formula passes its own error on, while invalid formulas and reference errors become !VALUE.
TEST_F(EvaluatorTest, CellsConvertToNumbers)
{
    const FormulaCase cases[] = {
            {"=A1+0", N, "8"},         {"=A2+0", E, "!VALUE"},   {"=A3+0", N, "1"},
            {"=A4+0", N, "1"},         {"=A5-A6", N, "-1"},      {"=SUM(A5)", N, "45296"},
            {"=A7+0", E, "!NUM/0"},    {"=A8+0", E, "!VALUE"},   {"=A9+0", E, "!VALUE"},
            {"=A10+0", N, "0"},        {"=A11+0", N, "0"},       {"=A12+0", N, "16"},
            {"=A13+0", E, "!VALUE"},   {"=A14+0", N, "1"},       {"=A15+0", E, "!VALUE"},
            {"=A16+0", N, "0.25"},
    };
    expectFormulas(cases);
}

// A3 loses its apostrophe, a date formula shows as date text, and A16 contributes its display
// text. Empty gives an empty text, while the error cells propagate as for numbers.
TEST_F(EvaluatorTest, CellsConvertToTexts)
{
    const FormulaCase cases[] = {
            {"=A1&\"\"", T, "8"},          {"=A2&\"\"", T, "abc"},
            {"=A3&\"\"", T, "1"},          {"=A4&\"\"", T, "TRUE"},
            {"=A5&\"x\"", T, "2024/01/05x"}, {"=A6&\"\"", T, "2024/01/06"},
            {"=A7&\"\"", E, "!NUM/0"},     {"=A8&\"\"", E, "!VALUE"},
            {"=A9&\"\"", E, "!VALUE"},     {"=A10&\"\"", T, ""},
            {"=A12&\"\"", T, "16"},        {"=A14&\"\"", T, "TRUE"},
            {"=A16&\"\"", T, "25%"},
    };
    expectFormulas(cases);
}

// NOT accepts numbers, logicals and empty cells but refuses texts and dates. YEAR accepts numbers
// and date texts: serial 8 lies in 1900, so YEAR(A1) is 1900. YEAR refuses logicals and empty
// cells, unlike NOT(A10), which is TRUE.
TEST_F(EvaluatorTest, CellsConvertToLogicalsAndDates)
{
    const FormulaCase cases[] = {
            {"=NOT(A1)", L, "FALSE"},   {"=NOT(A2)", E, "!VALUE"}, {"=NOT(A3)", E, "!VALUE"},
            {"=NOT(A4)", L, "FALSE"},   {"=NOT(A5)", E, "!VALUE"}, {"=NOT(A7)", E, "!NUM/0"},
            {"=NOT(A10)", L, "TRUE"},   {"=NOT(A12)", L, "FALSE"}, {"=NOT(A14)", L, "FALSE"},
            {"=YEAR(A1)", N, "1900"},   {"=YEAR(A2)", E, "!VALUE"}, {"=YEAR(A4)", E, "!VALUE"},
            {"=MONTH(A6)", N, "1"},     {"=YEAR(A10)", E, "!VALUE"}, {"=DAY(A15)", N, "3"},
            {"=YEAR(A9)", E, "!VALUE"},
    };
    expectFormulas(cases);
}

// A literal text is never taken as a number ("1"+2 is !VALUE), unlike the quoted cell A3. A number
// joined as text is formatted to 15 significant digits, as 1/3 shows.
TEST_F(EvaluatorTest, TokensConvert)
{
    const FormulaCase cases[] = {
            {"=1&2", T, "12"},
            {"=1/3&\"\"", T, "0.333333333333333"},
            {"=TRUE&\"\"", T, "TRUE"},
            {"=\"1\"+2", E, "!VALUE"},
            {"=TRUE+1", N, "2"},
            {"=NOT(\"a\")", E, "!VALUE"},
            {"=NOT(0)", L, "TRUE"},
            {"=YEAR(TRUE)", E, "!VALUE"},
            {"=YEAR(\"2024/3/1\")", N, "2024"},
            {"=YEAR(\"x\")", E, "!VALUE"},
            {"=TODAY()&\"\"", T, "2024/02/28"},
            {"=NOT(TODAY())", E, "!VALUE"},
            {"=SEARCHB(\"1\",1.5)", N, "1"},
    };
    expectFormulas(cases);
}

// A date operand with a non-date makes a date result. Two dates added give a plain sum: 45296 +
// 45297 = 90593.
TEST_F(EvaluatorTest, OneDateOperandMakesADate)
{
    const FormulaCase cases[] = {
            {"=A5+7", D, "2024/01/12"},
            {"=A6-A5", N, "1"},            // two dates: days between
            {"=A5-A6", N, "-1"},
            {"=7-A5", D, "1899/12/30"},    // a negative date becomes 0
            {"=A5*1", D, "2024/01/05"},
            {"=A5+A6", N, "90593"},
            {"=TODAY()-TODAY()", N, "0"},
            {"=TODAY()+1", D, "2024/02/29"},
            {"=IF(1,A5,0)+1", D, "2024/01/06"}, // a chosen reference is still a date cell
            {"=A5&\"x\"", T, "2024/01/05x"},    // "&" marks nothing
            {"=A5+3000000", E, "!NUM"},          // beyond 9999-12-31: no date
    };
    expectFormulas(cases);
}

// Whether a comparison is numeric or textual depends on the token kinds, not on the cell contents.
// With a literal text on either side, the other operand's text is compared.
TEST_F(EvaluatorTest, ComparisonsTakeTheirTypeFromTokenKinds)
{
    const FormulaCase cases[] = {
            {"=A2=A13", E, "!VALUE"}, // two references compare as numbers
            {"=A2=\"abc\"", L, "TRUE"},
            {"=\"abc\"=A2", L, "TRUE"},
            {"=\"B\"<\"a\"", L, "TRUE"}, // bytes, case-sensitive
            {"=\"a\"<>\"A\"", L, "TRUE"},
            {"=A1>5", L, "TRUE"},
            {"=A4=1", L, "TRUE"},
            {"=TRUE=1", L, "TRUE"},
            {"=TODAY()>A5", L, "TRUE"},
            {"=A5<TODAY()", L, "TRUE"},
            {"=A1=\"8\"", L, "TRUE"},
            {"=1=\"1\"", L, "TRUE"},
            {"=A5=\"2024/01/05\"", L, "TRUE"},
            {"=A5>\"2024/1/1\"", L, "FALSE"}, // "2024/01/05" against "2024/1/1" as text
            {"=A7>0", E, "!NUM/0"},
            {"=1<=1", L, "TRUE"},
            {"=2>=3", L, "FALSE"},
    };
    expectFormulas(cases);
}

// Setting sheet reference 2 and a partner sheet sends "!" references to the partner. The partner
// has 10 rows, so !A50 lies outside it. The cases show !REF winning over every other flag,
// wherever it appears.
TEST_F(EvaluatorTest, ErrorPriorityIsReferenceDivisionNumberValue)
{
    Sheet partner;
    partner.setRowCount(10);
    sheet.setSheetReference(2);
    sheet.setTabSheet(&partner);
    const FormulaCase cases[] = {
            {"=!A50", E, "!REF"},
            {"=!A50+1/0", E, "!REF"},
            {"=1/0+IPMT(0.1,0,12,1000)", E, "!NUM/0"},
            {"=IPMT(0.1,0,12,1000)+\"a\"", E, "!NUM"},
            {"=\"a\"+1", E, "!VALUE"},
            {"=A7+!A50", E, "!REF"},
            {"=SUM(!A1:!A50)", E, "!REF"},
            {"=!A1", N, "0"},
    };
    expectFormulas(cases);
    // Before the entry, the empty cell's value is 0. After it, a stored reference error holds code
    // 3.
    EXPECT_EQ(cell("Z100").value, 0);
    enter("Z100", "=!A50");
    EXPECT_EQ(cell("Z100").value, 3);
}

// Only the taken branch is evaluated, so a division by zero or SQRT(-1) in the other branch
// neither flags nor faults. An error in the condition propagates, and a chosen range gives !VALUE.
TEST_F(EvaluatorTest, IfIgnoresTheUntakenBranch)
{
    const FormulaCase cases[] = {
            {"=IF(A1>0,\"yes\",1/0)", T, "yes"},
            {"=IF(A1<0,\"yes\",1/0)", E, "!NUM/0"},
            {"=IF(A7>0,1,2)", E, "!NUM/0"},
            {"=IF(A1>0,A2,0)", T, "abc"},
            {"=IF(A1>0,A5,0)", D, "2024/01/05"},
            {"=IF(A1>0,A1:A2,1)", E, "!VALUE"},
            {"=IF(A1>0,1,SQRT(-1))", N, "1"},
    };
    expectFormulas(cases);
    // faulted() marks an arithmetic fault, which happens only when the faulting call is actually
    // evaluated: in the taken branch or in the condition.
    EXPECT_FALSE(evaluate("=IF(A1>0,1,SQRT(-1))").faulted());
    EXPECT_TRUE(evaluate("=IF(A1<0,1,SQRT(-1))").faulted());
    EXPECT_TRUE(evaluate("=IF(SQRT(-1)>0,1,2)").faulted());
}

TEST_F(EvaluatorTest, FlaggedOperandsDoNotCompute)
{
    // SQRT of a negative would be a fault; with a flagged operand it is never computed.
    const EvalResult r = evaluate("=SQRT(A7-5)");
    // A7 carries !NUM/0, so A7-5 is flagged and SQRT passes the flag on as text instead of
    // computing.
    EXPECT_FALSE(r.faulted());
    EXPECT_EQ(r.text, "!NUM/0");
    const FormulaCase cases[] = {
            {"=LEN(A7)", E, "!NUM/0"},
            {"=CHAR(A2)", E, "!VALUE"},
            {"=A2&CHAR(0)", E, "!VALUE"},
            {"=(-2)^A7", E, "!NUM/0"},
    };
    expectFormulas(cases);
}

// Each round overwrites C1's kind, value and text in place and sums it with C2 = 1. An
// ErrorFormula maps by its stored code: 1 gives !NUM, 2 gives !NUM/0, and 3 or 0 give !VALUE.
// Texts count as their stored value 0, and a date adds its serial: 45296 + 1 = 45297.
TEST_F(EvaluatorTest, RangeFetchMapsCellErrors)
{
    struct Case
    {
        CellKind kind;
        long double value;
        const char *text;
        const char *sum; // =SUM(C1:C2) with C2 = 1
    };
    const Case cases[] = {
            {CellKind::ErrorFormula, 1, "!NUM", "!NUM"},
            {CellKind::ErrorFormula, 2, "!NUM/0", "!NUM/0"},
            {CellKind::ErrorFormula, 3, "!REF", "!VALUE"},
            {CellKind::ErrorFormula, 0, "!VALUE", "!VALUE"},
            {CellKind::InvalidFormula, 0, "'=1+", "!VALUE"},
            {CellKind::ReferenceError, 0, "x", "!VALUE"},
            {CellKind::Text, 0, "'5", "1"}, // stored number: 0 for texts
            {CellKind::Number, 5, "5", "6"},
            {CellKind::Date, 45296, "2024/01/05", "45297"},
            {CellKind::AttributesOnly, 0, "", "1"},
    };
    enter("C2", "1");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // ensureCell returns the same C1 each round, so no earlier case's content survives the
        // three assignments below.
        Cell &target = sheet.ensureCell(at("C1").row, at("C1").col);
        target.kind = c.kind;
        target.value = c.value;
        target.text = c.text;
        EXPECT_EQ(test::resultText(evaluate("=SUM(C1:C2)")), c.sum);
    }
    // The first error ends the walk: C1's number error wins over C2's division by zero.
    Cell &c1 = sheet.ensureCell(at("C1").row, at("C1").col);
    // C1 keeps the text of the last case; only its kind and code 1 matter to the range fetch.
    c1.kind = CellKind::ErrorFormula;
    c1.value = 1;
    enter("C2", "=1/0");
    EXPECT_EQ(evaluate("=SUM(C1:C2)").text, "!NUM");
    // Here C2 is read first, so its division by zero ends the walk before C1's !NUM is reached.
    EXPECT_EQ(evaluate("=SUM(C2,C1:C1)").text, "!NUM/0");
}

// A bare reference result keeps the cell's own kind and value: A3 gives text "1", A8 shows !ERROR,
// A9 !REF, and A16 0.25 rather than "25%". A parenthesised range is !VALUE.
TEST_F(EvaluatorTest, FinishingReadsTheCellWithItsOwnKind)
{
    const FormulaCase cases[] = {
            {"=A1", N, "8"},          {"=A2", T, "abc"},     {"=A3", T, "1"},
            {"=A4", L, "TRUE"},       {"=A5", D, "2024/01/05"}, {"=A7", E, "!NUM/0"},
            {"=A8", E, "!ERROR"},     {"=A9", E, "!REF"},    {"=A10", N, "0"},
            {"=A11", N, "0"},         {"=A16", N, "0.25"},   {"=(A1:A2)", E, "!VALUE"},
    };
    expectFormulas(cases);
    enter("Z1", "=A9");
    EXPECT_EQ(cell("Z1").value, 0); // "!REF" text with code 0
    enter("Z2", "=A7");
    // A7's division by zero carries its code 2 through a bare reference.
    EXPECT_EQ(cell("Z2").value, 2);
}

// The stored text keeps 15 significant digits. A logical stores 1 with "TRUE", a date stores its
// serial, a text result stores value 0 and itemId -1, and an IPMT error stores code 1 with "!NUM".
TEST_F(EvaluatorTest, StoresKindValueAndText)
{
    enter("B1", "=1/3");
    EXPECT_EQ(cell("B1").value, 1.0L / 3);
    EXPECT_EQ(cell("B1").text, "0.333333333333333");
    // Setting a round code on a formula cell re-stores it at once: with code 21, 1/3 becomes
    // roundValue(1/3, 21) and shows "0.33".
    sheet.setRoundCode(at("B1").row, at("B1").col, 21);
    EXPECT_EQ(cell("B1").value, roundValue(1.0L / 3, 21));
    EXPECT_EQ(cell("B1").text, "0.33");
    // Code -11 applies on re-entry: 1234.5 is stored as text "1230".
    sheet.setRoundCode(at("B1").row, at("B1").col, -11);
    enter("B1", "=1234.5+0");
    EXPECT_EQ(cell("B1").text, "1230");

    enter("B2", "=1>0");
    EXPECT_EQ(cell("B2").value, 1);
    EXPECT_EQ(cell("B2").text, "TRUE");
    enter("B3", "=A5+1");
    EXPECT_EQ(cell("B3").value, 45297);
    EXPECT_EQ(cell("B3").text, "2024/01/06");
    enter("B4", "=\"t\"&1");
    EXPECT_EQ(cell("B4").value, 0);
    EXPECT_EQ(cell("B4").text, "t1");
    EXPECT_EQ(cell("B4").itemId, -1);
    EXPECT_TRUE(engine->last.textResult);
    enter("B5", "=IPMT(0.1,0,12,1000)");
    EXPECT_EQ(cell("B5").value, 1);
    EXPECT_EQ(cell("B5").text, "!NUM");
    // The formula stays.
    EXPECT_EQ(sheet.cellInputText(at("B5").row, at("B5").col), "=IPMT(0.1,0,12,1000)");
}

// The display text follows the attribute's format, while the stored text stays raw: 2469 against
// "2,469", and 0.5 shows as "50%". Without an attribute, displayText is empty.
TEST_F(EvaluatorTest, DisplayTextFollowsTheFormat)
{
    sheet.setAttribute(at("B1").row, at("B1").col, 2); // "#,##0"
    enter("B1", "=1234.5*2");
    EXPECT_EQ(shown("B1"), "2,469");
    EXPECT_EQ(cell("B1").text, "2469");
    sheet.setAttribute(at("B2").row, at("B2").col, 1); // "0%"
    enter("B2", "=A16*2");
    EXPECT_EQ(shown("B2"), "50%");
    enter("B3", "=1234.5*2");
    EXPECT_EQ(cell("B3").displayText(), "");
}

TEST_F(EvaluatorTest, AKindChangeIsAlwaysAChange)
{
    // Text result, then a number equal to the old Value 0.
    enter("B1", "5");
    enter("B2", "=IF(B1>0,\"yes\",0)");
    EXPECT_EQ(shown("B2"), "yes");
    enter("B1", "-1");
    EXPECT_TRUE(recalc("B2").changed);
    EXPECT_EQ(test::kindName(kind("B2")), "formula-number");
    EXPECT_EQ(shown("B2"), "0");

    // Division by zero holds code 2; the result 2 must still replace it.
    enter("B3", "0");
    enter("B4", "=1/B3");
    EXPECT_EQ(shown("B4"), "!NUM/0");
    enter("B3", "0.5");
    EXPECT_TRUE(recalc("B4").changed);
    EXPECT_EQ(test::kindName(kind("B4")), "formula-number");
    EXPECT_EQ(shown("B4"), "2");

    // Logical 1 against number 1.
    enter("B5", "=B3>0");
    // Recalculating B5 with unchanged inputs gives the same kind and value, so no change is
    // reported.
    const CalcOutcome same = recalc("B5");
    EXPECT_FALSE(same.changed);
}

// Change tracking: recalculating with the same inputs neither sets ChangedValue nor repaints. A
// new input sets the bit and repaints exactly the recalculated cell.
TEST_F(EvaluatorTest, ValueChangedBitAndRepaints)
{
    std::vector<std::pair<int, int>> repaints;
    sheet.onInvalidate = [&](int row, int col) { repaints.emplace_back(row, col); };
    enter("B1", "2");
    enter("B2", "=B1*2");
    sheet.setTrackingChanges(true);
    // The test keeps a reference to B2 across recalculations, so the checks rely on recalc
    // updating this same Cell object.
    Cell &b2 = *sheet.cellForUpdate(at("B2").row, at("B2").col);
    b2.changeFlags = 0;
    repaints.clear();

    EXPECT_FALSE(recalc("B2").changed);
    EXPECT_EQ(b2.changeFlags, 0);
    EXPECT_TRUE(repaints.empty());

    // repaints is cleared after setNumber, so only the repaint caused by recalculating B2 is
    // counted.
    sheet.setNumber(at("B1").row, at("B1").col, 3);
    repaints.clear();
    EXPECT_TRUE(recalc("B2").changed);
    EXPECT_EQ(b2.changeFlags & ChangedValue, ChangedValue);
    EXPECT_EQ(shown("B2"), "6");
    ASSERT_EQ(repaints.size(), 1U);
    EXPECT_EQ(repaints[0], std::make_pair(at("B2").row, at("B2").col));
}

TEST_F(EvaluatorTest, RetypingATextResultIsAChange)
{
    enter("B1", "=\"x\"&\"y\"");
    EXPECT_EQ(shown("B1"), "xy");
    sheet.setTrackingChanges(true);
    sheet.cellForUpdate(at("B1").row, at("B1").col)->changeFlags = 0;
    // Although the text stays "xy", the kind goes from text formula to text and the formula is
    // dropped, which sets ChangedValue.
    EXPECT_TRUE(enter("B1", "xy"));
    EXPECT_EQ(test::kindName(kind("B1")), "text");
    EXPECT_FALSE(cell("B1").formula);
    EXPECT_EQ(cell("B1").changeFlags & ChangedValue, ChangedValue);
}

TEST_F(EvaluatorTest, EvaluatingLeavesTheCellAlone)
{
    enter("B1", "=A1*2");
    const test::CellSnapshot before = test::CellSnapshot::of(sheet, at("B1").row, at("B1").col);
    // evaluate computes without writing, so the snapshot matches even after a fault.
    const EvalResult r = evaluate("=SQRT(-1)", "B1");
    EXPECT_TRUE(r.faulted());
    EXPECT_EQ(test::CellSnapshot::of(sheet, at("B1").row, at("B1").col), before);

    // Stored anyway, a fault is "!NUM" with code 1.
    const CalcOutcome outcome = engine->evaluator.store(sheet, at("B1").row, at("B1").col, r);
    EXPECT_TRUE(outcome.faulted);
    EXPECT_TRUE(outcome.changed);
    EXPECT_EQ(test::kindName(kind("B1")), "formula-error");
    EXPECT_EQ(cell("B1").value, 1);
    EXPECT_EQ(shown("B1"), "!NUM");
    EXPECT_EQ(cell("B1").formula->text(), "=A1*2");
}

TEST_F(EvaluatorTest, ArithmeticFaultsAreStoredAsNumberErrors)
{
    // Domain errors and results too large to represent fault, and are stored as "!NUM" with
    // engine->last.faulted set.
    const char *faults[] = {"=SQRT(-1)", "=LN(-1)",      "=LOG(-1)",      "=LOG(10,-2)",
                            "=ASIN(2)",  "=ACOS(-1.5)",  "=ACOSH(0.5)",   "=(-2)^0.5",
                            "=FACT(1755)", "=EXP(20000)", "=10^5000",     "=1E4000*1E4000",
                            "=COSH(-20000)", "=SUM(1E4932,1E4932)", "=ATANH(2)"};
    for (const char *f : faults) {
        SCOPED_TRACE(f);
        EXPECT_TRUE(evaluate(f).faulted());
        ASSERT_TRUE(enter("Z100", f));
        EXPECT_EQ(shown("Z100"), "!NUM");
        EXPECT_TRUE(engine->last.faulted);
    }
    // Poles give !NUM/0 without a fault. LOG(5,1) is among them, its base-1 logarithm dividing by
    // zero. Underflow gives 0.
    const FormulaCase notFaults[] = {
            {"=LN(0)", E, "!NUM/0"},  {"=1/0", E, "!NUM/0"},   {"=0/0", E, "!NUM/0"},
            {"=0^(-1)", E, "!NUM/0"},   {"=LOG(0)", E, "!NUM/0"}, {"=LOG(5,1)", E, "!NUM/0"},
            {"=ATANH(1)", E, "!NUM/0"}, {"=1E-4000*1E-4000", N, "0"},
    };
    expectFormulas(notFaults);
}

TEST(EvaluatorResolve, SheetOfAReference)
{
    Sheet sheet;
    Sheet partner;
    Sheet other;
    // Without sheet reference 2, a Tab reference stays on its own sheet even once a partner is
    // set.
    EXPECT_EQ(&resolveSheet(sheet, 5, 5, RefKind::Tab), &sheet);
    sheet.setTabSheet(&partner);
    EXPECT_EQ(&resolveSheet(sheet, 5, 5, RefKind::Tab), &sheet); // sheet reference 1
    sheet.setSheetReference(2);
    EXPECT_EQ(&resolveSheet(sheet, 5, 5, RefKind::Tab), &partner);
    EXPECT_EQ(&resolveSheet(sheet, 5, 5, RefKind::Plain), &sheet);
    int asked = 0;
    // The callback is asked only for Plain references, once per call at (7,4) and (7,5), so asked
    // ends at 2. Tab and ChildTotal references never consult it.
    sheet.onTabReferSheet = [&](const Sheet &, int row, int col) -> const Sheet * {
        ++asked;
        // Only (7,4) is redirected; a null return keeps the reference on its own sheet.
        return row == 7 && col == 4 ? &other : nullptr;
    };
    EXPECT_EQ(&resolveSheet(sheet, 7, 4, RefKind::Plain), &other);
    EXPECT_EQ(&resolveSheet(sheet, 7, 5, RefKind::Plain), &sheet);
    EXPECT_EQ(&resolveSheet(sheet, 7, 4, RefKind::Tab), &partner);
    EXPECT_EQ(&resolveSheet(sheet, 7, 4, RefKind::ChildTotal), &sheet);
    EXPECT_EQ(asked, 2);
}

// Evaluation reads from the resolved sheet: !A1 reads the partner's 41 + 1 = 42, and A1 reads the
// own 8 + 1 = 9.
TEST_F(EvaluatorTest, ReferencesReadTheResolvedSheet)
{
    Sheet partner;
    configureTitleSheet(partner);
    partner.setNumber(at("A1").row, at("A1").col, 41);
    sheet.setSheetReference(2);
    sheet.setTabSheet(&partner);
    const FormulaCase cases[] = {{"=!A1+1", N, "42"}, {"=A1+1", N, "9"}};
    expectFormulas(cases);

    Sheet other;
    configureTitleSheet(other);
    other.setNumber(at("A1").row, at("A1").col, 100);
    // Once the callback redirects every Plain reference, A1 reads 100 from the other sheet, giving
    // 101.
    sheet.onTabReferSheet = [&](const Sheet &, int, int) -> const Sheet * { return &other; };
    enter("Z100", "=A1*1+1");
    EXPECT_EQ(shown("Z100"), "101");
}

} // namespace
} // namespace kesta::sheet
