// Typed input and the store contract: classification of what a user types, the common store
// steps (no-change detection, change flags, rounding), refusals that change nothing, the
// position defaults, compaction and the content status of rows.
#include "sheet/sheet.hpp"

#include "sheet/format_source.hpp"
#include "sheet/sheet_messages.hpp"
#include "sheet_test_support.hpp"

#include "base/clock.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kesta::sheet {
namespace {

using test::cp932;
using test::gridCol;
using test::gridRow;

constexpr int kRow = gridRow(5);
constexpr int kCol = gridCol(5);

class ColumnFormulaDefinitions : public ColumnDefinitions
{
public:
    std::string columnFormula(int col) const override { return col == kCol ? "=B0*2" : ""; }
    int defaultRound(int col) const override { return col == gridCol(2) ? 21 : 0; }
    std::int32_t defaultAttribute(int col) const override { return col == gridCol(2) ? 7 : 0; }
};

class StoreTest : public ::testing::Test
{
protected:
    StoreTest() : clock(base::DateTime{2024, 6, 1})
    {
        configureTitleSheet(sheet);
        sheet.setClock(&clock);
        auto owned = std::make_unique<test::ScriptedEngine>();
        engine = owned.get();
        sheet.setEngine(std::move(owned));
    }

    void clearFlags(int row, int col)
    {
        if (Cell *cell = sheet.cellForUpdate(row, col))
            cell->changeFlags = 0;
    }

