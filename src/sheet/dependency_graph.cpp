// The registries (formula registry; dependents index of slots, range items and a link pool),
// their maintenance, the queries and the walks.
#include "sheet/dependency_graph.hpp"

#include "sheet/sheet.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>

namespace kesta::sheet {

namespace {

// Range items are listed per block of 8 rows, so a lookup scans only the block that holds its row.
constexpr int kRowsPerBlock = 8;
// Enough blocks to cover every row from 0 to kRegistryLastRow.
constexpr int kBlockCount = kRegistryLastRow / kRowsPerBlock + 1;
// Open-addressing slot markers: an empty slot ends a probe, while an erased slot lets it go on.
constexpr std::int32_t kHashEmpty = -1;
constexpr std::int32_t kHashErased = -2;
// A sheet's columns fit a link's 16-bit column; positions beyond are kept in the registry only.
constexpr int kMaxIndexedCol = std::numeric_limits<std::int16_t>::max();

// Mixes all five fields, kind included, so the same area read under two kinds gives two keys;
// findRange settles collisions with ==.
std::uint32_t hashRect(const RefItem &r)
{
    std::uint32_t h = static_cast<std::uint32_t>(r.row1) * 0x9E3779B1u;
    h ^= static_cast<std::uint32_t>(r.col1) * 0x85EBCA77u;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<std::uint32_t>(r.row2) * 0xC2B2AE3Du;
    h ^= static_cast<std::uint32_t>(r.col2) * 0x27D4EB2Fu;
    h ^= static_cast<std::uint32_t>(r.kind) * 0x165667B1u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// The formulas ready to be calculated in the full recalculation, smallest index first: a bit per
// index and a bit per non-empty word of those, so that finding the smallest costs a few word
// scans instead of a heap's logarithm.
class ReadySet
{
public:
    // One bit per index, plus one summary bit per 64-bit word: n = 5000 gives 79 bit words and 2
    // summary words.
    explicit ReadySet(std::size_t n) : m_bits((n + 63) / 64, 0), m_words((m_bits.size() + 63) / 64, 0)
    {
    }
    bool empty() const { return m_size == 0; }
    void insert(std::uint32_t i)
    {
        // An index must not be inserted while it is already present, because m_size counts calls,
        // not distinct bits. m_first moves back when an index lands before it.
        const std::size_t word = i >> 6;
        m_bits[word] |= std::uint64_t{1} << (i & 63);
        m_words[word >> 6] |= std::uint64_t{1} << (word & 63);
        m_first = std::min(m_first, word >> 6);
        ++m_size;
    }
    // Requires a non-empty set. It skips cleared summary words from m_first, takes the lowest
    // summary bit to find the word, then the lowest bit in that word. After inserting 130 and 3,
    // the first pop returns 3.
    std::uint32_t popSmallest()
    {
        while (m_words[m_first] == 0)
            ++m_first;
        const std::size_t word = m_first * 64 + static_cast<std::size_t>(std::countr_zero(m_words[m_first]));
        const auto bit = static_cast<std::size_t>(std::countr_zero(m_bits[word]));
        // Clears the lowest set bit; when the word becomes empty, its summary bit is cleared so
        // later pops skip it.
        m_bits[word] &= m_bits[word] - 1;
        if (m_bits[word] == 0)
            m_words[m_first] &= ~(std::uint64_t{1} << (word & 63));
        --m_size;
        return static_cast<std::uint32_t>(word * 64 + bit);
    }

private:
    // Bit i & 63 of word i >> 6 is set while index i is in the set.
    std::vector<std::uint64_t> m_bits;
    // Bit w & 63 of summary word w >> 6 is set while m_bits[w] is non-zero.
    std::vector<std::uint64_t> m_words;
    std::size_t m_first = 0; // no word of m_words before this one is non-zero
    std::size_t m_size = 0;
};

// Empties a vector and gives its memory back ("v = {}" keeps the capacity).
template<class T>
void release(std::vector<T> &v)
{
    // The swapped-out buffer belongs to the temporary and is freed when it dies.
    std::vector<T>().swap(v);
}

// Whether refs[i] already occurred before i (a formula reads each rectangle once).
bool seenBefore(RefSpan refs, std::size_t i)
{
    // Quadratic in the number of references; addEntry uses it to drop later repeats, so refs A1,
    // B2, A1 store two items.
    for (std::size_t j = 0; j < i; ++j) {
        if (refs[j] == refs[i])
            return true;
    }
    return false;
}

} // namespace

bool dependentKindMatches(RefKind asked, RefKind item)
{
    // Tab and ChildTotal match only themselves; any other asked kind matches every item kind
    // except those two.
    if (asked == RefKind::Tab || asked == RefKind::ChildTotal)
        return item == asked;
    return item != RefKind::Tab && item != RefKind::ChildTotal;
}

DependencyGraph::DependencyGraph() = default;
DependencyGraph::~DependencyGraph() = default;

// ---- Slots and links ----

DependencyGraph::Slot *DependencyGraph::slotAt(int row, int col)
{
    // Null for negative positions and for slots ensureSlot never created, so reading never
    // allocates.
    if (row < 0 || col < 0 || static_cast<std::size_t>(row) >= m_slots.size())
        return nullptr;
    auto &slots = m_slots[static_cast<std::size_t>(row)];
    return static_cast<std::size_t>(col) < slots.size() ? &slots[static_cast<std::size_t>(col)]
                                                        : nullptr;
}

const DependencyGraph::Slot *DependencyGraph::slotAt(int row, int col) const
{
    // The cast only lets it share the non-const lookup; nothing is modified.
    return const_cast<DependencyGraph *>(this)->slotAt(row, col);
}

DependencyGraph::Slot &DependencyGraph::ensureSlot(int row, int col)
{
    // Callers pass non-negative positions.
    const auto r = static_cast<std::size_t>(row);
    const auto c = static_cast<std::size_t>(col);
    if (m_slots.size() <= r)
        m_slots.resize(r + 1);
    auto &slots = m_slots[r];
    if (slots.size() <= c)
        slots.resize(std::max<std::size_t>(c + 1, kRegistryLastCol + 1));
    return slots[c];
}

std::int32_t DependencyGraph::newLink(int row, int col, RefKind kind, std::int32_t next)
{
    // The column is narrowed to 16 bits; addEntry indexes only columns up to kMaxIndexedCol, which
    // keeps the cast in range.
    const Link link{row, next, static_cast<std::int16_t>(col), kind};
    // Freed links form a list threaded through their next fields; its head is reused before the
    // pool grows.
    if (m_freeLinks >= 0) {
        const std::int32_t id = m_freeLinks;
        m_freeLinks = m_links[static_cast<std::size_t>(id)].next;
        m_links[static_cast<std::size_t>(id)] = link;
        return id;
    }
    m_links.push_back(link);
    return static_cast<std::int32_t>(m_links.size() - 1);
}

void DependencyGraph::freeLink(std::int32_t link)
{
    // The link must already be unlinked from its chain, because its next field is overwritten
    // here.
    m_links[static_cast<std::size_t>(link)].next = m_freeLinks;
    m_freeLinks = link;
}

bool DependencyGraph::removeLink(std::int32_t &head, int row, int col, bool anyKind, RefKind kind)
{
    // Walks through a pointer to the previous next field, so the head and inner links are unlinked
    // the same way. Only the first match is removed, anyKind ignores the kind, and the result
    // tells whether a link was found.
    for (std::int32_t *at = &head; *at >= 0; at = &m_links[static_cast<std::size_t>(*at)].next) {
        const Link &link = m_links[static_cast<std::size_t>(*at)];
        if (link.row == row && link.col == col && (anyKind || link.kind == kind)) {
            const std::int32_t id = *at;
            *at = link.next;
            freeLink(id);
            return true;
        }
    }
    return false;
}

// ---- Range items ----

void DependencyGraph::blockSpan(const RefItem &rect, int &first, int &last)
{
    // An empty span (first 0, last -1) for inverted rectangles and ones wholly outside the limits,
    // so loops over it do nothing.
    first = 0;
    last = -1;
    if (rect.row1 > rect.row2 || rect.col1 > rect.col2 || rect.row2 < 0 || rect.col2 < 0
        || rect.row1 > kRegistryLastRow || rect.col1 > kRegistryLastCol)
        return;
    // Clamped to the limits: rows 5..20 give blocks 0..2.
    first = std::max(rect.row1, 0) / kRowsPerBlock;
    last = std::min(rect.row2, kRegistryLastRow) / kRowsPerBlock;
}

std::int32_t DependencyGraph::findRange(const RefItem &rect) const
{
    if (m_rangeHash.empty())
        return -1;
    const std::size_t mask = m_rangeHash.size() - 1;
    // Linear probing steps over erased marks and stops at an empty slot; hashInsert's load limit
    // keeps at least one empty slot, so the loop ends.
    for (std::size_t i = hashRect(rect) & mask;; i = (i + 1) & mask) {
        const std::int32_t id = m_rangeHash[i];
        if (id == kHashEmpty)
            return -1;
        if (id >= 0 && m_ranges[static_cast<std::size_t>(id)].rect == rect)
            return id;
    }
}

void DependencyGraph::rehash(std::size_t capacity)
{
    m_rangeHash.assign(capacity, kHashEmpty);
    m_hashUsed = 0;
    for (std::size_t id = 0; id < m_ranges.size(); ++id) {
        if (m_ranges[id].head >= 0)
            hashInsert(static_cast<std::int32_t>(id));
    }
}

void DependencyGraph::hashInsert(std::int32_t id)
{
    // m_hashUsed counts slots filled since the last rehash, erased ones included, so erased marks
    // also trigger this at three quarters full.
    if ((m_hashUsed + 1) * 4 > m_rangeHash.size() * 3) {
        // Grow when live entries fill half of the table, otherwise only sweep erased marks.
        std::size_t capacity = std::max<std::size_t>(m_rangeHash.size(), 64);
        // Capacity stays a power of two, which the masks need: 40 live ranges in 64 slots gives 41
        // x 2 = 82 > 64, so the capacity doubles to 128.
        while ((m_rangeCount + 1) * 2 > capacity)
            capacity *= 2;
        // Re-inserts every range with links; `id` has none yet and is inserted below.
        rehash(capacity);
    }
    const std::size_t mask = m_rangeHash.size() - 1;
    std::size_t i = hashRect(m_ranges[static_cast<std::size_t>(id)].rect) & mask;
    // Stops at the first empty or erased slot; reusing an erased slot does not raise m_hashUsed.
    while (m_rangeHash[i] >= 0)
        i = (i + 1) & mask;
    if (m_rangeHash[i] == kHashEmpty)
        ++m_hashUsed;
    m_rangeHash[i] = id;
}

void DependencyGraph::hashErase(std::int32_t id)
{
    const std::size_t mask = m_rangeHash.size() - 1;
    for (std::size_t i = hashRect(m_ranges[static_cast<std::size_t>(id)].rect) & mask;;
         i = (i + 1) & mask) {
        if (m_rangeHash[i] == id) {
            // An erased mark rather than empty keeps ranges further along the same probe chain
            // reachable.
            m_rangeHash[i] = kHashErased;
            return;
        }
        if (m_rangeHash[i] == kHashEmpty)
            return;
    }
}

std::int32_t DependencyGraph::addRange(const RefItem &rect)
{
    // A freed id is reused before the vector grows. The range starts without links, and
    // indexReference adds the first one right after. It is listed in every block its rows touch.
    std::int32_t id;
    if (!m_freeRanges.empty()) {
        id = m_freeRanges.back();
        m_freeRanges.pop_back();
        m_ranges[static_cast<std::size_t>(id)].rect = rect;
    } else {
        m_ranges.push_back(Range{rect, -1});
        id = static_cast<std::int32_t>(m_ranges.size() - 1);
    }
    ++m_rangeCount;
    hashInsert(id);
    int first, last;
    blockSpan(rect, first, last);
    // The block lists are allocated at full size, the first time a range covers a block.
    if (first <= last && m_rangeBlocks.size() < kBlockCount)
        m_rangeBlocks.resize(kBlockCount);
    for (int b = first; b <= last; ++b)
        m_rangeBlocks[static_cast<std::size_t>(b)].push_back(id);
    return id;
}

void DependencyGraph::removeRange(std::int32_t id)
{
    Range &range = m_ranges[static_cast<std::size_t>(id)];
    hashErase(id);
    int first, last;
    blockSpan(range.rect, first, last);
    for (int b = first; b <= last; ++b) {
        auto &block = m_rangeBlocks[static_cast<std::size_t>(b)];
        const auto it = std::find(block.begin(), block.end(), id);
        if (it != block.end()) {
            *it = block.back();
            block.pop_back();
        }
    }
    // head -1 marks the id as free; rehash skips such entries.
    range.head = -1;
    --m_rangeCount;
    m_freeRanges.push_back(id);
}

// ---- Indexing ----

void DependencyGraph::indexReference(int row, int col, const RefItem &ref)
{
    // A single cell within the limits gets the link on its own slot. Ranges, and single cells
    // beyond the limits, go through the range table: one Range per distinct rectangle and kind,
    // shared by every formula that reads it.
    if (ref.isSingle() && inLimits(ref.row1, ref.col1)) {
        Slot &slot = ensureSlot(ref.row1, ref.col1);
        slot.head = newLink(row, col, ref.kind, slot.head);
        return;
    }
    std::int32_t id = findRange(ref);
    if (id < 0)
        id = addRange(ref);
    // New links go to the front of the chain.
    const std::int32_t link = newLink(row, col, ref.kind, m_ranges[static_cast<std::size_t>(id)].head);
    m_ranges[static_cast<std::size_t>(id)].head = link;
}

void DependencyGraph::unindexReference(int row, int col, const RefItem &ref)
{
    // Must receive the same ref as indexReference so that it looks in the same place.
    if (ref.isSingle() && inLimits(ref.row1, ref.col1)) {
        if (Slot *slot = slotAt(ref.row1, ref.col1))
            removeLink(slot->head, row, col, false, ref.kind);
        return;
    }
    const std::int32_t id = findRange(ref);
    if (id < 0)
        return;
    Range &range = m_ranges[static_cast<std::size_t>(id)];
    // The kind is part of a range's key, so any link of this formula is removed; a range that
    // loses its last link is freed.
    if (removeLink(range.head, row, col, true, ref.kind) && range.head < 0)
        removeRange(id);
}

void DependencyGraph::addEntry(int row, int col, RefSpan refs)
{
    // regIndex points at the entry that is pushed below.
    ensureSlot(row, col).regIndex = static_cast<std::int32_t>(m_registry.size());
    const auto begin = static_cast<std::uint32_t>(m_refPool.size());
    for (std::size_t i = 0; i < refs.size(); ++i) {
        if (!seenBefore(refs, i))
            m_refPool.push_back(refs[i]);
    }
    const auto count = static_cast<std::uint32_t>(m_refPool.size()) - begin;
    m_registry.push_back(Entry{GridPos{row, col}, begin, count});
    // Columns beyond kMaxIndexedCol are registered with their refs but get no links, so no lookup
    // finds them as dependents.
    if (col > kMaxIndexedCol)
        return;
    for (std::uint32_t k = begin; k < begin + count; ++k)
        indexReference(row, col, m_refPool[k]);
}

void DependencyGraph::registerFormula(int row, int col, RefSpan refs)
{
    if (row < 0 || col < 0)
        return;
    // Re-registering replaces the old entry: its links are removed first, and it becomes a hole.
    if (isRegistered(row, col))
        unregisterFormula(row, col);
    addEntry(row, col, refs);
}

void DependencyGraph::unregisterFormula(int row, int col)
{
    Slot *slot = slotAt(row, col);
    if (!slot || slot->regIndex < 0)
        return;
    Entry &entry = m_registry[static_cast<std::size_t>(slot->regIndex)];
    slot->regIndex = -1;
    if (col <= kMaxIndexedCol) {
        for (std::uint32_t k = entry.refBegin; k < entry.refBegin + entry.refCount; ++k)
            unindexReference(row, col, m_refPool[k]);
    }
    // A row of -1 marks the hole; its refs stay in m_refPool until compactRegistry runs.
    entry.pos.row = -1;
    ++m_registryHoles;
    // Waits for more than 64 holes that are over half the registry, for example 100 holes in 150
    // entries. Compaction renumbers registry indexes.
    if (m_registryHoles > 64 && m_registryHoles * 2 > m_registry.size())
        compactRegistry();
}

bool DependencyGraph::isRegistered(int row, int col) const
{
    const Slot *slot = slotAt(row, col);
    return slot && slot->regIndex >= 0;
}

RefList DependencyGraph::registeredReferences(int row, int col) const
{
    const Slot *slot = slotAt(row, col);
    if (!slot || slot->regIndex < 0)
        return {};
    const Entry &entry = m_registry[static_cast<std::size_t>(slot->regIndex)];
    const auto first = m_refPool.begin() + entry.refBegin;
    // A copy of the stored refs, with repeats already removed.
    return RefList(first, first + entry.refCount);
}

std::vector<GridPos> DependencyGraph::registry() const
{
    std::vector<GridPos> out;
    out.reserve(formulaCount());
    // Live positions in registry order, with holes skipped.
    for (const Entry &e : m_registry) {
        if (e.pos.row >= 0)
            out.push_back(e.pos);
    }
    return out;
}

// Rebuilds the registry and the ref pool without holes, in the same order, and rewrites each live
// slot's regIndex. Links store positions, not indexes, so the dependents index is left alone.
void DependencyGraph::compactRegistry()
{
    std::vector<RefItem> pool;
    pool.reserve(m_refPool.size());
    std::size_t kept = 0;
    for (const Entry &e : m_registry) {
        if (e.pos.row < 0)
            continue;
        slotAt(e.pos.row, e.pos.col)->regIndex = static_cast<std::int32_t>(kept);
        const auto begin = static_cast<std::uint32_t>(pool.size());
        pool.insert(pool.end(), m_refPool.begin() + e.refBegin,
                    m_refPool.begin() + e.refBegin + e.refCount);
        m_registry[kept++] = Entry{e.pos, begin, e.refCount};
    }
    m_registry.resize(kept);
    m_refPool.swap(pool);
    m_registryHoles = 0;
}

void DependencyGraph::clear()
{
    // Release the memory too: a cleared sheet is often refilled with far less.
    release(m_slots);
    release(m_links);
    m_freeLinks = -1;
    release(m_ranges);
    release(m_freeRanges);
    m_rangeCount = 0;
    release(m_rangeHash);
    m_hashUsed = 0;
    release(m_rangeBlocks);
    release(m_registry);
    m_registryHoles = 0;
    release(m_refPool);
    release(m_pending);
    release(m_frames);
    release(m_order);
}

// Shrinks the storage that persists between edits; the walk buffers are freed outright because
// every walk refills them.
void DependencyGraph::trim()
{
    m_links.shrink_to_fit();
    m_ranges.shrink_to_fit();
    m_freeRanges.shrink_to_fit();
    for (auto &block : m_rangeBlocks)
        block.shrink_to_fit();
    m_registry.shrink_to_fit();
    m_refPool.shrink_to_fit();
    release(m_pending);
    release(m_frames);
    release(m_order);
}

// Drops every link and range but keeps the registry and each slot's regIndex and mark.
void DependencyGraph::resetIndex()
{
    // Keeps the capacity: a rebuild refills about as much.
    for (auto &row : m_slots) {
        for (Slot &slot : row)
            slot.head = -1;
    }
    m_links.clear();
    m_freeLinks = -1;
    m_ranges.clear();
    m_freeRanges.clear();
    m_rangeCount = 0;
    std::fill(m_rangeHash.begin(), m_rangeHash.end(), kHashEmpty);
    m_hashUsed = 0;
    for (auto &block : m_rangeBlocks)
        block.clear();
}

// Re-reads the formulas from the sheet in the old registry order; a position whose cell no longer
// has a formula drops out. All regIndex values are cleared first, so a dropped position does not
// point into the new registry.
void DependencyGraph::rebuildIndex(const Sheet &sheet)
{
    resetIndex();
    std::vector<Entry> old;
    old.swap(m_registry);
    m_registry.reserve(old.size());
    m_refPool.clear();
    m_registryHoles = 0;
    for (const Entry &e : old) {
        if (e.pos.row >= 0)
            slotAt(e.pos.row, e.pos.col)->regIndex = -1;
    }
    for (const Entry &e : old) {
        if (e.pos.row < 0)
            continue;
        const Cell &cell = sheet.cellAt(e.pos.row, e.pos.col);
        if (cell.formula)
            addEntry(e.pos.row, e.pos.col, cell.formula->refs());
    }
}

// Re-registers every formula at the position the action moves it to, reading the formula from the
// sheet before the sheet moves it; formulas that movePosition drops disappear. m_slots is cleared
// completely, because the old positions, and their marks, no longer apply.
void DependencyGraph::followAction(const Sheet &sheet, const ActionSpec &action, int lastIndex)
{
    const bool rows = isRowAction(action.action);
    std::vector<Entry> old;
    old.swap(m_registry);
    m_registryHoles = 0;
    m_refPool.clear();
    m_slots.clear();
    resetIndex();
    for (const Entry &e : old) {
        if (e.pos.row < 0)
            continue;
        const Cell &cell = sheet.cellAt(e.pos.row, e.pos.col); // not moved yet
        const std::optional<int> moved
                = movePosition(action, rows ? e.pos.row : e.pos.col, lastIndex);
        if (!cell.formula || !moved)
            continue;
        addEntry(rows ? *moved : e.pos.row, rows ? e.pos.col : *moved, cell.formula->refs());
    }
}

// ---- Queries ----

template<class Fn>
void DependencyGraph::forEachDependent(int row, int col, RefKind kind, Fn &&fn) const
{
    // Positions outside the limits have no dependents.
    if (!inLimits(row, col))
        return;
    if (const Slot *slot = slotAt(row, col)) {
        for (std::int32_t l = slot->head; l >= 0; l = m_links[static_cast<std::size_t>(l)].next) {
            const Link &link = m_links[static_cast<std::size_t>(l)];
            if (dependentKindMatches(kind, link.kind))
                fn(GridPos{link.row, link.col});
        }
    }
    // Only ranges listed in this row's block are candidates; each one must contain the position,
    // and its kind is tested once for all of its links.
    const std::size_t block = static_cast<std::size_t>(row / kRowsPerBlock);
    if (block >= m_rangeBlocks.size())
        return;
    for (const std::int32_t id : m_rangeBlocks[block]) {
        const Range &range = m_ranges[static_cast<std::size_t>(id)];
        if (!range.rect.contains(row, col) || !dependentKindMatches(kind, range.rect.kind))
            continue;
        for (std::int32_t l = range.head; l >= 0; l = m_links[static_cast<std::size_t>(l)].next) {
            const Link &link = m_links[static_cast<std::size_t>(l)];
            // A formula covered by several references is reported once per reference; dependentsOf
            // removes the repeats, and the walks skip them by mark.
            fn(GridPos{link.row, link.col});
        }
    }
}

std::vector<GridPos> DependencyGraph::dependentsOf(int row, int col, RefKind kind) const
{
    std::vector<GridPos> out;
    forEachDependent(row, col, kind, [&](GridPos p) { out.push_back(p); });
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The same search as forEachDependent, stopping at the first match; a range counts as soon as it
// exists, because a range that loses its last link is freed.
bool DependencyGraph::hasDependents(int row, int col, RefKind kind) const
{
    if (!inLimits(row, col))
        return false;
    if (const Slot *slot = slotAt(row, col)) {
        for (std::int32_t l = slot->head; l >= 0; l = m_links[static_cast<std::size_t>(l)].next) {
            if (dependentKindMatches(kind, m_links[static_cast<std::size_t>(l)].kind))
                return true;
        }
    }
    const std::size_t block = static_cast<std::size_t>(row / kRowsPerBlock);
    if (block >= m_rangeBlocks.size())
        return false;
    for (const std::int32_t id : m_rangeBlocks[block]) {
        const RefItem &rect = m_ranges[static_cast<std::size_t>(id)].rect;
        if (rect.contains(row, col) && dependentKindMatches(kind, rect.kind))
            return true;
    }
    return false;
}

// A sorted dump of the index: one item for each slot and kind found in its chain, and one for each
// live range.
std::vector<DependentItem> DependencyGraph::items() const
{
    std::vector<DependentItem> out;
    auto listOf = [&](std::int32_t head, bool anyKind, RefKind kind) {
        std::vector<GridPos> deps;
        for (std::int32_t l = head; l >= 0; l = m_links[static_cast<std::size_t>(l)].next) {
            const Link &link = m_links[static_cast<std::size_t>(l)];
            // Ranges pass anyKind because all their links share the range's kind.
            if (anyKind || link.kind == kind)
                deps.push_back(GridPos{link.row, link.col});
        }
        std::sort(deps.begin(), deps.end());
        return deps;
    };
    for (std::size_t r = 0; r < m_slots.size(); ++r) {
        for (std::size_t c = 0; c < m_slots[r].size(); ++c) {
            const std::int32_t head = m_slots[r][c].head;
            // One item per kind found in the position's list.
            std::vector<RefKind> kinds;
            for (std::int32_t l = head; l >= 0; l = m_links[static_cast<std::size_t>(l)].next) {
                const RefKind k = m_links[static_cast<std::size_t>(l)].kind;
                if (std::find(kinds.begin(), kinds.end(), k) == kinds.end())
                    kinds.push_back(k);
            }
            for (const RefKind k : kinds) {
                const auto rr = static_cast<std::int32_t>(r);
                const auto cc = static_cast<std::int32_t>(c);
                out.push_back(DependentItem{RefItem{rr, cc, rr, cc, k}, listOf(head, false, k)});
            }
        }
    }
    for (const Range &range : m_ranges) {
        if (range.head >= 0)
            out.push_back(DependentItem{range.rect, listOf(range.head, true, range.rect.kind)});
    }
    std::sort(out.begin(), out.end(), [](const DependentItem &a, const DependentItem &b) {
        const RefItem &x = a.range;
        const RefItem &y = b.range;
        return std::tie(x.row1, x.col1, x.row2, x.col2, x.kind)
                < std::tie(y.row1, y.col1, y.row2, y.col2, y.kind);
    });
    return out;
}

// ---- Walks ----

std::uint32_t DependencyGraph::nextMark()
{
    // When the counter wraps to 0, every slot mark is reset to 0 and counting starts again at 1,
    // so no mark set before the wrap can equal a new one.
    if (++m_mark == 0) {
        for (auto &row : m_slots) {
            for (Slot &slot : row)
                slot.mark = 0;
        }
        m_mark = 1;
    }
    return m_mark;
}

bool DependencyGraph::visit(GridPos pos, std::uint32_t mark)
{
    // True only on the first visit with this mark; the slot is created when needed, so walks can
    // grow m_slots.
    Slot &slot = ensureSlot(pos.row, pos.col);
    if (slot.mark == mark)
        return false;
    slot.mark = mark;
    return true;
}

void DependencyGraph::pushForward(GridPos pos)
{
    const auto begin = static_cast<std::uint32_t>(m_pending.size());
    forEachDependent(pos.row, pos.col, RefKind::Plain,
                     [this](GridPos d) { m_pending.push_back(d); });
    // The frame holds its dependents as the tail of m_pending, from begin; next starts at begin
    // too.
    m_frames.push_back(Frame{pos, begin, begin});
}

// Iterative depth-first search: each frame hands out its dependents one at a time and is added to
// m_order only after all of them are finished. Reversed, this post-order puts every formula after
// the formulas it reads.
void DependencyGraph::walkForward(std::uint32_t mark)
{
    while (!m_frames.empty()) {
        Frame &top = m_frames.back();
        if (top.next < m_pending.size()) {
            const GridPos next = m_pending[top.next++];
            // A node already marked is finished, or on the stack when the graph has a cycle;
            // either way it is not entered again.
            if (visit(next, mark))
                pushForward(next);
            continue;
        }
        m_order.push_back(top.pos);
        // A frame's dependents are the tail of m_pending, so truncating to begin drops exactly
        // them.
        m_pending.resize(top.begin);
        m_frames.pop_back();
    }
}

// Whether registering refs at (row, col) would close a cycle. It reads the index as currently
// built and changes only the marks.
bool DependencyGraph::isCircular(int row, int col, RefSpan refs)
{
    const auto followed = [](const RefItem &ref) {
        return ref.kind != RefKind::Tab && ref.kind != RefKind::ChildTotal;
    };
    bool any = false;
    for (const RefItem &ref : refs) {
        if (!followed(ref))
            continue;
        // Reading its own cell is circular straight away.
        if (ref.contains(row, col))
            return true;
        any = true;
    }
    // A cell nothing reads can only be circular through itself.
    if (!any || !hasDependents(row, col, RefKind::Plain))
        return false;
    const auto readByNew = [&](GridPos p) {
        for (const RefItem &ref : refs) {
            if (followed(ref) && ref.contains(p.row, p.col))
                return true;
        }
        return false;
    };
    // Everything that depends on (row, col) would depend on the new formula; the formula is
    // circular when it reads any of them.
    const std::uint32_t mark = nextMark();
    // The start is marked first so the search never passes through it again.
    visit(GridPos{row, col}, mark);
    m_pending.clear();
    const auto push = [this](GridPos d) { m_pending.push_back(d); };
    forEachDependent(row, col, RefKind::Plain, push);
    // The visiting order does not matter here. Example: B1 reads A1, and a new formula at A1 reads
    // B1; B1 is a dependent of A1 and is read by the new refs, so the result is true.
    while (!m_pending.empty()) {
        const GridPos p = m_pending.back();
        m_pending.pop_back();
        if (!visit(p, mark))
            continue;
        if (readByNew(p)) {
            // Emptied so the next walk starts with an empty buffer.
            m_pending.clear();
            return true;
        }
        forEachDependent(p.row, p.col, RefKind::Plain, push);
    }
    return false;
}

// Formulas to recalculate after (row, col) changes, each after the ones it reads among them,
// without the cell itself. The returned reference points into m_order, which the next walk
// overwrites.
const std::vector<GridPos> &DependencyGraph::recalcOrder(int row, int col)
{
    m_order.clear();
    if (!hasDependents(row, col, RefKind::Plain))
        return m_order;
    const std::uint32_t mark = nextMark();
    const GridPos root{row, col};
    visit(root, mark);
    m_pending.clear();
    m_frames.clear();
    pushForward(root);
    walkForward(mark);
    // walkForward finishes the root last, so it is the final element; it is removed before
    // reversing.
    m_order.pop_back(); // the edited cell finishes last
    std::reverse(m_order.begin(), m_order.end());
    return m_order;
}

// Starts from the direct dependents by the given kind, then follows Plain dependents from each of
// them; a root already reached from an earlier root is skipped.
const std::vector<GridPos> &DependencyGraph::recalcOrderByKind(int row, int col, RefKind kind)
{
    m_order.clear();
    const std::vector<GridPos> roots = dependentsOf(row, col, kind);
    const std::uint32_t mark = nextMark();
    m_pending.clear();
    m_frames.clear();
    for (const GridPos &root : roots) {
        if (!visit(root, mark))
            continue;
        pushForward(root);
        walkForward(mark);
    }
    std::reverse(m_order.begin(), m_order.end());
    return m_order;
}

std::vector<GridPos> DependencyGraph::fullOrder()
{
    // Kahn's algorithm over the formulas within the limits, nodes numbered by registry index,
    // with a min-heap so that the earliest free formula goes first. The edges come from the
    // references each formula was registered with: every registered formula a reference covers
    // is a precedent. A formula reading a precedent twice (A1 and A1:A3) gets two edges from
    // it; both are counted and both are taken away, so nothing needs deduplicating.
    const std::size_t n = m_registry.size();
    // NotNode covers holes and positions outside the limits.
    enum : std::uint8_t { NotNode, Waiting, Done };
    std::vector<std::uint8_t> state(n, NotNode);
    // Registry index by position, column by column: tall ranges (column totals) are read down
    // a column, which must not cost a cache line per row.
    constexpr std::size_t kTableRows = kRegistryLastRow + 1;
    // A dense table over the whole limits; it is freed as soon as the precedent lists are built.
    std::vector<std::int32_t> table(kTableRows * (kRegistryLastCol + 1), -1);
    for (std::size_t i = 0; i < n; ++i) {
        const GridPos p = m_registry[i].pos;
        if (p.row < 0 || !inLimits(p.row, p.col))
            continue;
        state[i] = Waiting;
        table[static_cast<std::size_t>(p.col) * kTableRows + static_cast<std::size_t>(p.row)]
                = static_cast<std::int32_t>(i);
    }
    // The precedents of every node, listed once: each formula's references are scanned once.
    std::vector<std::uint32_t> predStart(n + 1, 0);
    std::vector<std::uint32_t> preds;
    preds.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        predStart[i] = static_cast<std::uint32_t>(preds.size());
        if (state[i] != Waiting)
            continue;
        const Entry &entry = m_registry[i];
        for (std::uint32_t k = entry.refBegin; k < entry.refBegin + entry.refCount; ++k) {
            const RefItem &ref = m_refPool[k];
            if (ref.kind == RefKind::Tab || ref.kind == RefKind::ChildTotal)
                continue;
            // References are clamped to the limits; one wholly outside them gives empty loops.
            const int r1 = std::max(ref.row1, 0);
            const int r2 = std::min(ref.row2, kRegistryLastRow);
            const int c2 = std::min(ref.col2, kRegistryLastCol);
            for (int c = std::max(ref.col1, 0); c <= c2; ++c) {
                const std::int32_t *column = table.data() + static_cast<std::size_t>(c) * kTableRows;
                for (int r = r1; r <= r2; ++r) {
                    // A formula that reads its own cell gets an edge from itself, so its indegree
                    // never reaches zero.
                    if (column[r] >= 0)
                        preds.push_back(static_cast<std::uint32_t>(column[r]));
                }
            }
        }
    }
    predStart[n] = static_cast<std::uint32_t>(preds.size());
    release(table);
    // Turned around: the dependents of every node.
    std::vector<std::uint32_t> indegree(n);
    std::vector<std::uint32_t> start(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i)
        indegree[i] = predStart[i + 1] - predStart[i];
    // A counting sort: start[p + 1] counts the edges from p, and the prefix sums give each node
    // its slice. For n = 3 and preds 2, 0, 2, start becomes 0, 1, 1, 3.
    for (const std::uint32_t p : preds)
        ++start[p + 1];
    for (std::size_t i = 0; i < n; ++i)
        start[i + 1] += start[i];
    std::vector<std::uint32_t> targets(preds.size());
    {
        // The write cursor of each node within targets.
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < n; ++i) {
            for (std::uint32_t k = predStart[i]; k < predStart[i + 1]; ++k)
                targets[fill[preds[k]]++] = static_cast<std::uint32_t>(i);
        }
    }
    release(preds);
    release(predStart);

    std::vector<GridPos> order;
    order.reserve(n);
    // Among formulas ready at the same time, the smallest registry index goes first.
    ReadySet ready(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (state[i] == Waiting && indegree[i] == 0)
            ready.insert(static_cast<std::uint32_t>(i));
    }
    while (!ready.empty()) {
        const std::uint32_t i = ready.popSmallest();
        state[i] = Done;
        order.push_back(m_registry[i].pos);
        for (std::uint32_t t = start[i]; t < start[i + 1]; ++t) {
            const std::uint32_t d = targets[t];
            // Each edge decrements once, so a precedent read twice has to be taken away twice
            // before its dependent is ready.
            if (--indegree[d] == 0 && state[d] == Waiting)
                ready.insert(d);
        }
    }
    // Formulas still waiting lie on a cycle or depend on one; they are appended in registry order,
    // so every node appears exactly once.
    for (std::size_t i = 0; i < n; ++i) {
        if (state[i] == Waiting)
            order.push_back(m_registry[i].pos);
    }
    return order;
}

} // namespace kesta::sheet
