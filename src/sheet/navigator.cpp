// Keyboard navigation over shown cells and merges. Every step starts from the current cell's
// rectangle (its merge) so that a merge is crossed in one step and a key never stays inside it.
#include "sheet/navigator.hpp"

#include <algorithm>

namespace kesta::sheet {

namespace {

// Mover bundles the context's axes, merges and bounds for one call and holds them by reference, so
// it lives only as a local in the functions below and must not outlive the NavContext it was built
// from.
class Mover
{
public:
    explicit Mover(const NavContext &c)
        : m_c(c), m_cols(c.geometry->cols), m_rows(c.geometry->rows), m_merges(*c.merges),
          m_b(c.bounds)
    {
    }

    // Data counts as shown only when at least one data column and one data row are shown;
    // otherwise the movement paths return the state or cell unchanged.
    bool hasShownData() const
    {
        return m_b.hasData() && m_cols.shownCount(m_b.firstDataCol(), m_b.lastCol()) > 0
                && m_rows.shownCount(m_b.firstDataRow(), m_b.lastRow()) > 0;
    }
    bool rowSelect() const { return (m_c.options & goRowSelect) != 0; }
    bool rangeSelect() const { return (m_c.options & goRangeSelect) != 0; }
    bool editingAllowed() const { return (m_c.options & goEditing) != 0; }

    // These helpers search only between the first data row or column and the last, so fixed rows
    // and columns are never landed on; a negative result means nothing shown that way and callers
    // keep the current cell.
    int shownCol(int from, int dir) const
    {
        return m_cols.shownFrom(from, dir, m_b.firstDataCol(), m_b.lastCol());
    }
    int shownRow(int from, int dir) const
    {
        return m_rows.shownFrom(from, dir, m_b.firstDataRow(), m_b.lastRow());
    }
    int nearestCol(int from, int dir) const
    {
        return m_cols.nearestShown(from, dir, m_b.firstDataCol(), m_b.lastCol());
    }
    int nearestRow(int from, int dir) const
    {
        return m_rows.nearestShown(from, dir, m_b.firstDataRow(), m_b.lastRow());
    }

    // Every landing goes through the merge's top-left, so the current cell is never an interior
    // cell of a merge.
    GridPoint land(int row, int col) const { return m_merges.topLeft(row, col); }

    // A shown row and column of the current cell's rectangle: a merge whose top-left row or
    // column is hidden is left along one that is shown.
    int shownRowOf(GridPoint cur) const
    {
        // Searches forward from cur.row but only within the merge's own rows; if none of them is
        // shown, cur.row is kept.
        const GridRect r = m_merges.cellRect(cur.row, cur.col);
        const int row = m_rows.nearestShown(cur.row, 1, r.top, r.bottom);
        return row >= 0 ? row : cur.row;
    }
    int shownColOf(GridPoint cur) const
    {
        const GridRect r = m_merges.cellRect(cur.row, cur.col);
        const int col = m_cols.nearestShown(cur.col, 1, r.left, r.right);
        return col >= 0 ? col : cur.col;
    }

    // One column left or right of the current cell's rectangle; with wrap, past the row's end
    // to the neighbouring row's last or first shown column.
    GridPoint stepCol(GridPoint cur, int dir, bool wrap) const
    {
        const GridRect r = m_merges.cellRect(cur.row, cur.col);
        // Example: the current merge spans columns 3 to 5; Right searches forward from column 6
        // and Left backward from column 2, so the merge is crossed in one step.
        const int c = shownCol(dir > 0 ? r.right + 1 : r.left - 1, dir);
        // Using a shown row of the current rectangle means a sideways move out of a merge whose
        // top row is hidden still lands on a visible row.
        if (c >= 0)
            return land(shownRowOf(cur), c);
        if (!wrap)
            return cur;
        // Wrapping goes to the next shown row below the rectangle (above it for Left) at the first
        // or last shown column; at the grid's last shown row nothing moves.
        const int row = shownRow(dir > 0 ? r.bottom + 1 : r.top - 1, dir);
        if (row < 0)
            return cur;
        const int col = dir > 0 ? shownCol(m_b.firstDataCol(), 1) : shownCol(m_b.lastCol(), -1);
        return land(row, col);
    }

