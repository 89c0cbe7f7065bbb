// The in-place editor of a grid, without a window: which cell it edits, its kind and text,
// committing with the refusal messages, cancelling, point mode (building formula references by
// pointing at cells, also from a partner sheet) and the hooks of an edit line (the temporary
// window's, later the data-edit bar's). The widget shows the text and reports typing; this
// class decides.
//
// The editor's text is UTF-8, as the user sees it: byte 0x5C of a cell shows as "¥", and both
// "¥" and "\" store 0x5C. A text CP932 cannot hold is refused like any other input.
//
// States: closed -> open (open, beginEditFrom) -> closed by a successful commit, cancel or
// close. While open, point mode is pending when the text is a formula ending with "(", ",", an
// operator or a comparison character (in a sheet that allows references); pointing replaces the
// reference after the text as it was before pointing, until the user types again. A refused
// commit keeps the editor open on its cell with the refused text.
#pragma once

#include "sheet/grid_types.hpp"
#include "sheet/selection.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesta::sheet {

class ExtGrid;
struct KeyOutcome;

// Editor kinds: plain text, text with a list button, list only, text with an ellipsis button,
// ellipsis only.
enum class EditorKind { Text = 0, TextList = 1, ListOnly = 2, TextEllipsis = 3, EllipsisOnly = 4 };

// The text an editor shows for a cell text (CP932): "¥" for byte 0x5C, U+FFFD for bytes that
// are not CP932.
std::string editorTextOf(std::string_view cp932);
// The cell text (CP932) for an editor text: "¥" and "\" become 0x5C; nullopt when CP932 cannot
// hold the text.
std::optional<std::string> cellTextOf(std::string_view utf8);

// Whether a formula text being typed ends where a reference may follow: "(", the list
// separator, "& * + - / ^" or "< = >" (trailing blanks ignored).
bool endsForPointing(std::string_view text);

// Rows a drop-down list shows for a number of items: at most 20, one more than the items,
// two when empty.
int listBoxRows(int itemCount);

class EditController
{
public:
    explicit EditController(ExtGrid &grid);
    virtual ~EditController() = default;
    EditController(const EditController &) = delete;
    EditController &operator=(const EditController &) = delete;

    bool isEditing() const { return m_editing; }
    int row() const { return m_row; }
    int col() const { return m_col; }
    EditorKind kind() const { return m_kind; }
    bool canType() const;
    const std::string &text() const { return m_text; }
    // A refused text is held (the editor is open with it).
    bool hasRefusal() const { return m_hasRefusal; }
    // Point mode: a click on a cell adds its reference.
    bool isPointModePending() const;
    // A reference was added since the user last typed.
    bool isPointing() const { return m_pointing; }

    // Opens the editor on the grid's current cell when the grid, the cell and its edit kind
    // allow it; the text is `initial` (typed) or the cell's edit text. Already open: takes
    // `initial` as typed text.
    bool open(std::optional<std::string> initial = std::nullopt);
    // The user typed: the text replaces the editor's and ends pointing.
    bool setText(std::string utf8);
    // Stores the text. On success: onInputChange key 13, the row repainted, the undo step
    // closed, then the move of `move` (Enter: down or right by enterKeyDown; other keys as
    // the grid's navigation). On refusal: point mode for an incomplete formula in a sheet with
    // references, else the warning; the editor stays on its cell with the text.
    bool commit(const KeyPress &move = {});
    // Esc: drops the text (onInputChange key 27).
    void cancel();
    // Closes without storing and without events (the grid hides its editor).
    void close();
    // The editor lost the focus: commits unless point mode is pending, the focus went to the
    // editor's own popup or a commit is already running. A refusal asks for the focus back.
    bool focusLost(bool toOwnPopup = false);
    // Keys while editing: Enter, Esc, Up, Down, PgUp, PgDn and Tab; Shift+Enter and Shift+Up /
    // Down press the ellipsis of kinds 3 and 4. Other keys belong to the text.
    KeyOutcome editorKey(const KeyPress &key);

    // Point mode: a cell (its merge's top-left) or, extending from the first cell pointed at,
    // a range "first:last". `source` is this grid, or a detail sheet pointing into its partner's
    // editor (references "!A1", "!A1:!B3"). Raises onInputChange key 9. False when point mode is
    // not pending.
    bool pointAt(const ExtGrid &source, int row, int col, bool extend);

    // The list of a list editor (onListAssign) and choosing one of its items.
    std::vector<std::string> listItems();
    void chooseListItem(const std::string &utf8);
    // The ellipsis button: onEllipsisClick; a true status replaces the text, commits and moves
    // as Enter.
    bool ellipsisClick();

    // ---- Edit-line hooks ----
    // Address of the current cell ("A1").
    std::string currentAddress() const;
    // The editor's text while editing, else the current cell's edit text.
    std::string lineText() const;
    // Whether the current cell takes typed input.
    bool lineEditable() const;
    // Typing in the edit line: opens the editor when needed and mirrors the text.
    bool beginEditFrom(std::string utf8);
    // Enter in the edit line: commits and moves; without editing, moves as enterKeyDown says.
    bool acceptEdit();
    // Esc in the edit line.
    void cancelEdit();

    // The editor's text or the current cell's changed (for the edit line).
    std::function<void(const std::string &utf8)> onTextChanged;
    // The editor opened (true) or closed (false).
    std::function<void(bool open)> onEditorShown;
    // A refusal after a focus loss: the editor wants the focus back.
    std::function<void()> onFocusRequest;

private:
    bool openAt(int row, int col, std::optional<std::string> initial);
    void finish();
    void raiseInputChange(int key, const std::string &cellText);
    void showRefusal(int code);
    void notifyPointMode();
    void moveAfter(const KeyPress &move);
    EditorKind kindAt(int row, int col) const;

    ExtGrid &m_grid;
    bool m_editing = false;
    int m_row = -1;
    int m_col = -1;
    EditorKind m_kind = EditorKind::Text;
    std::string m_text;
    bool m_hasRefusal = false;
    bool m_committing = false;
    bool m_pointing = false;
    bool m_pendingShown = false;
    std::string m_pointBase; // the text before pointing
    const ExtGrid *m_pointSource = nullptr;
    GridPoint m_pointFirst; // first cell pointed at since the last typing
};

} // namespace kesta::sheet
