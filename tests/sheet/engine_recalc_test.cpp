// Recalculation with the real evaluator: order and single calculation after an edit, long
// chains, the full recalculation against editor entry, child totals, partner references, the
// column totals of record-bound sheets, and where input comes from (editor refusals of
// arithmetic faults against "!NUM" from every other origin).
#include "sheet/engine.hpp"
#include "sheet/sheet.hpp"
#include "sheet_test_support.hpp"

#include "base/clock.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kesta::sheet {
namespace {

using test::gridCol;
using test::gridRow;

// Grid position of a data reference such as "B12".
GridPos cell(std::string_view ref)
{
    // test::at turns a reference such as "B12" into its grid row and column.
    const test::Address a = test::at(ref);
    return GridPos{a.row, a.col};
}

// Calculates through the evaluator and records every calculation.
class RecordingCalculator : public CellCalculator
{
public:
    // The log is held by reference and must outlive the calculator.
    explicit RecordingCalculator(std::vector<GridPos> &log) : m_log(log) { }
    // Logs before delegating, so the log lists cells in the order their calculations start.
    CalcOutcome calculate(Sheet &sheet, int row, int col) override
    {
        m_log.push_back(GridPos{row, col});
        return m_inner.calculate(sheet, row, col);
    }
    // Fault checks go to the evaluator without being logged; only calculate calls appear in the
    // log.
    bool faults(const Sheet &sheet, const Formula &formula, int row, int col) override
    {
        return m_inner.faults(sheet, formula, row, col);
    }

private:
    std::vector<GridPos> &m_log;
    EvaluatorCalculator m_inner;
};

// Gives `sheet` a recording engine and returns it.
CalcEngine &recordInto(Sheet &sheet, std::vector<GridPos> &log)
{
    // The sheet takes ownership; the returned reference stays valid as long as the sheet keeps
    // this engine.
    auto engine = std::make_unique<CalcEngine>(std::make_unique<RecordingCalculator>(log));
    CalcEngine &ref = *engine;
    sheet.setEngine(std::move(engine));
    return ref;
}

class RecalcTest : public ::testing::Test
{
protected:
    // A fixed clock makes any evaluation that reads the current time give the same result on every
    // run.
    RecalcTest() : clock(base::DateTime{2024, 2, 28, 0, 0, 0, 0})
    {
        configureTitleSheet(sheet);
        sheet.setClock(&clock);
        engine = &recordInto(sheet, calculated);
    }

    // By default an entry comes from the editor and recalculates; loading tests pass
    // EntryOrigin::Other and false.
    bool enter(std::string_view ref, std::string_view text,
               EntryOrigin origin = EntryOrigin::Editor, bool recalc = true)
    {
        const GridPos p = cell(ref);
        return sheet.setCellText(p.row, p.col, text, recalc, origin);
    }
    std::string shown(std::string_view ref) const
    {
        const GridPos p = cell(ref);
        return sheet.cellDisplayText(p.row, p.col);
    }
    CellKind kind(std::string_view ref) const
    {
        const GridPos p = cell(ref);
        return sheet.cellKind(p.row, p.col);
    }
    std::vector<GridPos> cells(std::initializer_list<std::string_view> refs) const
    {
        std::vector<GridPos> out;
        for (std::string_view r : refs)
            out.push_back(cell(r));
        return out;
    }

