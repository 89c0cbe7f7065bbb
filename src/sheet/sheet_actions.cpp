// Row and column actions on a sheet. Order of work: the formulas' references (rewriting their
// texts), the engine's registries, the merges, then the cells, rows and column records, and
// finally the partner's references to this sheet.
#include "sheet/sheet.hpp"

#include <algorithm>
#include <iterator>

namespace kesta::sheet {

namespace {

// Grid row 2 of a partner holds its column totals, so under row actions a partner's Tab references
// that span exactly row 2 are left where they are.
constexpr int kPartnerTotalRow = 2;

// Each of these helpers treats the row form and the column form of an action alike; callers choose
// the axis with isRowAction.
bool isMove(RowColAction a)
{
    return a == RowColAction::RowMove || a == RowColAction::ColMove;
}
bool isInsert(RowColAction a)
{
    return a == RowColAction::RowAdd || a == RowColAction::ColAdd;
}
bool isDelete(RowColAction a)
{
    return a == RowColAction::RowDelete || a == RowColAction::ColDelete;
}
bool isClear(RowColAction a)
{
    return a == RowColAction::RowClear || a == RowColAction::ColClear;
}

// Moves the elements of a store list (indexed by grid index - 1) for an action.
// An element made by default is an empty place (a null pointer, a slot without a cell).
template<class T>
void moveList(std::vector<T> &list, const ActionSpec &a, int lastIndex)
{
    // p is the zero-based list index of the action's position. A list no longer than p stores
    // nothing at or after the position, so an insert or delete then changes nothing.
    const std::size_t p = static_cast<std::size_t>(a.position) - 1;
    const std::size_t k = static_cast<std::size_t>(a.count);
    if (isInsert(a.action)) {
        if (list.size() <= p)
            return;
        std::vector<T> blanks(k);
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(p),
                    std::make_move_iterator(blanks.begin()), std::make_move_iterator(blanks.end()));
        // Elements pushed past the last grid index fall off the end. For example, with lastIndex
        // 10, inserting 2 at position 9 (p 8) into 10 elements gives 12, and the old elements 9
        // and 10 are dropped.
        if (list.size() > static_cast<std::size_t>(lastIndex))
            list.resize(static_cast<std::size_t>(lastIndex));
    } else if (isDelete(a.action)) {
        if (list.size() <= p)
            return;
        const std::size_t end = std::min(list.size(), p + k);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(p),
                   list.begin() + static_cast<std::ptrdiff_t>(end));
    } else if (isMove(a.action)) {
        // A forward move lands the block so that its last element sits at t. A backward move lands
        // its first element at t.
        const std::size_t t = static_cast<std::size_t>(a.target) - 1;
        if (t == p)
            return;
        const std::size_t first = std::min(p, t);
        // For example, position 3, count 2, target 7 gives p 2, k 2, t 6 and last 7. rotate(2, 4,
        // 7) puts the block at indexes 5 and 6, which are grid 6 and 7.
        const std::size_t last = t > p ? t + 1 : p + k; // one past the moved stretch
        if (list.size() <= first)
            return;
        // The list is padded with empty places so the rotation covers the whole stretch; trimRows
        // later drops empty rows that are left trailing.
        if (list.size() < last)
            list.resize(last);
        const auto begin = list.begin();
        if (t > p)
            std::rotate(begin + static_cast<std::ptrdiff_t>(p),
                        begin + static_cast<std::ptrdiff_t>(p + k),
                        begin + static_cast<std::ptrdiff_t>(last));
        else
            std::rotate(begin + static_cast<std::ptrdiff_t>(t), begin + static_cast<std::ptrdiff_t>(p),
                        begin + static_cast<std::ptrdiff_t>(last));
    }
}

} // namespace

int Sheet::lastIndexFor(const ActionSpec &action) const
{
    // Counts include grid index 0, so the last usable index is count - 1.
    return isRowAction(action.action) ? m_rowCount - 1 : m_colCount - 1;
}

