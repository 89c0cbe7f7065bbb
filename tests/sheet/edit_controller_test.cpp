// In-place editing on a spreadsheet: opening rules, commits and their refusal messages, point
// mode (clicks, drags, Shift, merges, a detail sheet pointing into its partner's editor),
// cancel, focus loss without loops of message boxes, Delete, the ellipsis, the yen sign and
// the edit-line hooks.
#include "sheet/edit_controller.hpp"

#include "sheet/sheet.hpp"

#include "grid_test_support.hpp"
#include "sheet_test_support.hpp"

#include "base/messages.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kesta::sheet {
namespace {

using test::cp932;
using test::press;

// Warning text that a refused commit is expected to show when the input cannot be stored:
// malformed formulas, a character the sheet cannot hold and an over-long text all expect it below.
constexpr const char *kInvalid = "入力値に誤りがあります。";
// Warning text expected when a formula reads the very cell it is typed into, as "=A1" typed into
// A1.
constexpr const char *kCircular = "循環参照しています。";

// One call of onInputChange as the fixture records it; the defaulted equality lets whole vectors
// of calls be compared at once.
struct InputChange
{
    int row;
    int col;
    // Key value the sheet reports with the change; the tests below expect 13 for an Enter commit,
    // 9 for each pointing step, 27 for Escape and 46 for Delete.
    int key;
    std::string value;
    friend bool operator==(const InputChange &, const InputChange &) = default;
};

// A title sheet (three fixed rows and columns) on screen with a scripted message service.
class EditFixture : public ::testing::Test
{
protected:
    // Each test starts with `sheet` prepared; tests that need a fresh or second sheet call prepare
    // on it themselves.
    void SetUp() override { prepare(sheet); }

    // All prepared sheets share this fixture's message service and its `changes` log, so calls
    // from a partner sheet land in the same vector; the viewport size gives cells pixel geometry
    // for the click helpers.
    void prepare(Sheet &s)
    {
        configureTitleSheet(s);
        s.setOptions(goEditing | goRangeSelect);
        s.setFocused(true);
        s.setMessageService(&messages);
        s.setViewportSize(1200, 800);
        s.onInputChange = [this](ExtGrid &, int row, int col, int key, const std::string &value) {
            changes.push_back({ row, col, key, value });
        };
    }

    // Grid position of "A1"-style data coordinates.
    static int row(int dataRow) { return dataRow + 2; }
    // Both helpers add 2, so data row or column 1 becomes grid index 3, the first one after the
    // three fixed ones.
    static int col(int dataCol) { return dataCol + 2; }

    // The middle of a cell on screen.
    static std::pair<int, int> centre(const ExtGrid &g, int r, int c)
    {
        // Uses the cell's pixel rectangle, so the cell must lie inside the viewport set in
        // prepare; integer halving picks the middle pixel.
        const base::Rect p = g.cellGeometry(r, c).pixels;
        return { (p.left + p.right) / 2, (p.top + p.bottom) / 2 };
    }
    // Press and release at the same point, so a click never counts as a drag; `mods` reaches only
    // the press.
    static void click(ExtGrid &g, int r, int c, unsigned mods = 0)
    {
        const auto [x, y] = centre(g, r, c);
        g.pointerPress(x, y, mods);
        g.pointerRelease(x, y);
    }
    // The press cell anchors the range and the release cell ends it.
    static void drag(ExtGrid &g, int r1, int c1, int r2, int c2)
    {
        const auto [x1, y1] = centre(g, r1, c1);
        const auto [x2, y2] = centre(g, r2, c2);
        g.pointerPress(x1, y1, 0);
        g.pointerMove(x2, y2);
        g.pointerRelease(x2, y2);
    }

    // Types a text into the current cell as the widget would and presses Enter.
    void type(Sheet &s, const std::string &utf8) { ASSERT_TRUE(s.editor().open(utf8)); }

    // Besides collecting the texts, checks that every recorded box was a warning with only an OK
    // button.
    std::vector<std::string> shownTexts() const
    {
        std::vector<std::string> out;
        for (const auto &m : messages.shown()) {
            EXPECT_EQ(m.kind, base::MessageKind::Warning);
            EXPECT_EQ(m.buttons, base::MessageButtons::Ok);
            out.push_back(m.text);
        }
        return out;
    }

