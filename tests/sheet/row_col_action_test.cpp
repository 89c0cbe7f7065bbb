// Row and column actions: the pure span rule, and what an action does to formulas (their
// references and texts), merges, the partner's references and the stored cells.
#include "sheet/engine.hpp"
#include "sheet/row_col_action.hpp"

#include "sheet/sheet.hpp"
#include "sheet_test_support.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace kesta::sheet {
namespace {

using test::gridCol;
using test::gridRow;

// This is the last position handed to moveSpan. Spans pushed past it are cut back to 62 or
// dropped, and a span already beyond it, such as 704, is returned unchanged.
constexpr int kLast = 62;

// The target defaults to 0 because only move actions read it.
ActionSpec act(RowColAction a, int position, int count, int target = 0)
{
    return ActionSpec{a, position, count, target};
}

// after is empty when the span must disappear entirely, for example when every position in it is
// deleted or pushed past kLast.
struct SpanCase
{
    ActionSpec action;
    Span before;
    std::optional<Span> after;
};

TEST(MoveSpanTest, FollowsInsertDeleteAndMoveRules)
{
    using A = RowColAction;
    // Worked inserts at p = 5, k = 2: span 3..5 crosses p and becomes 3..7. Span 61 moves to 63,
    // past 62, and is dropped. Span 59..62 becomes 61..64, clamped to 61..62. Worked deletes of
    // 5..7: 3..10 ends at 10 - 3 = 7. 3..6 ends at max(6 - 3, 4) = 4. 6..10 keeps 8..10, which
    // becomes 5..7.
    const SpanCase cases[] = {
            // Insert: positions from p move; a range across p grows, clamped at the end.
            {act(A::ColAdd, 5, 2), {3, 4}, Span{3, 4}},
            {act(A::ColAdd, 5, 2), {3, 5}, Span{3, 7}},
            {act(A::ColAdd, 5, 2), {5, 5}, Span{7, 7}},
            {act(A::ColAdd, 5, 2), {3, 61}, Span{3, 62}},
            {act(A::ColAdd, 5, 2), {61, 61}, std::nullopt},
            {act(A::ColAdd, 5, 2), {59, 62}, Span{61, 62}},
            // Delete: the block's positions drop; a range starting before ends at
            // max(b - k, p - 1); one starting inside keeps its part after the block.
            {act(A::ColDelete, 5, 3), {5, 7}, std::nullopt},
            {act(A::ColDelete, 5, 3), {3, 6}, Span{3, 4}},
            {act(A::ColDelete, 5, 3), {3, 10}, Span{3, 7}},
            {act(A::ColDelete, 5, 3), {6, 10}, Span{5, 7}},
            {act(A::ColDelete, 5, 3), {9, 9}, Span{6, 6}},
            {act(A::ColDelete, 5, 3), {2, 4}, Span{2, 4}},
            // Move of 5..6 forward to 9 (block ends at 9) and backward to 3.
            {act(A::ColMove, 5, 2, 9), {5, 5}, Span{8, 8}},
            {act(A::ColMove, 5, 2, 9), {7, 7}, Span{5, 5}},
            {act(A::ColMove, 5, 2, 9), {10, 10}, Span{10, 10}},
            {act(A::ColMove, 5, 2, 3), {6, 6}, Span{4, 4}},
            {act(A::ColMove, 5, 2, 3), {3, 3}, Span{5, 5}},
            {act(A::ColMove, 5, 2, 3), {4, 5}, Span{6, 6}},    // ends inside: end = p - 1
            {act(A::ColMove, 5, 2, 3), {3, 6}, Span{3, 6}},    // ends at the block's end, t >= a
            {act(A::ColMove, 5, 2, 9), {5, 10}, Span{5, 10}},  // starts at p, t <= b
            {act(A::ColMove, 5, 2, 9), {5, 8}, Span{5, 6}},    // starts inside, t > b
            {act(A::ColMove, 5, 2, 9), {6, 10}, Span{5, 10}},  // starts inside: start = p + k
            {act(A::ColMove, 5, 2, 9), {3, 9}, Span{3, 9}},    // contains, t == b
            {act(A::ColMove, 5, 2, 9), {3, 8}, Span{3, 6}},    // contains
            // Clears and positions beyond the sheet are left alone.
            {act(A::ColClear, 5, 2), {5, 6}, Span{5, 6}},
            {act(A::ColDelete, 5, 3), {704, 704}, Span{704, 704}},
    };
    // The trace prints the action number, p, k, t and the span, so a failing case in the table can
    // be found.
    for (const SpanCase &c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.action.action) << " p="
                                        << c.action.position << " k=" << c.action.count
                                        << " t=" << c.action.target << " [" << c.before.first
                                        << "," << c.before.last << "]");
        const std::optional<Span> got = moveSpan(c.action, c.before, kLast);
        // Presence is compared first, so *c.after is dereferenced only when both sides hold a
        // span.
        ASSERT_EQ(got.has_value(), c.after.has_value());
        if (got) {
            EXPECT_EQ(*got, *c.after);
        }
    }
}

