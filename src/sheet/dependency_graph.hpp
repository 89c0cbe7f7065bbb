// The registries of one sheet: the formula registry (every formula cell, in entry order) and the
// dependents index (which formula cells read which cells and rectangles, under which reference
// kind), with the graph walks built on them: the circular test and the calculation orders of a
// recalculation. Positions are grid indexes.
//
// Layout, chosen for sheets of up to 1003 x 63 cells and tens of thousands of formulas:
// - a slot per position, allocated a row at a time, holds the position's registry index and the
//   head of its single-cell item list (one link per reading formula, tagged with the kind);
// - rectangles (and anything beyond the query limits) are range items, found by a hash of their
//   rectangle and kind and listed in buckets of kRowsPerBlock rows for the queries;
// - links of both live in one pool with a free list, so registering allocates only while the
//   pool grows;
// - each registry entry keeps the references it was registered with in a shared pool, so that
//   unregistering removes exactly those and the full recalculation orders the formulas without
//   visiting the cells.
// Invariant: a registered formula has one link per distinct (rectangle, kind) it reads; an item
// without links does not exist. Walks never recurse: they run on explicit stacks and mark
// visited slots with a generation number.
#pragma once

#include "sheet/formula_code.hpp"
#include "sheet/row_col_action.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kesta::sheet {

class Sheet;

// Registry queries stop here: the last grid row and column of the largest sheet.
inline constexpr int kRegistryLastRow = 1002;
inline constexpr int kRegistryLastCol = 62;

struct GridPos
{
    std::int32_t row = 0;
    std::int32_t col = 0;
    friend bool operator==(const GridPos &, const GridPos &) = default;
    friend bool operator<(const GridPos &a, const GridPos &b)
    {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    }
};

// One item of the dependents index as tests and checks see it.
struct DependentItem
{
    RefItem range;
    std::vector<GridPos> dependents; // sorted
    friend bool operator==(const DependentItem &, const DependentItem &) = default;
};

// Whether an item of kind `item` answers a query for kind `asked`: Tab and ChildTotal only match
// themselves; any other asked kind matches every item that is neither.
bool dependentKindMatches(RefKind asked, RefKind item);

class DependencyGraph
{
public:
    DependencyGraph();
    ~DependencyGraph();
    DependencyGraph(const DependencyGraph &) = delete;
    DependencyGraph &operator=(const DependencyGraph &) = delete;

    // ---- Registries ----
    // Adds the formula cell to the registry (at the end) and its references to the index. A
    // cell already registered is first unregistered.
    void registerFormula(int row, int col, RefSpan refs);
    // Removes the formula cell from the registry and from the items of the references it was
    // registered with.
    void unregisterFormula(int row, int col);
    bool isRegistered(int row, int col) const;
    std::size_t formulaCount() const { return m_registry.size() - m_registryHoles; }
    // The references a registered formula was registered with (each once); empty otherwise.
    RefList registeredReferences(int row, int col) const;
    // The registry in entry order.
    std::vector<GridPos> registry() const;
    // Empties both registries.
    void clear();
    // Gives back what growing left unused: the slack of the registries and the buffers of the
    // walks. For after a load, when nothing is likely to grow for a while.
    void trim();
    // Rebuilds the index from the registry, reading each formula's references from the sheet;
    // registry entries whose cell holds no formula are dropped.
    void rebuildIndex(const Sheet &sheet);
    // A row or column action: registry positions follow it and the index is rebuilt. Called
    // after the formulas' references were moved and before the cells are, so each formula is
    // still read at its old position.
    void followAction(const Sheet &sheet, const ActionSpec &action, int lastIndex);

    // ---- Queries (positions beyond kRegistryLastRow / kRegistryLastCol have none) ----
    // The formula cells that read (row, col) under a matching kind, each once; order is not a
    // contract.
    std::vector<GridPos> dependentsOf(int row, int col, RefKind kind) const;
    bool hasDependents(int row, int col, RefKind kind) const;
    // Every item with its dependents, sorted; for tests and consistency checks.
    std::vector<DependentItem> items() const;

