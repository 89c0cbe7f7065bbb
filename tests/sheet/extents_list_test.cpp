// Extents: pixels at any resolution and zoom, hiding that remembers, showing that always
// brings an item back, clamps, default changes and the shifts of row and column actions.
#include "sheet/extents_list.hpp"

#include "sheet/ext_grid.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace kesta::sheet {
namespace {

TEST(ExtentPixelsTest, RoundsPerItemAtResolutionAndZoom)
{
    struct Case
    {
        int extent;
        long double ppi;
        long double zoom;
        int pixels;
    };
    const Case cases[] = {
        { 2000, 96, 1.0L, 76 },
        { 2000, 96, 1.5L, 113 },
        { 2000, 96, 0.5L, 38 },
        { 600, 96, 1.0L, 23 },
        { 530, 96, 1.0L, 20 },
        { 1800, 96, 1.0L, 68 },
        { 1000, 600, 1.0L, 236 },
        { 1, 96, 1.0L, 0 },
        { 14, 96, 1.0L, 1 },
        { 0, 96, 1.0L, 0 },
        { -1800, 96, 1.0L, 0 },
        { 32766, 96, 4.0L, 4954 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(extentToPixels(c.extent, c.ppi, c.zoom), c.pixels)
                << c.extent << " at " << static_cast<double>(c.ppi) << " ppi, zoom "
                << static_cast<double>(c.zoom);
}

TEST(ExtentsListTest, HidingRemembersAndShowingRestores)
{
    ExtentsList cols(2000);
    cols.setExtent(4, -1800);
    EXPECT_TRUE(cols.isHidden(4));
    EXPECT_EQ(extentToPixels(cols.extent(4), 96, 1), 0);
    cols.show(4);
    EXPECT_EQ(cols.extent(4), 1800);
    EXPECT_EQ(extentToPixels(cols.extent(4), 96, 1), 68);

    // Hiding twice keeps the remembered size; an extent of exactly 0 shows at the default.
    cols.hide(4);
    cols.hide(4);
    EXPECT_EQ(cols.extent(4), -1800);
    cols.setExtent(5, 0);
    EXPECT_TRUE(cols.isHidden(5));
    cols.show(5);
    EXPECT_EQ(cols.extent(5), 2000);
    EXPECT_EQ(cols.entries().count(5), 0u);
}

TEST(ExtentsListTest, ClampsAndDefaultChanges)
{
    ExtentsList rows(600);
    rows.setExtent(3, 40000);
    rows.setExtent(4, -40000);
    EXPECT_EQ(rows.extent(3), 32766);
    EXPECT_EQ(rows.extent(4), -32766);

    EXPECT_FALSE(rows.setDefaultExtent(0));
    EXPECT_FALSE(rows.setDefaultExtent(-5));
    EXPECT_EQ(rows.defaultExtent(), 600);
    EXPECT_EQ(rows.extent(3), 32766);

    // A new default drops every individual extent, hidden ones included.
    EXPECT_TRUE(rows.setDefaultExtent(40000));
    EXPECT_EQ(rows.defaultExtent(), 32766);
    EXPECT_TRUE(rows.entries().empty());
    EXPECT_EQ(rows.extent(4), 32766);
}

TEST(ExtentsListTest, FollowsRowAndColumnActions)
{
    struct Case
    {
        ActionSpec action;
        bool rowsList;
        int index; // the item given extent 1234 before the action
        std::optional<int> at; // where it is afterwards
    };
    using A = RowColAction;
    const Case cases[] = {
        { { A::RowAdd, 5, 2, 0 }, true, 7, 9 },
        { { A::RowAdd, 5, 2, 0 }, true, 4, 4 },
        { { A::RowAdd, 5, 2, 0 }, true, 61, std::nullopt }, // pushed past the end
        { { A::RowDelete, 5, 2, 0 }, true, 6, std::nullopt },
        { { A::RowDelete, 5, 2, 0 }, true, 9, 7 },
        { { A::RowMove, 5, 2, 10 }, true, 5, 9 },
        { { A::RowMove, 5, 2, 10 }, true, 8, 6 },
        { { A::ColAdd, 5, 2, 0 }, true, 7, 7 }, // a column action leaves the rows alone
        { { A::ColDelete, 3, 1, 0 }, false, 4, 3 },
        { { A::RowClear, 3, 1, 0 }, true, 3, 3 },
    };
    for (const Case &c : cases) {
        ExtentsList list(600);
        list.setExtent(c.index, 1234);
        list.applyAction(c.action, c.rowsList, 62);
        int found = -1;
        for (const auto &[index, value] : list.entries()) {
            if (value == 1234)
                found = index;
        }
        EXPECT_EQ(found, c.at.value_or(-1))
                << "action " << static_cast<int>(c.action.action) << " on " << c.index;
        // Inserted items take the default.
        if (c.action.action == A::RowAdd && c.rowsList) {
            EXPECT_EQ(list.extent(c.action.position), 600);
        }
    }
}

TEST(DraggedExtentTest, DragToZeroHidesWithTheSizeBeforeTheDrag)
{
    // A 2000 column dragged to 0 px is stored -2000 and shows again at 2000.
    ExtentsList cols(2000);
    cols.setExtent(6, draggedExtent(2000, 0, 96, 1));
    EXPECT_EQ(cols.extent(6), -2000);
    cols.show(6);
    EXPECT_EQ(cols.extent(6), 2000);

    EXPECT_EQ(draggedExtent(2000, -15, 96, 1), -2000);
    EXPECT_EQ(draggedExtent(2000, 50, 96, 1), 1323);
    EXPECT_EQ(draggedExtent(2000, 50, 96, 2), 661);
    EXPECT_EQ(draggedExtent(2000, 1, 96, 4), 7);
    EXPECT_EQ(draggedExtent(2000, 1000000, 96, 0.1L), 32766);
}

} // namespace
} // namespace kesta::sheet
