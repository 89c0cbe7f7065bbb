// The registries and the circular test: kind matching of the dependents index, items appearing
// and disappearing with their formulas, the query limits, entry order, clearing, rebuilding and
// following row and column actions, and refusals of circular formulas at any depth.
#include "sheet/dependency_graph.hpp"
#include "sheet/engine.hpp"
#include "sheet/formula_lexer.hpp"
#include "sheet/sheet.hpp"
#include "sheet_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kesta::sheet {
namespace {

using test::gridCol;
using test::gridRow;

// Calculates nothing: these tests look at the registries only.
class NoCalculator : public CellCalculator
{
public:
    CalcOutcome calculate(Sheet &, int, int) override { return {}; }
    bool faults(const Sheet &, const Formula &, int, int) override { return false; }
};

GridPos at(int dataRow, int dataCol)
{
    return GridPos{gridRow(dataRow), gridCol(dataCol)};
}

RefItem cellRef(int dataRow, int dataCol, RefKind kind = RefKind::Plain)
{
    return RefItem{gridRow(dataRow), gridCol(dataCol), gridRow(dataRow), gridCol(dataCol), kind};
}

RefItem rangeRef(int r1, int c1, int r2, int c2, RefKind kind = RefKind::Plain)
{
    return RefItem{gridRow(r1), gridCol(c1), gridRow(r2), gridCol(c2), kind};
}


// A title sheet calculating nothing, with its engine at hand.
class RegistrySheet : public ::testing::Test
{
protected:
    RegistrySheet()
    {
        configureTitleSheet(sheet);
        auto owned = std::make_unique<CalcEngine>(std::make_unique<NoCalculator>());
        engine = owned.get();
        sheet.setEngine(std::move(owned));
    }

    void enter(int dataRow, int dataCol, const char *text)
    {
        ASSERT_TRUE(sheet.setCellText(gridRow(dataRow), gridCol(dataCol), text)) << text;
    }
    const DependencyGraph &graph() const { return engine->graph(); }

    Sheet sheet;
    CalcEngine *engine = nullptr;
};

TEST(DependencyGraphTest, KindMatching)
{
    // F1 reads A1, F2 reads A1 of the partner, F3 the child totals of A1:A3, F4 A1:B2 as a
    // subtotal range, F5 A1 through the wildcard.
    DependencyGraph g;
    g.registerFormula(gridRow(1), gridCol(6), RefList{cellRef(1, 1)});
    g.registerFormula(gridRow(2), gridCol(6), RefList{cellRef(1, 1, RefKind::Tab)});
    g.registerFormula(gridRow(3), gridCol(6), RefList{rangeRef(1, 1, 3, 1, RefKind::ChildTotal)});
    g.registerFormula(gridRow(4), gridCol(6), RefList{rangeRef(1, 1, 2, 2, RefKind::Subtotal)});
    g.registerFormula(gridRow(5), gridCol(6), RefList{cellRef(1, 1, RefKind::Any)});

    struct Case
    {
        int row, col;
        RefKind asked;
        std::vector<GridPos> expected;
    };
    const Case cases[] = {
            {1, 1, RefKind::Plain, {at(1, 6), at(4, 6), at(5, 6)}},
            {1, 1, RefKind::Subtotal, {at(1, 6), at(4, 6), at(5, 6)}},
            {1, 1, RefKind::Any, {at(1, 6), at(4, 6), at(5, 6)}},
            {1, 1, RefKind::Tab, {at(2, 6)}},
            {1, 1, RefKind::ChildTotal, {at(3, 6)}},
            {2, 2, RefKind::Plain, {at(4, 6)}},
            {3, 1, RefKind::ChildTotal, {at(3, 6)}},
            {3, 1, RefKind::Plain, {}},
            {2, 1, RefKind::Tab, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " col " << c.col << " kind "
                                        << static_cast<int>(c.asked));
        EXPECT_EQ(g.dependentsOf(gridRow(c.row), gridCol(c.col), c.asked), c.expected);
        EXPECT_EQ(g.hasDependents(gridRow(c.row), gridCol(c.col), c.asked), !c.expected.empty());
    }
}

TEST(DependencyGraphTest, SharedItemsAndDuplicateReferences)
{
    DependencyGraph g;
    const RefItem range = rangeRef(1, 1, 3, 1);
    g.registerFormula(gridRow(1), gridCol(2), RefList{range, cellRef(1, 1)});
    g.registerFormula(gridRow(2), gridCol(2), RefList{range, range});
    const std::vector<DependentItem> items = g.items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].range, cellRef(1, 1));
    EXPECT_EQ(items[0].dependents, (std::vector<GridPos>{at(1, 2)}));
    EXPECT_EQ(items[1].range, range);
    EXPECT_EQ(items[1].dependents, (std::vector<GridPos>{at(1, 2), at(2, 2)}));
    // A cell read through two items is still one dependent.
    EXPECT_EQ(g.dependentsOf(gridRow(1), gridCol(1), RefKind::Plain),
              (std::vector<GridPos>{at(1, 2), at(2, 2)}));
}

