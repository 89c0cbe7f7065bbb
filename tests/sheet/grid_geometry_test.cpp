// Grid geometry: fixed extents by draw mode, property clamps, zoom, pinned side column and
// footer, frozen panes, scroll ranges in shown items, hit tests with border grabs, merge
// rectangles, degenerate grids, and the state colours of cells.
#include "sheet/ext_grid.hpp"

#include "sheet/edit_controller.hpp"

#include "grid_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kesta::sheet {
namespace {

using test::press;
using test::TestGrid;

// A list grid: one fixed row (20 px) and column (38 px), data columns of 76 px and rows of
// 23 px at 96 ppi.
void makeList(TestGrid &g, int rows, int cols, int width, int height)
{
    g.setGridDrawMode(0);
    g.setRowCount(rows);
    g.setColCount(cols);
    g.setViewportSize(width, height);
}

TEST(GridFixedAreaTest, FixedExtentsFollowTheDrawMode)
{
    TestGrid g;
    g.setColCmdDrawing(true);
    g.setColSideDrawing(2);
    g.setColGuideDrawing(0);
    EXPECT_EQ(g.colMmm(0), 1000);
    EXPECT_EQ(g.colMmm(1), 1000);
    EXPECT_EQ(g.colMmm(2), 1800);
    g.setColGuideDrawing(2);
    EXPECT_EQ(g.colMmm(0), 0);
    EXPECT_EQ(g.colMmm(1), 1000);
    EXPECT_EQ(g.colMmm(2), 1800);

    // Rows of mode 1: guide 530, title and total at the default height when drawn.
    EXPECT_EQ(g.rowMmm(0), 530);
    EXPECT_EQ(g.rowMmm(1), 0);
    EXPECT_EQ(g.rowMmm(2), 600); // RowSideDrawing 3: pinned as the footer
    g.setRowTitleDrawing(true);
    g.setRowSideDrawing(1);
    EXPECT_EQ(g.rowMmm(1), 600);
    EXPECT_EQ(g.rowMmm(2), 0);
    EXPECT_EQ(g.rowPixels(0), 20);

    // The title sheet's command/side columns and title/total rows take no room.
    g.setGridDrawMode(2);
    g.setColGuideDrawing(0);
    EXPECT_EQ(g.colMmm(0), 1000);
    EXPECT_EQ(g.colMmm(1), 0);
    EXPECT_EQ(g.colMmm(2), 0);
    EXPECT_EQ(g.rowMmm(1), 0);
    EXPECT_EQ(g.rowMmm(2), 0);

    for (const int mode : { 0, 3 }) {
        g.setGridDrawMode(mode);
        EXPECT_EQ(g.fixedRows(), 1) << mode;
        EXPECT_EQ(g.fixedCols(), 1) << mode;
        EXPECT_EQ(g.colMmm(0), 1000);
        EXPECT_EQ(g.colMmm(1), 2000);
    }
    g.setGridDrawMode(1);
    EXPECT_EQ(g.fixedRows(), 3);
    g.setGridDrawMode(7);
    g.setGridDrawMode(-1);
    EXPECT_EQ(g.gridDrawMode(), 1);
}

TEST(GridPropertiesTest, BadValuesAreClampedOrIgnored)
{
    TestGrid g;
    g.setColCount(100);
    g.setRowCount(5000);
    EXPECT_EQ(g.colCount(), 63);
    EXPECT_EQ(g.rowCount(), 1003);
    g.setColCount(0);
    g.setRowCount(-4);
    EXPECT_EQ(g.colCount(), 4);
    EXPECT_EQ(g.rowCount(), 4);

    EXPECT_FALSE(g.setDefaultMmmWidth(0));
    EXPECT_EQ(g.defaultMmmWidth(), 2000);
    EXPECT_TRUE(g.setDefaultMmmHeight(99999));
    EXPECT_EQ(g.defaultMmmHeight(), 32766);

    g.setLinesDrawing(3);
    g.setLinesDrawing(-1);
    EXPECT_EQ(g.linesDrawing(), 1);
    g.setLinesDrawing(2);
    EXPECT_EQ(g.linesDrawing(), 2);

    g.setOptions(goRowSelect | goAlwaysShowEditor | goEditing);
    EXPECT_TRUE(g.hasOption(goRowSelect));
    EXPECT_FALSE(g.hasOption(goAlwaysShowEditor));
}

TEST(GridZoomTest, RefusesBadFactorsAndClamps)
{
    TestGrid g;
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    const long double inf = std::numeric_limits<long double>::infinity();
    for (const long double bad : { 0.0L, -1.0L, nan, inf }) {
        EXPECT_FALSE(g.setZoom(bad));
        EXPECT_EQ(g.zoom(), 1.0L);
    }
    EXPECT_TRUE(g.setZoom(1.5L));
    EXPECT_EQ(g.colPixels(g.fixedCols()), 113);
    EXPECT_TRUE(g.setZoom(0.01L));
    EXPECT_EQ(g.zoom(), kMinZoom);
    EXPECT_TRUE(g.setZoom(9.0L));
    EXPECT_EQ(g.zoom(), kMaxZoom);
    g.setPrinting(true);
    EXPECT_FALSE(g.setZoom(1.0L));
    EXPECT_EQ(g.zoom(), kMaxZoom);
}

TEST(GridPinnedTest, SideColumnAndFooterStayAtTheFarEdges)
{
    TestGrid g; // mode 1: total row pinned as footer by default
    g.setColSideDrawing(3);
    g.setViewportSize(500, 300);
    // The side column sits at the right edge, outside the scrolling area.
    const CellBox side = g.cellGeometry(10, 2);
    EXPECT_EQ(side.pixels.left, 500 - 68);
    EXPECT_EQ(side.pixels.right, 500);
    EXPECT_EQ(g.geometry().cols.scrollEnd(), 500 - 68);
    const CellBox footer = g.cellGeometry(2, 5);
    EXPECT_EQ(footer.pixels.top, 300 - 23);
    EXPECT_EQ(g.hitTest(450, 100).kind, HitKind::Pinned);
    EXPECT_EQ(g.hitTest(200, 290), (HitResult { HitKind::Pinned, 2, 5 }));

    // Scrolled to the end, the footer still sits at the bottom and nothing scrolls under it.
    g.setRowScrollPosition(g.rowScrollMax());
    EXPECT_EQ(g.cellGeometry(2, 5).pixels.top, 277);
    const int last = g.rowCount() - 1;
    EXPECT_EQ(g.visibleMaxRow(), last);
    EXPECT_LE(g.cellGeometry(last, 5).pixels.bottom, 277);

    // A short grid: the footer follows the last row.
    g.setRowCount(5); // data rows 3 and 4
    EXPECT_EQ(g.cellGeometry(2, 5).pixels.top, 20 + 2 * 23);
}

TEST(GridFreezeTest, FrozenRowsAndColumnsStayOnScreen)
{
    TestGrid g;
    makeList(g, 41, 21, 600, 300);
    g.freezePanes(4, 3); // data rows 1-3 and columns 1-2 stay
    EXPECT_EQ(g.frozenRowEnd(), 4);
    EXPECT_EQ(g.frozenColEnd(), 3);
    g.setTopLeft(20, 10);
    EXPECT_EQ(g.topRow(), 20);
    EXPECT_EQ(g.cellGeometry(2, 2).pixels, (base::Rect { 38 + 76, 20 + 23, 38 + 152, 20 + 46 }));
    // The first scrolling row follows the frozen ones.
    EXPECT_EQ(g.cellGeometry(20, 10).pixels.top, 20 + 3 * 23);
    EXPECT_EQ(g.cellGeometry(20, 10).pixels.left, 38 + 2 * 76);
    EXPECT_EQ(g.hitTest(50, 30).kind, HitKind::DataCell);
    EXPECT_EQ(g.hitTest(50, 30).row, 1);
    // Scrolling never reaches into the frozen rows.
    g.setTopLeft(1, 1);
    EXPECT_EQ(g.topRow(), 4);
    EXPECT_EQ(g.leftCol(), 3);

    // A freeze cell in the guide column freezes rows only, in the guide row columns only;
    // the corner does nothing.
    g.freezePanes(6, 0);
    EXPECT_EQ(g.frozenRowEnd(), 6);
    EXPECT_EQ(g.frozenColEnd(), 1);
    g.freezePanes(0, 5);
    EXPECT_EQ(g.frozenRowEnd(), 1);
    EXPECT_EQ(g.frozenColEnd(), 5);
    g.freezePanes(0, 0);
    EXPECT_EQ(g.frozenColEnd(), 5);
    g.unfreezePanes();
    EXPECT_EQ(g.frozenRowEnd(), 1);
    EXPECT_EQ(g.frozenColEnd(), 1);
}

TEST(GridScrollTest, RangesCountShownItemsAndStopAtTheLast)
{
    TestGrid g;
    // 10 data rows; the scrolling area (102 px) holds 4 full rows.
    makeList(g, 11, 5, 400, 20 + 4 * 23 + 10);
    EXPECT_EQ(g.rowScrollMax(), 6);
    EXPECT_EQ(g.visibleMaxRow(), 4);
    g.setRowScrollPosition(99);
    EXPECT_EQ(g.topRow(), 7);
    EXPECT_EQ(g.visibleMaxRow(), 10);

    g.hideRow(3);
    EXPECT_EQ(g.rowScrollMax(), 5);
    g.setRowScrollPosition(2);
    EXPECT_EQ(g.topRow(), 4); // rows 1 and 2 are the two shown rows before it
    g.setTopLeft(3, 1); // a hidden top row is never the first one shown
    EXPECT_EQ(g.topRow(), 4);

    // Everything fits: no scrolling at all.
    g.setViewportSize(1000, 1000);
    EXPECT_EQ(g.rowScrollMax(), 0);
    EXPECT_EQ(g.colScrollMax(), 0);
}

TEST(GridHitTest, AnswersEveryPartOfTheView)
{
    TestGrid g;
    makeList(g, 11, 4, 400, 300); // data columns end at x 266
    struct Case
    {
        int x;
        int y;
        HitResult hit;
    };
    const Case cases[] = {
        { 5, 5, { HitKind::Corner, 0, 0 } },
        { 5, 25, { HitKind::GuideCell, 1, 0 } },
        { 60, 5, { HitKind::GuideCell, 0, 1 } },
        { 100, 50, { HitKind::DataCell, 2, 1 } },
        { 113, 10, { HitKind::ColBorder, 0, 1 } }, // the grid line of column 1
        { 110, 10, { HitKind::ColBorder, 0, 1 } },
        { 116, 10, { HitKind::ColBorder, 0, 1 } },
        { 117, 10, { HitKind::GuideCell, 0, 2 } },
        { 113, 50, { HitKind::DataCell, 2, 1 } }, // borders are grabbed in the fixed rows only
        { 10, 42, { HitKind::RowBorder, 1, 0 } },
        { 267, 10, { HitKind::ColBorder, 0, 3 } },
        { 300, 10, { HitKind::Outside, -1, -1 } },
        { 300, 50, { HitKind::Outside, -1, -1 } },
        { -1, 50, { HitKind::Outside, -1, -1 } },
        { 100, 299, { HitKind::Outside, -1, -1 } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(g.hitTest(c.x, c.y), c.hit) << c.x << "," << c.y;

    // A hidden column's border is not grabbed: the shown neighbour's is.
    g.hideColumn(2);
    EXPECT_EQ(g.hitTest(190, 10), (HitResult { HitKind::ColBorder, 0, 3 }));
    EXPECT_EQ(g.hitTest(114, 10), (HitResult { HitKind::ColBorder, 0, 1 }));

    // Mode 1 with its command column: other fixed cells.
    TestGrid d;
    d.setColCmdDrawing(true);
    d.setViewportSize(400, 300);
    EXPECT_EQ(d.hitTest(50, 30), (HitResult { HitKind::FixedCell, 3, 1 }));
    EXPECT_EQ(d.hitTest(50, 10), (HitResult { HitKind::FixedCell, 0, 1 }));
    EXPECT_EQ(d.hitTest(10, 30), (HitResult { HitKind::GuideCell, 3, 0 }));
}

TEST(GridCellGeometryTest, MergesGiveTheirWholeRectangle)
{
    TestGrid g;
    makeList(g, 11, 8, 800, 300);
    g.addMerge(2, 2, 3, 4);
    const CellBox box = g.cellGeometry(3, 3);
    EXPECT_EQ(box.cells, (GridRect { 2, 2, 4, 3 }));
    EXPECT_EQ(box.pixels, (base::Rect { 114, 43, 114 + 228, 43 + 46 }));
    // A hidden column inside the merge takes no room.
    g.hideColumn(3);
    EXPECT_EQ(g.cellGeometry(2, 2).pixels.right, 114 + 152);
    // Damaged merges are ignored: fixed area, out of the grid, inverted.
    g.addMerge(0, 0, 2, 2);
    g.addMerge(5, 6, 5, 20);
    g.merges.items().push_back(MergeItem { 5, 8, 4, 7 }); // inverted
    EXPECT_EQ(g.cellGeometry(1, 1).cells, (GridRect { 1, 1, 1, 1 }));
    EXPECT_EQ(g.cellGeometry(5, 6).cells, (GridRect { 6, 5, 6, 5 }));
    EXPECT_EQ(g.cellGeometry(7, 4).cells, (GridRect { 4, 7, 4, 7 }));
}

TEST(GridDegenerateTest, KeysAndClicksDoNothingWithoutShownCells)
{
    const Key keys[] = { Key::Left, Key::Right, Key::Up, Key::Down, Key::PageUp, Key::PageDown,
        Key::Home, Key::End, Key::Tab, Key::Enter };
    const unsigned mods[] = { 0, ModShift, ModCtrl };
    {
        // All data columns hidden.
        TestGrid g;
        makeList(g, 11, 5, 400, 300);
        for (int c = 1; c < 5; ++c)
            g.hideColumn(c);
        const Selection before = g.selection();
        for (const Key k : keys) {
            for (const unsigned m : mods)
                g.keyDown(press(k, m));
        }
        EXPECT_EQ(g.selection(), before);
        g.pointerPress(100, 50, 0);
        EXPECT_EQ(g.selection(), before);
        EXPECT_FALSE(g.isEditing());
    }
    {
        // A viewport smaller than one cell: moves still end, one cell at a time.
        TestGrid g;
        makeList(g, 11, 5, 30, 15);
        for (const Key k : keys) {
            for (const unsigned m : mods)
                g.keyDown(press(k, m));
        }
        g.keyDown(press(Key::PageDown));
        g.keyDown(press(Key::PageDown));
        EXPECT_TRUE(g.bounds().isData(g.currentRow(), g.currentCol()));
        EXPECT_EQ(g.hitTest(40, 40).kind, HitKind::Outside);
        g.pointerPress(40, 40, 0);
        EXPECT_EQ(g.visibleMaxRow(), -1);
    }
    {
        // Rows of no height: a footer and data rows at 0 px.
        TestGrid g;
        g.setViewportSize(400, 300);
        g.setDefaultMmmHeight(1);
        const Selection before = g.selection();
        g.keyDown(press(Key::PageDown));
        g.keyDown(press(Key::End, ModCtrl));
        EXPECT_EQ(g.selection(), before);
        EXPECT_EQ(g.rowScrollMax(), 0);
    }
}

// A grid that allows references, so that its editor can point.
class PointingGrid : public TestGrid
{
public:
    int referenceMode() const override { return 1; }
};

TEST(GridCellColoursTest, StateColoursOnScreenAttributeColoursOnPaper)
{
    PointingGrid g;
    const CellColours white; // the attribute's defaults: white on silver hatching
    // A data cell in a row carrying the not-added mark.
    const auto data = [&](unsigned state, bool hidden = false) {
        return g.cellColours(5, 5, state, white, hidden, true).background;
    };
    EXPECT_EQ(data(0), rgbColour(0xFFFFCF));
    EXPECT_EQ(data(StateSelected), rgbColour(0xE8E8EF));
    EXPECT_EQ(data(StateCutCopy | StateSelected), rgbColour(0xE4F4F0));
    EXPECT_EQ(data(StatePrinting | StateSelected | StateCutCopy), 0xFFFFFFu);
    ASSERT_TRUE(g.editor().open("=1+"));
    ASSERT_TRUE(g.editor().isPointModePending());
    EXPECT_EQ(data(StateSelected), rgbColour(0xEFE8FF));
    g.editor().cancel();

    EXPECT_EQ(data(0, true), rgbColour(0xD8FFD8));
    g.onBackedColor = [](ExtGrid &, int, int, std::uint32_t &colour) {
        colour = 0x12345678;
        return true;
    };
    EXPECT_EQ(data(0, true), 0x345678u);
    EXPECT_EQ(data(StateSelected), rgbColour(0xE8E8EF));
    // A coloured attribute keeps its colours; only the cut/copy mark covers it.
    const CellColours blue { 0xFF0000, 2, 0x00FF00 };
    EXPECT_EQ(g.cellColours(5, 5, StateSelected, blue, true, true), blue);
    EXPECT_EQ(
            g.cellColours(5, 5, StateCutCopy, blue, false, false).background, rgbColour(0xE4F4F0));

    // Guide cells take FixedColor, other fixed cells F4F4F8 and their state variants.
    g.setFixedColor(0xC0C0C0);
    const auto fixed = [&](int row, int col, unsigned state, bool notAdded = false) {
        return g.cellColours(row, col, StateFixed | state, white, false, notAdded).background;
    };
    EXPECT_EQ(fixed(0, 5, 0), 0xC0C0C0u);
    EXPECT_EQ(fixed(5, 0, StateSelected), rgbColour(0xFFC070));
    EXPECT_EQ(fixed(1, 5, 0), rgbColour(0xF4F4F8));
    EXPECT_EQ(fixed(5, 1, 0, true), rgbColour(0xFFFFCF));
    EXPECT_EQ(fixed(1, 5, StateSelected), rgbColour(0xE8E8EF));
}

TEST(GridCellLineItemTest, HandlerLinesOnlyWithATrueStatus)
{
    TestGrid g;
    EXPECT_EQ(g.cellLineItem(4, 4), std::nullopt);
    g.onCellLineItem = [](ExtGrid &, int row, int, bool &status) {
        status = row == 4;
        CellBorders lines;
        lines.right = BorderLine { BorderThick, 0x0000FF };
        return lines;
    };
    ASSERT_TRUE(g.cellLineItem(4, 4).has_value());
    EXPECT_EQ(g.cellLineItem(4, 4)->right.style, BorderThick);
    EXPECT_EQ(g.cellLineItem(5, 4), std::nullopt);
}

} // namespace
} // namespace kesta::sheet
