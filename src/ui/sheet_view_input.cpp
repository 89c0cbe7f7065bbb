// The grid widget's input: keys, focus, the input method's composition, pointer gestures with
// auto-scroll and the move question, double clicks and the wheel.
#include "ui/sheet_view.hpp"

#include "sheet/edit_controller.hpp"
#include "sheet/sheet.hpp"
#include "ui/sheet_inplace_edit.hpp"

#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace kesta::ui {

namespace {

using sheet::DragKind;
using sheet::Key;

// The move question of a whole-row drag and its buttons (move, copy, cancel).
constexpr const char *kMoveQuestion = "行を移動しますか？、コピーしますか？";
const std::vector<std::string> kMoveCaptions = { "移動(&M)", "コピー(&C)", "キャンセル" };

// One wheel notch in angleDelta units, the 120 that Qt reports per 15-degree step of a standard
// wheel; wheelEvent acts only on whole multiples of it.
constexpr int kWheelNotch = 120;

// Translates Qt's modifier flags into the grid's bitmask of Shift, Ctrl and Alt; any other
// modifier, such as Meta, is dropped.
unsigned modifiersOf(Qt::KeyboardModifiers m)
{
    unsigned out = 0;
    if (m & Qt::ShiftModifier)
        out |= sheet::ModShift;
    if (m & Qt::ControlModifier)
        out |= sheet::ModCtrl;
    if (m & Qt::AltModifier)
        out |= sheet::ModAlt;
    return out;
}

} // namespace

// Yields the event as a key event only for a key press of Tab or Backtab with neither Ctrl nor Alt
// held (Shift is allowed); every other event gives null.
QKeyEvent *plainTabPress(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return nullptr;
    auto *key = static_cast<QKeyEvent *>(event);
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    return tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) ? key : nullptr;
}

// Keys an input method may consume while composing; keyPressEvent swallows these during a
// composition the view still holds, so they neither reach the editor nor move the cell cursor.
bool isInputMethodKey(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    default:
        return false;
    }
}

// Named keys are matched through the table first, then Ctrl plus a letter, then printable text;
// any other key leaves k.key at its default, which keyPressEvent passes on to the base class when
// it is Key::None.
sheet::KeyPress keyPressOf(const QKeyEvent &event)
{
    // The keys the grid knows by name; Backtab is Shift+Tab.
    static constexpr std::pair<int, Key> kNamed[] = {
        { Qt::Key_Left, Key::Left },
        { Qt::Key_Right, Key::Right },
        { Qt::Key_Up, Key::Up },
        { Qt::Key_Down, Key::Down },
        { Qt::Key_PageUp, Key::PageUp },
        { Qt::Key_PageDown, Key::PageDown },
        { Qt::Key_Home, Key::Home },
        { Qt::Key_End, Key::End },
        { Qt::Key_F2, Key::F2 },
        { Qt::Key_Return, Key::Enter },
        { Qt::Key_Enter, Key::Enter },
        { Qt::Key_Delete, Key::Delete },
        { Qt::Key_Escape, Key::Escape },
        { Qt::Key_Backspace, Key::Backspace },
        { Qt::Key_Tab, Key::Tab },
        { Qt::Key_Backtab, Key::Tab },
    };
    sheet::KeyPress k;
    k.modifiers = modifiersOf(event.modifiers());
    // Shift is forced on for Backtab so the grid always sees Tab plus Shift, whatever flags the
    // event carries.
    if (event.key() == Qt::Key_Backtab)
        k.modifiers |= sheet::ModShift;
    for (const auto &[qtKey, key] : kNamed) {
        if (event.key() == qtKey) {
            k.key = key;
            return k;
        }
    }
    // Example: Ctrl+C arrives as Qt::Key_C, so the text becomes 'a' + (Key_C - Key_A) = 'a' + 2 =
    // "c", whatever control character the event's own text holds.
    if (k.ctrl() && event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z) {
        // Ctrl+letter arrives as a control character; the grid reads the letter.
        k.key = Key::Character;
        k.text = std::string(1, static_cast<char>('a' + (event.key() - Qt::Key_A)));
    } else if (const QString text = event.text(); !text.isEmpty() && text.at(0).isPrint()) {
        k.key = Key::Character;
        k.text = text.toStdString();
    }
    return k;
}

// ---- Keys ----

