// Row and column actions as integer arithmetic on spans; no sheet state is touched here.
#include "sheet/row_col_action.hpp"

#include <algorithm>
#include <utility>

namespace kesta::sheet {

namespace {

// Insert of k at p. A span ending before p stays as it is, and one straddling p grows by k,
// clamped to last. A span at or after p shifts by k and is dropped once its first index passes
// last. Example: {5,8} with p=3, k=2, last=9 gives {7,9}.
std::optional<Span> insertSpan(Span s, long long p, long long k, long long last)
{
    if (s.last < p)
        return s;
    if (s.first < p)
        return Span{s.first, static_cast<int>(std::min<long long>(s.last + k, last))};
    if (s.first + k > last)
        return std::nullopt;
    return Span{static_cast<int>(s.first + k),
                static_cast<int>(std::min<long long>(s.last + k, last))};
}

// Delete of k from p, covering the block p..p+k-1. Example with p=4 and k=3: {2,5} becomes {2,3},
// because the max keeps the part before the block. {5,9} becomes {4,6}, {8,10} becomes {5,7}, and
// {4,6} is dropped.
std::optional<Span> deleteSpan(Span s, long long p, long long k)
{
    const long long blockEnd = p + k - 1;
    if (s.last < p)
        return s;
    if (s.first >= p && s.last <= blockEnd)
        return std::nullopt;
    if (s.first < p)
        return Span{s.first, static_cast<int>(std::max<long long>(s.last - k, p - 1))};
    if (s.first <= blockEnd)
        return Span{static_cast<int>(p), static_cast<int>(s.last - k)};
    return Span{static_cast<int>(s.first - k), static_cast<int>(s.last - k)};
}

// New index of x when block p..p+k-1 moves. For t > p the block ends at t and rows p+k..t slide up
// by k; for t < p the block starts at t and rows t..p-1 slide down by k. Example with p=2, k=2,
// t=6: rows 2 and 3 go to 5 and 6, and rows 4..6 go to 2..4.
long long movedPosition(long long x, long long p, long long k, long long t)
{
    if (x >= p && x <= p + k - 1)
        return t > p ? x + (t - p - k + 1) : x + (t - p);
    if (t > p && x >= p + k && x <= t)
        return x - k;
    if (t < p && x >= t && x < p)
        return x + k;
    return x;
}

// A range only partly inside the block gives up its block part, unless the move leaves the block
// still inside the range, in which case the range is returned as is. The endpoints are then mapped
// one by one. Example: {1,3} with p=3, k=2, t=8 cuts b to 2 and gives {1,2}.
Span moveSpanBlock(Span s, long long p, long long k, long long t)
{
    long long a = s.first;
    long long b = s.last;
    if (a < p && b >= p && b < p + k) {
        // Ends inside the block.
        if (t < p && b == p + k - 1 && t >= a)
            return s;
        b = p - 1;
    } else if (a >= p && a < p + k && b >= p + k) {
        // Starts inside the block.
        if (t > p && a == p && t <= b)
            return s;
        a = p + k;
    } else if (a < p && b >= p + k) {
        // Contains the block.
        if (t == a || t == b)
            return s;
    }
    long long na = movedPosition(a, p, k, t);
    long long nb = movedPosition(b, p, k, t);
    // Keeps first <= last after the endpoints are mapped.
    if (na > nb)
        std::swap(na, nb);
    return Span{static_cast<int>(na), static_cast<int>(nb)};
}

} // namespace

bool isRowAction(RowColAction action)
{
    switch (action) {
    case RowColAction::RowAdd:
    case RowColAction::RowDelete:
    case RowColAction::RowMove:
    case RowColAction::RowClear:
    case RowColAction::RowBreak:
        return true;
    default:
        return false;
    }
}

// A reversed span is put in order first. p and k are widened to long long so that p + k cannot
// overflow int. Clears, breaks and other actions fall to the default and return the span
// unchanged.
std::optional<Span> moveSpan(const ActionSpec &action, Span span, int lastIndex)
{
    if (span.first > span.last)
        std::swap(span.first, span.last);
    if (span.first > lastIndex || action.count <= 0)
        return span;
    const long long p = action.position;
    const long long k = action.count;
    switch (action.action) {
    case RowColAction::ColAdd:
    case RowColAction::RowAdd:
        return insertSpan(span, p, k, lastIndex);
    case RowColAction::ColDelete:
    case RowColAction::RowDelete:
        return deleteSpan(span, p, k);
    case RowColAction::ColMove:
    case RowColAction::RowMove:
        return moveSpanBlock(span, p, k, action.target);
    default:
        return span;
    }
}

std::optional<int> movePosition(const ActionSpec &action, int x, int lastIndex)
{
    const std::optional<Span> moved = moveSpan(action, Span{x, x}, lastIndex);
    if (!moved)
        return std::nullopt;
    return moved->first;
}

bool applyActionToRef(const ActionSpec &action, RefItem &ref, int lastIndex)
{
    const bool rows = isRowAction(action.action);
    const Span before = rows ? Span{ref.row1, ref.row2} : Span{ref.col1, ref.col2};
    const std::optional<Span> after = moveSpan(action, before, lastIndex);
    // A dropped span becomes the invalid marker of its axis, and that also counts as a change in
    // the result.
    const Span result = after ? *after
                              : (rows ? Span{kInvalidRow, kInvalidRow}
                                      : Span{kInvalidColumn, kInvalidColumn});
    if (rows) {
        ref.row1 = result.first;
        ref.row2 = result.last;
    } else {
        ref.col1 = result.first;
        ref.col2 = result.last;
    }
    return !(result == before);
}

} // namespace kesta::sheet