    GridPoint stepRow(GridPoint cur, int dir) const
    {
        const GridRect r = m_merges.cellRect(cur.row, cur.col);
        // Up and Down never wrap; at the first or last shown row the cell stays where it is.
        const int row = shownRow(dir > 0 ? r.bottom + 1 : r.top - 1, dir);
        return row < 0 ? cur : land(row, shownColOf(cur));
    }

    // Rows `steps` shown rows away; a step that would stay inside the current merge leaves it.
    GridPoint stepRows(GridPoint cur, int steps) const
    {
        const GridRect r = m_merges.cellRect(cur.row, cur.col);
        int row = m_rows.stepShown(cur.row, steps, m_b.firstDataRow(), m_b.lastRow());
        if (row < 0)
            return cur;
        // Example: merge rows 10 to 14, current row 10, a page of 3 reaches row 13, still inside;
        // the move goes to the first shown row after 14 instead, or back to the merge's top when
        // there is none.
        if (row >= r.top && row <= r.bottom) {
            const int beyond = steps > 0 ? shownRow(r.bottom + 1, 1) : shownRow(r.top - 1, -1);
            row = beyond >= 0 ? beyond : r.top;
        }
        return land(row, shownColOf(cur));
    }

    NavState scrolled(NavState s) const
    {
        const GridRect r = m_merges.cellRect(s.selection.current.row, s.selection.current.col);
        s.topRow = m_rows.scrollIntoView(s.topRow, r.bottom);
        s.topRow = m_rows.scrollIntoView(s.topRow, r.top);
        // In row-select mode the horizontal position is only normalised, not moved to follow the
        // current column.
        if (!rowSelect()) {
            s.leftCol = m_cols.scrollIntoView(s.leftCol, r.right);
            s.leftCol = m_cols.scrollIntoView(s.leftCol, r.left);
        } else {
            s.leftCol = m_cols.normalizeFirst(s.leftCol);
        }
        return s;
    }

    NavState moveTo(NavState s, GridPoint target, bool extend) const
    {
        // Shift extends the selection only with goRangeSelect; otherwise a shifted move selects
        // just the target cell.
        if (extend && rangeSelect())
            s.selection = extendSelection(s.selection, m_b, m_merges, target, rowSelect());
        else
            s.selection = selectCell(m_b, m_merges, target, rowSelect());
        return scrolled(s);
    }

    NavState settled(const NavState &state) const
    {
        if (!hasShownData())
            return state;
        NavState s = state;
        const GridPoint cur = s.selection.current;
        // The current cell is clamped into the data area, moved to the nearest shown row and
        // column searching forward first, then to its merge's top-left.
        const int row = nearestRow(std::clamp(cur.row, m_b.firstDataRow(), m_b.lastRow()), 1);
        const int col = nearestCol(std::clamp(cur.col, m_b.firstDataCol(), m_b.lastCol()), 1);
        const GridPoint settledCell = land(row, col);
        // A cell selection that would grow when expanded to whole merges cuts through a merge;
        // like a moved cell or one outside the rectangle, it is replaced by a single-cell
        // selection.
        const bool stale = s.selection.kind == SelectionKind::Cells
                && m_merges.expand(s.selection.rect) != s.selection.rect;
        if (settledCell != cur || stale || !s.selection.rect.contains(cur.row, cur.col))
            s.selection = selectCell(m_b, m_merges, settledCell, rowSelect());
        s.topRow = m_rows.normalizeFirst(s.topRow);
        s.leftCol = m_cols.normalizeFirst(s.leftCol);
        return s;
    }