bool SheetView::event(QEvent *event)
{
    // Tab and Shift+Tab are the grid's (goTabs moves the cursor; otherwise the grid itself
    // passes the focus on).
    if (QKeyEvent *key = plainTabPress(event)) {
        // Handled before QAbstractScrollArea::event, whose QWidget handling would otherwise use
        // Tab to move focus to the next widget; returning true marks the event consumed.
        keyPressEvent(key);
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void SheetView::keyPressEvent(QKeyEvent *event)
{
    // While editing, the view never acts on a key itself: it either swallows it or forwards it to
    // the in-place editor m_edit.
    if (grid().isEditing()) {
        // The view keeps the focus while a first composition goes on (or the editor lost it):
        // the input method's keys stay with it, the rest goes to the editor.
        if (m_edit->composing() && isInputMethodKey(event->key())) {
            event->accept();
            return;
        }
        // A key the editor leaves (Shift alone, say) comes back up to the view: it ends here.
        if (m_forwardingKey) {
            event->accept();
            return;
        }
        // The flag is raised only around sendEvent, so a key the editor ignores and that
        // propagates back is accepted instead of being forwarded again in an endless loop.
        m_forwardingKey = true;
        QCoreApplication::sendEvent(m_edit, event);
        m_forwardingKey = false;
        return;
    }
    const sheet::KeyPress key = keyPressOf(*event);
    // Keys the grid has no meaning for go to the base class to handle or ignore.
    if (key.key == Key::None) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    handleKey(key);
}

void SheetView::handleKey(const sheet::KeyPress &key)
{
    // keyDown may ask to pass focus on; focusNextPrevChild(true) moves forward and false moves
    // backward, and with neither flag focus stays.
    const sheet::KeyOutcome out = grid().keyDown(key);
    if (out.focusNext || out.focusPrevious)
        focusNextPrevChild(out.focusNext);
    syncAfterAction();
}

void SheetView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    grid().setFocused(true);
    updateInputMethod();
    viewport()->update();
}

void SheetView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    const QWidget *now = QApplication::focusWidget();
    // Focus moving to a child, such as the in-place editor, keeps the grid marked focused; only a
    // focus widget outside this view, or none at all when the window loses focus, clears it.
    grid().setFocused(now && (now == this || isAncestorOf(now)));
    viewport()->update();
}

// ---- Input method ----

void SheetView::inputMethodEvent(QInputMethodEvent *event)
{
    sheet::ExtGrid &g = grid();
    const bool commit = !event->commitString().isEmpty();
    const bool preediting = !event->preeditString().isEmpty();
    // Not editing: a commit or a composition first opens the editor with empty text, so the first
    // composed character starts the edit; an event with neither is ignored.
    if (!g.isEditing()) {
        if (!commit && !preediting) {
            event->ignore();
            return;
        }
        // The flag is set only for the duration of open(), so code that runs inside that call can
        // tell this path from other openings.
        m_openingForInputMethod = true;
        const bool opened = g.editor().open(std::string());
        m_openingForInputMethod = false;
        // If the editor will not open, the event is ignored and no state is left behind.
        if (!opened) {
            event->ignore();
            return;
        }
        // With preedit text only, focus stays on the view and inputMethodQuery answers for the
        // editor until the commit; a direct commit moves focus to the editor at once.
        m_waitForImCommit = preediting && !commit;
        QCoreApplication::sendEvent(m_edit, event);
        if (!m_waitForImCommit)
            m_edit->setFocus(Qt::OtherFocusReason);
        syncAfterAction();
        return;
    }
    QCoreApplication::sendEvent(m_edit, event);
    // A commit, or a preedit cleared without one, ends the wait; focus moves only if the commit
    // left the grid still editing.
    if (m_waitForImCommit && (commit || !preediting)) {
        m_waitForImCommit = false;
        if (g.isEditing())
            m_edit->setFocus(Qt::OtherFocusReason);
    }
}

