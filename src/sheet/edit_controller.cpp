// In-place editing: opening rules, commit and refusal, cancel, focus loss, point mode and the
// edit-line hooks.
#include "sheet/edit_controller.hpp"

#include "sheet/ext_grid.hpp"
#include "sheet/formula_lexer.hpp"
#include "sheet/sheet_messages.hpp"

#include "base/cp932.hpp"

#include <algorithm>

namespace kesta::sheet {

namespace {

constexpr std::string_view kYen = "\xC2\xA5"; // U+00A5
constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD
// Values passed as the key argument of onInputChange: after pointing in a reference, after a
// successful commit and after a cancel.
constexpr int kKeyPointed = 9;
constexpr int kKeyCommitted = 13;
constexpr int kKeyCancelled = 27;

// Only the byte 0x5C is replaced. UTF-8 multibyte sequences never contain that byte, so every
// backslash in the input is a real one.
std::string yenForBackslash(std::string utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        if (c == '\\')
            out += kYen;
        else
            out += c;
    }
    return out;
}

// Works with endsForPointing to decide point mode: "=SUM(" qualifies, while "SUM(" does not,
// because it lacks the leading sign.
bool startsFormula(std::string_view text)
{
    return !text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-');
}

} // namespace

// The whole text is converted in one go when possible. The character-by-character path runs only
// after that fails, so one damaged character does not blank the rest.
std::string editorTextOf(std::string_view cp932)
{
    if (auto whole = base::cp932ToUtf8(cp932))
        return yenForBackslash(std::move(*whole));
    // Damaged text: convert what can be converted, character by character.
    std::string out;
    // Each step advances by the length base::charLength reports for the byte at pos, so a
    // multibyte character is converted as a unit. A unit that still fails becomes one U+FFFD.
    for (std::size_t pos = 0; pos < cp932.size();) {
        const std::size_t len = base::charLength(cp932, pos);
        const auto one = base::cp932ToUtf8(cp932.substr(pos, len));
        out += one ? yenForBackslash(*one) : std::string(kReplacement);
        pos += len;
    }
    return out;
}

// This is the reverse of editorTextOf: each yen sign turns into byte 0x5C before the CP932
// conversion, and a typed backslash is copied through unchanged, so both store the same byte.
std::optional<std::string> cellTextOf(std::string_view utf8)
{
    std::string plain;
    plain.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        // substr clips at the end of the text, so a lone trailing byte is compared safely and is
        // then copied by the else branch.
        if (utf8.substr(i, kYen.size()) == kYen) {
            plain += '\\';
            i += kYen.size();
        } else {
            plain += utf8[i++];
        }
    }
    return base::utf8ToCp932(plain);
}

bool endsForPointing(std::string_view text)
{
    std::size_t end = text.size();
    // Trailing blanks are skipped first, so "=A1+ " counts as ending with "+". An empty or
    // all-blank text returns false.
    while (end > 0 && isWhiteChar(text[end - 1]))
        --end;
    if (end == 0)
        return false;
    const char c = text[end - 1];
    return c == '(' || c == kListSeparator || isOperatorChar(c) || isComparisonChar(c);
}

int listBoxRows(int itemCount)
{
    // For example, 0 items give 2 rows, 5 items give 6 rows, and 30 items are capped at 20.
    if (itemCount <= 0)
        return 2;
    return std::min(itemCount + 1, 20);
}

EditController::EditController(ExtGrid &grid) : m_grid(grid) { }

bool EditController::canType() const
{
    // Only list-only and ellipsis-only editors refuse typing. Their text comes from the cell, a
    // chosen list item or the ellipsis result.
    return m_kind != EditorKind::ListOnly && m_kind != EditorKind::EllipsisOnly;
}

