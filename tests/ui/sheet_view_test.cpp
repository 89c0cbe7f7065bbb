// The grid widget under QTest: typing and committing, pointer gestures (selecting, whole rows
// and columns, border sizing, move drags with their question, auto-scroll, double click,
// wheel), the in-place editors and their list, the yen sign, the input-method sequence and the
// temporary title-sheet window.
#include "sheet/edit_controller.hpp"
#include "sheet/sheet.hpp"
#include "ui/inplace_list_box.hpp"
#include "ui/qt_message_service.hpp"
#include "ui/sheet_inplace_edit.hpp"
#include "ui/sheet_view.hpp"
#include "ui/temporary_title_sheet_window.hpp"
#include "ui_fixture.hpp"

#include "base/canvas.hpp"
#include "base/cp932.hpp"

#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kesta::ui::test {
namespace {

using sheet::Key;

// Turns the UTF-8 literals of these tests into the CP932 bytes that the sheet stores and that its
// handlers return. The result is unwrapped with value(), so it fits only text that has a CP932
// form.
std::string cp932(std::string_view utf8)
{
    return base::utf8ToCp932(utf8).value();
}

// Reads sheet text, held as CP932, back as UTF-8 so it can be compared with the literals in the
// expectations.
std::string utf8(std::string_view cp932Text)
{
    return base::cp932ToUtf8(cp932Text).value();
}

// A sheet that records the row and column operations a drag asks for.
class RecordingSheet : public sheet::Sheet
{
public:
    // One entry per requested operation, in call order, as "name from to count", for example
    // "moveRows 7 12 2". Tests compare the whole vector, so an extra or missing call fails as well
    // as a wrong one.
    std::vector<std::string> calls;

    // These overrides never call Sheet's own versions, so a drag only leaves a record here and the
    // rows and columns stay where they were.
    void moveRows(int from, int to, int count) override { record("moveRows", from, to, count); }
    void copyRows(int from, int to, int count) override { record("copyRows", from, to, count); }
    void moveColumns(int from, int to, int count) override
    {
        record("moveColumns", from, to, count);
    }

private:
    // Joins the name and the three numbers with single spaces: record("copyRows", 7, 12, 2) gives
    // "copyRows 7 12 2".
    void record(const char *what, int from, int to, int count)
    {
        calls.push_back(std::string(what) + " " + std::to_string(from) + " " + std::to_string(to)
                + " " + std::to_string(count));
    }
};

// A title sheet (mode 2) in a shown, focused view. At zoom 1 the guide column is 38 px, the
// guide row 20 px, the command and side columns and the title and total rows 0; data cells are
// 76 x 23 px. Data column n is grid column n + 2, data row m grid row m + 2.
struct ViewFixture
{
    // The view is declared after the sheet, the attribute table and the message service, so it is
    // destroyed before the objects it refers to.
    RecordingSheet sheet;
    sheet::AttributeTable attributes;
    // Collects every message the sheet shows, read back through shown(). It replies with the
    // answers queued by queueAnswer.
    base::ScriptedMessages messages;
    std::unique_ptr<SheetView> view;

    // The default options allow range selection and editing only. Tests that need sizing, moving
    // or Tab handling pass their own set. The sheet is fully configured before the view is built
    // on it.
    explicit ViewFixture(sheet::GridOptions options = sheet::goRangeSelect | sheet::goEditing)
    {
        // Makes the title-sheet layout whose pixel sizes the struct comment gives, and on which
        // Enter moves the cursor to the right.
        sheet::configureTitleSheet(sheet);
        sheet.setFormatSource(&attributes);
        sheet.setOptions(options);
        sheet.setMessageService(&messages);
        // Built only after the options, the formats and the message service are in place, so the
        // view starts from the finished configuration.
        view = std::make_unique<SheetView>(sheet, &attributes);
        view->resize(640, 400);
        view->show();
        // Activation and focus make the view QApplication::focusWidget(), which type and key send
        // to. Without them the first key would reach no widget.
        QApplication::setActiveWindow(view.get());
        view->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }

    QWidget *viewport() const { return view->viewport(); }
    SheetInplaceEdit *edit() const { return view->inplaceEdit(); }
    // Data column 1 (A) is grid column 3; the same offset of 2 applies to rows. Data row 5 is grid
    // row 7.
    static int gridCol(int dataCol) { return dataCol + 2; }
    static int gridRow(int dataRow) { return dataRow + 2; }
    // Centre of the cell in viewport coordinates, well away from the borders, where a press could
    // start a sizing drag.
    QPoint cell(int dataRow, int dataCol) const
    {
        return view->cellRect(gridRow(dataRow), gridCol(dataCol)).center();
    }
    // y = 10 lies inside the 20-px guide row, and x is the centre of the column, so the click
    // lands on that column's header.
    QPoint guideRowCell(int dataCol) const { return QPoint(cell(1, dataCol).x(), 10); }
    // x = 19 is the middle of the 38-px guide column, level with the centre of the given data row.
    QPoint guideColCell(int dataRow) const { return QPoint(19, cell(dataRow, 1).y()); }

    void click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(viewport(), Qt::LeftButton, modifiers, at);
    }
    // A press, one move and a release. The move is sent directly with LeftButton among the held
    // buttons and Qt::NoButton as the changed button, so the view treats it as a drag.
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, to, viewport()->mapToGlobal(to), Qt::NoButton,
                Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
        QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, to);
    }
    // Keys to whatever has the focus, as a user types them.
    void type(const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    // Goes to whatever widget has the focus, so once the in-place editor opens and takes the
    // focus, later keys reach it.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), k, modifiers);
    }
    // The stored text of the cell. For a formula cell the formula itself is read through
    // cellInputText, and its result through shown.
    std::string text(int dataRow, int dataCol) const
    {
        return utf8(sheet.cellText(gridRow(dataRow), gridCol(dataCol)));
    }
    // What the cell displays, so a formula cell gives its computed value.
    std::string shown(int dataRow, int dataCol) const
    {
        return utf8(sheet.cellShownText(gridRow(dataRow), gridCol(dataCol)));
    }
    // Subtracts the offset of 2 again, so the result can be compared with data coordinates such as
    // { 1, 1 } for A1.
    sheet::GridPoint current() const { return { sheet.currentRow() - 2, sheet.currentCol() - 2 }; }
};