struct ActionCase
{
    const char *formula;
    int dataRow; // formula cell, data coordinates
    int dataCol;
    ActionSpec action;
    const char *result;
};

// An invalidated column writes as ZZ and an invalidated row as 49999, as a later test checks
// against kInvalidColumn and kInvalidRow. So "=BH1" pushed past the last column becomes "=ZZ1",
// and deleting all of A..C turns "=SUM(A1:C1)" into "=SUM(ZZ1:ZZ1)".
TEST(SheetActionTest, FormulasFollowActions)
{
    using A = RowColAction;
    const ActionCase cases[] = {
            {"=SUM(A1:C1)", 5, 8, act(A::ColAdd, gridCol(1), 1), "=SUM(B1:D1)"},
            {"=SUM(A1:C1)", 5, 8, act(A::ColAdd, gridCol(2), 1), "=SUM(A1:D1)"},
            {"=BH1", 5, 8, act(A::ColAdd, gridCol(1), 1), "=ZZ1"},
            {"=SUM(A1:C1)", 5, 8, act(A::ColDelete, gridCol(2), 1), "=SUM(A1:B1)"},
            {"=SUM(A1:C1)", 5, 8, act(A::ColDelete, gridCol(1), 3), "=SUM(ZZ1:ZZ1)"},
            {"=SUM(A1:B1)", 5, 8, act(A::ColDelete, gridCol(2), 2), "=SUM(A1:A1)"},
            {"=SUM(B1:D1)", 5, 8, act(A::ColDelete, gridCol(1), 2), "=SUM(A1:B1)"},
            {"=C1+A1", 2, 1, act(A::ColMove, gridCol(2), 1, gridCol(5)), "=B1+A1"},
            {"=SUM(A1:C1)", 5, 8, act(A::ColMove, gridCol(2), 1, gridCol(5)), "=SUM(A1:B1)"},
            {"=SUM(A1:D1)", 5, 8, act(A::ColMove, gridCol(4), 1, gridCol(2)), "=SUM(A1:D1)"},
            {"=A7", 5, 8, act(A::RowDelete, gridRow(7), 1), "=A49999"},
            {"=A0*2", 5, 8, act(A::RowAdd, gridRow(1), 2), "=A7*2"},
            {"=\"A1\"&A1", 5, 8, act(A::RowAdd, gridRow(1), 1), "=\"A1\"&A2"},
            // A move that puts the formula inside its own reference invalidates it.
            {"=SUM(B1:D9)", 5, 1, act(A::ColMove, gridCol(1), 1, gridCol(3)), "=SUM(ZZ1:ZZ9)"},
    };
    for (const ActionCase &c : cases) {
        SCOPED_TRACE(c.formula);
        Sheet sheet;
        configureTitleSheet(sheet);
        const int row = gridRow(c.dataRow);
        const int col = gridCol(c.dataCol);
        // Only a refused store stops the case; any other StoreResult lets the action run.
        ASSERT_NE(sheet.setFormula(row, col, c.formula), StoreResult::Refused);
        ASSERT_TRUE(sheet.performAction(c.action));
        const bool rows = isRowAction(c.action.action);
        // The action may move the formula cell itself, so its new position comes from movePosition
        // on the action's axis, with the last grid position taken from the row or column count.
        // The other coordinate is unchanged.
        const int last = rows ? sheet.rowCount() - 1 : sheet.colCount() - 1;
        // movePosition is dereferenced directly, so no case may delete the row or column that
        // holds its own formula.
        const int newRow = rows ? *movePosition(c.action, row, last) : row;
        const int newCol = rows ? col : *movePosition(c.action, col, last);
        EXPECT_EQ(sheet.cellInputText(newRow, newCol), c.result);
    }
}

