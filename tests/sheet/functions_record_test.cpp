// What the evaluator asks of the sheet that owns a formula: TTL and RSUM over rows with the
// not-added mark, TTL's placeholder rows, child totals, the rate of rated total rows, rate-list
// items (value read, item number stored) and the print-layout functions. The sheet is a double
// of the record-bound detail sheet: grid mode 1, row kinds, marks and rates in its row records,
// column codes and a rate list from small owner doubles.
#include "sheet/evaluator.hpp"

#include "sheet/sheet_owner.hpp"
#include "evaluator_test_support.hpp"

#include <gtest/gtest.h>

namespace kesta::sheet {
namespace {

using test::at;
using test::cp932;
using test::FormulaCase;

constexpr auto N = CellKind::NumberFormula;
constexpr auto T = CellKind::TextFormula;
constexpr auto E = CellKind::ErrorFormula;

// Column C holds aggregated numbers, column D rate-list texts.
class DetailColumns : public ColumnDefinitions
{
public:
    int attributeCode(int col) const override
    {
        if (col == at("C1").col)
            return kColumnCodeAggregated;
        return col == at("D1").col ? kColumnCodeRateList : 1;
    }
};

// One rate-list item in column D: "A" (item 7) worth 1.5.
class DetailRates : public RateList
{
public:
    std::int32_t findItem(int col, std::string_view text) const override
    {
        return col == at("D1").col && text == "A" ? 7 : -1;
    }
    std::optional<long double> itemValue(int col, std::int32_t item) const override
    {
        if (col == at("D1").col && item == 7)
            return 1.5L;
        return std::nullopt;
    }
};

class DetailSheet : public Sheet
{
public:
    DetailSheet()
    {
        setGridDrawMode(1);
        setRowCount(1003);
        setColCount(63);
    }
};

class RecordFunctionsTest : public test::EvalFixtureOf<DetailSheet>
{
protected:
    RecordFunctionsTest()
    {
        sheet.setColumnDefinitions(&columns);
        sheet.setRateList(&rates);
        // Data rows 1-4 hold 1, 2, 4, 8 in column C; row 2 is not added.
        const char *values[] = {"1", "2", "4", "8"};
        for (int i = 0; i < 4; ++i)
            enter("C" + std::to_string(i + 1), values[i]);
        sheet.ensureRow(at("C2").row).marks = MarkNotAdded;
    }

    bool enter(const std::string &ref, const char *utf8)
    {
        return test::EvalFixtureOf<DetailSheet>::enter(ref, utf8);
    }
    void setRowKind(std::string_view ref, int kind, long double rate = 0)
    {
        Row &row = sheet.ensureRow(at(ref).row);
        row.rowKind = static_cast<std::uint8_t>(kind);
        row.rate = rate;
    }
    // The owner assigns TTL's rows: point the formula's subtotal reference at them.
    void assignTtlRows(std::string_view ref, int firstRow, int lastRow)
    {
        Cell *cell = sheet.cellForUpdate(at(ref).row, at(ref).col);
        ASSERT_TRUE(cell && cell->formula && cell->formula->refs().size() == 1);
        RefItem &item = cell->formula->mutableRefs()[0];
        EXPECT_EQ(item.kind, RefKind::Subtotal);
        item.row1 = firstRow;
        item.row2 = lastRow;
    }