// The first key typed on the view opens the editor with that key. Each Enter commits and moves
// right, so the three entries land in A1, B1 and C1.
TEST(SheetViewTyping, EntersValuesAndAFormulaCellByCell)
{
    ViewFixture f;
    f.type("1");
    f.key(Qt::Key_Return);
    f.type("2");
    f.key(Qt::Key_Return);
    f.type("=A1+B1");
    f.key(Qt::Key_Return);

    EXPECT_EQ(f.text(1, 1), "1");
    EXPECT_EQ(f.text(1, 2), "2");
    // The cell keeps the formula as entered; shown, just below, gives its value, 1 + 2 = 3.
    EXPECT_EQ(utf8(f.sheet.cellInputText(f.gridRow(1), f.gridCol(3))), "=A1+B1");
    EXPECT_EQ(f.shown(1, 3), "3");
    EXPECT_EQ(f.current(), (sheet::GridPoint { 1, 4 })); // Enter moves right on a title sheet
    EXPECT_FALSE(f.sheet.isEditing());
    EXPECT_FALSE(f.edit()->isVisible());
    EXPECT_TRUE(f.view->hasFocus());
}

// A malformed formula is refused with a single warning. The editor stays open with the text, the
// cursor stays on A1, and nothing is stored.
TEST(SheetViewTyping, RefusedFormulasKeepTheEditorOrStartPointing)
{
    ViewFixture f;
    f.type("=SUM(1");
    f.key(Qt::Key_Return);
    // ASSERT rather than EXPECT, because the lines that follow index element 0.
    ASSERT_EQ(f.messages.shown().size(), 1u);
    EXPECT_EQ(f.messages.shown()[0].text, "入力値に誤りがあります。");
    EXPECT_EQ(f.messages.shown()[0].kind, base::MessageKind::Warning);
    EXPECT_TRUE(f.edit()->isVisible());
    EXPECT_EQ(f.edit()->text(), QStringLiteral("=SUM(1"));
    EXPECT_EQ(f.current(), (sheet::GridPoint { 1, 1 }));
    EXPECT_EQ(f.text(1, 1), "");

    // An incomplete formula starts point mode: no message, clicks fill in references.
    f.edit()->clear();
    // The editor is still open with the refused text, so it is cleared first and the new formula
    // starts from an empty line.
    f.type("=A1+");
    f.key(Qt::Key_Return);
    // Still one message, the one from the refusal above: entering point mode adds none.
    EXPECT_EQ(f.messages.shown().size(), 1u);
    f.click(f.cell(2, 2));
    EXPECT_EQ(f.edit()->text(), QStringLiteral("=A1+B2"));
    // A second click replaces the reference just inserted instead of appending another, so B2
    // becomes C3.
    f.click(f.cell(3, 3));
    EXPECT_EQ(f.edit()->text(), QStringLiteral("=A1+C3"));
    // A drag turns the reference into a range from the press cell to the release cell.
    f.drag(f.cell(3, 3), f.cell(4, 4));
    EXPECT_EQ(f.edit()->text(), QStringLiteral("=A1+C3:D4"));
    EXPECT_EQ(f.current(), (sheet::GridPoint { 1, 1 })); // pointing leaves the cursor alone
    EXPECT_TRUE(f.edit()->hasFocus());
}

// ---- Pointer gestures ----

TEST(SheetViewPointer, ClicksAndDragsSelect)
{
    using sheet::SelectionKind;
    // Each case is a gesture and the selection it should leave. The rectangle is written as {
    // left, top, right, bottom }, as the comparison in the loop rebuilds it.
    struct Case
    {
        const char *name;
        std::function<void(ViewFixture &)> gesture;
        SelectionKind kind;
        sheet::GridRect rect; // data rows and columns; 0 where the rectangle takes the edge
    };
    // Row selections span data columns 1 to 60, column selections span data rows 1 to 1000, and
    // the corner click spans both. The "drag" case ends at row 4, column 3, so its rectangle is {
    // 2, 2, 3, 4 }.
    const Case cases[] = {
        { "click", [](ViewFixture &f) { f.click(f.cell(2, 2)); }, SelectionKind::Cells,
                { 2, 2, 2, 2 } },
        { "drag", [](ViewFixture &f) { f.drag(f.cell(2, 2), f.cell(4, 3)); }, SelectionKind::Cells,
                { 2, 2, 3, 4 } },
        { "shift click",
                [](ViewFixture &f) {
                    f.click(f.cell(2, 2));
                    f.click(f.cell(5, 4), Qt::ShiftModifier);
                },
                SelectionKind::Cells, { 2, 2, 4, 5 } },
        { "guide column", [](ViewFixture &f) { f.click(f.guideColCell(3)); }, SelectionKind::Rows,
                { 1, 3, 60, 3 } },
        { "guide column drag", [](ViewFixture &f) { f.drag(f.guideColCell(3), f.guideColCell(5)); },
                SelectionKind::Rows, { 1, 3, 60, 5 } },
        { "guide row", [](ViewFixture &f) { f.click(f.guideRowCell(2)); }, SelectionKind::Columns,
                { 2, 1, 2, 1000 } },
        { "corner", [](ViewFixture &f) { f.click(QPoint(5, 5)); }, SelectionKind::All,
                { 1, 1, 60, 1000 } },
    };
    // A fresh fixture for each case, so no selection carries over from the case before.
    for (const Case &c : cases) {
        ViewFixture f;
        c.gesture(f);
        // Only the kind and the rectangle are checked, each converted from data to grid
        // coordinates.
        const sheet::Selection &s = f.sheet.selection();
        EXPECT_EQ(s.kind, c.kind) << c.name;
        EXPECT_EQ(s.rect,
                (sheet::GridRect { f.gridCol(c.rect.left), f.gridRow(c.rect.top),
                        f.gridCol(c.rect.right), f.gridRow(c.rect.bottom) }))
                << c.name;
    }
}