    // ---- Walks ----
    // Whether a formula at (row, col) reading `refs` would read itself: through its own
    // references, or through a cell that (transitively) depends on (row, col). References of
    // kinds Tab and ChildTotal are not followed.
    bool isCircular(int row, int col, RefSpan refs);
    // The calculation order after (row, col) changed: every formula reached through plain-kind
    // dependents, each once, after everything it reads; (row, col) itself is not included.
    const std::vector<GridPos> &recalcOrder(int row, int col);
    // The same starting from every dependent of (row, col) under `kind`; those are included.
    const std::vector<GridPos> &recalcOrderByKind(int row, int col, RefKind kind);
    // Every registered formula within the query limits, each once, after everything it reads;
    // among formulas free to go, the earliest in the registry goes first. Formulas caught in a
    // cycle (which the circular test keeps out) come last, in registry order.
    std::vector<GridPos> fullOrder();

private:
    struct Slot
    {
        std::int32_t head = -1;     // single-cell links of this position
        std::int32_t regIndex = -1; // index in m_registry, -1 when no formula is registered
        std::uint32_t mark = 0;     // walk generation
    };
    struct Link
    {
        std::int32_t row;  // the dependent
        std::int32_t next; // next link of the same list, -1 at the end
        std::int16_t col;
        RefKind kind;      // the kind of a single-cell link
    };
    struct Range
    {
        RefItem rect;
        std::int32_t head = -1; // -1 also marks a free entry
    };
    // A node of a depth-first walk: its successors are m_pending[begin, size()) while it is on
    // top of the stack, next is the first one not yet taken.
    struct Frame
    {
        GridPos pos;
        std::uint32_t begin;
        std::uint32_t next;
    };

    static bool inLimits(int row, int col)
    {
        return row >= 0 && col >= 0 && row <= kRegistryLastRow && col <= kRegistryLastCol;
    }
    Slot *slotAt(int row, int col);
    const Slot *slotAt(int row, int col) const;
    Slot &ensureSlot(int row, int col);

    // A registry entry: the formula cell (row -1 once removed) and its references in m_refPool.
    struct Entry
    {
        GridPos pos;
        std::uint32_t refBegin;
        std::uint32_t refCount;
    };

    void addEntry(int row, int col, RefSpan refs);
    std::int32_t newLink(int row, int col, RefKind kind, std::int32_t next);
    void freeLink(std::int32_t link);
    // Unlinks the first link of `dependent` (and for single-cell lists of `kind`) from a list.
    bool removeLink(std::int32_t &head, int row, int col, bool anyKind, RefKind kind);

    void indexReference(int row, int col, const RefItem &ref);
    void unindexReference(int row, int col, const RefItem &ref);
    std::int32_t findRange(const RefItem &rect) const;
    std::int32_t addRange(const RefItem &rect);
    void removeRange(std::int32_t id);
    void hashInsert(std::int32_t id);
    void hashErase(std::int32_t id);
    void rehash(std::size_t capacity);
    // The blocks of m_rangeBlocks a rectangle lies in, or first > last when none.
    static void blockSpan(const RefItem &rect, int &first, int &last);
    void resetIndex();
    void compactRegistry();

    // Calls fn(GridPos) for every dependent of (row, col) under `kind`; a dependent reached
    // through several items comes once per item.
    template<class Fn>
    void forEachDependent(int row, int col, RefKind kind, Fn &&fn) const;

    std::uint32_t nextMark();
    bool visit(GridPos pos, std::uint32_t mark); // false when already marked
    void pushForward(GridPos pos);
    // Runs the depth-first walk on m_frames to its end, appending finished nodes to m_order.
    void walkForward(std::uint32_t mark);

    std::vector<std::vector<Slot>> m_slots; // by grid row; a row's slots are made on first use
    std::vector<Link> m_links;
    std::int32_t m_freeLinks = -1;
    std::vector<Range> m_ranges;
    std::vector<std::int32_t> m_freeRanges;
    std::size_t m_rangeCount = 0;
    std::vector<std::int32_t> m_rangeHash; // open addressing; -1 empty, -2 erased
    std::size_t m_hashUsed = 0;            // entries and erased marks
    std::vector<std::vector<std::int32_t>> m_rangeBlocks; // range ids by block of rows
    std::vector<Entry> m_registry;         // entry order
    std::size_t m_registryHoles = 0;
    std::vector<RefItem> m_refPool;

    // Walk state, kept to reuse its buffers.
    std::uint32_t m_mark = 0;
    std::vector<GridPos> m_pending;
    std::vector<Frame> m_frames;
    std::vector<GridPos> m_order;
};

} // namespace kesta::sheet