TEST(DependencyGraphTest, QueriesStopAtTheLastRowAndColumn)
{
    DependencyGraph g;
    // A range reaching past both limits, and single cells just inside and beyond them.
    g.registerFormula(5, 5, RefList{RefItem{1000, 60, 1005, 66, RefKind::Plain}});
    g.registerFormula(6, 5, RefList{RefItem{1003, 4, 1003, 4, RefKind::Plain}});
    g.registerFormula(7, 5, RefList{RefItem{4, 63, 4, 63, RefKind::Plain}});
    g.registerFormula(8, 5, RefList{RefItem{1002, 62, 1002, 62, RefKind::Plain}});

    EXPECT_EQ(g.dependentsOf(1002, 62, RefKind::Plain),
              (std::vector<GridPos>{{5, 5}, {8, 5}}));
    EXPECT_EQ(g.dependentsOf(1000, 60, RefKind::Plain), (std::vector<GridPos>{{5, 5}}));
    for (const GridPos beyond : {GridPos{1003, 60}, GridPos{1003, 4}, GridPos{1002, 63},
                                 GridPos{4, 63}, GridPos{50001, 4}, GridPos{4, 704}}) {
        SCOPED_TRACE(testing::Message() << beyond.row << "," << beyond.col);
        EXPECT_TRUE(g.dependentsOf(beyond.row, beyond.col, RefKind::Plain).empty());
        EXPECT_FALSE(g.hasDependents(beyond.row, beyond.col, RefKind::Plain));
    }
    // The items exist all the same and leave with their formulas.
    EXPECT_EQ(g.items().size(), 4u);
    g.unregisterFormula(6, 5);
    g.unregisterFormula(7, 5);
    EXPECT_EQ(g.items().size(), 2u);
}

TEST_F(RegistrySheet, DeletingTheOnlyReaderRemovesTheItem)
{
    enter(1, 2, "=SUM(A1:A3)");
    enter(2, 2, "=SUM(A1:A3)+A1");
    ASSERT_EQ(graph().items().size(), 2u);

    enter(2, 2, "");
    std::vector<DependentItem> items = graph().items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].range, rangeRef(1, 1, 3, 1));
    EXPECT_EQ(items[0].dependents, (std::vector<GridPos>{at(1, 2)}));

    // Retyped with other references, the old item goes and the new one comes.
    enter(1, 2, "=A4*2");
    items = graph().items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].range, cellRef(4, 1));
    EXPECT_FALSE(graph().hasDependents(gridRow(2), gridCol(1), RefKind::Plain));

    // A number over the formula takes it out of both registries.
    enter(1, 2, "7");
    EXPECT_TRUE(graph().items().empty());
    EXPECT_TRUE(graph().registry().empty());
}

TEST_F(RegistrySheet, RegistryKeepsEntryOrder)
{
    enter(3, 3, "=1");
    enter(1, 1, "=2");
    enter(2, 2, "=A1");
    enter(4, 4, "=B2");
    EXPECT_EQ(graph().registry(), (std::vector<GridPos>{at(3, 3), at(1, 1), at(2, 2), at(4, 4)}));

    enter(1, 1, "");
    enter(3, 3, "=5"); // entered again: now the latest entry
    EXPECT_EQ(graph().registry(), (std::vector<GridPos>{at(2, 2), at(4, 4), at(3, 3)}));
    EXPECT_EQ(graph().formulaCount(), 3u);
}