// Sizing needs goColSizing and goRowSizing, added here to the default options.
TEST(SheetViewPointer, BorderDragsSizeColumnsAndRowsAndADragToNothingHides)
{
    ViewFixture f(
            sheet::goRangeSelect | sheet::goEditing | sheet::goColSizing | sheet::goRowSizing);
    // Logs the rows flag of each onColRowSized call: false for a column, true for a row. Expected
    // order: the column drag first, then the row drag.
    std::vector<bool> sized;
    f.sheet.onColRowSized = [&](sheet::ExtGrid &, bool rows) { sized.push_back(rows); };
    const int colA = f.gridCol(1);
    const int row1 = f.gridRow(1);
    const QRect a1 = f.view->cellRect(row1, colA);

    // Column A's right border, in the guide row: 76 px + 38 px.
    f.drag(QPoint(a1.right(), 10), QPoint(a1.right() + 38, 10));
    EXPECT_EQ(f.sheet.colMmm(colA), 3016); // round(114 x 2540 / 96)
    // Row 1's bottom border, in the guide column: 23 px + 23 px.
    f.drag(QPoint(19, a1.bottom()), QPoint(19, a1.bottom() + 23));
    // 23 px + 23 px = 46 px, and 46 x 2540 / 96 = 1217.08, which rounds to 1217.
    EXPECT_EQ(f.sheet.rowMmm(row1), 1217);
    EXPECT_EQ(sized, (std::vector<bool> { false, true }));

    // Dragged to nothing: hidden, keeping the size from before the drag.
    const QRect b1 = f.view->cellRect(row1, colA + 1);
    // Released 10 px left of column B's own left edge. The width would fall below zero, so the
    // column is hidden instead.
    f.drag(QPoint(b1.right(), 10), QPoint(b1.left() - 10, 10));
    // A hidden column stores its former size negated. Its 2000 is the 76-px default, since 2000 x
    // 96 / 2540 = 75.6.
    EXPECT_EQ(f.sheet.colMmm(colA + 1), -2000);
    EXPECT_FALSE(f.sheet.colVisible(colA + 1));
    f.sheet.showColumn(colA + 1);
    // Showing the column flips the sign back, and the width from before the drag returns.
    EXPECT_EQ(f.sheet.colMmm(colA + 1), 2000);
}

// Rows 5-6 selected through the guide column and dragged onto row `targetY`.
void dragRowsFiveAndSix(ViewFixture &f, int targetY)
{
    // A click on row 5's header and a shift click on row 6's header select both rows. The drag
    // then starts from row 5's header.
    f.click(f.guideColCell(5));
    f.click(f.guideColCell(6), Qt::ShiftModifier);
    f.drag(f.guideColCell(5), QPoint(19, targetY));
}

TEST(SheetViewPointer, RowMoveDragAsksMoveCopyOrCancel)
{
    // The answer picks the operation: Cancel asks for nothing, Yes moves and No copies. Rows 5 and
    // 6 are grid rows 7 and 8, and data row 10, the drop target, is grid row 12, hence "7 12 2".
    const struct
    {
        base::MessageAnswer answer;
        std::vector<std::string> calls;
    } cases[] = {
        { base::MessageAnswer::Cancel, {} },
        { base::MessageAnswer::Yes, { "moveRows 7 12 2" } },
        { base::MessageAnswer::No, { "copyRows 7 12 2" } },
    };
    // A new fixture per answer, so the calls and messages of one case never reach the next.
    for (const auto &c : cases) {
        ViewFixture f(sheet::goRangeSelect | sheet::goEditing | sheet::goRowMoving);
        // An empty onMovingAction is enough to make the view ask before moving, as the case
        // without one below shows.
        f.sheet.onMovingAction = [](sheet::ExtGrid &, bool) {};
        // Queued before the drag because the question is asked during the drag itself, and it
        // takes this answer.
        f.messages.queueAnswer(c.answer);
        dragRowsFiveAndSix(f, f.cell(10, 1).y());
        ASSERT_EQ(f.messages.shown().size(), 1u);
        const auto &asked = f.messages.shown()[0];
        EXPECT_EQ(asked.kind, base::MessageKind::Confirmation);
        EXPECT_EQ(asked.buttons, base::MessageButtons::YesNoCancel);
        EXPECT_EQ(asked.text, "行を移動しますか？、コピーしますか？");
        EXPECT_EQ(asked.captions,
                (std::vector<std::string> { "移動(&M)", "コピー(&C)", "キャンセル" }));
        EXPECT_EQ(f.sheet.calls, c.calls);
    }

    // Without onMovingAction the rows move without a question.
    ViewFixture f(sheet::goRangeSelect | sheet::goEditing | sheet::goRowMoving);
    // With no handler set, the same drag moves at once and shows nothing.
    dragRowsFiveAndSix(f, f.cell(10, 1).y());
    EXPECT_TRUE(f.messages.shown().empty());
    EXPECT_EQ(f.sheet.calls, (std::vector<std::string> { "moveRows 7 12 2" }));
}

// In draw mode 1 the totals row is fixed, and dropping onto it must neither ask nor call.
TEST(SheetViewPointer, MoveDragsNeverDropIntoTheFixedRows)
{
    // A record-bound layout whose title and total rows are on screen: grid row 2 is the totals.
    ViewFixture f(sheet::goRangeSelect | sheet::goEditing | sheet::goRowMoving);
    // Draw mode 1 with title drawing and side drawing 2 makes the title and total rows visible,
    // unlike the zero-height rows of the fixture's title sheet.
    f.sheet.setGridDrawMode(1);
    f.sheet.setRowTitleDrawing(true);
    f.sheet.setRowSideDrawing(2);
    // The view is told of the layout change. Without this, cellRect would still give the old
    // layout, in which the totals row has no height.
    f.view->gridChanged();
    f.sheet.onMovingAction = [](sheet::ExtGrid &, bool) {};
    const QRect totals = f.view->cellRect(2, 0);
    // Guards the premise: a zero-height totals row would leave no place to drop onto, and the test
    // would prove nothing.
    ASSERT_GT(totals.height(), 0);
    dragRowsFiveAndSix(f, totals.center().y());
    EXPECT_TRUE(f.messages.shown().empty());
    EXPECT_TRUE(f.sheet.calls.empty());
}

// With goColMoving, column B (grid 4) dragged onto column E (grid 7) moves a single column, and no
// question is asked although onMovingAction is set.
TEST(SheetViewPointer, ColumnMoveDragMovesWithoutAQuestion)
{
    ViewFixture f(sheet::goRangeSelect | sheet::goEditing | sheet::goColMoving);
    f.sheet.onMovingAction = [](sheet::ExtGrid &, bool) {};
    // The first click selects the column, so the drag that follows starts from a selected header
    // and moves it.
    f.click(f.guideRowCell(2));
    f.drag(f.guideRowCell(2), f.guideRowCell(5));
    EXPECT_TRUE(f.messages.shown().empty());
    EXPECT_EQ(f.sheet.calls, (std::vector<std::string> { "moveColumns 4 7 1" }));
}