    base::FixedClock clock;
    Sheet sheet;
    test::ScriptedEngine *engine = nullptr;
};

struct TypedCase
{
    std::string input;
    CellKind kind;
    long double value;
    std::string text; // entered text; "" = as typed
    std::string shown; // display text; "" = as entered
};

TEST_F(StoreTest, ClassifiesTypedInput)
{
    const TypedCase cases[] = {
            {"1,234", CellKind::Number, 1234, "1234", ""},
            {"1,23", CellKind::Text, 0, "", ""},
            {"12,34.5", CellKind::Text, 0, "", ""},
            {"(1,234)", CellKind::Text, 0, "", ""},
            {"1E5", CellKind::Text, 0, "", ""},
            {"1e15", CellKind::Text, 0, "", ""},
            {cp932("１，２３４．５"), CellKind::Number, 1234.5L, "1234.5", ""},
            {cp932("－１２"), CellKind::Number, -12, "-12", ""},
            {"50%", CellKind::Number, 0.5L, "0.5", ""},
            {"\\1,000", CellKind::Number, 1000, "1000", ""},
            {"$-5", CellKind::Number, -5, "-5", ""},
            {" 1,000,000.25 ", CellKind::Number, 1000000.25L, "1000000.25", ""},
            {"-5", CellKind::Number, -5, "-5", ""},
            {".5", CellKind::Number, 0.5L, "0.5", ""},
            {"'123", CellKind::Text, 0, "'123", "123"},
            {"true", CellKind::Logical, 1, "TRUE", ""},
            {"False", CellKind::Logical, 0, "FALSE", ""},
            {"2024/1/5", CellKind::Date, 45296, "", "2024/01/05"},
            {"24/1/5", CellKind::Date, 45296, "", "2024/01/05"},
            {"1/5", CellKind::Date, 45296, "", "2024/01/05"},
            {"2024/2/30", CellKind::Text, 0, "", ""},
            {"12:30", CellKind::Text, 0, "", ""},
            {"2024-01-05", CellKind::Text, 0, "", ""},
            {"1E15", CellKind::Number, 1e15L, "1E15", ""},
            {"-1.5E-20", CellKind::Number, -1.5e-20L, "-1.5E-20", ""},
            {"0.000015", CellKind::Number, 0.000015L, "0.000015", ""},
            {cp932("１２%"), CellKind::Number, 0.12L, "0.12", ""},
            {"abc", CellKind::Text, 0, "", ""},
    };
    for (const TypedCase &c : cases) {
        SCOPED_TRACE(c.input);
        ASSERT_TRUE(sheet.setCellText(kRow, kCol, c.input));
        EXPECT_EQ(sheet.lastError(), 0);
        EXPECT_EQ(sheet.cellKind(kRow, kCol), c.kind);
        EXPECT_EQ(sheet.cellValue(kRow, kCol), c.value);
        const std::string entered = c.text.empty() ? c.input : c.text;
        EXPECT_EQ(sheet.cellInputText(kRow, kCol), entered);
        EXPECT_EQ(sheet.cellDisplayText(kRow, kCol), c.shown.empty() ? entered : c.shown);
    }
}

TEST_F(StoreTest, SignsMakeFormulas)
{
    ASSERT_TRUE(sheet.setCellText(kRow, kCol, "+A1"));
    EXPECT_EQ(sheet.cellInputText(kRow, kCol), "=A1");
    ASSERT_TRUE(sheet.setCellText(kRow, kCol, "-A1"));
    EXPECT_EQ(sheet.cellInputText(kRow, kCol), "=-A1");
    // Until the engine calculates it, a formula cell has no result.
    EXPECT_EQ(sheet.cellKind(kRow, kCol), CellKind::Empty);
    EXPECT_EQ(engine->count("register"), 2);
    EXPECT_EQ(engine->count("calculate"), 2);
    for (const char *incomplete : {"-", "=SUM("}) {
        EXPECT_FALSE(sheet.setCellText(kRow, kCol, incomplete));
        EXPECT_EQ(sheet.lastError(), 1);
        EXPECT_EQ(sheet.cellInputText(kRow, kCol), "=-A1");
    }
}

TEST_F(StoreTest, DotStandsForTheColumnFormula)
{
    ColumnFormulaDefinitions definitions;
    sheet.setColumnDefinitions(&definitions);
    ASSERT_TRUE(sheet.setCellText(kRow, kCol, "."));
    const Cell &cell = sheet.cellAt(kRow, kCol);
    ASSERT_NE(cell.formula, nullptr);
    EXPECT_EQ(cell.inputText(), ".");
    ASSERT_EQ(cell.formula->refs().size(), 1u);
    EXPECT_EQ(cell.formula->refs()[0], (RefItem{kRow, gridCol(2), kRow, gridCol(2), RefKind::Plain}));
    // Another column has no formula: "." is text.
    ASSERT_TRUE(sheet.setCellText(kRow, kCol + 1, "."));
    EXPECT_EQ(sheet.cellKind(kRow, kCol + 1), CellKind::Text);
    EXPECT_EQ(sheet.cellInputText(kRow, kCol + 1), ".");
}

TEST_F(StoreTest, RefusalsChangeNothing)
{
    sheet.setTrackingChanges(true);
    sheet.setCellText(kRow, kCol, "=A1*2");
    sheet.setCellText(kRow, kCol + 1, "12.5");
    sheet.setRoundCode(kRow, kCol + 1, 21);
    clearFlags(kRow, kCol + 1);
    bool veto = false;
    sheet.onUpdateCells = [&](Sheet &, int, int, std::string &text, int key) {
        EXPECT_EQ(key, kEnterKey);
        if (text == "rewrite")
            text = "42";
        return !veto;
    };
    const std::string tooLong(2048, 'a');
    struct Refusal
    {
        std::string input;
        int lastError;
    };
    const Refusal refusals[] = {{"=SUM(", 1}, {"-", 1}, {"=1,2", -1}, {"=A1 B1", -1},
                                {tooLong, -1}, {"=" + std::string(2047, '1'), -1}};
    for (int col : {kCol, kCol + 1, kCol + 2}) {
        for (const Refusal &r : refusals) {
            SCOPED_TRACE(r.input.substr(0, 20));
            const test::CellSnapshot before = test::CellSnapshot::of(sheet, kRow, col);
            EXPECT_FALSE(sheet.setCellText(kRow, col, r.input));
            EXPECT_EQ(sheet.lastError(), r.lastError);
            EXPECT_EQ(test::CellSnapshot::of(sheet, kRow, col), before);
        }
        const test::CellSnapshot before = test::CellSnapshot::of(sheet, kRow, col);
        veto = true;
        EXPECT_FALSE(sheet.setCellText(kRow, col, "7"));
        EXPECT_EQ(sheet.lastError(), -1);
        EXPECT_EQ(test::CellSnapshot::of(sheet, kRow, col), before);
        veto = false;
    }
    // A circular reference found by the engine refuses with 2.
    engine->circular = true;
    const test::CellSnapshot before = test::CellSnapshot::of(sheet, kRow, kCol);
    EXPECT_FALSE(sheet.setCellText(kRow, kCol, "=E5+1"));
    EXPECT_EQ(sheet.lastError(), 2);
    EXPECT_EQ(refusalMessage(sheet.lastError()), cp932("循環参照しています。"));
    EXPECT_EQ(test::CellSnapshot::of(sheet, kRow, kCol), before);
    engine->circular = false;
    // The handler may rewrite the input.
    ASSERT_TRUE(sheet.setCellText(kRow, kCol + 2, "rewrite"));
    EXPECT_EQ(sheet.cellValue(kRow, kCol + 2), 42);
}

TEST_F(StoreTest, PositionsAndCodesOutsideTheSheetAreRefused)
{
    EXPECT_FALSE(sheet.setCellText(0, kCol, "1"));
    EXPECT_FALSE(sheet.setCellText(kRow, 0, "1"));
    EXPECT_FALSE(sheet.setCellText(sheet.rowCount(), kCol, "1"));
    EXPECT_FALSE(sheet.setCellText(kRow, sheet.colCount(), "1"));
    EXPECT_EQ(sheet.lastError(), -1);
    for (int code : {5, -14, 128, -129, 1000})
        EXPECT_EQ(sheet.setRoundCode(kRow, kCol, code), StoreResult::Refused) << code;
    EXPECT_EQ(sheet.setErrorText(kRow, kCol, CellKind::Number, "x"), StoreResult::Refused);
    EXPECT_EQ(sheet.setNumber(kRow, kCol, std::numeric_limits<long double>::infinity()),
              StoreResult::Refused);
    EXPECT_EQ(sheet.rowOf(kRow), nullptr);
}

TEST_F(StoreTest, ChangeFlagsFollowTheUnroundedText)
{
    sheet.setTrackingChanges(true);
    ASSERT_TRUE(sheet.setCellText(kRow, kCol, "1234"));
    EXPECT_EQ(sheet.cellAt(kRow, kCol).changeFlags & ChangedValue, ChangedValue);
    clearFlags(kRow, kCol);
    ASSERT_TRUE(sheet.setCellText(kRow, kCol, "1,234"));
    EXPECT_EQ(sheet.cellAt(kRow, kCol).changeFlags, 0);

    // With rounding to two decimals, a newer number is not "the same after rounding".
    sheet.setRoundCode(kRow, kCol, 21);
    ASSERT_TRUE(sheet.setCellText(kRow, kCol, "1.004"));
    clearFlags(kRow, kCol);
    ASSERT_TRUE(sheet.setCellText(kRow, kCol, "1.003"));
    EXPECT_EQ(sheet.cellText(kRow, kCol), "1.003");
    EXPECT_EQ(sheet.cellValue(kRow, kCol), 1.0L);
    EXPECT_EQ(sheet.cellAt(kRow, kCol).changeFlags & ChangedValue, ChangedValue);

    // Flags are collected only while tracking.
    sheet.setTrackingChanges(false);
    clearFlags(kRow, kCol);
    ASSERT_TRUE(sheet.setCellText(kRow, kCol, "9"));
    EXPECT_EQ(sheet.cellAt(kRow, kCol).changeFlags, 0);
}

TEST_F(StoreTest, ReplacingAFormulaByItsResultIsAChange)
{
    sheet.setTrackingChanges(true);
    engine->calculate = [](Sheet &s, int row, int col) {
        Cell &cell = s.ensureCell(row, col);
        cell.kind = CellKind::TextFormula;
        cell.text = "abc";
    };
    ASSERT_TRUE(sheet.setCellText(kRow, kCol, "=\"abc\""));
    EXPECT_EQ(sheet.cellKind(kRow, kCol), CellKind::TextFormula);
    clearFlags(kRow, kCol);
    int changes = 0;
    sheet.onCellChanged = [&](Sheet &, int, int) { ++changes; };
    ASSERT_TRUE(sheet.setCellText(kRow, kCol, "abc"));
    const Cell &cell = sheet.cellAt(kRow, kCol);
    EXPECT_EQ(cell.formula, nullptr);
    EXPECT_EQ(cell.kind, CellKind::Text);
    EXPECT_EQ(cell.changeFlags & ChangedValue, ChangedValue);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(engine->count("unregister"), 1);
}

struct RoundCase
{
    int code;
    const char *input;
    long double value;
    const char *text; // the general number text of the unrounded number
};

TEST_F(StoreTest, RoundingCodesRoundTheValueNotTheText)
{
    const RoundCase cases[] = {
            {21, "2.345", 2.35L, "2.345"}, {23, "2.349", 2.34L, "2.349"},
            {22, "-2.341", -2.35L, "-2.341"}, {-11, "1234", 1230, "1234"},
            {21, "1.005", 1.01L, "1.005"}, {-21, "1,234", 1200, "1234"}, {3, "-7.9", -7, "-7.9"},
            {2, "1234567890123456", 1234567890123456.0L, "1.23456789012346E15"},
            {3, "1234567890123456", 1234567890123456.0L, "1.23456789012346E15"},
    };
    int col = gridCol(1);
    for (const RoundCase &c : cases) {
        SCOPED_TRACE(c.input);
        ASSERT_NE(sheet.setRoundCode(kRow, col, c.code), StoreResult::Refused);
        ASSERT_TRUE(sheet.setCellText(kRow, col, c.input));
        EXPECT_EQ(sheet.cellValue(kRow, col), c.value);
        EXPECT_EQ(sheet.cellText(kRow, col), c.text);
        ++col;
    }
    // A new code re-rounds from the text.
    sheet.setRoundCode(kRow, kCol, 21);
    sheet.setCellText(kRow, kCol, "2.345");
    sheet.setRoundCode(kRow, kCol, 0);
    EXPECT_EQ(sheet.cellValue(kRow, kCol), 2.345L);
    sheet.setRoundCode(kRow, kCol, -11);
    EXPECT_EQ(sheet.cellValue(kRow, kCol), 0);
}

TEST_F(StoreTest, EmptyPositionsReadAsDefaultsAndLeaveNothing)
{
    ColumnFormulaDefinitions definitions;
    sheet.setColumnDefinitions(&definitions);
    const Cell &empty = sheet.cellAt(kRow, gridCol(2));
    EXPECT_EQ(empty.kind, CellKind::Empty);
    EXPECT_EQ(empty.roundCode, 21);
    EXPECT_EQ(empty.attrIndex, 7);
    // Above the last fixed row there are no defaults.
    EXPECT_EQ(sheet.cellAt(1, gridCol(2)).roundCode, 0);
    EXPECT_EQ(sheet.cellForUpdate(kRow, gridCol(2)), nullptr);
    ASSERT_TRUE(sheet.setCellText(kRow, gridCol(2), ""));
    EXPECT_EQ(sheet.cellForUpdate(kRow, gridCol(2)), nullptr);
    EXPECT_EQ(sheet.rowOf(kRow), nullptr);
    // A new cell starts with the defaults and rounds by them.
    ASSERT_TRUE(sheet.setCellText(kRow, gridCol(2), "1.005"));
    EXPECT_EQ(sheet.cellValue(kRow, gridCol(2)), 1.01L);
    EXPECT_EQ(sheet.cellAt(kRow, gridCol(2)).attrIndex, 7);
}

TEST_F(StoreTest, ErrorTextsAndClearing)
{
    ASSERT_NE(sheet.setErrorText(kRow, kCol, CellKind::InvalidFormula, "=1+"),
              StoreResult::Refused);
    EXPECT_EQ(sheet.cellText(kRow, kCol), "'=1+");
    EXPECT_EQ(sheet.cellDisplayText(kRow, kCol), "!ERROR");
    ASSERT_NE(sheet.setErrorText(kRow, kCol, CellKind::ReferenceError, "x"), StoreResult::Refused);
    EXPECT_EQ(sheet.cellDisplayText(kRow, kCol), "!REF");

    sheet.setCellText(kRow, kCol, "=A1");
    ASSERT_NE(sheet.clearCell(kRow, kCol), StoreResult::Refused);
    EXPECT_EQ(sheet.cellForUpdate(kRow, kCol), nullptr);
    EXPECT_EQ(engine->count("unregister"), 1);

    // ClearFormula keeps the result text as a text cell.
    engine->calculate = [](Sheet &s, int row, int col) {
        s.ensureCell(row, col).text = "3";
        s.ensureCell(row, col).kind = CellKind::NumberFormula;
    };
    sheet.setCellText(kRow, kCol, "=1+2");
    sheet.clearFormula(kRow, kCol);
    EXPECT_EQ(sheet.cellKind(kRow, kCol), CellKind::Text);
    EXPECT_EQ(sheet.cellText(kRow, kCol), "3");
}

TEST_F(StoreTest, ContentStatusAndCompaction)
{
    std::vector<std::pair<int, int>> reported;
    sheet.onRowKindChanged = [&](Sheet &, int row, int oldKind, int newKind) {
        EXPECT_EQ(row, kRow);
        reported.emplace_back(oldKind, newKind);
    };
    sheet.setAttribute(kRow, kCol, 4);
    EXPECT_EQ(sheet.contentStatus(kRow), 1);
    sheet.setCellText(kRow, kCol + 1, "x");
    EXPECT_EQ(sheet.contentStatus(kRow), 2);
    sheet.setCellText(kRow, kCol + 1, "");
    EXPECT_EQ(sheet.contentStatus(kRow), 1);
    sheet.setAttribute(kRow, kCol, 0);
    EXPECT_EQ(sheet.contentStatus(kRow), 0);
    EXPECT_EQ(sheet.rowOf(kRow), nullptr);
    const std::vector<std::pair<int, int>> expected = {{0, 1}, {1, 2}, {2, 1}, {1, 0}};
    EXPECT_EQ(reported, expected);

    // In a row with a record, a changed cell stays until the row is written.
    sheet.setTrackingChanges(true);
    sheet.ensureRow(kRow).recordId = 17;
    sheet.setCellText(kRow, kCol, "5");
    sheet.setCellText(kRow, kCol, "");
    ASSERT_NE(sheet.cellForUpdate(kRow, kCol), nullptr);
    EXPECT_EQ(sheet.cellKind(kRow, kCol), CellKind::AttributesOnly);
    EXPECT_EQ(sheet.rowOf(kRow)->rowDirty & 1, 1);
    EXPECT_EQ(sheet.findRowByRecord(17), kRow);
    clearFlags(kRow, kCol);
    sheet.compact(kRow, kCol);
    EXPECT_EQ(sheet.cellForUpdate(kRow, kCol), nullptr);
}

TEST_F(StoreTest, TypedDatesTakeTheFirstDateFormatOfTheList)
{
    FormatList formats({cp932("標準"), "#,##0", "yyyy/mm/dd"});
    sheet.setFormatSource(&formats);
    ASSERT_TRUE(sheet.setCellText(kRow, kCol, "2024/1/5"));
    EXPECT_EQ(sheet.cellAt(kRow, kCol).attrIndex, 2);
    EXPECT_EQ(sheet.cellDisplayText(kRow, kCol), "2024/01/05");
    sheet.setAttribute(kRow, kCol + 1, 1);
    ASSERT_TRUE(sheet.setCellText(kRow, kCol + 1, "2024/1/5"));
    EXPECT_EQ(sheet.cellAt(kRow, kCol + 1).attrIndex, 1);
    EXPECT_EQ(sheet.cellDisplayText(kRow, kCol + 1), "45,296");
}

TEST_F(StoreTest, ShownTextFollowsTheDisplaySettings)
{
    FormatList formats({cp932("標準"), "#,##0"});
    const std::int32_t hidden = formats.addAttribute({1, true, false});
    const std::int32_t hideZero = formats.addAttribute({1, false, true});
    sheet.setFormatSource(&formats);
    sheet.setCellText(kRow, kCol, "0");
    EXPECT_EQ(sheet.cellShownText(kRow, kCol), "0");
    sheet.setShowZeroValues(false);
    EXPECT_EQ(sheet.cellShownText(kRow, kCol), "");
    sheet.setShowZeroValues(true);
    sheet.setAttribute(kRow, kCol, hideZero);
    EXPECT_EQ(sheet.cellShownText(kRow, kCol), "");
    sheet.setCellText(kRow, kCol, "1234");
    EXPECT_EQ(sheet.cellShownText(kRow, kCol), "1,234");
    sheet.setAttribute(kRow, kCol, hidden);
    EXPECT_EQ(sheet.cellShownText(kRow, kCol), "");
    sheet.setCellText(kRow, kCol, "=A1");
    sheet.setDisplayFormulas(true);
    EXPECT_EQ(sheet.cellShownText(kRow, kCol), "=A1");
    sheet.setDisplayFormulas(false);
    sheet.setAttribute(kRow, kCol, 0);
    sheet.onDisplayText = [](const Sheet &, int, int) { return std::optional<std::string>("h"); };
    EXPECT_EQ(sheet.cellShownText(kRow, kCol), "h");
}

TEST_F(StoreTest, RateListTextsAndChildTotals)
{
    class Codes : public ColumnDefinitions
    {
    public:
        int attributeCode(int col) const override { return col == kCol ? 3 : 1; }
    } codes;
    class Rates : public RateList
    {
    public:
        std::int32_t findItem(int col, std::string_view text) const override
        {
            return col == kCol && text == "VAT" ? 5 : -1;
        }
    } rates;
    sheet.setColumnDefinitions(&codes);
    sheet.setRateList(&rates);
    ASSERT_TRUE(sheet.setCellText(kRow, kCol, "VAT"));
    EXPECT_EQ(sheet.cellAt(kRow, kCol).itemId, 5);
    ASSERT_TRUE(sheet.setCellText(kRow, kCol, "12"));
    EXPECT_EQ(sheet.cellKind(kRow, kCol), CellKind::Number);
    EXPECT_EQ(sheet.cellAt(kRow, kCol).itemId, -1);
    ASSERT_TRUE(sheet.setCellText(kRow, kCol + 1, "VAT"));
    EXPECT_EQ(sheet.cellAt(kRow, kCol + 1).itemId, -1);

    // A child total makes an empty position an attributes-only cell and recalculates.
    ASSERT_EQ(sheet.setChildTotal(kRow + 1, kCol, 250), StoreResult::Changed);
    EXPECT_EQ(sheet.cellKind(kRow + 1, kCol), CellKind::AttributesOnly);
    EXPECT_EQ(sheet.cellAt(kRow + 1, kCol).childTotal(), 250);
    EXPECT_EQ(engine->count("recalcByKind"), 1);
    EXPECT_EQ(sheet.setChildTotal(kRow + 1, kCol, 250), StoreResult::Unchanged);
}

TEST_F(StoreTest, ClearAllResetsEverything)
{
    sheet.setCellText(kRow, kCol, "1");
    sheet.merges().add({3, 3, 5, 4});
    sheet.printSettings().marginLeft = 100;
    sheet.printSettings().paperCode = 11;
    sheet.clearAll();
    EXPECT_EQ(sheet.rowOf(kRow), nullptr);
    EXPECT_EQ(sheet.merges().count(), 0);
    EXPECT_EQ(sheet.printSettings().marginLeft, 500);
    EXPECT_EQ(sheet.printSettings().paperCode, 9);
    EXPECT_EQ(engine->count("clear"), 1);
}

TEST(MergeListTest, FindsIntersectsAndCounts)
{
    MergeList merges;
    merges.add({5, 5, 3, 3}); // corners in any order
    merges.add({7, 2, 8, 2});
    ASSERT_NE(merges.find(4, 4), nullptr);
    EXPECT_EQ(merges.find(4, 4)->left, 3);
    EXPECT_EQ(merges.find(2, 6), nullptr);
    EXPECT_TRUE(merges.intersectsAny({5, 1, 9, 2}));
    EXPECT_FALSE(merges.intersectsAny({6, 3, 6, 9}));
    EXPECT_EQ(merges.countInside({1, 1, 10, 10}), 2);
    EXPECT_EQ(merges.countInside({1, 1, 6, 6}), 1);
}

} // namespace
} // namespace kesta::sheet