QVariant SheetView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The editor's answer is in its own coordinates; example: editor at (40, 20) in the view and
    // its cursor rectangle at x = 5 gives x = 45 here, so the candidate window sits under the
    // composed text.
    if (m_waitForImCommit && grid().isEditing()) {
        // The composition shows in the editor: answer for it, in the view's coordinates.
        const QVariant answer = m_edit->inputMethodQuery(query);
        const QPoint offset = m_edit->mapTo(this, QPoint(0, 0));
        if (query == Qt::ImCursorRectangle || query == Qt::ImAnchorRectangle)
            return answer.toRectF().translated(offset);
        return answer;
    }
    switch (query) {
    case Qt::ImEnabled:
        return testAttribute(Qt::WA_InputMethodEnabled);
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle: {
        const sheet::ExtGrid &g = grid();
        // Outside a composition, the input method is placed over the current cell; cellRect is
        // shifted by the viewport's offset inside the view.
        return QRectF(cellRect(g.currentRow(), g.currentCol()).translated(viewport()->pos()));
    }
    case Qt::ImHints: {
        // Columns the kanaKanjiColumn callback rejects prefer Latin input; with no callback set,
        // no hint is given.
        const bool latin = kanaKanjiColumn && !kanaKanjiColumn(grid().currentCol());
        return static_cast<int>(latin ? Qt::ImhPreferLatin : Qt::ImhNone);
    }
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        // There is no editable text around the cursor outside an editor, so positions are 0 and
        // texts empty.
        return 0;
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection:
        return QString();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---- Pointer ----

void SheetView::trackPointing(int x, int y, bool start, bool extend)
{
    const sheet::ExtGrid &g = grid();
    const DragKind kind = g.dragKind();
    // Only point-mode drags record a range; any other drag leaves m_pointFirst and m_pointLast as
    // they are.
    if (kind != DragKind::Pointing && kind != DragKind::PointingPartner)
        return;
    const sheet::HitResult hit = g.hitTest(x, y);
    if (hit.kind != sheet::HitKind::DataCell)
        return;
    const sheet::GridPoint cell { hit.row, hit.col };
    // A Shift-press with an existing anchor keeps that anchor and extends from it; any other press
    // resets the anchor to the pressed cell.
    if (start && !(extend && m_pointFirst))
        m_pointFirst = cell;
    m_pointLast = cell;
    viewport()->update();
}

std::optional<sheet::GridRect> SheetView::pointedRange() const
{
    const sheet::ExtGrid &g = grid();
    if (!m_pointFirst || !m_pointLast || !g.pointModeShown())
        return std::nullopt;
    // The range shows only while an editor is pointing: the grid's own editor when it is editing,
    // or the partner's when referenceMode() is 3.
    const sheet::ExtGrid *owner = g.isEditing() ? &g
            : g.referenceMode() == 3            ? g.referencePartner()
                                                : nullptr;
    if (!owner || !owner->editorIfCreated() || !owner->editorIfCreated()->isPointing())
        return std::nullopt;
    // normalizedRect orders the two corners, so dragging up or left gives the same range as
    // dragging down or right; the merge index then expands that rectangle.
    return g.mergeIndex().expand(sheet::normalizedRect(
            m_pointFirst->row, m_pointFirst->col, m_pointLast->row, m_pointLast->col));
}

void SheetView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    sheet::ExtGrid &g = grid();
    const QPoint p = event->position().toPoint();
    // m_lastPointer feeds autoScrollTick, which has no event position of its own.
    m_lastPointer = p;
    const unsigned modifiers = modifiersOf(event->modifiers());
    const bool takeFocus = g.pointerPress(p.x(), p.y(), modifiers);
    trackPointing(p.x(), p.y(), true, (modifiers & sheet::ModShift) != 0);
    // Focus follows the press: to the editor if the press left the grid editing, otherwise to the
    // view when pointerPress asks for it.
    if (g.isEditing())
        m_edit->setFocus(Qt::MouseFocusReason); // pointing, or a refused commit
    else if (takeFocus && !hasFocus())
        setFocus(Qt::MouseFocusReason);
    // The sizing line is recorded at the press so it is drawn before the first move.
    if (g.dragKind() == DragKind::SizingColumn)
        m_sizingLine = p.x();
    else if (g.dragKind() == DragKind::SizingRow)
        m_sizingLine = p.y();
    syncAfterAction();
    viewport()->update();
}

void SheetView::mouseMoveEvent(QMouseEvent *event)
{
    sheet::ExtGrid &g = grid();
    const QPoint p = event->position().toPoint();
    m_lastPointer = p;
    // Without the left button held, or with no drag under way, a move only updates the cursor
    // shape.
    if (!(event->buttons() & Qt::LeftButton) || g.dragKind() == DragKind::None) {
        updateCursorShape(p);
        return;
    }
    const sheet::GridGeometry &geometry = g.geometry();
    switch (g.dragKind()) {
    case DragKind::SizingColumn:
        m_sizingLine = p.x();
        break;
    case DragKind::SizingRow:
        m_sizingLine = p.y();
        break;
    case DragKind::MovingRows:
    case DragKind::MovingColumns: {
        const bool rows = g.dragKind() == DragKind::MovingRows;
        const sheet::HitResult hit = g.hitTest(p.x(), p.y());
        const int target = rows ? hit.row : hit.col;
        // The drop line shows only for a valid plan; pointing outside the grid uses a
        // default-constructed plan.
        const sheet::MovePlan plan = hit.kind == sheet::HitKind::Outside
                ? sheet::MovePlan {}
                : sheet::planMoveDrop(g, rows, target);
        if (plan.valid) {
            const sheet::AxisGeometry &axis = rows ? geometry.rows : geometry.cols;
            // The target index becomes a pixel position counted from the first visible row or
            // column.
            m_dropLine = static_cast<int>(axis.position(target, rows ? g.topRow() : g.leftCol()));
        } else {
            m_dropLine.reset();
        }
        break;
    }
    default: {
        g.pointerMove(p.x(), p.y());
        trackPointing(p.x(), p.y(), false, false);
        // Leaving the scrollable area starts the repeating timer and coming back stops it, so
        // scrolling goes on while the pointer is held still outside the area.
        const bool outside = p.x() < geometry.cols.scrollStart()
                || p.x() >= geometry.cols.scrollEnd() || p.y() < geometry.rows.scrollStart()
                || p.y() >= geometry.rows.scrollEnd();
        if (outside && !m_autoScroll->isActive())
            m_autoScroll->start();
        else if (!outside)
            m_autoScroll->stop();
        syncAfterAction();
        break;
    }
    }
    viewport()->update();
}