// Uses the real message service, so an actual QMessageBox appears. The caption, the button texts
// and the effect of pressing copy are checked on it.
TEST(SheetViewPointer, TheMoveQuestionShowsItsOwnButtons)
{
    ViewFixture f(sheet::goRangeSelect | sheet::goEditing | sheet::goRowMoving);
    QtMessageService boxes(f.view.get());
    f.sheet.setMessageService(&boxes);
    f.sheet.onMovingAction = [](sheet::ExtGrid &, bool) {};
    QStringList buttons;
    QString caption;
    // The lambda receives the modal widget once it shows. It records the caption and every button
    // text, then clicks copy, which ends the question.
    whenModalShown([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        QAbstractButton *copy = nullptr;
        for (QAbstractButton *button : box->buttons()) {
            buttons << button->text();
            if (button->text() == QStringLiteral("コピー(&C)"))
                copy = button;
        }
        ASSERT_NE(copy, nullptr);
        copy->click();
    });
    dragRowsFiveAndSix(f, f.cell(10, 1).y());
    EXPECT_EQ(caption, QStringLiteral("確認"));
    // Sorted, so the check does not depend on the order in which box->buttons() lists the buttons.
    buttons.sort();
    EXPECT_EQ(buttons,
            (QStringList { QStringLiteral("キャンセル"), QStringLiteral("コピー(&C)"),
                    QStringLiteral("移動(&M)") }));
    // Pressing copy leads to the same copyRows call as the answer No does with the scripted
    // messages.
    EXPECT_EQ(f.sheet.calls, (std::vector<std::string> { "copyRows 7 12 2" }));
}

TEST(SheetViewPointer, DraggingBelowTheViewScrollsUntilReleased)
{
    ViewFixture f;
    // The last row shown before the drag. The selection must pass it by more than one row to show
    // that the view scrolled.
    const int lastShown = f.sheet.visibleMaxRow();
    // 20 px below the bottom of the viewport, where a held button should start scrolling.
    const QPoint below(f.cell(3, 2).x(), f.viewport()->height() + 20);
    QTest::mousePress(f.viewport(), Qt::LeftButton, Qt::NoModifier, f.cell(3, 2));
    QMouseEvent move(QEvent::MouseMove, below, f.viewport()->mapToGlobal(below), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.viewport(), &move);
    // Waits at most 200 x 10 ms, about 2 s, for the scroll timer to extend the selection, and
    // stops as soon as it has.
    for (int i = 0; i < 200 && f.sheet.selection().rect.bottom <= lastShown + 1; ++i)
        QTest::qWait(10);
    QTest::mouseRelease(f.viewport(), Qt::LeftButton, Qt::NoModifier, below);
    // Taken right after the release. It must stay the same during the later wait, which shows the
    // timer stopped.
    const int top = f.sheet.topRow();
    EXPECT_GT(top, f.gridRow(1));
    EXPECT_GT(f.sheet.selection().rect.bottom, lastShown + 1);
    EXPECT_EQ(f.sheet.selection().rect.top, f.gridRow(3));
    // The scroll bar follows the sheet's scroll position, not only the top row.
    EXPECT_EQ(f.view->verticalScrollBar()->value(), f.sheet.rowScrollPosition());
    QTest::qWait(120); // two ticks of the timer, had it kept running
    EXPECT_EQ(f.sheet.topRow(), top);
}

TEST(SheetViewPointer, DoubleClickAsksTheHandlerThenEdits)
{
    ViewFixture f;
    f.sheet.setCellText(f.gridRow(2), f.gridCol(2), "abc");
    std::vector<sheet::GridRect> asked;
    // Returning true means the handler dealt with the double click itself, so no editor should
    // open.
    f.sheet.onGridDblClick = [&](sheet::ExtGrid &, const sheet::GridRect &rect) {
        asked.push_back(rect);
        return true;
    };
    f.click(f.cell(2, 2)); // the first click of the two
    QTest::mouseDClick(f.viewport(), Qt::LeftButton, Qt::NoModifier, f.cell(2, 2));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(
            asked[0], (sheet::GridRect { f.gridCol(2), f.gridRow(2), f.gridCol(2), f.gridRow(2) }));
    EXPECT_FALSE(f.sheet.isEditing());

    // With the handler cleared, a double click opens the editor on the cell's text and gives it
    // the focus.
    f.sheet.onGridDblClick = {};
    QTest::mouseDClick(f.viewport(), Qt::LeftButton, Qt::NoModifier, f.cell(2, 2));
    EXPECT_TRUE(f.edit()->isVisible());
    EXPECT_EQ(f.edit()->text(), QStringLiteral("abc"));
    EXPECT_TRUE(f.edit()->hasFocus());
}

TEST(SheetViewPointer, TheWheelScrollsRowsAndColumns)
{
    ViewFixture f;
    // Sends a wheel event over B2 with the given angle delta, in eighths of a degree. 120 is one
    // notch, and a negative y scrolls down.
    const auto wheel = [&](QPoint angle) {
        const QPointF at = f.cell(2, 2);
        QWheelEvent event(at, f.viewport()->mapToGlobal(at), QPoint(), angle, Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.viewport(), &event);
    };
    const int top = f.sheet.topRow();
    const int left = f.sheet.leftCol();
    // One notch scrolls as many rows as QApplication::wheelScrollLines().
    wheel(QPoint(0, -120));
    EXPECT_EQ(f.sheet.topRow(), top + QApplication::wheelScrollLines());
    wheel(QPoint(0, -60)); // half a notch waits for the other half
    EXPECT_EQ(f.sheet.topRow(), top + QApplication::wheelScrollLines());
    // The second half notch completes the first one, so together they scroll as one full notch.
    wheel(QPoint(0, -60));
    EXPECT_EQ(f.sheet.topRow(), top + 2 * QApplication::wheelScrollLines());
    // Two notches up undo both notches down, back to the starting row.
    wheel(QPoint(0, 240));
    EXPECT_EQ(f.sheet.topRow(), top);
    // A horizontal notch moves one column, not wheelScrollLines columns.
    wheel(QPoint(-120, 0));
    EXPECT_EQ(f.sheet.leftCol(), left + 1);
    EXPECT_EQ(f.view->horizontalScrollBar()->value(), f.sheet.colScrollPosition());
}

// The fixed colour is packed as 0x00BBGGRR from the palette's button colour. Red 0x11, green 0x22
// and blue 0x33 would give 0x332211.
TEST(SheetViewProperties, FixedColourThumbTrackingAndZoom)
{
    ViewFixture f;
    const QColor button = f.view->palette().color(QPalette::Button);
    EXPECT_EQ(f.sheet.fixedColor(),
            static_cast<std::uint32_t>(button.red() | button.green() << 8 | button.blue() << 16));
    // Thumb tracking is off by default. Setting goThumbTracking takes effect on both scroll bars
    // only after gridChanged.
    EXPECT_FALSE(f.view->verticalScrollBar()->hasTracking());
    f.sheet.setOptions(f.sheet.options() | sheet::goThumbTracking);
    f.view->gridChanged();
    EXPECT_TRUE(f.view->verticalScrollBar()->hasTracking());
    EXPECT_TRUE(f.view->horizontalScrollBar()->hasTracking());

    EXPECT_EQ(f.view->cellRect(f.gridRow(1), f.gridCol(1)).size(), QSize(76, 23));
    EXPECT_TRUE(f.view->setZoomPercent(150));
    // 113 is not 76 x 1.5 = 114. It matches 2000 x 96 x 1.5 / 2540 = 113.4, so the width is not
    // the 100 % width scaled by 1.5.
    EXPECT_EQ(f.view->cellRect(f.gridRow(1), f.gridCol(1)).size(), QSize(113, 34));
    // A zoom of 0 is refused, and the previous zoom of 150 stays.
    EXPECT_FALSE(f.view->setZoomPercent(0));
    EXPECT_EQ(f.view->zoomPercent(), 150);
}