bool EditController::isPointModePending() const
{
    // Pending needs three things: an open editor, a grid whose referenceMode is non-zero, and a
    // typing kind. Then either a reference was already pointed in, so further clicks replace it,
    // or the text is a formula ending for pointing, as in "=A1+" but not "=A1".
    if (!m_editing || m_grid.referenceMode() == 0 || !canType())
        return false;
    return m_pointing || (startsFormula(m_text) && endsForPointing(m_text));
}

EditorKind EditController::kindAt(int row, int col) const
{
    // Without an onInplaceKind handler, or when the handler returns a value outside 0..4, the cell
    // gets a plain text editor.
    if (!m_grid.onInplaceKind)
        return EditorKind::Text;
    const int kind = m_grid.onInplaceKind(m_grid, row, col);
    return kind >= 0 && kind <= 4 ? static_cast<EditorKind>(kind) : EditorKind::Text;
}

bool EditController::open(std::optional<std::string> initial)
{
    // On an open editor, a typed text goes through setText, which refuses kinds without typing.
    // With no text, success is reported and nothing changes.
    if (m_editing) {
        if (initial)
            return setText(std::move(*initial));
        return true;
    }
    return openAt(m_grid.currentRow(), m_grid.currentCol(), std::move(initial));
}

bool EditController::openAt(int row, int col, std::optional<std::string> initial)
{
    // If any check fails, every field keeps its value and no callback fires.
    if (!m_grid.bounds().isData(row, col) || !m_grid.canEditShow() || !m_grid.canEditCell(row, col))
        return false;
    const std::string cellText = m_grid.getEditText(row, col);
    if (m_grid.editKind(row, col, true, cellText) == 0)
        return false;
    // A refusal held for another cell is dropped, so a held text only reopens on the cell that
    // refused it.
    if (m_hasRefusal && (row != m_row || col != m_col))
        m_hasRefusal = false;
    m_kind = kindAt(row, col);
    if (m_hasRefusal) {
        // The held text wins over anything else.
    } else if (initial && canType()) {
        m_text = std::move(*initial);
    } else {
        // The cell's stored text is shown here, also when an initial text was given to a kind that
        // cannot type.
        m_text = editorTextOf(cellText);
    }
    m_row = row;
    m_col = col;
    m_editing = true;
    m_pointing = false;
    m_pointSource = nullptr;
    m_grid.editingChanged(true);
    if (onEditorShown)
        onEditorShown(true);
    if (onTextChanged)
        onTextChanged(m_text);
    m_grid.invalidateCell(row, col);
    // The opened text may already be a formula ending for pointing, such as an initial "=SUM(", so
    // the pending state is announced right away.
    notifyPointMode();
    return true;
}

bool EditController::setText(std::string utf8)
{
    if (!m_editing || !canType())
        return false;
    // Typing ends pointing. With the flag cleared, the next pointAt captures this new text as its
    // base instead of replacing the old reference.
    m_pointing = false;
    m_pointSource = nullptr;
    if (utf8 != m_text) {
        m_text = std::move(utf8);
        if (onTextChanged)
            onTextChanged(m_text);
    }
    notifyPointMode();
    return true;
}

void EditController::notifyPointMode()
{
    const bool pending = isPointModePending();
    // pointModeChanged is raised only when the pending state flips. A run of keystrokes with the
    // same state, like "=A" then "=AB", sends no extra notifications.
    if (pending != m_pendingShown) {
        m_pendingShown = pending;
        m_grid.pointModeChanged();
    }
}

void EditController::raiseInputChange(int key, const std::string &cellText)
{
    // m_row and m_col survive finish, so calls made after closing still name the cell just edited.
    if (m_grid.onInputChange)
        m_grid.onInputChange(m_grid, m_row, m_col, key, cellText);
}

void EditController::showRefusal(int code)
{
    base::MessageService *messages = m_grid.messageService();
    // Nothing is shown without a message service. A message that fails CP932 conversion shows as
    // an empty text.
    if (!messages)
        return;
    const auto text = base::cp932ToUtf8(refusalMessage(code));
    messages->show(base::MessageKind::Warning, base::MessageButtons::Ok, text.value_or(""));
}