    const AxisGeometry &cols() const { return m_cols; }
    const AxisGeometry &rows() const { return m_rows; }

private:
    const NavContext &m_c;
    const AxisGeometry &m_cols;
    const AxisGeometry &m_rows;
    const MergeIndex &m_merges;
    const GridBounds &m_b;
};

char lowerAscii(char c)
{
    // Only ASCII A to Z are folded, so Ctrl+C with Shift or Caps Lock still reaches the clipboard
    // commands; other bytes pass unchanged.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

NavState settledState(const NavState &state, const NavContext &context)
{
    return Mover(context).settled(state);
}

NavState scrolledToCurrent(const NavState &state, const NavContext &context)
{
    return Mover(context).scrolled(state);
}

GridPoint nextCell(const NavState &state, Key key, const NavContext &context)
{
    const Mover m(context);
    const GridPoint cur = state.selection.current;
    if (!m.hasShownData())
        return cur;
    // Up and Down never wrap, Tab always wraps, and Left, Right and Enter's sideways move wrap
    // only with isCellOnCycle; shift is not read, so Tab always moves right here.
    switch (key) {
    case Key::Left:
        return m.stepCol(cur, -1, context.isCellOnCycle);
    case Key::Right:
        return m.stepCol(cur, 1, context.isCellOnCycle);
    case Key::Up:
        return m.stepRow(cur, -1);
    case Key::Down:
        return m.stepRow(cur, 1);
    case Key::Tab:
        return m.stepCol(cur, 1, true);
    case Key::Enter:
        return context.enterKeyDown ? m.stepRow(cur, 1) : m.stepCol(cur, 1, context.isCellOnCycle);
    default:
        return cur;
    }
}

NavResult navigate(const NavState &state, const KeyPress &key, const NavContext &context)
{
    const Mover m(context);
    NavResult result;
    result.state = state;
    // Focus and clipboard keys mean the same on any grid.
    if (key.key == Key::Tab && !(context.options & goTabs)) {
        result.commands.push_back(key.shift() ? NavCommand::FocusPrevious : NavCommand::FocusNext);
        result.handled = true;
        return result;
    }
    if (key.key == Key::Escape) {
        result.commands.push_back(NavCommand::CancelCutCopy);
        result.handled = true;
        return result;
    }
    // Only one-byte texts qualify; Ctrl with any other letter returns unhandled and untouched.
    // Paste is the chain's fallback but is pushed only for 'v'.
    if (key.key == Key::Character && key.ctrl() && key.text.size() == 1) {
        const char c = lowerAscii(key.text[0]);
        const NavCommand command = c == 'c' ? NavCommand::Copy
                : c == 'x'                  ? NavCommand::Cut
                                            : NavCommand::Paste;
        if (c == 'c' || c == 'x' || c == 'v') {
            result.commands.push_back(command);
            result.handled = true;
        }
        return result;
    }
    if (!m.hasShownData())
        return result;

    // Every key below starts from the settled state, so even an unhandled key returns the settled
    // selection and scroll position.
    const NavState s = m.settled(state);
    const GridPoint cur = s.selection.current;
    // dir is -1 for Left, Up and PageUp and +1 for every other key; Tab and Enter do not use it.
    const int dir = key.key == Key::Left || key.key == Key::Up || key.key == Key::PageUp ? -1 : 1;
    result.handled = true;
    switch (key.key) {
    case Key::Left:
    case Key::Right:
        // Ctrl or row-select turns Left and Right into a one-column scroll; the current cell
        // stays.
        if (key.ctrl() || m.rowSelect()) {
            result.state = s;
            result.state.leftCol = m.cols().scrollBy(s.leftCol, dir);
        } else {
            result.state = m.moveTo(s, m.stepCol(cur, dir, context.isCellOnCycle), key.shift());
        }
        break;
    case Key::Up:
    case Key::Down:
        if (key.ctrl()) {
            result.state = s;
            result.state.topRow = m.rows().scrollBy(s.topRow, dir);
        } else {
            result.state = m.moveTo(s, m.stepRow(cur, dir), key.shift());
        }
        break;
    case Key::PageUp:
    case Key::PageDown:
        if (key.ctrl()) {
            // Ctrl+PageDown targets the last fully visible row and Ctrl+PageUp the first row on
            // screen, then searches back toward the view's inside for a shown row; with no such
            // row the state is only settled.
            const int row = dir > 0 ? m.rows().lastFullyVisible(s.topRow)
                                    : m.rows().normalizeFirst(s.topRow);
            const int target = row >= 0 ? m.nearestRow(row, -dir) : -1;
            result.state = target >= 0 ? m.moveTo(s, m.land(target, m.shownColOf(cur)), false) : s;
        } else {
            // A page is the fully visible row count from the current top, at least 1; with 20 such
            // rows PageDown scrolls by 20 and moves the cell 20 shown rows down.
            const int page = std::max(1, m.rows().fullyVisibleCount(s.topRow));
            NavState paged = s;
            paged.topRow = m.rows().scrollBy(s.topRow, dir * page);
            result.state = m.moveTo(paged, m.stepRows(cur, dir * page), false);
        }
        break;
    case Key::Home: {
        const int col = m.nearestCol(context.bounds.firstDataCol(), -1);
        // Ctrl+Home also goes to the first shown data row; plain Home keeps the current
        // rectangle's shown row.
        const int row =
                key.ctrl() ? m.nearestRow(context.bounds.firstDataRow(), -1) : m.shownRowOf(cur);
        result.state = m.moveTo(s, m.land(row, col), false);
        break;
    }
    case Key::End: {
        const int col = m.nearestCol(context.bounds.lastCol(), 1);
        // lastUsedRow comes from the caller and can lie outside the data area, so it is clamped
        // first; 0 becomes the first data row.
        const int lastUsed = std::clamp(
                context.lastUsedRow, context.bounds.firstDataRow(), context.bounds.lastRow());
        const int row = key.ctrl() ? m.nearestRow(lastUsed, 1) : m.shownRowOf(cur);
        result.state = m.moveTo(s, m.land(row, col), false);
        break;
    }
    case Key::F2:
        // F2 is handled even when editing is off; only the command is withheld.
        if (m.editingAllowed())
            result.commands.push_back(NavCommand::OpenEditor);
        result.state = s;
        break;
    case Key::Enter:
        if (m.editingAllowed()) {
            result.commands.push_back(NavCommand::OpenEditor);
            result.state = s;
        } else {
            // Without editing, Enter moves like nextCell from the settled state and never extends
            // the selection.
            result.state = m.moveTo(s, nextCell(s, Key::Enter, context), false);
        }
        break;
    case Key::Delete:
        // While pointModePending is set, Delete is swallowed: handled, but no command.
        if (m.editingAllowed() && !context.pointModePending)
            result.commands.push_back(NavCommand::Delete);
        result.state = s;
        break;
    case Key::Backspace:
    case Key::Character:
        result.state = s;
        // Unhandled when editing is off, Ctrl or Alt is held, or a character key carries no text;
        // Backspace opens the editor with an empty editorText.
        if (!m.editingAllowed() || key.ctrl() || key.alt()
                || (key.key == Key::Character && key.text.empty())) {
            result.handled = false;
            break;
        }
        result.commands.push_back(NavCommand::OpenEditorWithText);
        if (key.key == Key::Character)
            result.editorText = key.text;
        break;
    case Key::Tab:
        // With goTabs on, Tab moves inside the grid, Shift+Tab backward, both wrapping between
        // rows, and the selection is reset to the target.
        result.state = m.moveTo(s, m.stepCol(cur, key.shift() ? -1 : 1, true), false);
        break;
    default:
        result.state = s;
        result.handled = false;
        break;
    }
    return result;
}

} // namespace kesta::sheet