    DetailColumns columns;
    DetailRates rates;
};

TEST_F(RecordFunctionsTest, TtlSumsAddedRowsAndPlaceholdersAreReferenceErrors)
{
    setRowKind("C10", 10);
    ASSERT_TRUE(enter("C10", "=TTL(X)"));
    // Until rows are assigned the reference is the placeholder at row + 30000.
    EXPECT_EQ(shown("C10"), "!REF");
    EXPECT_EQ(cell("C10").formula->refs()[0].row1, at("C10").row + 30000);

    assignTtlRows("C10", at("C1").row, at("C4").row);
    recalc("C10");
    EXPECT_EQ(shown("C10"), "13");

    // An empty range is stored as row + 20000.
    assignTtlRows("C10", at("C10").row + 20000, at("C10").row + 20000);
    recalc("C10");
    EXPECT_EQ(shown("C10"), "!REF");
}

TEST_F(RecordFunctionsTest, RsumSkipsNotAddedRowsEvenForErrors)
{
    enter("E1", "1");
    enter("E2", "=1/0"); // in the not-added row
    enter("E3", "2");
    const FormulaCase cases[] = {
            {"=RSUM(C1:C4)", N, "13"}, {"=RSUM(C2)", N, "0"},
            {"=RSUM(E1:E3)", N, "3"},  {"=RSUM(E2)", N, "0"},
    };
    expectFormulas(cases, "F20");
    // SUM reads the same rows through the range fetch.
    const FormulaCase sums[] = {{"=SUM(C1:C4)", N, "15"}, {"=SUM(E1:E3)", E, "!NUM/0"}};
    expectFormulas(sums, "F20");
}

TEST_F(RecordFunctionsTest, RatedTotalRowsMultiplyAggregatedColumns)
{
    struct Case
    {
        int rowKind;
        const char *ref;
        const char *shown;
    };
    const Case cases[] = {
            {11, "C20", "6.5"}, {9, "C21", "6.5"}, {13, "C22", "6.5"},
            {10, "C23", "13"},  {11, "E24", "13"}, // not an aggregated column
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ref);
        setRowKind(c.ref, c.rowKind, 0.5L);
        ASSERT_TRUE(enter(c.ref, "=RSUM(C1:C4)"));
        EXPECT_EQ(shown(c.ref), c.shown);
    }
    // The rate applies before rounding.
    setRowKind("C25", 11, 1.0L / 3);
    sheet.setRoundCode(at("C25").row, at("C25").col, 11);
    enter("C25", "=RSUM(C1:C4)");
    EXPECT_EQ(shown("C25"), "4.3");
}

TEST_F(RecordFunctionsTest, ChildTotalsAreNumbers)
{
    sheet.setChildTotal(at("C5").row, at("C5").col, 7);
    sheet.setChildTotal(at("D5").row, at("D5").col, 3);
    const FormulaCase cases[] = {
            {"=!C*2", N, "14"},
            {"=SUM(!C:!D)", N, "10"},
            {"=!D&\"\"", T, "3"},
    };
    expectFormulas(cases, "E5");
}

TEST_F(RecordFunctionsTest, RateListItems)
{
    ASSERT_TRUE(enter("D1", "A")); // names item 7
    EXPECT_EQ(cell("D1").itemId, 7);
    enter("D2", "B");
    const FormulaCase cases[] = {
            {"=D1*2", N, "3"},       // the item's value
            {"=D2*2", E, "!VALUE"},  // no item: the text read as a number
            {"=SUM(D1:D2)", N, "0"}, // the range fetch reads stored numbers
    };
    expectFormulas(cases, "E1");

    // A text result in the rate-list column takes the item it names.
    enter("D3", "=\"A\"&\"\"");
    EXPECT_EQ(cell("D3").itemId, 7);
    enter("D4", "=\"B\"&\"\"");
    EXPECT_EQ(cell("D4").itemId, -1);
    enter("E3", "=\"A\"&\"\"");
    EXPECT_EQ(cell("E3").itemId, -1);
}

class LayoutSheet : public Sheet
{
public:
    LayoutFunctionValue layoutFunctionValue(int functionIndex, int row, int col,
                                            std::string_view argument) const override
    {
        if (!printing)
            return Sheet::layoutFunctionValue(functionIndex, row, col, argument);
        LayoutFunctionValue v;
        v.text = std::string("f") + std::to_string(functionIndex) + ":" + std::string(argument);
        v.number = functionIndex * 10;
        return v;
    }
    bool printing = false;
};

TEST(LayoutFunctions, ComeFromTheSheet)
{
    LayoutSheet sheet;
    sheet.setGridDrawMode(3);
    sheet.setRowCount(60);
    sheet.setColCount(20);
    struct Case
    {
        const char *formula;
        const char *plain;
        const char *printing;
    };
    const Case cases[] = {
            {"=TREE()", "(未定)", "f63:"},
            {"=TITLE(\"x\")", "(未定)", "f64:x"},
            {"=PAGE()", "999", "650"},
            {"=SUBPAGE()", "999", "660"},
            {"=SUBPAGEMAX()", "999", "670"},
    };
    Evaluator evaluator;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.formula);
        const std::string text = cp932(c.formula);
        const ParsedFormula parsed = parseFormula(sheet, 5, 5, text.substr(1));
        ASSERT_TRUE(parsed.ok());
        const auto formula = Formula::create(parsed.refs, compileFormula(parsed.tokens),
                                             parsed.strings, text);
        sheet.printing = false;
        EXPECT_EQ(test::resultText(evaluator.evaluate(sheet, *formula, 5, 5)), cp932(c.plain));
        sheet.printing = true;
        EXPECT_EQ(test::resultText(evaluator.evaluate(sheet, *formula, 5, 5)), c.printing);
    }
}

} // namespace
} // namespace kesta::sheet