void EditController::finish()
{
    // Editing, refusal and pointing are cleared, but m_row and m_col are kept. raiseInputChange
    // reads them after this returns.
    m_editing = false;
    m_hasRefusal = false;
    m_pointing = false;
    m_pointSource = nullptr;
    m_grid.editingChanged(false);
    if (onEditorShown)
        onEditorShown(false);
    m_grid.invalidateCell(m_row, m_col);
    notifyPointMode();
    // lineText now returns the current cell's stored text rather than the editor's, so an edit
    // line shows the stored value.
    if (onTextChanged)
        onTextChanged(lineText());
}

bool EditController::commit(const KeyPress &move)
{
    // Not editing counts as success. A nested call while a commit runs returns false, so one text
    // is never stored twice.
    if (!m_editing)
        return true;
    if (m_committing)
        return false;
    m_committing = true;
    // A text CP932 cannot hold gives nullopt and is refused without asking the grid.
    const std::optional<std::string> cellText = cellTextOf(m_text);
    const bool stored = cellText && m_grid.commitEdit(m_col, m_row, true, *cellText);
    if (!stored) {
        // -1 marks a text that could not be converted; otherwise the grid supplies its refusal
        // code.
        const int code = cellText ? m_grid.editRefusal() : -1;
        // With m_hasRefusal set and the editor still open, a reopen of this cell keeps the refused
        // text instead of loading the cell's.
        m_hasRefusal = true;
        m_pointing = false;
        m_pointSource = nullptr;
        // The grid returns to the edited cell, whatever started the commit.
        if (m_grid.currentRow() != m_row || m_grid.currentCol() != m_col)
            m_grid.setCurrentCell(m_row, m_col);
        // Code 1 in a grid with a non-zero referenceMode shows no warning, and the editor stays
        // open. Every other code, including -1, shows the warning.
        if (!(code == 1 && m_grid.referenceMode() != 0))
            showRefusal(code);
        notifyPointMode();
        m_committing = false;
        return false;
    }
    const int row = m_row;
    const int col = m_col;
    finish();
    raiseInputChange(kKeyCommitted, *cellText);
    m_grid.invalidateRow(row);
    m_grid.closeUndoStep(row, col);
    // m_committing is cleared before the move, so an editor opened by the move can commit again.
    m_committing = false;
    moveAfter(move);
    return true;
}

void EditController::moveAfter(const KeyPress &move)
{
    // Key::None leaves the current cell. Enter computes the next cell from the navigation state
    // and merges, and any other key is replayed through keyDown.
    if (move.key == Key::None)
        return;
    if (move.key == Key::Enter) {
        const MergeIndex merges = m_grid.mergeIndex();
        const GridPoint next = nextCell(
                m_grid.navState(), Key::Enter, m_grid.navContext(m_grid.geometry(), merges));
        m_grid.setCurrentCell(next.row, next.col);
        return;
    }
    m_grid.keyDown(move);
}

void EditController::cancel()
{
    if (!m_editing)
        return;
    // The stored edit text is read before finish and passed with the cancel key, so listeners get
    // the cell's unchanged text, not the dropped editor text.
    const std::string cellText = m_grid.getEditText(m_row, m_col);
    finish();
    raiseInputChange(kKeyCancelled, cellText);
}

void EditController::close()
{
    if (m_editing)
        finish();
}

bool EditController::focusLost(bool toOwnPopup)
{
    // Returns true when nothing needs storing now. It returns false only for a refused commit,
    // after onFocusRequest asks for the focus back.
    if (!m_editing || m_committing || toOwnPopup || isPointModePending())
        return true;
    const bool stored = commit();
    if (!stored && onFocusRequest)
        onFocusRequest();
    return stored;
}