TEST(SheetViewPainting, TheGridsHooksReachThePainter)
{
    ViewFixture f;
    // status is true only for grid (4, 4), data B2. The returned borders ask for a thick right
    // edge in colour 0x0000FF.
    f.sheet.onCellLineItem = [](sheet::ExtGrid &, int row, int col, bool &status) {
        status = row == 4 && col == 4; // B2
        sheet::CellBorders borders;
        borders.right = { sheet::BorderThick, 0x0000FF };
        return borders;
    };
    // Only grid (5, 5), data C3, reports a background, and that background is green.
    f.sheet.onBackedColor = [](sheet::ExtGrid &, int row, int col, std::uint32_t &colour) {
        colour = 0x00FF00;
        return row == 5 && col == 5; // C3
    };
    // Row 0 is the guide row, and grid column 3 is data column A, so "Qty" is the guide text above
    // A.
    f.sheet.onGuideText = [](sheet::ExtGrid &, int row, int col, int &) {
        return std::string(row == 0 && col == 3 ? "Qty" : "");
    };
    // The tap canvas is set only around render, so the list holds exactly this one paint.
    base::RecordingCanvas tap;
    f.view->setTapCanvas(&tap);
    QImage image(f.view->size(), QImage::Format_RGB32);
    f.view->render(&image);
    f.view->setTapCanvas(nullptr);
    const QRect b2 = f.view->cellRect(4, 4);
    const QRect c3 = f.view->cellRect(5, 5);
    // True when a recorded line starts with start and contains part anywhere after it.
    const auto has = [&](const std::string &start, const std::string &part) {
        for (const std::string &line : tap.lines()) {
            if (line.rfind(start, 0) == 0 && line.find(part) != std::string::npos)
                return true;
        }
        return false;
    };
    // B2's right edge as a thick red line (0x00BBGGRR written as stored).
    EXPECT_TRUE(has("line " + std::to_string(b2.right()) + ",", " w3 #0000FF solid"));
    // The fill's right and bottom are one past the cell rectangle's inclusive right() and
    // bottom(), so the fill covers exactly the cell.
    EXPECT_TRUE(has("fill " + std::to_string(c3.left()) + " " + std::to_string(c3.top()) + " "
                    + std::to_string(c3.right() + 1) + " " + std::to_string(c3.bottom() + 1),
            " #00FF00"));
    EXPECT_TRUE(has("text ", "\"Qty\""));
    // cellRect is in viewport coordinates, but the image holds the whole view, so the viewport's
    // offset is added.
    const QPoint at = c3.center() + f.viewport()->pos();
    EXPECT_EQ(image.pixelColor(at), QColor(0, 0xFF, 0));
}

// ---- Editors ----

TEST(SheetViewEditor, CoversTheMergeInTheCellsFontAtTheZoom)
{
    ViewFixture f;
    // Merges B2:C3. mergesChanged tells the view, so cellRect and the editor use the merged
    // rectangle.
    f.sheet.merges().add({ f.gridCol(2), f.gridRow(2), f.gridCol(3), f.gridRow(3) }); // B2:C3
    f.sheet.mergesChanged();
    sheet::CellAttribute big;
    // 12 pt at 96 dpi is 16 px, which gives the 16 and 24 px expected at 100 % and 150 %.
    big.fontSize = 12;
    big.fontStyle = base::FontBold;
    f.sheet.setAttribute(f.gridRow(2), f.gridCol(2), f.attributes.add(big));
    for (const auto &[percent, pixels] : { std::pair { 100, 16 }, std::pair { 150, 24 } }) {
        ASSERT_TRUE(f.view->setZoomPercent(percent));
        // Clicking C3, inside the merge, and pressing F2 edits the whole merge, and the editor
        // takes the font of its top-left cell B2.
        f.click(f.cell(3, 3)); // inside the merge
        f.key(Qt::Key_F2);
        ASSERT_TRUE(f.edit()->isVisible()) << percent;
        const QRect merge = f.view->cellRect(f.gridRow(2), f.gridCol(2));
        // Two columns and two rows: 2 x 76 by 2 x 23 at 100 %, and 2 x 113 by 2 x 34 at 150 %.
        EXPECT_EQ(merge.size(), percent == 100 ? QSize(152, 46) : QSize(226, 68)) << percent;
        // The editor leaves the last pixel column and row of the merge uncovered.
        EXPECT_EQ(f.edit()->geometry(), merge.adjusted(0, 0, -1, -1)) << percent;
        EXPECT_EQ(f.edit()->font().pixelSize(), pixels) << percent; // 12 pt x zoom at 96 dpi
        EXPECT_TRUE(f.edit()->font().bold()) << percent;
        // Closed before the next zoom, so each pass opens a fresh editor.
        f.key(Qt::Key_Escape);
        EXPECT_FALSE(f.edit()->isVisible()) << percent;
    }
}

// Kind 0 has no button. Kinds 2 and 4 show a button but make the editor read-only; kinds 1 and 3
// show one and take typing.
TEST(SheetViewEditor, KindsShowTheirButtonAndTakeTypingOrNot)
{
    const struct
    {
        int kind;
        bool button;
        bool typing;
    } cases[] = { { 0, false, true }, { 1, true, true }, { 2, true, false }, { 3, true, true },
        { 4, true, false } };
    for (const auto &c : cases) {
        ViewFixture f;
        // Captured by reference, so the handler reports the kind of the current case.
        f.sheet.onInplaceKind = [&](sheet::ExtGrid &, int, int) { return c.kind; };
        f.key(Qt::Key_F2);
        ASSERT_TRUE(f.edit()->isVisible()) << c.kind;
        EXPECT_EQ(f.edit()->button()->isVisible(), c.button) << c.kind;
        EXPECT_EQ(f.edit()->isReadOnly(), !c.typing) << c.kind;
        if (c.button) {
            // The button lies inside the editor's width rather than sticking out past it.
            EXPECT_LE(f.edit()->button()->geometry().right(), f.edit()->width() - 1) << c.kind;
        }
    }
}

