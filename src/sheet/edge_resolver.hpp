// The shared-edge rule: two cells that meet along an edge each give it a border line, and one
// line is drawn. The painter asks it for every edge it draws; range operations ask it which
// line an edge shows before and after a border change.
//
// Rule: the neighbour across an edge is the nearest visible cell on that side (none counts as
// "no line", code 0). A merged rectangle gives its edges the borders of its top-left cell; an
// edge inside a merge is unset on both sides (code 255), and unset yields to the other side.
// Otherwise the higher style code wins (0 loses to every line; 240 and 254 draw nothing but
// still win as high codes), and with equal codes the smaller stored 0x00BBGGRR value wins.
#pragma once

#include "sheet/cell_attribute.hpp"
#include "sheet/merge_list.hpp"

namespace kesta::sheet {

// What the edge rule needs to know about a grid. Positions are grid indexes.
class EdgeSource
{
public:
    virtual ~EdgeSource() = default;
    virtual int rowCount() const = 0;
    virtual int colCount() const = 0;
    virtual bool rowVisible(int row) const = 0;
    virtual bool colVisible(int col) const = 0;
    // The border lines a cell gives its four sides (colours with their low 24 bits only).
    virtual CellBorders cellBorders(int row, int col) const = 0;
    // The (valid) merge holding the cell, or nullptr. The same merge gives the same pointer.
    virtual const MergeItem *mergeAt(int row, int col) const = 0;
};

class EdgeResolver
{
public:
    explicit EdgeResolver(const EdgeSource &source) : m_source(source) { }

    // The line shown where the two sides meet: unset yields, the higher code wins, equal codes
    // go to the smaller colour value.
    static BorderLine choose(BorderLine a, BorderLine b);

    // Nearest visible column or row after / before an index, -1 when there is none.
    int nextVisibleCol(int col) const;
    int prevVisibleCol(int col) const;
    int nextVisibleRow(int row) const;
    int prevVisibleRow(int row) const;

    // The line on the right (bottom) edge of a visible cell, between it and its nearest
    // visible neighbour to the right (below). Style BorderUnset means an edge inside a merge.
    BorderLine rightEdge(int row, int col) const;
    BorderLine bottomEdge(int row, int col) const;
    // The line on the left (top) edge of a visible cell: the neighbour's right (bottom) edge,
    // or the cell's own side against "no line" at the start of the grid.
    BorderLine leftEdge(int row, int col) const;
    BorderLine topEdge(int row, int col) const;

private:
    enum class Side { Left, Top, Right, Bottom };
    // The line a cell gives one side: its merge's top-left cell's for a merged cell.
    BorderLine sideOf(int row, int col, Side side) const;

    const EdgeSource &m_source;
};

} // namespace kesta::sheet