KeyOutcome EditController::editorKey(const KeyPress &key)
{
    KeyOutcome out;
    // handled stays false when not editing and for unlisted keys, leaving them to the text widget.
    if (!m_editing)
        return out;
    const bool ellipsisKind =
            m_kind == EditorKind::TextEllipsis || m_kind == EditorKind::EllipsisOnly;
    switch (key.key) {
    case Key::Enter:
        out.handled = true;
        // Shift+Enter on an ellipsis kind presses the ellipsis; any other Enter commits and moves
        // as Enter.
        if (key.shift() && ellipsisKind)
            ellipsisClick();
        else
            commit(KeyPress { Key::Enter, 0, {} });
        return out;
    case Key::Escape:
        out.handled = true;
        cancel();
        return out;
    case Key::Up:
    case Key::Down:
        if (key.shift() && ellipsisKind) {
            out.handled = true;
            ellipsisClick();
            return out;
        }
        // These open the drop-down list of list editors (the widget's part).
        if (m_kind == EditorKind::ListOnly || (m_kind == EditorKind::TextList && !key.shift()))
            return out;
        // Up and Down not taken by the list or the ellipsis behave like the paging keys.
        [[fallthrough]];
    case Key::PageUp:
    case Key::PageDown:
        out.handled = true;
        // The key is replayed to the grid, with its modifiers cleared, only after a successful
        // commit. handled is forced true afterwards, so a refused commit still consumes the key.
        if (commit())
            out = m_grid.keyDown(KeyPress { key.key, 0, {} });
        out.handled = true;
        return out;
    case Key::Tab:
        out.handled = true;
        // Unlike the paging keys, Tab reaches the grid with its modifiers.
        if (commit())
            out = m_grid.keyDown(key);
        out.handled = true;
        return out;
    default:
        return out;
    }
}

bool EditController::pointAt(const ExtGrid &source, int row, int col, bool extend)
{
    // The text becomes the base saved at the first pointing plus one reference. An extended click
    // replaces that reference with "first:last" instead of appending a second one.
    if (!isPointModePending())
        return false;
    const MergeIndex merges = source.mergeIndex();
    if (!source.bounds().isData(row, col))
        return false;
    // The base is captured only at the first pointing since typing, so later clicks replace the
    // previous reference rather than piling up.
    if (!m_pointing)
        m_pointBase = m_text;
    GridRect range;
    // Extending needs an earlier pointing in the same source grid. Otherwise the click starts
    // again from the clicked merge's top-left.
    if (extend && m_pointing && m_pointSource == &source) {
        range = merges.expand(normalizedRect(m_pointFirst.row, m_pointFirst.col, row, col));
    } else {
        m_pointFirst = merges.topLeft(row, col);
        range = merges.cellRect(row, col);
    }
    const bool partner = &source != &m_grid;
    // References taken from another grid use RefKind::Tab; references from this grid are plain.
    const RefKind kind = partner ? RefKind::Tab : RefKind::Plain;
    std::string reference = source.referenceText(range.top, range.left, kind, m_row);
    const GridRect *single = merges.find(range.top, range.left);
    // A range that is exactly one merged area counts as one cell, so it yields a single reference
    // rather than "first:last".
    const bool oneCell = (range.left == range.right && range.top == range.bottom)
            || (single && *single == range);
    if (!oneCell)
        reference += ":" + source.referenceText(range.bottom, range.right, kind, m_row);
    // An empty reference returns false with the text and the pointing flags unchanged.
    if (reference.empty())
        return false;
    m_pointing = true;
    m_pointSource = &source;
    std::string text = m_pointBase + editorTextOf(reference);
    // A drag over the same cell again changes nothing and raises nothing.
    if (text != m_text) {
        m_text = std::move(text);
        if (onTextChanged)
            onTextChanged(m_text);
        // Listeners get the CP932 form of the text; a text that cannot be converted is reported as
        // empty.
        raiseInputChange(kKeyPointed, cellTextOf(m_text).value_or(std::string()));
    }
    notifyPointMode();
    return true;
}

