// Keyboard navigation of a grid that is not editing, as a pure function: the selection and
// scroll position, a key with its modifiers and a view of the grid go in; the new selection and
// scroll position and the commands the grid carries out (open the editor, delete, clipboard,
// focus) come out. Nothing here touches a grid.
//
// Every move lands on a shown cell: the nearest one in the move's direction, else the nearest
// one back; with no shown data row or column the keys move nothing.
#pragma once

#include "sheet/grid_geometry.hpp"
#include "sheet/grid_types.hpp"
#include "sheet/selection.hpp"

#include <string>
#include <vector>

namespace kesta::sheet {

struct NavState
{
    Selection selection;
    int topRow = 0; // first scrolling row on screen
    int leftCol = 0; // first scrolling column on screen
    friend bool operator==(const NavState &, const NavState &) = default;
};

struct NavContext
{
    const GridGeometry *geometry = nullptr;
    const MergeIndex *merges = nullptr;
    GridBounds bounds;
    GridOptions options = goRangeSelect;
    bool isCellOnCycle = false;
    bool enterKeyDown = false;
    bool pointModePending = false;
    int lastUsedRow = 0;
};

enum class NavCommand {
    OpenEditor, // with the cell's edit text
    OpenEditorWithText, // with NavResult::editorText
    Delete, // clear the selection's values
    CancelCutCopy,
    Copy,
    Cut,
    Paste,
    FocusNext, // Tab without goTabs: the next widget
    FocusPrevious,
};

struct NavResult
{
    NavState state;
    std::vector<NavCommand> commands;
    std::string editorText;
    bool handled = false; // false: the key means nothing to the grid
};

NavResult navigate(const NavState &state, const KeyPress &key, const NavContext &context);

// Where the current cell goes with a plain move (no selection change): the arrows, Tab
// (left/right wrapping to the neighbouring row) and Enter's move. Used after a commit.
GridPoint nextCell(const NavState &state, Key key, const NavContext &context);

// The same state with the current cell made shown (nearest shown row and column), outside any
// merge but its top-left, and inside the data area; unchanged when nothing is shown.
NavState settledState(const NavState &state, const NavContext &context);

// Scrolls so that the rectangle of the current cell (its merge) is in view where it fits.
NavState scrolledToCurrent(const NavState &state, const NavContext &context);

} // namespace kesta::sheet