    base::FixedClock clock;
    Sheet sheet;
    std::vector<GridPos> calculated;
    CalcEngine *engine = nullptr;
};

// ref("A", 12) gives "A12".
std::string ref(std::string_view letters, int row)
{
    std::string out(letters);
    out += std::to_string(row);
    return out;
}

// The parts joined; g++ 12 warns falsely (-Wrestrict) on chains of "literal" + std::string.
std::string join(std::initializer_list<std::string_view> parts)
{
    std::string out;
    for (std::string_view p : parts)
        out += p;
    return out;
}

// ---- After an edit ----

TEST_F(RecalcTest, ReadersComeAfterWhatTheyRead)
{
    // After A1 changes to 4, C1 is 4 + 8 = 12.
    ASSERT_TRUE(enter("A1", "1"));
    ASSERT_TRUE(enter("B1", "=A1*2"));
    ASSERT_TRUE(enter("C1", "=A1+B1"));
    calculated.clear();
    ASSERT_TRUE(enter("A1", "4"));
    // B1 is one step from A1, C1 two: B1 first, each once.
    EXPECT_EQ(calculated, cells({"B1", "C1"}));
    EXPECT_EQ(shown("C1"), "12");
}

TEST_F(RecalcTest, ALongChainIsUpdatedToItsEnd)
{
    ASSERT_TRUE(enter("A1", "1"));
    for (int r = 2; r <= 1000; ++r)
        ASSERT_TRUE(enter(ref("A", r), join({"=", ref("A", r - 1), "+1"})));
    calculated.clear();
    // A1000 is 10 + 999 = 1009, reached through 999 calculations from A2 to A1000 in row order.
    ASSERT_TRUE(enter("A1", "10"));
    EXPECT_EQ(shown("A1000"), "1009");
    ASSERT_EQ(calculated.size(), 999u);
    for (int r = 2; r <= 1000; ++r)
        EXPECT_EQ(calculated[static_cast<std::size_t>(r - 2)], cell(ref("A", r)));
}

TEST_F(RecalcTest, EveryPathIsCalculatedOnce)
{
    // A balance table: D(n) reads D(n-1) directly and through C(n), so the number of paths
    // from the rate doubles with every row while each cell must still be calculated once.
    ASSERT_TRUE(enter("A1", "0.05"));
    ASSERT_TRUE(enter("D1", "100"));
    for (int r = 2; r <= 60; ++r) {
        ASSERT_TRUE(enter(ref("C", r), join({"=", ref("D", r - 1), "*A1"})));
        ASSERT_TRUE(enter(ref("D", r), join({"=", ref("D", r - 1), "+", ref("C", r)})));
    }
    calculated.clear();
    ASSERT_TRUE(enter("A1", "0.1"));
    // Rows 2 to 60 hold two formulas each, 59 × 2 = 118; a set of the same size shows that no cell
    // was calculated twice.
    EXPECT_EQ(calculated.size(), 118u);
    EXPECT_EQ(std::set<GridPos>(calculated.begin(), calculated.end()).size(), 118u);
    // The expected D60 is 100 grown by 10% on each of the 59 rows, worked out in long double and
    // compared within a relative 1e-9.
    long double balance = 100;
    for (int r = 2; r <= 60; ++r)
        balance += balance * 0.1L;
    const GridPos d60 = cell("D60");
    EXPECT_NEAR(static_cast<double>(sheet.cellValue(d60.row, d60.col)),
                static_cast<double>(balance), 1e-9 * static_cast<double>(balance));
}

// A sheet shaped like the benchmark's, small: numbers, four kinds of row formulas, group
// sums every tenth row and a grand total row.
std::vector<std::pair<std::string, std::string>> workload()
{
    std::vector<std::pair<std::string, std::string>> lines;
    const char *cols[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L"};
    for (int r = 1; r < 40; ++r) {
        for (int k = 1; k <= 12; ++k) {
            const std::string c = cols[k - 1];
            std::string input;
            if (r % 10 == 0) {
                input = join({"=SUM(", ref(c, r - 9), ":", ref(c, r - 1), ")"});
            } else if (k <= 4) {
                input = join({std::to_string(r), ".", std::to_string(k)});
            } else {
                // p is the column just left of this one and q the one before it.
                const std::string p = ref(cols[k - 2], r);
                const std::string q = ref(cols[k - 3], r);
                switch (k % 4) {
                case 0: input = join({"=", p, "*", q}); break;
                case 1: input = join({"=ROUND(", p, "*1.08,0)"}); break;
                case 2: input = join({"=IF(", p, ">", q, ",", p, "-", q, ",", q, "-", p, ")"}); break;
                default: input = join({"=SUM(", ref("A", r), ":", p, ")"}); break;
                }
            }
            lines.emplace_back(ref(c, r), input);
        }
    }
    // Row 40 totals rows 1 to 39 of each column, group-sum rows included.
    for (int k = 1; k <= 12; ++k) {
        const std::string c = cols[k - 1];
        lines.emplace_back(ref(c, 40), join({"=SUM(", ref(c, 1), ":", ref(c, 39), ")"}));
    }
    return lines;
}

TEST_F(RecalcTest, ReverseLoadThenRecalcAllEqualsEditorEntry)
{
    const auto lines = workload();
    for (const auto &[r, input] : lines)
        ASSERT_TRUE(enter(r, input)) << r;

    Sheet loaded;
    configureTitleSheet(loaded);
    std::vector<GridPos> loadLog;
    recordInto(loaded, loadLog);
    // Loading in reverse without recalculation stores every formula before the cells it reads.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const GridPos p = cell(it->first);
        ASSERT_TRUE(loaded.setCellText(p.row, p.col, it->second, false, EntryOrigin::Other));
    }
    std::size_t formulas = 0;
    for (const auto &[r, input] : lines)
        formulas += input[0] == '=';
    loadLog.clear();
    loaded.recalcAll();
    // The full recalculation must calculate every formula exactly once and end with the same kinds
    // and texts as editor entry.
    EXPECT_EQ(loadLog.size(), formulas);
    EXPECT_EQ(std::set<GridPos>(loadLog.begin(), loadLog.end()).size(), formulas);
    for (const auto &[r, input] : lines) {
        SCOPED_TRACE(r);
        const GridPos p = cell(r);
        EXPECT_EQ(loaded.cellKind(p.row, p.col), sheet.cellKind(p.row, p.col));
        EXPECT_EQ(loaded.cellDisplayText(p.row, p.col), sheet.cellDisplayText(p.row, p.col));
    }
}

TEST_F(RecalcTest, FullRecalculationTakesTheEarliestFreeFormulaFirst)
{
    // B1 and C1 read no other cell; A1 must wait for C1, so the order is B1, C1, A1 and A1 = 14.
    ASSERT_TRUE(enter("A1", "=C1*2")); // waits for C1
    ASSERT_TRUE(enter("B1", "=5"));
    ASSERT_TRUE(enter("C1", "=7"));
    calculated.clear();
    sheet.recalcAll();
    EXPECT_EQ(calculated, cells({"B1", "C1", "A1"}));
    EXPECT_EQ(shown("A1"), "14");
}

TEST_F(RecalcTest, APrecedentReadTwiceIsWaitedForOnce)
{
    // B1 = 2 + (2 + 20 + 0) + 20 = 44; A1 is waited for once although it is read both directly and
    // through SUM.
    ASSERT_TRUE(enter("B1", "=A1+SUM(A1:A3)+A2"));
    ASSERT_TRUE(enter("A1", "=2"));
    ASSERT_TRUE(enter("A2", "=A1*10"));
    calculated.clear();
    sheet.recalcAll();
    EXPECT_EQ(calculated, cells({"A1", "A2", "B1"}));
    EXPECT_EQ(shown("B1"), "44");
}

TEST_F(RecalcTest, PartnerEditsLeaveTabReadersAlone)
{
    Sheet partner;
    configureTitleSheet(partner);
    Sheet title;
    configureTitleSheet(title, &partner);
    std::vector<GridPos> log;
    CalcEngine &titleEngine = recordInto(title, log);
    const GridPos a5 = cell("A5");
    const GridPos b1 = cell("B1");
    ASSERT_TRUE(partner.setCellText(a5.row, a5.col, "7"));
    ASSERT_TRUE(title.setCellText(b1.row, b1.col, "=!A5*2"));
    EXPECT_EQ(title.cellDisplayText(b1.row, b1.col), "14");
    // The title engine's graph lists B1 under A5's position as a tab-kind reader.
    EXPECT_EQ(titleEngine.graph().dependentsOf(a5.row, a5.col, RefKind::Tab),
              (std::vector<GridPos>{b1}));

    log.clear();
    ASSERT_TRUE(partner.setCellText(a5.row, a5.col, "9"));
    // The title sheet's own A5 has the same position, but B1 reads the tab kind, so neither edit
    // recalculates anything.
    ASSERT_TRUE(title.setCellText(a5.row, a5.col, "100")); // the title sheet's own A5
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(title.cellDisplayText(b1.row, b1.col), "14");
    // The roll-up across sheets recalculates the reader.
    title.recalcAll();
    EXPECT_EQ(title.cellDisplayText(b1.row, b1.col), "18");
}

TEST(RecalcByKindTest, ChildTotalsRecalculateTheirReaders)
{
    test::RecordBoundSheet sheet;
    std::vector<GridPos> log;
    recordInto(sheet, log);
    const GridPos a5 = cell("A5");
    const GridPos d5 = cell("D5");
    const GridPos e5 = cell("E5");
    const GridPos g5 = cell("G5");
    ASSERT_TRUE(sheet.setCellText(d5.row, d5.col, "=!A*2"));
    ASSERT_TRUE(sheet.setCellText(e5.row, e5.col, "=D5+1"));
    // A5 holds no value, so G5 stays 0 + 1 = 1 while the child total of 10 reaches D5 (20) and E5
    // (21).
    ASSERT_TRUE(sheet.setCellText(g5.row, g5.col, "=A5+1")); // reads the value, not the total
    log.clear();
    ASSERT_EQ(sheet.setChildTotal(a5.row, a5.col, 10), StoreResult::Changed);
    EXPECT_EQ(log, (std::vector<GridPos>{d5, e5}));
    EXPECT_EQ(sheet.cellDisplayText(d5.row, d5.col), "20");
    EXPECT_EQ(sheet.cellDisplayText(e5.row, e5.col), "21");
    EXPECT_EQ(sheet.cellDisplayText(g5.row, g5.col), "1");
}

// ---- Column totals ----

// A record-bound sheet whose columns B and D are aggregated numbers.
class TotalsSheet : public Sheet
{
public:
    // Grid draw mode 1 makes it record-bound; 1003 rows and 63 columns leave room for the data.
    TotalsSheet()
    {
        setGridDrawMode(1);
        setRowCount(1003);
        setColCount(63);
    }
    int columnAttributeCode(int col) const override
    {
        // Columns B and D report the aggregated code; every other column reports 1.
        return col == gridCol(2) || col == gridCol(4) ? kColumnCodeAggregated : 1;
    }
};

TEST(ColumnTotalsTest, AggregatedColumnsAddNumbersOfCountedRows)
{
    TotalsSheet sheet;
    std::vector<GridPos> log;
    recordInto(sheet, log);
    const auto put = [&](std::string_view r, std::string_view text) {
        const GridPos p = cell(r);
        ASSERT_TRUE(sheet.setCellText(p.row, p.col, text)) << r;
    };
    const auto total = [&](int dataCol) {
        return sheet.cellDisplayText(2, gridCol(dataCol));
    };
    put("B1", "10");
    put("B2", "20");
    // Marking B2 as not added keeps it out of the totals.
    sheet.ensureRow(cell("B2").row).marks = MarkNotAdded;
    put("B3", "abc");
    put("B4", "=B1*3");
    put("B5", "TRUE");
    put("B6", "2024/01/05");
    put("B7", "=\"5\"");
    put("C1", "1000");
    put("D1", "5");
    sheet.updateColumnTotals();
    // 10 + 30 = 40: the text, TRUE, the date, the text formula "5" and the marked B2 add nothing;
    // grid row 2 holds the totals.
    EXPECT_EQ(total(2), "40"); // B1 and B4 only
    EXPECT_EQ(sheet.cellKind(2, gridCol(2)), CellKind::Number);
    EXPECT_EQ(total(4), "5");
    EXPECT_EQ(sheet.cellKind(2, gridCol(3)), CellKind::Empty);
    ASSERT_NE(sheet.columnOf(gridCol(2)), nullptr);
    EXPECT_EQ(sheet.columnOf(gridCol(2))->total, 40);

    // Typing recalculates the readers first, then the totals.
    put("B1", "11");
    EXPECT_EQ(total(2), "44");
    // Clearing the mark brings B2 back: 11 + 20 + 33 = 64.
    sheet.ensureRow(cell("B2").row).marks = 0;
    sheet.updateColumnTotals();
    EXPECT_EQ(total(2), "64");
}

TEST(ColumnTotalsTest, OtherSheetsHaveNone)
{
    Sheet sheet;
    configureTitleSheet(sheet);
    const GridPos b1 = cell("B1");
    ASSERT_TRUE(sheet.setCellText(b1.row, b1.col, "10"));
    sheet.updateColumnTotals();
    // A title sheet gets no totals, so its row 2 stays empty.
    EXPECT_EQ(sheet.cellAt(2, b1.col).kind, CellKind::Empty);
}

// ---- Origins ----

// Formulas whose evaluation hits an arithmetic fault with A1 = 4.
constexpr const char *kFaulting[] = {
        "=SQRT(-A1)", "=(-2)^0.5", "=ASIN(A1)", "=LN(-A1)", "=LOG(-A1)", "=FACT(2000)",
        "=EXP(100000)", "=ACOSH(0.5)",
};

TEST_F(RecalcTest, EditorRefusalOfAFaultChangesNothing)
{
    ASSERT_TRUE(enter("A1", "4"));
    ASSERT_TRUE(enter("B1", "=A1*2"));
    ASSERT_TRUE(enter("C1", "=B1+1"));
    const GridPos b1 = cell("B1");
    const GridPos c1 = cell("C1");
    const GridPos d1 = cell("D1");
    // Change tracking is on, and the refused entry must still leave both snapshots equal.
    sheet.setTrackingChanges(true);
    for (const char *formula : kFaulting) {
        SCOPED_TRACE(formula);
        const auto before = test::CellSnapshot::of(sheet, b1.row, b1.col);
        const auto reader = test::CellSnapshot::of(sheet, c1.row, c1.col);
        // Copies of the graph's state taken before the entry, for comparison after it.
        const auto registry = engine->graph().registry();
        const auto items = engine->graph().items();
        calculated.clear();
        EXPECT_FALSE(enter("B1", formula));
        // Each refusal leaves lastError at -1.
        EXPECT_EQ(sheet.lastError(), -1);
        EXPECT_EQ(test::CellSnapshot::of(sheet, b1.row, b1.col), before);
        EXPECT_EQ(test::CellSnapshot::of(sheet, c1.row, c1.col), reader);
        EXPECT_EQ(engine->graph().registry(), registry);
        EXPECT_EQ(engine->graph().items(), items);
        EXPECT_TRUE(calculated.empty());
        // On an empty cell no cell is left behind.
        EXPECT_FALSE(enter("D1", formula));
        // A refused formula on an empty cell creates no cell record.
        EXPECT_EQ(sheet.cellForUpdate(d1.row, d1.col), nullptr);
    }
}

TEST_F(RecalcTest, OtherOriginsStoreNumAndGoOn)
{
    ASSERT_TRUE(enter("A1", "4"));
    for (const char *formula : kFaulting) {
        SCOPED_TRACE(formula);
        // From any origin other than the editor, the fault is stored as an error formula with
        // value 1, shown as "!NUM", and the store succeeds.
        ASSERT_TRUE(enter("B1", formula, EntryOrigin::Other));
        EXPECT_EQ(kind("B1"), CellKind::ErrorFormula);
        EXPECT_EQ(sheet.cellValue(cell("B1").row, cell("B1").col), 1);
        EXPECT_EQ(shown("B1"), "!NUM");
    }
    // A fault met while recalculating after an editor entry is stored the same way, and the
    // recalculation goes on.
    ASSERT_TRUE(enter("B2", "=SQRT(A1)"));
    ASSERT_TRUE(enter("C2", "=A1*3"));
    // With A1 = -4, B2's square root faults during the recalculation and shows "!NUM", yet C2 is
    // still recalculated to -12.
    ASSERT_TRUE(enter("A1", "-4"));
    EXPECT_EQ(shown("B2"), "!NUM");
    EXPECT_EQ(shown("C2"), "-12");
}

TEST_F(RecalcTest, ARowOrderLoadRecoversFromAnEarlyFault)
{
    for (const bool recalc : {false, true}) {
        SCOPED_TRACE(recalc ? "recalculating stores" : "load, then full recalculation");
        // clearAll resets the sheet so the two passes do not share cells.
        sheet.clearAll();
        // B9 is still empty, so the argument is 0 - 1 and the first store shows "!NUM".
        ASSERT_TRUE(enter("A1", "=SQRT(B9-1)", EntryOrigin::Other, recalc));
        EXPECT_EQ(shown("A1"), "!NUM");
        ASSERT_TRUE(enter("B9", "10", EntryOrigin::Other, recalc));
        if (!recalc)
            sheet.recalcAll();
        // With B9 = 10, A1 becomes the square root of 9, that is 3, and counts as a number formula
        // again.
        EXPECT_EQ(shown("A1"), "3");
        EXPECT_EQ(kind("A1"), CellKind::NumberFormula);
    }
}

TEST_F(RecalcTest, RetypingATextFormulasResultIsAChange)
{
    ASSERT_TRUE(enter("A1", "=\"abc\""));
    ASSERT_TRUE(enter("B1", "=A1&\"!\""));
    ASSERT_EQ(shown("A1"), "abc");
    const GridPos a1 = cell("A1");
    sheet.setTrackingChanges(true);
    // Flags are cleared first, so the ChangedValue flag checked below can only come from the
    // retyping.
    sheet.cellForUpdate(a1.row, a1.col)->changeFlags = 0;
    calculated.clear();
    ASSERT_TRUE(enter("A1", "abc"));
    EXPECT_EQ(kind("A1"), CellKind::Text);
    EXPECT_EQ(sheet.cellInputText(a1.row, a1.col), "abc");
    EXPECT_NE(sheet.cellAt(a1.row, a1.col).changeFlags & ChangedValue, 0);
    // A1 no longer holds a formula and is gone from the graph, while its reader B1 is calculated
    // once.
    EXPECT_FALSE(engine->graph().isRegistered(a1.row, a1.col));
    EXPECT_EQ(calculated, cells({"B1"}));
    EXPECT_EQ(shown("B1"), "abc!");
}

} // namespace
} // namespace kesta::sheet