    Sheet sheet;
    // Records each box instead of showing it; tests clear it between cases so that only the
    // current case's boxes are counted.
    base::ScriptedMessages messages;
    std::vector<InputChange> changes;
};

// A formula that stops where an operand or argument is still expected ("=1/", "=SUM(") starts
// point mode without a box; every other refused text warns once. Each case runs on a fresh sheet
// so no refusal or pending state carries over.
TEST_F(EditFixture, RefusedCommitsWarnOrStartPointMode)
{
    struct Case
    {
        int sheetReference;
        const char *text;
        const char *message; // nullptr: no message, point mode
    };
    const Case cases[] = {
        { 1, "=1/", nullptr }, { 1, "=SUM(", nullptr }, { 1, "=SUM(1", kInvalid },
        { 1, "=1+*2", kInvalid }, { 0, "=1/", kInvalid }, { 1, "😀", kInvalid },
        { 1, "=A1", kCircular }, // typed into A1
    };
    for (const Case &c : cases) {
        Sheet s;
        prepare(s);
        messages.clear();
        // With sheet reference 0 the same "=1/" is refused with a warning instead of starting
        // point mode.
        s.setSheetReference(c.sheetReference);
        // A1 holds "7" so that every case can check that the refused commit left it unchanged.
        s.setCellText(row(1), col(1), "7");
        s.setCurrentCell(row(1), col(1));
        type(s, c.text);
        EXPECT_FALSE(s.editor().commit(press(Key::Enter))) << c.text;
        // The cell is unchanged, the editor stays on it with the refused text.
        EXPECT_EQ(s.cellInputText(row(1), col(1)), "7") << c.text;
        EXPECT_TRUE(s.editor().isEditing());
        EXPECT_EQ(s.editor().text(), c.text);
        EXPECT_TRUE(s.editor().hasRefusal());
        EXPECT_EQ(s.currentRow(), row(1));
        EXPECT_EQ(s.currentCol(), col(1));
        if (c.message) {
            EXPECT_EQ(shownTexts(), std::vector<std::string> { c.message }) << c.text;
            EXPECT_FALSE(s.editor().isPointModePending());
        } else {
            EXPECT_TRUE(messages.shown().empty()) << c.text;
            EXPECT_TRUE(s.editor().isPointModePending()) << c.text;
        }
    }
}

TEST_F(EditFixture, EveryStoreRefusalWarns)
{
    // The hook refuses only "no"; the 3000-character text passes the hook and is still refused,
    // and each refusal shows exactly one warning while A1 stays empty.
    sheet.onUpdateCells = [](Sheet &, int, int, std::string &text, int) { return text != "no"; };
    type(sheet, "no");
    EXPECT_FALSE(sheet.editor().commit());
    type(sheet, std::string(3000, 'x'));
    EXPECT_FALSE(sheet.editor().commit());
    EXPECT_EQ(shownTexts(), (std::vector<std::string> { kInvalid, kInvalid }));
    EXPECT_EQ(sheet.cellKind(row(1), col(1)), CellKind::Empty);
}

TEST_F(EditFixture, CommitStoresRaisesAndMoves)
{
    std::vector<int> repaintedRows;
    // Keeps only whole-row invalidations: column -1 together with a row of zero or more.
    sheet.onInvalidate = [&](int r, int c) {
        if (c == -1 && r >= 0)
            repaintedRows.push_back(r);
    };
    sheet.setCurrentCell(row(1), col(1));
    type(sheet, "12");
    EXPECT_TRUE(sheet.editor().commit(press(Key::Enter)));
    EXPECT_EQ(sheet.cellValue(row(1), col(1)), 12);
    // Exactly one change is reported: the committed cell, key 13 and the typed text.
    EXPECT_EQ(changes, (std::vector<InputChange> { { row(1), col(1), 13, "12" } }));
    EXPECT_NE(std::find(repaintedRows.begin(), repaintedRows.end(), row(1)), repaintedRows.end());
    EXPECT_FALSE(sheet.editor().isEditing());
    // Without EnterKeyDown, Enter moves one column to the right: col(1) to col(2).
    EXPECT_EQ(sheet.currentCol(), col(2)); // right without EnterKeyDown

    sheet.setEnterKeyDown(true);
    // A character key opens the editor with that character as its whole text.
    sheet.keyDown(press(Key::Character, 0, "5"));
    EXPECT_EQ(sheet.editor().text(), "5");
    sheet.keyDown(press(Key::Enter));
    EXPECT_EQ(sheet.cellValue(row(1), col(2)), 5);
    EXPECT_EQ(sheet.currentRow(), row(2));

    // Up, PgDn and Tab commit and move like the grid's keys.
    sheet.keyDown(press(Key::Character, 0, "6"));
    // Up commits 6 into row(2) and then moves back up to row(1).
    sheet.keyDown(press(Key::Up));
    EXPECT_EQ(sheet.cellValue(row(2), col(2)), 6);
    EXPECT_EQ(sheet.currentRow(), row(1));
    // Tab commits and moves right only once goTabs is among the options.
    sheet.setOptions(goEditing | goRangeSelect | goTabs);
    sheet.keyDown(press(Key::Character, 0, "8"));
    sheet.keyDown(press(Key::Tab));
    EXPECT_EQ(sheet.cellValue(row(1), col(2)), 8);
    EXPECT_EQ(sheet.currentCol(), col(3));

    // A refused commit does not move.
    sheet.keyDown(press(Key::Character, 0, "=SUM(1"));
    // "=SUM(1" is refused, so Down neither moves the current cell nor closes the editor.
    sheet.keyDown(press(Key::Down));
    EXPECT_EQ(sheet.currentRow(), row(1));
    EXPECT_TRUE(sheet.editor().isEditing());
}

// Each click or drag replaces the reference typed after the operator instead of adding to it, so
// the text keeps "=A1+" plus only the last pointed cell or range.
TEST_F(EditFixture, PointingBuildsReferences)
{
    sheet.setCurrentCell(row(1), col(2));
    type(sheet, "=A1+");
    click(sheet, row(2), col(2));
    EXPECT_EQ(sheet.editor().text(), "=A1+B2");
    click(sheet, row(3), col(3));
    EXPECT_EQ(sheet.editor().text(), "=A1+C3");
    drag(sheet, row(3), col(3), row(4), col(4));
    EXPECT_EQ(sheet.editor().text(), "=A1+C3:D4");
    // One change per pointing step (two clicks and a drag), each with key 9; the last one carries
    // the full text.
    ASSERT_EQ(changes.size(), 3u);
    for (const InputChange &c : changes)
        EXPECT_EQ(c.key, 9);
    EXPECT_EQ(changes.back().value, "=A1+C3:D4");
    // Pointing never moved the selection.
    EXPECT_EQ(sheet.currentRow(), row(1));

    // Shift+click makes a range from the first cell pointed at.
    click(sheet, row(5), col(2));
    // Shift takes B5, the cell pointed at just before, as the anchor, giving B5:D7.
    click(sheet, row(7), col(4), ModShift);
    EXPECT_EQ(sheet.editor().text(), "=A1+B5:D7");

    // A merge gives its top-left cell.
    sheet.merges().add(MergeItem { col(6), row(6), col(7), row(8) });
    click(sheet, row(7), col(7));
    EXPECT_EQ(sheet.editor().text(), "=A1+F6");

    // Typing ends pointing; the new text points again from its end.
    sheet.editor().setText("=A1+F6*");
    click(sheet, row(9), col(1));
    EXPECT_EQ(sheet.editor().text(), "=A1+F6*A9");
    // A text ending in a reference leaves no point mode pending.
    sheet.editor().setText("=A1+F6*A9");
    EXPECT_FALSE(sheet.editor().isPointModePending());

    // A click without point mode commits and selects.
    sheet.setCellText(row(9), col(1), "2");
    sheet.setCellText(row(6), col(6), "3");
    // With nothing pending, the click commits B1's formula and makes A10 the current cell.
    click(sheet, row(10), col(1));
    EXPECT_FALSE(sheet.editor().isEditing());
    EXPECT_EQ(sheet.cellInputText(row(1), col(2)), "=A1+F6*A9");
    EXPECT_EQ(sheet.currentRow(), row(10));
}

// The detail sheet (draw mode 1, reference 3) names the title sheet as its tab sheet, and the
// title sheet is configured with it as partner; an open "=SUM(" on the title sheet lets clicks on
// the detail sheet write "!"-prefixed references into the title sheet's editor.
TEST_F(EditFixture, DetailSheetPointsIntoItsPartnersEditor)
{
    Sheet detail;
    prepare(detail);
    detail.setGridDrawMode(1);
    detail.setSheetReference(3);
    detail.setTabSheet(&sheet);
    configureTitleSheet(sheet, &detail);
    sheet.setCurrentCell(row(2), col(2));
    type(sheet, "=SUM(");
    EXPECT_TRUE(detail.pointModeShown());
    click(detail, row(1), col(1));
    EXPECT_EQ(sheet.editor().text(), "=SUM(!A1");
    drag(detail, row(1), col(1), row(3), col(2));
    EXPECT_EQ(sheet.editor().text(), "=SUM(!A1:!B3");
    EXPECT_EQ(changes.back().key, 9);
    // While pointing for its partner, the detail sheet opens no editor of its own and keeps its
    // selection on its A1.
    EXPECT_FALSE(detail.isEditing());
    EXPECT_EQ(detail.selection().rect, (GridRect { col(1), row(1), col(1), row(1) }));

    // Without a pending partner the detail sheet selects as usual.
    sheet.editor().setText("=SUM(!A1:!B3)");
    click(detail, row(4), col(2));
    EXPECT_EQ(sheet.editor().text(), "=SUM(!A1:!B3)");
    EXPECT_EQ(detail.currentRow(), row(4));
}

TEST_F(EditFixture, EscapeCancels)
{
    sheet.setCellText(row(1), col(1), "abc");
    sheet.setCurrentCell(row(1), col(1));
    // F2 opens the editor on the cell's stored input text.
    sheet.keyDown(press(Key::F2));
    EXPECT_EQ(sheet.editor().text(), "abc");
    sheet.editor().setText("xyz");
    sheet.keyDown(press(Key::Escape));
    EXPECT_FALSE(sheet.editor().isEditing());
    EXPECT_EQ(sheet.cellInputText(row(1), col(1)), "abc");
    // Cancelling still reports one change, with key 27 and the unchanged text.
    EXPECT_EQ(changes, (std::vector<InputChange> { { row(1), col(1), 27, "abc" } }));
}

// A message service whose box takes the focus from the editor, as a real box does.
class StealingMessages : public base::ScriptedMessages
{
public:
    // When set, every box first calls focusLost on this editor, so the editor sees focusLost again
    // while its own warning is being shown.
    EditController *editor = nullptr;
    base::MessageAnswer show(
            base::MessageKind kind, base::MessageButtons buttons, std::string_view text) override
    {
        if (editor)
            editor->focusLost();
        return ScriptedMessages::show(kind, buttons, text);
    }
};

// The refused commit on focus loss must show one box, not one per nested focusLost, and must ask
// for the focus back once.
TEST_F(EditFixture, FocusLossCommitsOnceWithoutLoops)
{
    StealingMessages stealing;
    stealing.editor = &sheet.editor();
    sheet.setMessageService(&stealing);
    int focusRequests = 0;
    sheet.editor().onFocusRequest = [&] { ++focusRequests; };

    type(sheet, "=SUM(1");
    // focusLost returns false when its commit is refused, and the editor stays open.
    EXPECT_FALSE(sheet.editor().focusLost());
    EXPECT_EQ(stealing.shown().size(), 1u);
    EXPECT_EQ(focusRequests, 1);
    EXPECT_TRUE(sheet.editor().isEditing());

    // Pending point mode and the editor's own popup keep the editor open without a commit.
    sheet.editor().setText("=SUM(");
    // With point mode pending, focusLost returns true and commits nothing.
    EXPECT_TRUE(sheet.editor().focusLost());
    sheet.editor().setText("=SUM(2)");
    // With true, focusLost returns true and leaves a valid text uncommitted.
    EXPECT_TRUE(sheet.editor().focusLost(true));
    EXPECT_TRUE(sheet.editor().isEditing());
    // A plain focus loss now commits 2 and closes the editor, with still only the first box shown.
    EXPECT_TRUE(sheet.editor().focusLost());
    EXPECT_FALSE(sheet.editor().isEditing());
    EXPECT_EQ(sheet.cellValue(row(1), col(1)), 2);
    EXPECT_EQ(stealing.shown().size(), 1u);
}

TEST_F(EditFixture, OpeningFollowsTheGridAndTheCell)
{
    sheet.setCellText(row(1), col(1), "abc");
    sheet.setCurrentCell(row(1), col(1));

    // Without the grid's focus open fails; setAlwaysActive lifts that rule.
    sheet.setFocused(false);
    EXPECT_FALSE(sheet.editor().open());
    sheet.setAlwaysActive(true);
    EXPECT_TRUE(sheet.editor().open());
    sheet.editor().cancel();
    // Without goEditing among the options, open fails.
    sheet.setOptions(goRangeSelect);
    EXPECT_FALSE(sheet.editor().open());
    sheet.setOptions(goEditing | goRangeSelect);
    // Row 3 is the current cell's grid row, so the hook refuses it: open fails and a character key
    // opens nothing either.
    sheet.onCanEditCell = [](ExtGrid &, int r, int) { return r != 3; };
    EXPECT_FALSE(sheet.editor().open());
    sheet.keyDown(press(Key::Character, 0, "x"));
    EXPECT_FALSE(sheet.isEditing());
    sheet.onCanEditCell = nullptr;

    // The cell's input text passes through onInputEntry.
    sheet.onInputEntry = [](ExtGrid &, int, int, const std::string &value) { return value + "!"; };
    sheet.keyDown(press(Key::F2));
    EXPECT_EQ(sheet.editor().text(), "abc!");
    sheet.editor().cancel();

    // A list-only editor cannot be typed into.
    sheet.onInplaceKind = [](ExtGrid &, int, int) { return 2; };
    sheet.keyDown(press(Key::Character, 0, "x"));
    EXPECT_EQ(sheet.editor().kind(), EditorKind::ListOnly);
    EXPECT_EQ(sheet.editor().text(), "abc!");
    EXPECT_FALSE(sheet.editor().setText("y"));
    // The hook supplies the list; choosing an item sets the text and fires onGridBtnClick once.
    sheet.onListAssign = [](ExtGrid &, std::vector<std::string> &list, int, int) {
        list = { "one", "two" };
    };
    int clicked = 0;
    sheet.onGridBtnClick = [&](ExtGrid &, int, int) { ++clicked; };
    EXPECT_EQ(sheet.editor().listItems().size(), 2u);
    sheet.editor().chooseListItem("two");
    EXPECT_EQ(sheet.editor().text(), "two");
    EXPECT_EQ(clicked, 1);
    sheet.editor().cancel();

    // The ellipsis replaces the text, commits and moves.
    sheet.onInplaceKind = [](ExtGrid &, int, int) { return 3; };
    sheet.onInputEntry = nullptr;
    sheet.onEllipsisClick = [](ExtGrid &, int, int, bool &status) {
        status = true;
        return std::string("picked");
    };
    sheet.keyDown(press(Key::F2));
    sheet.keyDown(press(Key::Enter, ModShift));
    EXPECT_EQ(sheet.cellInputText(row(1), col(1)), "picked");
    EXPECT_EQ(sheet.currentCol(), col(2));

    // Pins listBoxRows for a large input, zero and a small input.
    EXPECT_EQ(listBoxRows(25), 20);
    EXPECT_EQ(listBoxRows(0), 2);
    EXPECT_EQ(listBoxRows(5), 6);
}

TEST_F(EditFixture, EditLineHooksMirrorTheEditor)
{
    std::vector<std::string> mirrored;
    sheet.editor().onTextChanged = [&](const std::string &t) { mirrored.push_back(t); };
    sheet.setCellText(row(3), col(2), "=1+2");
    sheet.setCurrentCell(row(3), col(2));
    // The address is given in data terms: grid (row(3), col(2)) reads "B3".
    EXPECT_EQ(sheet.editor().currentAddress(), "B3");
    EXPECT_EQ(sheet.editor().lineText(), "=1+2");
    EXPECT_TRUE(sheet.editor().lineEditable());

    // Typing in the edit line opens the editor even without the grid's focus.
    sheet.setFocused(false);
    // beginEditFrom opens the editor even though the grid lost its focus, and a text ending in "+"
    // leaves point mode pending.
    EXPECT_TRUE(sheet.editor().beginEditFrom("=A1+"));
    EXPECT_TRUE(sheet.editor().isEditing());
    EXPECT_TRUE(sheet.editor().isPointModePending());
    click(sheet, row(1), col(1));
    // The click's reference reaches both the edit line and the onTextChanged hook.
    EXPECT_EQ(sheet.editor().lineText(), "=A1+A1");
    EXPECT_EQ(mirrored.back(), "=A1+A1");
    // acceptEdit commits as Enter does and moves one column to the right.
    EXPECT_TRUE(sheet.editor().acceptEdit());
    EXPECT_EQ(sheet.cellInputText(row(3), col(2)), "=A1+A1");
    EXPECT_EQ(sheet.currentCol(), col(3));

    // Enter without editing moves as EnterKeyDown says; Esc cancels.
    sheet.setEnterKeyDown(true);
    // With no editor open, acceptEdit only moves, down here because EnterKeyDown is set.
    sheet.editor().acceptEdit();
    EXPECT_EQ(sheet.currentRow(), row(4));
    sheet.editor().beginEditFrom("zz");
    // cancelEdit stores nothing, and the mirror receives an empty text.
    sheet.editor().cancelEdit();
    EXPECT_EQ(sheet.cellKind(row(4), col(3)), CellKind::Empty);
    EXPECT_EQ(mirrored.back(), "");

    // Once the hook refuses every cell, the edit line is not editable and beginEditFrom fails.
    sheet.onCanEditCell = [](ExtGrid &, int, int) { return false; };
    EXPECT_FALSE(sheet.editor().lineEditable());
    EXPECT_FALSE(sheet.editor().beginEditFrom("q"));
}

// The editor shows a backslash byte as a yen sign, and cellTextOf turns the yen sign back into a
// backslash while keeping existing backslashes; a character the cell text cannot hold gives
// nullopt.
TEST_F(EditFixture, YenSignEditsAsBackslashByte)
{
    EXPECT_EQ(editorTextOf("a\\b"), "a¥b");
    EXPECT_EQ(editorTextOf(cp932("ソ")), "ソ"); // 0x5C as a trail byte is no yen sign
    EXPECT_EQ(editorTextOf("\x82"), "\xEF\xBF\xBD");
    EXPECT_EQ(cellTextOf("a¥b\\c"), std::optional<std::string>("a\\b\\c"));
    EXPECT_EQ(cellTextOf("😀"), std::nullopt);

    sheet.setCurrentCell(row(1), col(1));
    type(sheet, "a¥b");
    // The round trip: the commit stores a backslash and reopening shows the yen sign again.
    EXPECT_TRUE(sheet.editor().commit());
    EXPECT_EQ(sheet.cellInputText(row(1), col(1)), "a\\b");
    sheet.keyDown(press(Key::F2));
    EXPECT_EQ(sheet.editor().text(), "a¥b");
}

TEST_F(EditFixture, DeleteClearsEditableCellsOfTheSelection)
{
    for (int r = 1; r <= 2; ++r) {
        for (int c = 1; c <= 2; ++c)
            sheet.setCellText(row(r), col(c), "9");
    }
    int asked = 0;
    bool allow = false;
    // The Delete request arrives once per press with row and column -1, so refusing it keeps the
    // whole selection as it was.
    sheet.onUpdateCells = [&](Sheet &, int r, int c, std::string &, int key) {
        if (key == 46) {
            ++asked;
            EXPECT_EQ(r, -1);
            EXPECT_EQ(c, -1);
            return allow;
        }
        return true;
    };
    sheet.setCurrentCell(row(1), col(1));
    sheet.extendSelectionTo(row(2), col(2));
    sheet.keyDown(press(Key::Delete));
    EXPECT_EQ(sheet.cellValue(row(1), col(1)), 9);
    allow = true;
    // Grid (4, 4) is B2, which is made uneditable, so it keeps 9 while the other selected cells
    // are cleared.
    sheet.onCanEditCell = [](ExtGrid &, int r, int c) { return !(r == 4 && c == 4); };
    sheet.keyDown(press(Key::Delete));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(sheet.cellKind(row(1), col(1)), CellKind::Empty);
    EXPECT_EQ(sheet.cellKind(row(2), col(1)), CellKind::Empty);
    EXPECT_EQ(sheet.cellValue(row(2), col(2)), 9);
    EXPECT_EQ(changes.back(), (InputChange { row(2), col(2), 46, "" }));
}

// Ctrl+End goes to grid row 40, the row of the only stored cell (row(38)), and to the grid's last
// column, not the last used one.
TEST_F(EditFixture, LastUsedRowIsTheLastStoredRow)
{
    sheet.setCellText(row(38), col(4), "x");
    sheet.setCurrentCell(row(1), col(1));
    sheet.keyDown(press(Key::End, ModCtrl));
    EXPECT_EQ(sheet.currentRow(), 40);
    EXPECT_EQ(sheet.currentCol(), sheet.colCount() - 1);
}

} // namespace
} // namespace kesta::sheet