// The expected row counts are one more than the items, at most 20, and 2 for an empty list. Only
// the 20-row case has a scroll bar.
TEST(SheetViewEditor, ListShowsTwentyRowsAtMostAndTwoWhenEmpty)
{
    const struct
    {
        int items;
        int rows;
        bool scrollBar;
    } cases[] = { { 25, 20, true }, { 5, 6, false }, { 0, 2, false } };
    for (const auto &c : cases) {
        ViewFixture f;
        f.sheet.onInplaceKind = [](sheet::ExtGrid &, int, int) { return 1; };
        // Fills the list with c.items entries, each named with its number from 1.
        f.sheet.onListAssign = [&](sheet::ExtGrid &, std::vector<std::string> &list, int, int) {
            for (int i = 0; i < c.items; ++i)
                list.push_back("項目" + std::to_string(i + 1));
        };
        f.key(Qt::Key_F2);
        f.key(Qt::Key_Down); // kind 1: Down opens the list
        InplaceListBox *box = f.edit()->listBox();
        ASSERT_NE(box, nullptr) << c.items;
        ASSERT_TRUE(box->isVisible()) << c.items;
        EXPECT_EQ(box->visibleRows(), c.rows) << c.items;
        EXPECT_EQ(box->list()->verticalScrollBar()->isVisible(), c.scrollBar) << c.items;
        EXPECT_GE(box->width(), f.edit()->width()) << c.items;
        // Compared in global coordinates: the popup's top is at or below the editor's bottom edge.
        EXPECT_GE(box->geometry().top(), f.edit()->mapToGlobal(QPoint(0, f.edit()->height())).y())
                << c.items; // below the editor
        EXPECT_TRUE(f.sheet.isEditing()) << c.items; // the popup took the focus, not a commit
        // Escape sent to the list closes the popup.
        QTest::keyClick(box->list(), Qt::Key_Escape);
        EXPECT_FALSE(box->isVisible()) << c.items;
    }
}

TEST(SheetViewEditor, ChoosingAListItemFillsTheEditor)
{
    ViewFixture f;
    std::vector<std::pair<int, int>> clicked;
    // Kind 2 takes no typing, so a value can only come from the list.
    f.sheet.onInplaceKind = [](sheet::ExtGrid &, int, int) { return 2; };
    f.sheet.onListAssign = [](sheet::ExtGrid &, std::vector<std::string> &list, int, int) {
        list = { "赤", "青", "黄" };
    };
    // Records which cell's button was pressed, to check that the handler runs exactly once for A1.
    f.sheet.onGridBtnClick = [&](sheet::ExtGrid &, int row, int col) {
        clicked.emplace_back(row, col);
    };
    f.key(Qt::Key_F2);
    QTest::mouseClick(f.edit()->button(), Qt::LeftButton);
    InplaceListBox *box = f.edit()->listBox();
    ASSERT_TRUE(box && box->isVisible());
    QListWidget *list = box->list();
    // Item 1 is the second entry. Clicking it closes the popup and puts that text in the editor,
    // but stores nothing until Enter.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
            list->visualItemRect(list->item(1)).center());
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(f.edit()->text(), QStringLiteral("青"));
    EXPECT_EQ(clicked, (std::vector<std::pair<int, int>> { { f.gridRow(1), f.gridCol(1) } }));
    f.key(Qt::Key_Return);
    EXPECT_EQ(f.text(1, 1), "青");
}

TEST(SheetViewEditor, EllipsisButtonAndShiftEnterCommitTheHandlersText)
{
    // The same handler path is run twice, once by the button and once by Shift+Enter.
    for (const bool byKey : { false, true }) {
        ViewFixture f;
        f.sheet.onInplaceKind = [](sheet::ExtGrid &, int, int) { return 4; };
        // Setting status to true makes the returned CP932 text the value that is committed.
        f.sheet.onEllipsisClick = [](sheet::ExtGrid &, int, int, bool &status) {
            status = true;
            return cp932("選択済み");
        };
        f.key(Qt::Key_F2);
        if (byKey)
            f.key(Qt::Key_Return, Qt::ShiftModifier);
        else
            QTest::mouseClick(f.edit()->button(), Qt::LeftButton);
        EXPECT_EQ(f.text(1, 1), "選択済み") << byKey;
        // Committing moves the cursor right, as Enter does.
        EXPECT_EQ(f.current(), (sheet::GridPoint { 1, 2 })) << byKey;
        EXPECT_FALSE(f.sheet.isEditing()) << byKey;
    }
}

TEST(SheetViewEditor, KeysWhileEditing)
{
    // Each case starts from "ab" typed into C3, then sends its keys. The fields give the expected
    // stored text, cursor and editing state.
    struct Case
    {
        const char *name;
        std::function<void(ViewFixture &)> keys;
        std::string stored; // in C3
        sheet::GridPoint current;
        bool editing;
    };
    const Case cases[] = {
        { "Left inside the text", [](ViewFixture &f) { f.key(Qt::Key_Left); }, "", { 3, 3 }, true },
        { "Left at the start",
                [](ViewFixture &f) {
                    f.key(Qt::Key_Home);
                    f.key(Qt::Key_Left);
                },
                "ab", { 3, 2 }, false },
        { "Right at the end", [](ViewFixture &f) { f.key(Qt::Key_Right); }, "ab", { 3, 4 }, false },
        { "Up", [](ViewFixture &f) { f.key(Qt::Key_Up); }, "ab", { 2, 3 }, false },
        { "Down", [](ViewFixture &f) { f.key(Qt::Key_Down); }, "ab", { 4, 3 }, false },
        { "Esc", [](ViewFixture &f) { f.key(Qt::Key_Escape); }, "", { 3, 3 }, false },
        { "Tab with goTabs", [](ViewFixture &f) { f.key(Qt::Key_Tab); }, "ab", { 3, 4 }, false },
        { "Shift+Tab with goTabs",
                [](ViewFixture &f) { f.key(Qt::Key_Backtab, Qt::ShiftModifier); }, "ab", { 3, 2 },
                false },
    };
    for (const Case &c : cases) {
        // goTabs is set for every case, so Tab and Shift+Tab move within the grid.
        ViewFixture f(sheet::goRangeSelect | sheet::goEditing | sheet::goTabs);
        std::vector<int> keys;
        // Logs the key code of each committing or cancelling key.
        f.sheet.onInputChange = [&](sheet::ExtGrid &, int, int, int key, const std::string &) {
            keys.push_back(key);
        };
        // The click puts the cursor on C3, and the typing opens the editor there with "ab" and the
        // caret after b.
        f.click(f.cell(3, 3));
        f.type("ab");
        c.keys(f);
        EXPECT_EQ(f.text(3, 3), c.stored) << c.name;
        EXPECT_EQ(f.current(), c.current) << c.name;
        EXPECT_EQ(f.sheet.isEditing(), c.editing) << c.name;
        EXPECT_EQ(f.edit()->isVisible(), c.editing) << c.name;
        if (!c.editing) {
            // A commit reports 13, whether it came from an arrow key or Tab, and Esc reports 27.
            // Exactly one report is expected per case.
            EXPECT_EQ(keys, (std::vector<int> { c.stored.empty() ? 27 : 13 })) << c.name;
        }
    }
}