TEST_F(RegistrySheet, ManyRemovalsKeepOrderAndIndex)
{
    // Enough removals to compact the registry; the survivors keep their order and items.
    for (int r = 1; r <= 300; ++r)
        enter(r, 2, "=A1+A2");
    for (int r = 1; r <= 300; ++r) {
        if (r % 3 != 0)
            enter(r, 2, "");
    }
    std::vector<GridPos> expected;
    for (int r = 3; r <= 300; r += 3)
        expected.push_back(at(r, 2));
    EXPECT_EQ(graph().registry(), expected);
    EXPECT_EQ(graph().dependentsOf(gridRow(2), gridCol(1), RefKind::Plain), expected);
    enter(300, 2, "");
    expected.pop_back();
    EXPECT_EQ(graph().registry(), expected);
}

TEST_F(RegistrySheet, ClearAllEmptiesBothRegistries)
{
    enter(1, 2, "=A1");
    enter(2, 2, "=SUM(A1:A9)");
    sheet.clearAll();
    EXPECT_TRUE(graph().registry().empty());
    EXPECT_TRUE(graph().items().empty());
    EXPECT_FALSE(graph().hasDependents(gridRow(1), gridCol(1), RefKind::Plain));
    // Usable again at once.
    enter(1, 1, "=B1");
    EXPECT_EQ(graph().registry(), (std::vector<GridPos>{at(1, 1)}));
    EXPECT_EQ(graph().dependentsOf(gridRow(1), gridCol(2), RefKind::Plain),
              (std::vector<GridPos>{at(1, 1)}));
}

TEST_F(RegistrySheet, RebuildGivesTheSameIndex)
{
    enter(1, 3, "=A1+B1");
    enter(2, 3, "=SUM(A1:B2)");
    enter(3, 3, "=C1*C2");
    enter(4, 3, "=A1");
    enter(4, 3, "=SUM(A1:B2)+C3");
    enter(1, 3, "");
    const std::vector<DependentItem> before = graph().items();
    const std::vector<GridPos> order = graph().registry();
    sheet.rebuildDependents();
    EXPECT_EQ(graph().items(), before);
    EXPECT_EQ(graph().registry(), order);
}

TEST_F(RegistrySheet, RowAndColumnActionsMoveTheRegistries)
{
    enter(5, 2, "=A3");
    enter(6, 2, "=SUM(A1:A9)");
    enter(2, 4, "=B6");

    // Two rows inserted before data row 2: A3 becomes A5, B5 becomes B7, and so on.
    ActionSpec insert{RowColAction::RowAdd, gridRow(2), 2, 0};
    ASSERT_TRUE(sheet.performAction(insert));
    EXPECT_EQ(graph().registry(), (std::vector<GridPos>{at(7, 2), at(8, 2), at(4, 4)}));
    EXPECT_EQ(graph().dependentsOf(gridRow(5), gridCol(1), RefKind::Plain),
              (std::vector<GridPos>{at(7, 2), at(8, 2)}));
    EXPECT_EQ(graph().dependentsOf(gridRow(8), gridCol(2), RefKind::Plain),
              (std::vector<GridPos>{at(4, 4)}));
    EXPECT_FALSE(graph().hasDependents(gridRow(6), gridCol(2), RefKind::Plain));

    // Column B deleted: its formulas leave, D4 becomes C4 and its reference is invalidated.
    ActionSpec remove{RowColAction::ColDelete, gridCol(2), 1, 0};
    ASSERT_TRUE(sheet.performAction(remove));
    EXPECT_EQ(graph().registry(), (std::vector<GridPos>{at(4, 3)}));
    EXPECT_FALSE(graph().hasDependents(gridRow(5), gridCol(1), RefKind::Plain));
    const std::vector<DependentItem> after = graph().items();
    sheet.rebuildDependents();
    EXPECT_EQ(graph().items(), after);
}

// ---- Circular references ----