void SheetView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    // Stopped first so no tick runs for a drag that has ended.
    m_autoScroll->stop();
    const QPoint p = event->position().toPoint();
    grid().pointerRelease(p.x(), p.y());
    m_sizingLine.reset();
    m_dropLine.reset();
    // The release may leave a pending move; it is settled here, before the view syncs.
    askPendingMove();
    grid().setViewportSize(viewport()->width(), viewport()->height());
    syncAfterAction();
    viewport()->update();
}

void SheetView::askPendingMove()
{
    sheet::ExtGrid &g = grid();
    const sheet::MovePlan plan = g.pendingMove();
    if (!plan.valid)
        return;
    // With no message service, a move that asks is cancelled; a plan that does not ask always
    // moves.
    sheet::MoveAnswer answer = sheet::MoveAnswer::Cancel;
    if (plan.ask) {
        if (base::MessageService *messages = g.messageService()) {
            const base::MessageAnswer a =
                    messages->showWithCaptions(base::MessageKind::Confirmation,
                            base::MessageButtons::YesNoCancel, kMoveQuestion, kMoveCaptions);
            // Yes maps to move and No to copy; any other answer, such as closing the message,
            // cancels.
            answer = a == base::MessageAnswer::Yes ? sheet::MoveAnswer::Move
                    : a == base::MessageAnswer::No ? sheet::MoveAnswer::Copy
                                                   : sheet::MoveAnswer::Cancel;
        }
    } else {
        answer = sheet::MoveAnswer::Move;
    }
    g.finishMove(answer);
}

void SheetView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    grid().doubleClick(p.x(), p.y());
    syncAfterAction();
}

void SheetView::autoScrollTick()
{
    sheet::ExtGrid &g = grid();
    // The timer stops itself once the drag is over, so a missed release cannot leave it running.
    if (g.dragKind() == DragKind::None) {
        m_autoScroll->stop();
        return;
    }
    g.autoScrollStep(m_lastPointer.x(), m_lastPointer.y());
    const sheet::GridGeometry &geometry = g.geometry();
    // The pointer is clamped into the scrollable area, scrollEnd being exclusive; example: pointer
    // at y = -30 with scrollStart 20 tracks y = 20, so pointing reaches the first visible row.
    const int x = std::clamp(
            m_lastPointer.x(), geometry.cols.scrollStart(), geometry.cols.scrollEnd() - 1);
    const int y = std::clamp(
            m_lastPointer.y(), geometry.rows.scrollStart(), geometry.rows.scrollEnd() - 1);
    trackPointing(x, y, false, false);
    syncAfterAction();
}

void SheetView::wheelEvent(QWheelEvent *event)
{
    sheet::ExtGrid &g = grid();
    const QPoint delta = event->angleDelta();
    m_wheelRows += delta.y();
    m_wheelCols += delta.x();
    // Division truncates toward zero, so partial notches carry over in both directions; example:
    // three events of 40 reach 120 and scroll once, while -130 gives -1 notch and keeps -10.
    const int rowNotches = m_wheelRows / kWheelNotch;
    const int colNotches = m_wheelCols / kWheelNotch;
    m_wheelRows -= rowNotches * kWheelNotch;
    m_wheelCols -= colNotches * kWheelNotch;
    // A positive delta (wheel away from the user) scrolls rows up by wheelScrollLines per notch;
    // columns move one per notch.
    if (rowNotches != 0)
        g.scrollRows(-rowNotches * QApplication::wheelScrollLines());
    if (colNotches != 0)
        g.scrollCols(-colNotches);
    event->accept();
    syncAfterAction();
}

void SheetView::updateCursorShape(const QPoint &pos)
{
    const sheet::ExtGrid &g = grid();
    const sheet::HitResult hit = g.hitTest(pos.x(), pos.y());
    Qt::CursorShape shape = Qt::ArrowCursor;
    // The split cursors appear only when the grid's options allow sizing that axis.
    if (hit.kind == sheet::HitKind::ColBorder && g.hasOption(sheet::goColSizing))
        shape = Qt::SplitHCursor;
    else if (hit.kind == sheet::HitKind::RowBorder && g.hasOption(sheet::goRowSizing))
        shape = Qt::SplitVCursor;
    // The cursor is set only when its shape changes.
    if (viewport()->cursor().shape() != shape)
        viewport()->setCursor(shape);
}

} // namespace kesta::ui