TEST(SheetViewEditor, TabWithoutGoTabsCommitsAndPassesTheFocusOn)
{
    QWidget window;
    // Declared after window, so it is destroyed before window's children. That is why the view is
    // deleted by hand at the end.
    RecordingSheet sheet;
    sheet::configureTitleSheet(sheet);
    sheet.setOptions(sheet::goRangeSelect | sheet::goEditing);
    // Owned by window as a child. No attribute table is given, since the sheet has no format
    // source here.
    auto *view = new SheetView(sheet, nullptr, &window);
    auto *next = new QLineEdit(&window);
    view->setGeometry(0, 0, 400, 300);
    next->setGeometry(0, 310, 100, 20);
    window.show();
    QApplication::setActiveWindow(&window);
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClicks(view, "7");
    // Sent to the focus widget, the in-place editor opened by the typed "7". Without goTabs, Tab
    // commits and then moves the focus out of the grid.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Grid (3, 3) is A1.
    EXPECT_EQ(sheet.cellText(3, 3), "7");
    EXPECT_EQ(QApplication::focusWidget(), next);
    delete view; // before the sheet
}

TEST(SheetViewEditor, FocusLossCommitsAndARefusalWarnsOnce)
{
    QWidget window;
    RecordingSheet sheet;
    base::ScriptedMessages messages;
    sheet::configureTitleSheet(sheet);
    sheet.setOptions(sheet::goRangeSelect | sheet::goEditing);
    sheet.setMessageService(&messages);
    auto *view = new SheetView(sheet, nullptr, &window);
    auto *other = new QLineEdit(&window);
    view->setGeometry(0, 0, 400, 300);
    other->setGeometry(0, 310, 100, 20);
    window.show();
    QApplication::setActiveWindow(&window);
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QTest::keyClicks(view, "12");
    // Taking the focus away with a mouse reason commits the edit, just as Enter would.
    other->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(sheet.cellText(3, 3), "12");
    EXPECT_FALSE(sheet.isEditing());

    view->setFocus();
    QTest::keyClicks(view, "=SUM(1");
    other->setFocus(Qt::MouseFocusReason);
    QTest::qWait(20); // the editor asks for the focus back through the event loop
    // One warning for the refused commit, not one per attempt to leave the editor.
    EXPECT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(sheet.isEditing());
    EXPECT_EQ(view->inplaceEdit()->text(), QStringLiteral("=SUM(1"));
    EXPECT_EQ(QApplication::focusWidget(), view->inplaceEdit());
    // Grid (3, 4), data B1, stays empty.
    EXPECT_EQ(sheet.cellText(3, 4), "");
    delete view;
}

TEST(SheetViewEditor, TheYenSignShowsForByte5CAndBothSignsStoreIt)
{
    ViewFixture f;
    // Stores byte 0x5C between a and b, written as "\\" in C++.
    f.sheet.setText(f.gridRow(1), f.gridCol(1), "a\\b");
    f.key(Qt::Key_F2);
    EXPECT_EQ(f.edit()->text(), QStringLiteral("a¥b"));
    // A typed backslash also shows as the yen sign.
    f.type("\\");
    EXPECT_EQ(f.edit()->text(), QStringLiteral("a¥b¥"));
    f.type(QStringLiteral("¥"));
    f.key(Qt::Key_Return);
    // Both the typed backslash and the typed yen sign are stored as byte 0x5C, so the cell now
    // holds a, 0x5C, b, 0x5C, 0x5C.
    EXPECT_EQ(f.sheet.cellText(f.gridRow(1), f.gridCol(1)), "a\\b\\\\");
}

// ---- Input method ----

void sendPreedit(QWidget *to, const QString &preedit)
{
    QList<QInputMethodEvent::Attribute> attributes;
    // Puts the caret at the end of the composition, with length 1 so it is drawn.
    attributes << QInputMethodEvent::Attribute(
            QInputMethodEvent::Cursor, static_cast<int>(preedit.size()), 1);
    // Composition text only, with no commit string, as an input method sends it while converting.
    QInputMethodEvent event(preedit, attributes);
    QApplication::sendEvent(to, &event);
}

void sendCommit(QWidget *to, const QString &text)
{
    // An event with only a commit string and no composition, as sent when conversion ends.
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(to, &event);
}

TEST(SheetViewInputMethod, FirstCompositionOpensTheEditorAndLandsOnce)
{
    ViewFixture f;
    std::vector<int> keys;
    f.sheet.onInputChange = [&](sheet::ExtGrid &, int, int, int key, const std::string &) {
        keys.push_back(key);
    };
    EXPECT_TRUE(f.view->testAttribute(Qt::WA_InputMethodEnabled));
    // The input-method cursor rectangle is the current cell A1 in the view's coordinates, so the
    // conversion window opens at that cell.
    EXPECT_EQ(f.view->inputMethodQuery(Qt::ImCursorRectangle).toRect(),
            f.view->cellRect(f.gridRow(1), f.gridCol(1)).translated(f.viewport()->pos()));

    // Sent to the view, the focus widget. The editor opens with the composition shown but its text
    // still empty.
    sendPreedit(QApplication::focusWidget(), QStringLiteral("かんじ"));
    EXPECT_TRUE(f.edit()->isVisible());
    EXPECT_EQ(f.edit()->preeditText(), QStringLiteral("かんじ"));
    EXPECT_EQ(f.edit()->text(), QString());

    f.key(Qt::Key_Return); // the input method's: converts, commits nothing
    EXPECT_TRUE(f.sheet.isEditing());
    EXPECT_EQ(f.text(1, 1), "");
    EXPECT_EQ(f.current(), (sheet::GridPoint { 1, 1 }));
    // The input method's Enter reached no commit, so onInputChange was never called.
    EXPECT_TRUE(keys.empty());

    // Now sent to the editor, which has the focus. The committed text becomes its text.
    sendCommit(QApplication::focusWidget(), QStringLiteral("漢字"));
    EXPECT_EQ(f.edit()->text(), QStringLiteral("漢字"));
    EXPECT_TRUE(f.edit()->hasFocus());
    f.key(Qt::Key_Return);
    EXPECT_EQ(f.text(1, 1), "漢字");
    EXPECT_EQ(f.text(1, 2), "");
    EXPECT_EQ(f.current(), (sheet::GridPoint { 1, 2 }));
    // Only the second Enter commits, reporting 13, and moves to B1.
    EXPECT_EQ(keys, (std::vector<int> { 13 }));
}