TEST_F(RegistrySheet, CircularFormulasAreRefused)
{
    struct Step
    {
        int row, col;
        const char *input;
        bool accepted;
    };
    // Each script starts on an empty sheet.
    const std::vector<std::vector<Step>> scripts = {
            {{1, 2, "=A1+1", true}, {1, 1, "=B1", false}},
            {{1, 1, "=A1", false}},
            {{2, 1, "=SUM(A1:A3)", false}},
            {{1, 1, "=B1", true}, {1, 2, "=C1", true}, {1, 3, "=A1", false}, {1, 3, "5", true}},
            {{1, 1, "=SUM(B1:B3)", true}, {2, 2, "=A1*2", false}, {2, 2, "=A2*2", true}},
            {{1, 2, "=A1", true}, {1, 3, "=B1", true}, {1, 1, "=MAX(C1,1)", false}},
            // Replacing the formula of a cell that others read is fine while it reads none of
            // them.
            {{1, 2, "=A1", true}, {1, 1, "=C9", true}, {1, 1, "=D9+1", true}},
    };
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        sheet.clearAll();
        for (const Step &step : scripts[i]) {
            SCOPED_TRACE(testing::Message() << "script " << i << ": " << step.input);
            const std::string before = sheet.cellInputText(gridRow(step.row), gridCol(step.col));
            const bool ok = sheet.setCellText(gridRow(step.row), gridCol(step.col), step.input);
            EXPECT_EQ(ok, step.accepted);
            if (!step.accepted) {
                EXPECT_EQ(sheet.lastError(), 2);
                EXPECT_EQ(sheet.cellInputText(gridRow(step.row), gridCol(step.col)), before);
            }
        }
    }
}

TEST(DependencyGraphTest, TabAndChildTotalReferencesAreNotFollowed)
{
    DependencyGraph g;
    g.registerFormula(gridRow(1), gridCol(2), RefList{cellRef(1, 1)}); // B1 reads A1
    const int row = gridRow(1);
    const int col = gridCol(1);
    EXPECT_TRUE(g.isCircular(row, col, RefList{cellRef(1, 2)}));
    EXPECT_FALSE(g.isCircular(row, col, RefList{cellRef(1, 2, RefKind::Tab)}));
    EXPECT_FALSE(g.isCircular(row, col, RefList{cellRef(1, 2, RefKind::ChildTotal)}));
    EXPECT_FALSE(g.isCircular(row, col, RefList{cellRef(1, 1, RefKind::Tab)}));
    EXPECT_TRUE(g.isCircular(row, col, RefList{cellRef(1, 1, RefKind::Subtotal)}));
}

TEST_F(RegistrySheet, BalanceTableClosedAtTheTopIsRefusedQuickly)
{
    // C(n) = D(n-1) * rate, D(n) = D(n-1) + C(n): about 2^n paths from D1 to row n, which a
    // walk without a visited set would follow one by one.
    enter(1, 1, "0.05");
    enter(1, 4, "100");
    for (int r = 2; r <= 60; ++r) {
        const std::string prev = std::to_string(r - 1);
        ASSERT_TRUE(sheet.setCellText(gridRow(r), gridCol(3), "=D" + prev + "*A1"));
        ASSERT_TRUE(sheet.setCellText(gridRow(r), gridCol(4), "=D" + prev + "+C"
                                              + std::to_string(r)));
    }
    EXPECT_FALSE(sheet.setCellText(gridRow(1), gridCol(4), "=D60+1"));
    EXPECT_EQ(sheet.lastError(), 2);
    EXPECT_EQ(sheet.cellInputText(gridRow(1), gridCol(4)), "100");
    // Reading a cell of the table from outside it is fine.
    EXPECT_TRUE(sheet.setCellText(gridRow(1), gridCol(5), "=D60+C30"));
}

TEST_F(RegistrySheet, ChainOfEveryCellClosedAtItsHead)
{
    // 60,000 cells, each reading the one before it in row order; closing the chain at its head
    // walks all of them without recursion.
    int prevRow = 1;
    int prevCol = 1;
    for (int r = 1; r <= 1000; ++r) {
        for (int c = 1; c <= 60; ++c) {
            if (r == 1 && c == 1)
                continue;
            const std::string ref = columnLetters(prevCol) + std::to_string(prevRow);
            ASSERT_TRUE(sheet.setCellText(gridRow(r), gridCol(c), "=" + ref + "+1"));
            prevRow = r;
            prevCol = c;
        }
    }
    EXPECT_EQ(graph().formulaCount(), 59999u);
    EXPECT_FALSE(sheet.setCellText(gridRow(1), gridCol(1), "=BH1000"));
    EXPECT_EQ(sheet.lastError(), 2);
    EXPECT_TRUE(sheet.setCellText(gridRow(1), gridCol(1), "=2"));
}

} // namespace
} // namespace kesta::sheet
