// Row and column actions: how inserting, deleting, moving and clearing rows or columns moves a
// stored position or range. One pure function serves formula references, merges, the
// partner's references, the registries and the store itself.
#pragma once

#include "sheet/formula_code.hpp"

#include <cstdint>
#include <optional>

namespace kesta::sheet {

// The numbers are those of files and change records.
enum class RowColAction : std::uint8_t {
    ColAdd = 0,
    RowAdd = 1,
    ColDelete = 2,
    RowDelete = 3,
    ColMove = 4,
    RowMove = 5,
    ColClear = 6,
    RowClear = 7,
    RowBreak = 8,
};

// An action on `count` rows (columns) from grid index `position`; `target` is used by moves:
// for target > position the block's last row ends at target, for target < position the block
// starts at target.
struct ActionSpec
{
    RowColAction action = RowColAction::RowAdd;
    int position = 0;
    int count = 0;
    int target = 0;
};

bool isRowAction(RowColAction action);

// A range of rows or columns, first <= last; a single position has first == last.
struct Span
{
    int first = 0;
    int last = 0;
    friend bool operator==(const Span &, const Span &) = default;
};

// Where `span` lies after the action, or nullopt when it cannot follow (a position dropped by
// a delete or pushed past `lastIndex` by an insert, a range wholly inside a deleted block).
// Spans that already lie beyond lastIndex, clears and breaks are returned unchanged. An insert
// clamps a range that grows past the end; a delete shrinks a range to at least its part before
// the block (a range starting before the block ends at max(last - count, position - 1)).
std::optional<Span> moveSpan(const ActionSpec &action, Span span, int lastIndex);

// Where a single position goes: moveSpan of {x, x}.
std::optional<int> movePosition(const ActionSpec &action, int x, int lastIndex);

// Moves the rows (row actions) or columns (column actions) of `ref`, invalidating it to row
// 50001 or column 704 when it cannot follow. Returns true when the reference changed.
bool applyActionToRef(const ActionSpec &action, RefItem &ref, int lastIndex);

} // namespace kesta::sheet