bool Sheet::validAction(const ActionSpec &a) const
{
    // RowBreak carries no position to check because only the onRowBreak hook handles it. Action
    // values after it in the enum are refused.
    if (a.action == RowColAction::RowBreak)
        return true;
    if (static_cast<int>(a.action) > static_cast<int>(RowColAction::RowBreak))
        return false;
    const bool rows = isRowAction(a.action);
    // long long keeps p + k from overflowing. The first data index is the fixed count, or 1 when
    // there is none, because grid index 0 is never stored.
    const long long fixed = rows ? m_fixedRows : m_fixedCols;
    const long long last = lastIndexFor(a);
    const long long p = a.position;
    const long long k = a.count;
    if (k < 1 || p < std::max<long long>(fixed, 1) || p > last)
        return false;
    if (isInsert(a.action))
        return k <= last - p + 1;
    if (p + k - 1 > last)
        return false;
    if (isMove(a.action)) {
        const long long t = a.target;
        if (t < std::max<long long>(fixed, 1) || t > last)
            return false;
        // Forward the block's last row ends at t, so t may not lie inside the block.
        if (t > p && t < p + k - 1)
            return false;
    }
    return true;
}

bool Sheet::performAction(const ActionSpec &action)
{
    if (!validAction(action)) {
        // A refused action changes nothing and reports the general refusal, -1.
        m_lastError = -1;
        return false;
    }
    m_lastError = 0;
    if (action.action == RowColAction::RowBreak) {
        if (onRowBreak)
            onRowBreak(*this, action);
        return true;
    }
    if (isClear(action.action)) {
        clearBlock(action);
        invalidate(-1, -1);
        return true;
    }
    const int last = lastIndexFor(action);
    // References are rewritten first, while the formula cells are still at the positions they had
    // before the action.
    moveFormulaReferences(action, last, false);

    // Formula cells that the action removes leave the registries first.
    const bool rows = isRowAction(action.action);
    if (!isMove(action.action)) {
        // A delete removes position to position + count - 1. An insert pushes the last count
        // indexes off the end. For example, with last 1002, inserting 3 loses 1000 to 1002.
        const int from = isDelete(action.action) ? action.position : last - action.count + 1;
        const int to = isDelete(action.action) ? action.position + action.count - 1 : last;
        forEachFormulaCell([&](int r, int c, Cell &) {
            const int x = rows ? r : c;
            if (x >= from && x <= to)
                m_engine->unregisterFormula(*this, r, c);
        });
    }
    m_engine->followAction(*this, action);
    moveMerges(action, last);
    moveStore(action, last);
    // On a detail sheet, the title sheet's Tab references to this sheet are moved the same way,
    // using this sheet's last index.
    if (m_sheetReference == 3 && m_tabSheet && m_tabSheet != this)
        m_tabSheet->followPartnerAction(action, last);
    invalidate(-1, -1);
    return true;
}

void Sheet::followPartnerAction(const ActionSpec &action, int partnerLastIndex)
{
    // A clear moves nothing, and a row break moves no references, so the partner has nothing to
    // follow.
    if (action.action == RowColAction::RowBreak || isClear(action.action))
        return;
    moveFormulaReferences(action, partnerLastIndex, true);
    // The index still lists the partner positions the formulas read before the move.
    m_engine->rebuildDependents(*this);
}