TEST(SheetViewInputMethod, TextOutsideCp932IsRefusedAndKept)
{
    ViewFixture f;
    // The emoji has no CP932 form. The editor still accepts it, and the refusal comes only on
    // commit.
    sendCommit(QApplication::focusWidget(), QStringLiteral("😀"));
    EXPECT_EQ(f.edit()->text(), QStringLiteral("😀"));
    f.key(Qt::Key_Return);
    ASSERT_EQ(f.messages.shown().size(), 1u);
    EXPECT_EQ(f.messages.shown()[0].text, "入力値に誤りがあります。");
    EXPECT_TRUE(f.edit()->isVisible());
    EXPECT_EQ(f.edit()->text(), QStringLiteral("😀"));
    EXPECT_EQ(f.text(1, 1), "");
}

TEST(SheetViewInputMethod, ClosedCellsTakeNoComposition)
{
    ViewFixture f;
    // Grid column 4 is data B, so only column B refuses editing.
    f.sheet.onCanEditCell = [](sheet::ExtGrid &, int, int col) { return col != 4; };
    f.click(f.cell(1, 2)); // column B is closed
    // On a closed cell the view turns input methods off, and a composition sent to it does not
    // start editing.
    EXPECT_FALSE(f.view->testAttribute(Qt::WA_InputMethodEnabled));
    sendPreedit(f.view.get(), QStringLiteral("か"));
    EXPECT_FALSE(f.sheet.isEditing());
    f.click(f.cell(1, 3));
    // Moving to C, an open column, turns input methods back on.
    EXPECT_TRUE(f.view->testAttribute(Qt::WA_InputMethodEnabled));
}

TEST(SheetViewInputMethod, LatinHintWhereTheColumnTakesNoKanaKanji)
{
    ViewFixture f;
    // Returns false only for grid column 3, data A, so there the editor prefers Latin input. In B
    // it does not.
    f.view->kanaKanjiColumn = [](int col) { return col != 3; };
    f.key(Qt::Key_F2);
    EXPECT_TRUE(f.edit()->inputMethodHints() & Qt::ImhPreferLatin);
    f.key(Qt::Key_Escape);
    f.click(f.cell(1, 2));
    f.key(Qt::Key_F2);
    EXPECT_FALSE(f.edit()->inputMethodHints() & Qt::ImhPreferLatin);
}

// ---- The temporary title-sheet window ----

TEST(TemporaryTitleSheetWindow, EditLineFollowsTheCellAndTypesIntoIt)
{
    base::ScriptedMessages messages;
    TemporaryTitleSheetWindow window(messages);
    window.resize(700, 400);
    window.show();
    QApplication::setActiveWindow(&window);
    window.view()->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The window's own sheet: a title sheet in mode 2 with 1003 rows and 63 columns.
    sheet::Sheet &s = window.sheet();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("タイトルシート（試用）"));
    EXPECT_EQ(s.gridDrawMode(), 2);
    EXPECT_EQ(s.sheetReference(), 1);
    EXPECT_EQ(s.rowCount(), 1003);
    EXPECT_EQ(s.colCount(), 63);
    EXPECT_EQ(window.addressLabel()->text(), QStringLiteral("A1"));

    // Typing on the view opens the cell editor, and the edit line repeats its text.
    QTest::keyClicks(window.view(), "5");
    EXPECT_EQ(window.editLine()->text(), QStringLiteral("5")); // mirrored while typing
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(window.addressLabel()->text(), QStringLiteral("B1"));

    // Typed into the edit line: the cell editor opens and mirrors; Enter commits and moves.
    window.editLine()->setFocus();
    // Typing in the edit line opens the cell editor too, and the editor repeats the edit line's
    // text.
    QTest::keyClicks(window.editLine(), "=A1*2");
    EXPECT_TRUE(s.isEditing());
    EXPECT_EQ(window.view()->inplaceEdit()->text(), QStringLiteral("=A1*2"));
    QTest::keyClick(window.editLine(), Qt::Key_Return);
    // Grid (3, 4) is B1: its formula doubles A1, 5 x 2 = 10.
    EXPECT_EQ(utf8(s.cellShownText(3, 4)), "10");
    EXPECT_EQ(window.addressLabel()->text(), QStringLiteral("C1"));
    // The cursor is now on C1, which is empty, so the edit line is cleared.
    EXPECT_EQ(window.editLine()->text(), QString());

    // Back on B1: the edit line shows the formula, not its result; Esc drops an edit.
    window.view()->setFocus();
    QTest::keyClick(window.view(), Qt::Key_Left);
    EXPECT_EQ(window.editLine()->text(), QStringLiteral("=A1*2"));
    window.editLine()->setFocus();
    QTest::keyClicks(window.editLine(), "0");
    // Esc drops the added "0", and the edit line returns to the stored formula.
    QTest::keyClick(window.editLine(), Qt::Key_Escape);
    EXPECT_FALSE(s.isEditing());
    EXPECT_EQ(window.editLine()->text(), QStringLiteral("=A1*2"));
    EXPECT_TRUE(messages.shown().empty());

    // The spin box drives the view's zoom and is limited to 50 to 200 %.
    window.zoomBox()->setValue(150);
    EXPECT_EQ(window.view()->zoomPercent(), 150);
    EXPECT_EQ(window.zoomBox()->minimum(), 50);
    EXPECT_EQ(window.zoomBox()->maximum(), 200);
}

TEST(TemporaryTitleSheetWindow, OpensInTheMainWindowsMdiArea)
{
    MainWindowFixture f;
    MainWindow &main = f.create();
    // openIn returns the new window, already placed under the main window's central widget.
    TemporaryTitleSheetWindow *window = TemporaryTitleSheetWindow::openIn(main, f.messages);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(main.centralWidget()->isAncestorOf(window));
}

} // namespace
} // namespace kesta::ui::test
