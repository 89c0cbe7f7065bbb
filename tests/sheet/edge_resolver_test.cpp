// The shared-edge rule: which line an edge shows, with hidden neighbours, merges and the grid's
// ends.
#include "sheet/edge_resolver.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace kesta::sheet {
namespace {

// A small grid whose borders, hidden items and merges the test sets directly.
class FakeGrid : public EdgeSource
{
public:
    int rows = 6;
    int cols = 6;
    std::vector<int> hiddenCols;
    std::vector<int> hiddenRows;
    std::map<std::pair<int, int>, CellBorders> borders;
    std::vector<MergeItem> merges;

    int rowCount() const override { return rows; }
    int colCount() const override { return cols; }
    bool rowVisible(int row) const override
    {
        return std::find(hiddenRows.begin(), hiddenRows.end(), row) == hiddenRows.end();
    }
    bool colVisible(int col) const override
    {
        return std::find(hiddenCols.begin(), hiddenCols.end(), col) == hiddenCols.end();
    }
    CellBorders cellBorders(int row, int col) const override
    {
        const auto it = borders.find({ row, col });
        return it == borders.end() ? CellBorders {} : it->second;
    }
    const MergeItem *mergeAt(int row, int col) const override
    {
        for (const MergeItem &m : merges)
            if (m.contains(row, col))
                return &m;
        return nullptr;
    }
};

constexpr base::Color kRed = 0x0000FF; // 0x00BBGGRR
constexpr base::Color kBlue = 0xFF0000;

TEST(EdgeResolver, ChoosesUnsetLastThenHigherCodeThenSmallerColour)
{
    struct Case
    {
        BorderLine a;
        BorderLine b;
        BorderLine expected;
    };
    const Case cases[] = {
        { { BorderThick, 0 }, { BorderThin, 0 }, { BorderThick, 0 } },
        { { BorderThin, 0 }, { BorderThick, 0 }, { BorderThick, 0 } },
        { { BorderNone, 0 }, { BorderDotted, kBlue }, { BorderDotted, kBlue } },
        { { BorderUnset, 0 }, { BorderNone, 0 }, { BorderNone, 0 } },
        { { BorderThin, kRed }, { BorderUnset, 0 }, { BorderThin, kRed } },
        { { BorderUnset, 0 }, { BorderUnset, 0 }, { BorderUnset, 0 } },
        // Colour ties go to the smaller stored value, whichever side it is on.
        { { BorderThin, kRed }, { BorderThin, kBlue }, { BorderThin, kRed } },
        { { BorderThin, kBlue }, { BorderThin, kRed }, { BorderThin, kRed } },
        // The blank codes draw nothing but outrank every line; only 255 yields.
        { { BorderBlank240, 0 }, { BorderDouble, 0 }, { BorderBlank240, 0 } },
        { { BorderBlank240, 0 }, { BorderBlank254, 0 }, { BorderBlank254, 0 } },
        { { BorderUnset, 0 }, { BorderBlank254, 0 }, { BorderBlank254, 0 } },
        // Only the low 24 bits of a colour count.
        { { BorderThin, 0xFF0000FF }, { BorderThin, 0x000000FE }, { BorderThin, 0x0000FE } },
        { { BorderThin, 0x01000010 }, { BorderThin, 0x00000011 }, { BorderThin, 0x000010 } },
    };
    for (const Case &c : cases) {
        const BorderLine got = EdgeResolver::choose(c.a, c.b);
        EXPECT_EQ(got, c.expected) << int(c.a.style) << "/" << c.a.color << " vs " << int(c.b.style)
                                   << "/" << c.b.color;
    }
}

TEST(EdgeResolver, NeighbourIsTheNearestVisibleCell)
{
    FakeGrid grid;
    grid.hiddenCols = { 2, 3 };
    grid.hiddenRows = { 4 };
    grid.borders[{ 1, 1 }].right = { BorderThin, 0 };
    grid.borders[{ 1, 2 }].left = { BorderHeavy, 0 }; // hidden: must not count
    grid.borders[{ 1, 4 }].left = { BorderThick, kBlue };
    grid.borders[{ 3, 1 }].bottom = { BorderNone, 0 };
    grid.borders[{ 5, 1 }].top = { BorderDouble, kRed };
    EdgeResolver resolver(grid);

    EXPECT_EQ(resolver.nextVisibleCol(1), 4);
    EXPECT_EQ(resolver.prevVisibleCol(4), 1);
    EXPECT_EQ(resolver.nextVisibleRow(3), 5);
    EXPECT_EQ(resolver.rightEdge(1, 1), (BorderLine { BorderThick, kBlue }));
    EXPECT_EQ(resolver.leftEdge(1, 4), (BorderLine { BorderThick, kBlue }));
    EXPECT_EQ(resolver.bottomEdge(3, 1), (BorderLine { BorderDouble, kRed }));
    EXPECT_EQ(resolver.topEdge(5, 1), (BorderLine { BorderDouble, kRed }));
}

TEST(EdgeResolver, TheGridsEndsCountAsNoLine)
{
    FakeGrid grid;
    grid.hiddenCols = { 5 };
    grid.borders[{ 2, 4 }].right = { BorderThin, kRed };
    grid.borders[{ 2, 0 }].left = { BorderThick, 0 };
    grid.borders[{ 0, 3 }].top = { BorderUnset, 0 };
    grid.borders[{ 5, 3 }].bottom = { BorderDashed, 0 };
    EdgeResolver resolver(grid);

    EXPECT_EQ(resolver.nextVisibleCol(4), -1); // only a hidden column follows
    EXPECT_EQ(resolver.rightEdge(2, 4), (BorderLine { BorderThin, kRed }));
    EXPECT_EQ(resolver.leftEdge(2, 0), (BorderLine { BorderThick, 0 }));
    EXPECT_EQ(resolver.topEdge(0, 3), (BorderLine { BorderNone, 0 }));
    EXPECT_EQ(resolver.bottomEdge(5, 3), (BorderLine { BorderDashed, 0 }));
}

TEST(EdgeResolver, MergesGiveTheirTopLeftBordersAndNothingInside)
{
    FakeGrid grid;
    grid.merges = { { 1, 1, 3, 2 } }; // columns 1-3, rows 1-2
    CellBorders topLeft;
    topLeft.left = { BorderDashed, 0 };
    topLeft.right = { BorderThick, kRed };
    topLeft.bottom = { BorderDouble, 0 };
    grid.borders[{ 1, 1 }] = topLeft;
    // Borders of covered cells are not the merge's.
    grid.borders[{ 2, 3 }].right = { BorderHeavy, 0 };
    grid.borders[{ 1, 2 }].right = { BorderHeavy, 0 };
    grid.borders[{ 2, 4 }].left = { BorderThin, 0 };
    EdgeResolver resolver(grid);

    EXPECT_EQ(resolver.rightEdge(1, 1).style, BorderUnset); // inside
    EXPECT_EQ(resolver.rightEdge(1, 2).style, BorderUnset);
    EXPECT_EQ(resolver.bottomEdge(1, 2).style, BorderUnset);
    // The right edge on the merge's second row: the top-left's thick line beats the thin one.
    EXPECT_EQ(resolver.rightEdge(2, 3), (BorderLine { BorderThick, kRed }));
    EXPECT_EQ(resolver.rightEdge(2, 0), (BorderLine { BorderDashed, 0 }));
    EXPECT_EQ(resolver.bottomEdge(2, 2), (BorderLine { BorderDouble, 0 }));

    // A merge ending in a hidden column still has its right edge where it shows.
    grid.hiddenCols = { 3 };
    EXPECT_EQ(resolver.rightEdge(1, 2), (BorderLine { BorderThick, kRed }));
}

} // namespace
} // namespace kesta::sheet