void Sheet::moveFormulaReferences(const ActionSpec &action, int lastIndex, bool partnerRefsOnly)
{
    const bool rows = isRowAction(action.action);
    const bool move = isMove(action.action);
    forEachFormulaCell([&](int r, int c, Cell &cell) {
        const Formula &formula = *cell.formula;
        // The rewritten references are built in a copy; the formula's own references stay intact
        // so that rewriteReferences can compare old with new.
        RefList moved(formula.refs().begin(), formula.refs().end());
        // Where the formula cell itself goes (its own sheet's actions only).
        int newRow = r;
        int newCol = c;
        if (!partnerRefsOnly) {
            // movePosition gives no value for a cell the action removes; such a cell keeps its old
            // position here.
            const std::optional<int> to = movePosition(action, rows ? r : c, lastIndex);
            (rows ? newRow : newCol) = to.value_or(rows ? r : c);
        }
        bool changed = false;
        for (RefItem &ref : moved) {
            // With partnerRefsOnly, only Tab references move, and those on the partner's total row
            // stay put under row actions. Otherwise Tab references belong to the partner's actions
            // and are skipped.
            if (partnerRefsOnly) {
                if (ref.kind != RefKind::Tab
                    || (rows && ref.row1 == kPartnerTotalRow && ref.row2 == kPartnerTotalRow))
                    continue;
            } else if (ref.kind == RefKind::Tab) {
                continue;
            }
            changed |= applyActionToRef(action, ref, lastIndex);
            // After a move a formula may not lie inside its own reference.
            if (move && !partnerRefsOnly && ref.kind != RefKind::ChildTotal
                && ref.contains(newRow, newCol)) {
                if (rows)
                    ref.row1 = ref.row2 = kInvalidRow;
                else
                    ref.col1 = ref.col2 = kInvalidColumn;
                changed = true;
            }
        }
        if (!changed)
            return;
        const std::string text =
                rewriteReferences(*this, r, c, newRow, formula.text(), formula.refs(), moved);
        // When withReferences gives nothing, the cell keeps its former formula, but it is still
        // marked as changed.
        if (std::unique_ptr<Formula> rewritten = formula.withReferences(moved, text))
            cell.formula = std::move(rewritten);
        markChanged(cell, ChangedValue);
    });
}

void Sheet::moveMerges(const ActionSpec &action, int lastIndex)
{
    const bool rows = isRowAction(action.action);
    auto &items = m_merges.items();
    for (std::size_t i = 0; i < items.size();) {
        MergeItem &m = items[i];
        const Span before = rows ? Span{m.top, m.bottom} : Span{m.left, m.right};
        // A span the action removes entirely gives no value, and its merge is erased. The index is
        // not advanced, because the next item has moved into place i.
        const std::optional<Span> after = moveSpan(action, before, lastIndex);
        if (!after) {
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (rows) {
            m.top = after->first;
            m.bottom = after->last;
        } else {
            m.left = after->first;
            m.right = after->last;
        }
        ++i;
    }
}

void Sheet::moveStore(const ActionSpec &action, int lastIndex)
{
    if (isRowAction(action.action)) {
        moveList(m_rows, action, lastIndex);
    } else {
        // A column action moves every row's cell slots and trims each row. It then recomputes
        // every row's content status, since cells with content may have been pushed off the end or
        // deleted.
        for (std::size_t r = 0; r < m_rows.size(); ++r) {
            if (m_rows[r]) {
                moveList(m_rows[r]->cells, action, lastIndex);
                trimRow(r);
            }
        }
        moveList(m_columns, action, lastIndex);
        for (std::size_t r = 0; r < m_rows.size(); ++r)
            updateContentStatus(static_cast<int>(r) + 1);
    }
    trimRows();
}

void Sheet::clearBlock(const ActionSpec &action)
{
    const bool rows = isRowAction(action.action);
    const int from = action.position;
    const int to = action.position + action.count - 1;
    // Formulas in the cleared block leave the registries before their cells are destroyed.
    forEachFormulaCell([&](int r, int c, Cell &) {
        const int x = rows ? r : c;
        if (x >= from && x <= to)
            m_engine->unregisterFormula(*this, r, c);
    });
    if (rows) {
        // The loops stop at the end of the lists, because positions beyond them were never stored.
        // A row clear drops whole row records; a column clear resets the cells and the column
        // records.
        for (int r = from; r <= to && static_cast<std::size_t>(r) <= m_rows.size(); ++r)
            m_rows[static_cast<std::size_t>(r) - 1].reset();
    } else {
        for (std::size_t r = 0; r < m_rows.size(); ++r) {
            if (!m_rows[r])
                continue;
            auto &cells = m_rows[r]->cells;
            for (int c = from; c <= to && static_cast<std::size_t>(c) <= cells.size(); ++c)
                cells[static_cast<std::size_t>(c) - 1] = Cell{};
            trimRow(r);
            updateContentStatus(static_cast<int>(r) + 1);
        }
        for (int c = from; c <= to && static_cast<std::size_t>(c) <= m_columns.size(); ++c)
            m_columns[static_cast<std::size_t>(c) - 1].reset();
    }
    trimRows();
}

} // namespace kesta::sheet