std::vector<std::string> EditController::listItems()
{
    std::vector<std::string> items;
    // The list exists only through onListAssign filling the vector. A closed editor or a missing
    // handler gives an empty list.
    if (m_editing && m_grid.onListAssign)
        m_grid.onListAssign(m_grid, items, m_row, m_col);
    return items;
}

void EditController::chooseListItem(const std::string &utf8)
{
    if (!m_editing)
        return;
    // The chosen item replaces the text without a commit, then onGridBtnClick is raised for the
    // edited cell.
    m_pointing = false;
    m_text = utf8;
    if (onTextChanged)
        onTextChanged(m_text);
    if (m_grid.onGridBtnClick)
        m_grid.onGridBtnClick(m_grid, m_row, m_col);
    notifyPointMode();
}

bool EditController::ellipsisClick()
{
    if (!m_editing || !m_grid.onEllipsisClick)
        return false;
    bool status = false;
    const std::string text = m_grid.onEllipsisClick(m_grid, m_row, m_col, status);
    // With a false status, the text and the editor stay as they were.
    if (!status)
        return false;
    m_pointing = false;
    m_text = editorTextOf(text);
    if (onTextChanged)
        onTextChanged(m_text);
    return commit(KeyPress { Key::Enter, 0, {} });
}

std::string EditController::currentAddress() const
{
    const int row = m_grid.currentRow();
    const int col = m_grid.currentCol();
    std::string address = m_grid.referenceText(row, col, RefKind::Plain, row);
    // When the grid gives no reference text, a data cell falls back to a one-based address counted
    // after the fixed rows and columns. With one fixed row and one fixed column, cell (3, 2) gives
    // columnLetters(2) followed by "3".
    if (address.empty() && m_grid.bounds().isData(row, col))
        address = columnLetters(col - m_grid.fixedCols() + 1)
                + std::to_string(row - m_grid.fixedRows() + 1);
    return editorTextOf(address);
}

std::string EditController::lineText() const
{
    if (m_editing)
        return m_text;
    const int row = m_grid.currentRow();
    const int col = m_grid.currentCol();
    // When not editing, a current cell outside the data area gives an empty line.
    if (!m_grid.bounds().isData(row, col))
        return {};
    return editorTextOf(m_grid.getEditText(row, col));
}

bool EditController::lineEditable() const
{
    // Repeats openAt's data-cell, canEditCell and editKind checks, then rejects the kinds that
    // cannot type.
    if (m_editing)
        return canType();
    const int row = m_grid.currentRow();
    const int col = m_grid.currentCol();
    if (!m_grid.bounds().isData(row, col) || !m_grid.canEditCell(row, col))
        return false;
    // The edit line speaks for the grid: the grid's focus is not asked for.
    if (!m_grid.hasOption(goEditing) || !m_grid.canEditSheet(true))
        return false;
    if (m_grid.editKind(row, col, true, m_grid.getEditText(row, col)) == 0)
        return false;
    const EditorKind kind = kindAt(row, col);
    return kind != EditorKind::ListOnly && kind != EditorKind::EllipsisOnly;
}

bool EditController::beginEditFrom(std::string utf8)
{
    if (m_editing)
        return setText(std::move(utf8));
    if (!lineEditable())
        return false;
    // The edit line speaks for the grid, which need not have the focus.
    const bool focused = m_grid.focused();
    // The focus is forced on only around openAt. The earlier focus state is restored whether or
    // not the open succeeded.
    m_grid.setFocused(true);
    const bool opened = openAt(m_grid.currentRow(), m_grid.currentCol(), std::move(utf8));
    m_grid.setFocused(focused);
    return opened;
}

bool EditController::acceptEdit()
{
    if (m_editing)
        return commit(KeyPress { Key::Enter, 0, {} });
    // Without an editor, Enter in the edit line only moves the current cell and always reports
    // success.
    moveAfter(KeyPress { Key::Enter, 0, {} });
    return true;
}

void EditController::cancelEdit()
{
    cancel();
}

} // namespace kesta::sheet
