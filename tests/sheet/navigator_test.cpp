// Keyboard navigation: shown cells only (hidden rows and columns, mend: every move lands on a
// shown cell), merges as one cell, wrapping, paging, selection extension, the commands keys
// give, whole-row and move gestures, and 500 seeded random merge lists (damaged ones included).
#include "sheet/navigator.hpp"

#include "sheet/edit_controller.hpp"
#include "sheet/ext_grid.hpp"

#include "grid_test_support.hpp"

#include <gtest/gtest.h>

#include <random>

namespace kesta::sheet {
namespace {

using test::press;
using test::TestGrid;

// Mode 0 grid: guide row 20 px, guide column 38 px, data columns 76 px, rows 23 px; the
// viewport shows 10 full data rows and 5 full data columns.
void makeList(TestGrid &g, int rows = 41, int cols = 11)
{
    g.setGridDrawMode(0);
    g.setRowCount(rows);
    g.setColCount(cols);
    g.setViewportSize(38 + 5 * 76 + 30, 20 + 10 * 23 + 10);
}

GridPoint at(const TestGrid &g)
{
    return GridPoint { g.currentRow(), g.currentCol() };
}

TEST(NavigatorTest, CellOnCycleWrapsAtTheRowsEnd)
{
    TestGrid g;
    g.setRowCount(50);
    g.setColCount(30);
    const int lastCol = g.colCount() - 1;
    const int row5 = g.fixedRows() + 4;
    g.setCurrentCell(row5, lastCol);
    g.keyDown(press(Key::Right));
    EXPECT_EQ(at(g), (GridPoint { row5, lastCol })); // off: the cursor stays
    g.setIsCellOnCycle(true);
    g.keyDown(press(Key::Right));
    EXPECT_EQ(at(g), (GridPoint { row5 + 1, g.fixedCols() }));
    g.keyDown(press(Key::Left));
    EXPECT_EQ(at(g), (GridPoint { row5, lastCol }));
    // The wrap skips hidden rows and columns.
    g.hideRow(row5 + 1);
    g.hideColumn(g.fixedCols());
    g.keyDown(press(Key::Right));
    EXPECT_EQ(at(g), (GridPoint { row5 + 2, g.fixedCols() + 1 }));
}

TEST(NavigatorTest, EndAndCtrlEndLandOnShownCells)
{
    TestGrid g;
    makeList(g);
    g.usedRow = 40;
    g.setCurrentCell(3, 2);
    g.keyDown(press(Key::End, ModCtrl));
    EXPECT_EQ(at(g), (GridPoint { 40, 10 }));
    g.keyDown(press(Key::Home, ModCtrl));
    EXPECT_EQ(at(g), (GridPoint { 1, 1 }));

    // Last column hidden: End goes to the last shown one; first column hidden: Home to the
    // first shown one; the last used row hidden: Ctrl+End goes on to the next shown row.
    g.hideColumn(10);
    g.hideColumn(1);
    g.usedRow = 20;
    g.hideRow(20);
    g.setCurrentCell(5, 4);
    g.keyDown(press(Key::End));
    EXPECT_EQ(at(g), (GridPoint { 5, 9 }));
    g.keyDown(press(Key::Home));
    EXPECT_EQ(at(g), (GridPoint { 5, 2 }));
    g.keyDown(press(Key::End, ModCtrl));
    EXPECT_EQ(at(g), (GridPoint { 21, 9 }));
    g.hideRow(40);
    g.usedRow = 40;
    g.keyDown(press(Key::End, ModCtrl));
    EXPECT_EQ(at(g), (GridPoint { 39, 9 }));
}

TEST(NavigatorTest, ArrowsSkipHiddenItemsAndCrossMergesInOneStep)
{
    TestGrid g;
    makeList(g);
    g.addMerge(3, 3, 4, 5); // rows 3-4, columns 3-5
    g.hideColumn(7);
    g.setCurrentCell(3, 2);
    g.keyDown(press(Key::Right));
    EXPECT_EQ(at(g), (GridPoint { 3, 3 }));
    EXPECT_EQ(g.selection().rect, (GridRect { 3, 3, 5, 4 }));
    g.keyDown(press(Key::Right));
    EXPECT_EQ(at(g), (GridPoint { 3, 6 }));
    g.keyDown(press(Key::Right));
    EXPECT_EQ(at(g), (GridPoint { 3, 8 }));
    g.keyDown(press(Key::Left));
    g.keyDown(press(Key::Left));
    EXPECT_EQ(at(g), (GridPoint { 3, 3 }));
    g.keyDown(press(Key::Down));
    EXPECT_EQ(at(g), (GridPoint { 5, 3 }));
    // Entering a merge from below lands on its top-left; leaving it upward passes it whole.
    g.setCurrentCell(5, 4);
    g.keyDown(press(Key::Up));
    EXPECT_EQ(at(g), (GridPoint { 3, 3 }));
    g.keyDown(press(Key::Up));
    EXPECT_EQ(at(g), (GridPoint { 2, 3 }));
}

TEST(NavigatorTest, ShiftExtendsOverWholeMerges)
{
    TestGrid g;
    makeList(g);
    g.addMerge(3, 3, 4, 5);
    g.setCurrentCell(2, 2);
    g.keyDown(press(Key::Down, ModShift));
    EXPECT_EQ(g.selection().anchor, (GridPoint { 2, 2 }));
    EXPECT_EQ(g.selection().rect, (GridRect { 2, 2, 2, 3 }));
    g.keyDown(press(Key::Right, ModShift));
    // The rectangle touched the merge, so it holds all of it.
    EXPECT_EQ(g.selection().rect, (GridRect { 2, 2, 5, 4 }));
    EXPECT_EQ(at(g), (GridPoint { 3, 3 }));
    // Without goRangeSelect Shift only moves.
    g.setOptions(goEditing);
    g.keyDown(press(Key::Right, ModShift));
    EXPECT_EQ(g.selection().rect, (GridRect { 6, 3, 6, 3 }));
}

TEST(NavigatorTest, PagesMoveByTheFullyVisibleRows)
{
    TestGrid g;
    makeList(g);
    g.setCurrentCell(1, 1);
    g.keyDown(press(Key::PageDown));
    EXPECT_EQ(g.topRow(), 11);
    EXPECT_EQ(at(g), (GridPoint { 11, 1 }));
    g.keyDown(press(Key::PageDown, ModCtrl));
    EXPECT_EQ(at(g), (GridPoint { 20, 1 }));
    EXPECT_EQ(g.topRow(), 11);
    g.keyDown(press(Key::PageUp, ModCtrl));
    EXPECT_EQ(at(g), (GridPoint { 11, 1 }));
    g.keyDown(press(Key::PageUp, ModShift)); // Shift changes nothing
    EXPECT_EQ(g.topRow(), 1);
    EXPECT_EQ(at(g), (GridPoint { 1, 1 }));
    EXPECT_EQ(g.selection().rect, (GridRect { 1, 1, 1, 1 }));

    // Hidden rows are not counted and never landed on.
    g.hideRow(5);
    g.hideRow(11);
    g.keyDown(press(Key::PageDown));
    EXPECT_EQ(at(g), (GridPoint { 13, 1 }));
    EXPECT_TRUE(g.rowVisible(g.currentRow()));
    // At the end the page stops at the last row.
    for (int i = 0; i < 10; ++i)
        g.keyDown(press(Key::PageDown));
    EXPECT_EQ(at(g), (GridPoint { 40, 1 }));
    EXPECT_EQ(g.visibleMaxRow(), 40);
}

TEST(NavigatorTest, CtrlArrowsScrollAndKeepTheCurrentCell)
{
    TestGrid g;
    makeList(g);
    g.setCurrentCell(2, 2);
    g.keyDown(press(Key::Down, ModCtrl));
    g.keyDown(press(Key::Right, ModCtrl));
    EXPECT_EQ(g.topRow(), 2);
    EXPECT_EQ(g.leftCol(), 2);
    EXPECT_EQ(at(g), (GridPoint { 2, 2 }));
    // A move brings the current cell back into view.
    g.keyDown(press(Key::Down, ModCtrl));
    g.keyDown(press(Key::Down, ModCtrl));
    g.keyDown(press(Key::Down));
    EXPECT_EQ(at(g), (GridPoint { 3, 2 }));
    EXPECT_EQ(g.topRow(), 3);
}

TEST(NavigatorTest, RowSelectSpansEveryDataColumn)
{
    TestGrid g;
    makeList(g);
    g.setOptions(goRowSelect | goRangeSelect);
    g.setCurrentCell(4, 3);
    EXPECT_EQ(g.selection().rect, (GridRect { 1, 4, 10, 4 }));
    g.keyDown(press(Key::Down, ModShift));
    EXPECT_EQ(g.selection().rect, (GridRect { 1, 4, 10, 5 }));
    // Left and right scroll instead of moving.
    g.keyDown(press(Key::Right));
    EXPECT_EQ(g.leftCol(), 2);
    EXPECT_EQ(g.currentCol(), 3);
}

TEST(NavigatorTest, KeysGiveTheirCommands)
{
    struct Case
    {
        KeyPress key;
        GridOptions options;
        bool pointModePending;
        std::vector<NavCommand> commands;
        std::string editorText;
    };
    const GridOptions e = goEditing | goRangeSelect;
    const Case cases[] = {
        { press(Key::F2), e, false, { NavCommand::OpenEditor }, "" },
        { press(Key::F2), goRangeSelect, false, {}, "" },
        { press(Key::Enter), e, false, { NavCommand::OpenEditor }, "" },
        { press(Key::Character, 0, "7"), e, false, { NavCommand::OpenEditorWithText }, "7" },
        { press(Key::Character, 0, "あ"), e, false, { NavCommand::OpenEditorWithText }, "あ" },
        { press(Key::Character, 0, "7"), goRangeSelect, false, {}, "" },
        { press(Key::Backspace), e, false, { NavCommand::OpenEditorWithText }, "" },
        { press(Key::Delete), e, false, { NavCommand::Delete }, "" },
        { press(Key::Delete), e, true, {}, "" },
        { press(Key::Delete), goRangeSelect, false, {}, "" },
        { press(Key::Escape), e, false, { NavCommand::CancelCutCopy }, "" },
        { press(Key::Character, ModCtrl, "c"), e, false, { NavCommand::Copy }, "" },
        { press(Key::Character, ModCtrl, "X"), e, false, { NavCommand::Cut }, "" },
        { press(Key::Character, ModCtrl, "v"), e, false, { NavCommand::Paste }, "" },
        { press(Key::Character, ModCtrl, "q"), e, false, {}, "" },
        { press(Key::Tab), e, false, { NavCommand::FocusNext }, "" },
        { press(Key::Tab, ModShift), e, false, { NavCommand::FocusPrevious }, "" },
        { press(Key::Tab), e | goTabs, false, {}, "" },
    };
    TestGrid g;
    makeList(g);
    const MergeIndex merges = g.mergeIndex();
    for (const Case &c : cases) {
        NavContext context = g.navContext(g.geometry(), merges);
        context.options = c.options;
        context.pointModePending = c.pointModePending;
        const NavResult r = navigate(g.navState(), c.key, context);
        EXPECT_EQ(r.commands, c.commands)
                << "key " << static_cast<int>(c.key.key) << " " << c.key.text;
        EXPECT_EQ(r.editorText, c.editorText);
    }
    // Tab with goTabs moves right, Shift+Tab left, wrapping at the row's ends.
    g.setOptions(goTabs | goRangeSelect);
    g.setCurrentCell(1, 10);
    g.keyDown(press(Key::Tab));
    EXPECT_EQ(at(g), (GridPoint { 2, 1 }));
    g.keyDown(press(Key::Tab, ModShift));
    EXPECT_EQ(at(g), (GridPoint { 1, 10 }));
    // Enter without goEditing moves as enterKeyDown says.
    g.keyDown(press(Key::Enter));
    EXPECT_EQ(at(g), (GridPoint { 1, 10 }));
    g.setEnterKeyDown(true);
    g.keyDown(press(Key::Enter));
    EXPECT_EQ(at(g), (GridPoint { 2, 10 }));
}

TEST(GridGestureTest, GuideClicksSelectWholeRowsColumnsAndEverything)
{
    TestGrid g;
    makeList(g);
    g.pointerPress(5, 20 + 23 * 3 + 5, 0); // guide cell of row 4
    EXPECT_EQ(g.selection().kind, SelectionKind::Rows);
    EXPECT_EQ(g.selection().rect, (GridRect { 1, 4, 10, 4 }));
    g.pointerMove(5, 20 + 23 * 5 + 5);
    g.pointerRelease(5, 20 + 23 * 5 + 5);
    EXPECT_EQ(g.selection().rect, (GridRect { 1, 4, 10, 6 }));
    g.pointerPress(38 + 76 + 5, 5, 0); // guide cell of column 2
    EXPECT_EQ(g.selection().kind, SelectionKind::Columns);
    EXPECT_EQ(g.selection().rect, (GridRect { 2, 1, 2, 40 }));
    g.pointerPress(5, 5, 0);
    EXPECT_EQ(g.selection().kind, SelectionKind::All);
    // A data cell, then Shift+click extends from it.
    g.pointerPress(38 + 5, 20 + 5, 0);
    g.pointerRelease(38 + 5, 20 + 5);
    g.pointerPress(38 + 76 * 2 + 5, 20 + 23 * 2 + 5, ModShift);
    EXPECT_EQ(g.selection().rect, (GridRect { 1, 1, 3, 3 }));
}

TEST(GridGestureTest, BorderDragsSizeAndHideWithTheirSize)
{
    TestGrid g;
    makeList(g);
    g.setOptions(goRangeSelect | goColSizing | goRowSizing);
    int resized = 0;
    g.onColRowSized = [&](ExtGrid &, bool) { ++resized; };
    // Column 1's grid line is at x 113: drag it 38 px to the left.
    g.pointerPress(113, 10, 0);
    EXPECT_EQ(g.dragKind(), DragKind::SizingColumn);
    g.pointerRelease(75, 10);
    EXPECT_EQ(g.colMmm(1), 1005); // round(38 x 2540 / 96)
    // Dragged to nothing: hidden, remembering the extent before the drag.
    g.pointerPress(75, 10, 0);
    g.pointerRelease(0, 10);
    EXPECT_EQ(g.colExtents().extent(1), -1005);
    g.showColumn(1);
    EXPECT_EQ(g.colMmm(1), 1005);
    // Rows, at 150 %.
    g.setZoom(1.5L);
    const int line = g.rowPixels(0) + g.rowPixels(1) - 1;
    g.pointerPress(5, line, 0);
    EXPECT_EQ(g.dragKind(), DragKind::SizingRow);
    g.pointerRelease(5, line - 100);
    EXPECT_EQ(g.rowExtents().extent(1), -600);
    EXPECT_EQ(resized, 3);
    EXPECT_TRUE(g.modified());
}

TEST(GridGestureTest, RowMovesTakeDataRowsOnly)
{
    TestGrid g;
    makeList(g);
    g.setOptions(goRangeSelect | goRowMoving | goColMoving);
    const auto guideY = [](int row) { return 20 + 23 * (row - 1) + 5; };
    // Rows 5-6 dropped on row 10 without a handler: moved.
    g.selectWholeRows(5, 6);
    g.pointerPress(5, guideY(5), 0);
    EXPECT_EQ(g.dragKind(), DragKind::MovingRows);
    g.pointerRelease(5, guideY(10));
    EXPECT_EQ(g.calls, (std::vector<std::string> { "moveRows 5 10 2" }));

    // With onMovingAction assigned the widget asks; cancel does nothing, move moves.
    g.calls.clear();
    g.onMovingAction = [](ExtGrid &, bool) {};
    g.selectWholeRows(5, 6);
    g.pointerPress(5, guideY(5), 0);
    g.pointerRelease(5, guideY(10));
    EXPECT_TRUE(g.pendingMove().valid);
    EXPECT_TRUE(g.pendingMove().ask);
    g.finishMove(MoveAnswer::Cancel);
    EXPECT_TRUE(g.calls.empty());
    g.pointerPress(5, guideY(5), 0);
    g.pointerRelease(5, guideY(10));
    g.finishMove(MoveAnswer::Move);
    g.pointerPress(5, guideY(5), 0);
    g.pointerRelease(5, guideY(9));
    g.finishMove(MoveAnswer::Copy);
    EXPECT_EQ(g.calls, (std::vector<std::string> { "moveRows 5 10 2", "copyRows 5 9 2" }));

    // A drop on a fixed row, or inside the block, proposes nothing.
    g.calls.clear();
    g.pointerPress(5, guideY(5), 0);
    g.pointerRelease(5, 5);
    EXPECT_FALSE(g.pendingMove().valid);
    EXPECT_FALSE(planMoveDrop(g, true, 0).valid);
    EXPECT_FALSE(planMoveDrop(g, true, 6).valid);
    EXPECT_FALSE(planMoveDrop(g, true, 41).valid);
    EXPECT_TRUE(g.calls.empty());

    // Columns move without a question.
    g.selectWholeColumns(2, 2);
    g.pointerPress(38 + 76 + 5, 5, 0);
    g.pointerRelease(38 + 76 * 3 + 5, 5);
    EXPECT_EQ(g.calls, (std::vector<std::string> { "moveColumns 2 4 1" }));
}

TEST(GridGestureTest, DragsOutsideScrollOneCellPerStepAndDoubleClicksEdit)
{
    TestGrid g;
    makeList(g);
    g.pointerPress(38 + 5, 20 + 5, 0); // cell (1, 1)
    const int below = g.viewportHeight() + 20;
    g.autoScrollStep(38 + 5, below);
    EXPECT_EQ(g.topRow(), 2);
    EXPECT_EQ(g.selection().rect, (GridRect { 1, 1, 1, 11 }));
    g.autoScrollStep(38 + 5, below);
    EXPECT_EQ(g.topRow(), 3);
    EXPECT_EQ(g.selection().rect.bottom, 12);
    g.pointerRelease(38 + 5, below);
    g.autoScrollStep(38 + 5, below); // no drag: nothing
    EXPECT_EQ(g.topRow(), 3);

    // A double click goes to onGridDblClick; unhandled, it edits as F2.
    bool handled = true;
    g.onGridDblClick = [&](ExtGrid &, const GridRect &) { return handled; };
    g.doubleClick(38 + 5, 20 + 5);
    EXPECT_FALSE(g.isEditing());
    handled = false;
    g.doubleClick(38 + 5, 20 + 5);
    EXPECT_TRUE(g.isEditing());
}

// Damaged merge lists, hidden items and odd viewports never break the invariants: the current
// cell is a data cell, the top-left of its merge, shown when anything is shown, inside the
// selection; the selection rectangle is closed under merges.
TEST(NavigatorRandomTest, SeededMergeListsKeepTheInvariants)
{
    const Key keys[] = { Key::Left, Key::Right, Key::Up, Key::Down, Key::PageUp, Key::PageDown,
        Key::Home, Key::End, Key::Tab, Key::Enter };
    const unsigned mods[] = { 0, 0, 0, ModShift, ModCtrl };
    for (unsigned seed = 0; seed < 500; ++seed) {
        std::mt19937 rng(seed);
        const auto pick = [&](int lo, int hi) {
            return std::uniform_int_distribution<int>(lo, hi)(rng);
        };
        TestGrid g;
        g.setGridDrawMode(pick(0, 3));
        g.setRowCount(pick(2, 40));
        g.setColCount(pick(2, 20));
        g.setIsCellOnCycle(pick(0, 1) == 1);
        GridOptions options = goRangeSelect;
        if (pick(0, 3) == 0)
            options |= goRowSelect;
        if (pick(0, 1) == 1)
            options |= goTabs;
        g.setOptions(options);
        g.setViewportSize(pick(0, 900), pick(0, 700));
        g.usedRow = pick(0, 60);
        for (int i = pick(0, 6); i > 0; --i)
            g.hideColumn(pick(0, g.colCount() - 1));
        for (int i = pick(0, 10); i > 0; --i)
            g.hideRow(pick(0, g.rowCount() - 1));
        if (pick(0, 4) == 0)
            g.freezePanes(pick(0, g.rowCount()), pick(0, g.colCount()));
        for (int i = pick(0, 12); i > 0; --i) {
            // Any corners: inverted, outside, in the fixed area, overlapping.
            g.merges.items().push_back(
                    MergeItem { pick(-2, g.colCount() + 2), pick(-2, g.rowCount() + 2),
                            pick(-2, g.colCount() + 2), pick(-2, g.rowCount() + 2) });
        }
        // The first move, or telling the grid, settles a current cell that started hidden or
        // inside a merge.
        bool settled = false;
        if (pick(0, 1) == 1) {
            g.mergesChanged();
            settled = true;
        }
        const GridBounds b = g.bounds();
        for (int step = 0; step < 60; ++step) {
            if (pick(0, 9) == 0) {
                const int x = pick(-10, 950);
                const int y = pick(-10, 750);
                g.pointerPress(x, y, pick(0, 1) == 1 ? unsigned { ModShift } : 0u);
                g.pointerMove(pick(-10, 950), pick(-10, 750));
                g.pointerRelease(x, y);
                const CellBox box =
                        g.cellGeometry(pick(0, g.rowCount() - 1), pick(0, g.colCount() - 1));
                EXPECT_LE(box.pixels.left, box.pixels.right);
            } else {
                const Key key = keys[pick(0, 9)];
                g.keyDown(press(key, mods[pick(0, 4)]));
                // Tab may hand the focus on without moving.
                settled = settled || key != Key::Tab;
            }
            const MergeIndex merges = g.mergeIndex();
            const Selection &s = g.selection();
            ASSERT_TRUE(b.isData(s.current.row, s.current.col)) << "seed " << seed;
            ASSERT_TRUE(s.rect.contains(s.current.row, s.current.col)) << "seed " << seed;
            if (settled) {
                ASSERT_EQ(merges.topLeft(s.current.row, s.current.col), s.current)
                        << "seed " << seed;
            }
            if (settled && s.kind == SelectionKind::Cells && !g.hasOption(goRowSelect)) {
                ASSERT_EQ(merges.expand(s.rect), s.rect) << "seed " << seed;
            }
            const GridRect cell = merges.cellRect(s.current.row, s.current.col);
            const bool anyShown = g.geometry().rows.shownCount(b.firstDataRow(), b.lastRow()) > 0
                    && g.geometry().cols.shownCount(b.firstDataCol(), b.lastCol()) > 0;
            if (anyShown && settled) {
                ASSERT_GT(g.geometry().rows.shownCount(cell.top, cell.bottom), 0)
                        << "seed " << seed;
                ASSERT_GT(g.geometry().cols.shownCount(cell.left, cell.right), 0)
                        << "seed " << seed;
            }
            ASSERT_GE(g.topRow(), g.frozenRowEnd()) << "seed " << seed;
        }
    }
}

} // namespace
} // namespace kesta::sheet