// A7 loses both its row, which was deleted, and its column A, which was deleted with B and C. Both
// ends of A1:C1 lose their column.
TEST(SheetActionTest, InvalidatedReferencesLeaveTheSheet)
{
    Sheet sheet;
    configureTitleSheet(sheet);
    sheet.setFormula(gridRow(5), gridCol(8), "=A7+SUM(A1:C1)");
    ASSERT_TRUE(sheet.performAction(act(RowColAction::RowDelete, gridRow(7), 1)));
    ASSERT_TRUE(sheet.performAction(act(RowColAction::ColDelete, gridCol(1), 3)));
    // The formula was stored at data column 8. Deleting three columns before it moves it to 8 - 3
    // = 5.
    const Formula &f = *sheet.cellAt(gridRow(5), gridCol(5)).formula;
    ASSERT_EQ(f.refs().size(), 2u);
    EXPECT_EQ(f.refs()[0].row1, kInvalidRow);
    EXPECT_EQ(f.refs()[0].col1, kInvalidColumn);
    EXPECT_EQ(f.refs()[1].col1, kInvalidColumn);
    EXPECT_EQ(f.refs()[1].col2, kInvalidColumn);
    EXPECT_EQ(f.text(), "=ZZ49999+SUM(ZZ1:ZZ1)");
}

TEST(SheetActionTest, CellsRowsColumnsAndMergesMove)
{
    Sheet sheet;
    configureTitleSheet(sheet);
    // A reference to the engine is kept before ownership moves into the sheet, so the calls it
    // records can still be counted.
    auto engine = std::make_unique<test::ScriptedEngine>();
    test::ScriptedEngine &calls = *engine;
    sheet.setEngine(std::move(engine));
    sheet.setCellText(gridRow(4), gridCol(2), "x");
    sheet.setCellText(gridRow(9), gridCol(2), "=B4");
    sheet.ensureRow(gridRow(4)).recordId = 44;
    sheet.ensureColumn(gridCol(2)).defaultRound = 21;
    sheet.merges().add({gridCol(2), gridRow(4), gridCol(3), gridRow(5)});
    sheet.merges().add({gridCol(6), gridRow(1), gridCol(6), gridRow(1)});

    // Three rows inserted at data row 2 move row 4 to 7 and row 9 to 12. The record id, the
    // formula's B4, and the merge over rows 4..5 all follow. The merge on row 1 lies above the
    // insertion and stays.
    ASSERT_TRUE(sheet.performAction(act(RowColAction::RowAdd, gridRow(2), 3)));
    EXPECT_EQ(sheet.cellText(gridRow(7), gridCol(2)), "x");
    EXPECT_EQ(sheet.findRowByRecord(44), gridRow(7));
    EXPECT_EQ(sheet.cellInputText(gridRow(12), gridCol(2)), "=B7");
    EXPECT_EQ(sheet.merges().items()[0].top, gridRow(7));
    EXPECT_EQ(sheet.merges().items()[0].bottom, gridRow(8));
    EXPECT_EQ(sheet.merges().items()[1].top, gridRow(1));

    // The moved column carries its text, the formula reference and its Column entry with
    // defaultRound 21 to column 4. Column 2 is left with no entry.
    ASSERT_TRUE(sheet.performAction(act(RowColAction::ColMove, gridCol(2), 1, gridCol(4))));
    EXPECT_EQ(sheet.cellText(gridRow(7), gridCol(4)), "x");
    EXPECT_EQ(sheet.cellInputText(gridRow(12), gridCol(4)), "=D7");
    ASSERT_NE(sheet.columnOf(gridCol(4)), nullptr);
    EXPECT_EQ(sheet.columnOf(gridCol(4))->defaultRound, 21);
    EXPECT_EQ(sheet.columnOf(gridCol(2)), nullptr);

    // The cell moved to column 4 comes back to 4 - 2 = 2 after columns 2..3 are deleted.
    ASSERT_TRUE(sheet.performAction(act(RowColAction::ColDelete, gridCol(2), 2)));
    EXPECT_EQ(sheet.merges().count(), 1); // the first merge lay in B..C, now deleted
    EXPECT_EQ(sheet.cellText(gridRow(7), gridCol(2)), "x");

    // Clearing row 12 removes its formula: the engine sees one unregister call, the cell becomes
    // empty and the row entry is dropped. Across the four actions, at least three follow calls
    // were recorded.
    const int before = calls.count("unregister");
    ASSERT_TRUE(sheet.performAction(act(RowColAction::RowClear, gridRow(12), 1)));
    EXPECT_EQ(calls.count("unregister"), before + 1);
    EXPECT_EQ(sheet.cellKind(gridRow(12), gridCol(2)), CellKind::Empty);
    EXPECT_EQ(sheet.rowOf(gridRow(12)), nullptr);
    EXPECT_GE(calls.count("follow"), 3);
}

