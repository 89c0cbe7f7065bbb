// The selection of a grid: the current cell, the anchor the selection was extended from, and
// the selected rectangle with its kind. Merged rectangles act as one cell: a rectangle that
// touches a merge grows to hold all of it, and a current cell inside a merge is its top-left.
//
// MergeIndex is the clean view of a sheet's merge list that navigation, hit tests and painting
// use: inverted rectangles, rectangles outside the grid or touching the fixed area, and
// rectangles overlapping an earlier valid one (a cell claimed twice belongs to the first) are
// left out.
#pragma once

#include "sheet/merge_list.hpp"

#include <vector>

namespace kesta::sheet {

struct GridPoint
{
    int row = 0;
    int col = 0;
    friend bool operator==(const GridPoint &, const GridPoint &) = default;
};

// A rectangle of grid indexes, corners included.
struct GridRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool contains(int row, int col) const
    {
        return row >= top && row <= bottom && col >= left && col <= right;
    }
    bool intersects(const GridRect &r) const
    {
        return left <= r.right && r.left <= right && top <= r.bottom && r.top <= bottom;
    }
    friend bool operator==(const GridRect &, const GridRect &) = default;
};

// Corners in any order.
GridRect normalizedRect(int row1, int col1, int row2, int col2);

// The data area of a grid: fixed rows and columns come before it, counts end it.
struct GridBounds
{
    int fixedRows = 0;
    int fixedCols = 0;
    int rowCount = 0;
    int colCount = 0;

    int firstDataRow() const { return fixedRows; }
    int firstDataCol() const { return fixedCols; }
    int lastRow() const { return rowCount - 1; }
    int lastCol() const { return colCount - 1; }
    bool hasData() const { return fixedRows < rowCount && fixedCols < colCount; }
    bool isData(int row, int col) const
    {
        return row >= fixedRows && row < rowCount && col >= fixedCols && col < colCount;
    }
};

class MergeIndex
{
public:
    MergeIndex() = default;
    MergeIndex(const MergeList &merges, const GridBounds &bounds);

    // The merge holding the cell, or nullptr.
    const GridRect *find(int row, int col) const;
    // The cell's rectangle: its merge, or the cell alone.
    GridRect cellRect(int row, int col) const;
    // The top-left cell of the cell's merge, or the cell itself.
    GridPoint topLeft(int row, int col) const;
    // The smallest rectangle holding `rect` that no merge crosses.
    GridRect expand(GridRect rect) const;
    const std::vector<GridRect> &items() const { return m_items; }

private:
    std::vector<GridRect> m_items;
};

enum class SelectionKind { Cells, Rows, Columns, All };

struct Selection
{
    GridPoint current;
    GridPoint anchor;
    GridRect rect;
    SelectionKind kind = SelectionKind::Cells;

    friend bool operator==(const Selection &, const Selection &) = default;
};

// Selection of one cell (its merge when it has one); with rowSelect the rectangle spans every
// data column.
Selection selectCell(
        const GridBounds &bounds, const MergeIndex &merges, GridPoint cell, bool rowSelect);

// Extends the selection from its anchor to `cell`, which becomes the current cell.
Selection extendSelection(const Selection &from, const GridBounds &bounds, const MergeIndex &merges,
        GridPoint cell, bool rowSelect);

// Whole rows first..last (every data column), whole columns, or everything. The current cell
// is the first data cell of the rectangle.
Selection selectRows(const GridBounds &bounds, int first, int last);
Selection selectColumns(const GridBounds &bounds, int first, int last);
Selection selectAll(const GridBounds &bounds);

} // namespace kesta::sheet