// Actions on the detail sheet rewrite the title sheet's !-references but not its plain A7. Two
// rows inserted at 3 move !B7 to !B9, while the column-only !A has no row to move. A column
// inserted at A then moves !A to !B and !B9 to !C9.
TEST(SheetActionTest, PartnerReferencesFollowTheDetailSheet)
{
    Sheet title;
    test::RecordBoundSheet detail;
    configureTitleSheet(title, &detail);
    detail.setSheetReference(3);
    detail.setTabSheet(&title);
    title.setFormula(gridRow(5), gridCol(5), "=!A+!B7+A7");

    ASSERT_TRUE(detail.performAction(act(RowColAction::RowAdd, gridRow(3), 2)));
    EXPECT_EQ(title.cellInputText(gridRow(5), gridCol(5)), "=!A+!B9+A7");
    // The dependents index follows: a change of the partner's B9 reaches the formula, B7 no
    // longer does.
    const auto &graph = dynamic_cast<const CalcEngine &>(title.engine()).graph();
    const std::vector<GridPos> formula{{gridRow(5), gridCol(5)}};
    // The dependents index is keyed by the partner position and RefKind::Tab, so the moved !B9 is
    // found there and the old row 7 has no dependents.
    EXPECT_EQ(graph.dependentsOf(gridRow(9), gridCol(2), RefKind::Tab), formula);
    EXPECT_TRUE(graph.dependentsOf(gridRow(7), gridCol(2), RefKind::Tab).empty());
    ASSERT_TRUE(detail.performAction(act(RowColAction::ColAdd, gridCol(1), 1)));
    EXPECT_EQ(title.cellInputText(gridRow(5), gridCol(5)), "=!B+!C9+A7");
    // Deleting row 9 of the detail sheet invalidates !C9, which then writes with row 49999.
    ASSERT_TRUE(detail.performAction(act(RowColAction::RowDelete, gridRow(9), 1)));
    EXPECT_EQ(title.cellInputText(gridRow(5), gridCol(5)), "=!B+!C49999+A7");
    // The title sheet's own actions leave partner references alone.
    ASSERT_TRUE(title.performAction(act(RowColAction::RowAdd, gridRow(1), 1)));
    // The formula cell itself moved from row 5 to 6, and its plain A7 became A8.
    EXPECT_EQ(title.cellInputText(gridRow(6), gridCol(5)), "=!B+!C49999+A8");
}

TEST(SheetActionTest, RefusesActionsOutsideTheDataArea)
{
    Sheet sheet;
    configureTitleSheet(sheet);
    sheet.setCellText(gridRow(1), gridCol(1), "keep");
    using A = RowColAction;
    // With rows ending at grid 1002 and columns at 62, deletes and moves whose block runs past
    // those ends are refused. So are moves whose target lies inside the block or in the fixed
    // area, zero or int-limit counts, and an action number outside the enum.
    const ActionSpec refused[] = {
            act(A::RowAdd, 2, 1),                       // a fixed row
            act(A::RowAdd, gridRow(1), 0),              // no rows
            act(A::RowAdd, 1003, 1),                    // past the last row
            act(A::RowDelete, gridRow(999), 5),         // past the last row
            act(A::ColDelete, gridCol(60), 2),          // past the last column
            act(A::ColMove, gridCol(2), 3, gridCol(3)), // target inside the block
            act(A::ColMove, gridCol(2), 1, 63),         // target past the end
            act(A::RowMove, gridRow(2), 1, 0),          // target in the fixed area
            act(A::RowAdd, gridRow(1), 2147483647),
            act(A::RowDelete, 2147483647, 2147483647),
            ActionSpec{static_cast<RowColAction>(9), gridRow(1), 1, 0},
    };
    for (const ActionSpec &a : refused) {
        // Every refusal also sets lastError to -1.
        EXPECT_FALSE(sheet.performAction(a));
        EXPECT_EQ(sheet.lastError(), -1);
    }
    // None of the refused actions touched the stored cell.
    EXPECT_EQ(sheet.cellText(gridRow(1), gridCol(1)), "keep");
    int breaks = 0;
    // A row break is accepted with position and count 0. Its only visible effect is one call to
    // onRowBreak.
    sheet.onRowBreak = [&](Sheet &, const ActionSpec &) { ++breaks; };
    EXPECT_TRUE(sheet.performAction(act(A::RowBreak, 0, 0)));
    EXPECT_EQ(breaks, 1);
}

} // namespace
} // namespace kesta::sheet
