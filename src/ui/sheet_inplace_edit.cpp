// The in-place cell editor: keys, the input method's composition, focus loss, the list and
// ellipsis buttons and the live yen sign.
#include "ui/sheet_inplace_edit.hpp"

#include "sheet/ext_grid.hpp"
#include "ui/inplace_list_box.hpp"
#include "ui/sheet_view.hpp"

#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QToolButton>

#include <algorithm>

namespace kesta::ui {

namespace {

constexpr char16_t kYenSign = u'\u00A5';

// Every kind except Text gets a button.
bool hasButton(sheet::EditorKind kind)
{
    return kind != sheet::EditorKind::Text;
}

bool isListKind(sheet::EditorKind kind)
{
    return kind == sheet::EditorKind::TextList || kind == sheet::EditorKind::ListOnly;
}

bool typingAllowed(sheet::EditorKind kind)
{
    return kind != sheet::EditorKind::ListOnly && kind != sheet::EditorKind::EllipsisOnly;
}

} // namespace

// The editor is a child of the view's viewport, so cell rectangles place it directly. It starts
// hidden until the view places and shows it.
SheetInplaceEdit::SheetInplaceEdit(SheetView &view)
    : QLineEdit(view.viewport()), m_view(view), m_button(new QToolButton(this))
{
    setFrame(false);
    setContentsMargins(0, 0, 0, 0);
    setTextMargins(2, 0, 2, 0);
    setAttribute(Qt::WA_InputMethodEnabled);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::ArrowCursor);
    m_button->hide();
    hide();
    // textEdited fires only on user edits, not on setText(). showText() and the yen replacement
    // therefore do not echo back to the grid.
    connect(this, &QLineEdit::textEdited, this, &SheetInplaceEdit::textTyped);
    connect(m_button, &QToolButton::clicked, this, &SheetInplaceEdit::buttonClicked);
}

SheetInplaceEdit::~SheetInplaceEdit()
{
    watchClicksWhileComposing(false);
}

void SheetInplaceEdit::setKind(sheet::EditorKind kind)
{
    m_kind = kind;
    // List-only and ellipsis-only kinds refuse typing. List kinds show an arrow on the button; the
    // other button kinds show an ellipsis.
    setReadOnly(!typingAllowed(kind));
    if (isListKind(kind)) {
        m_button->setArrowType(Qt::DownArrow);
        m_button->setText(QString());
    } else {
        m_button->setArrowType(Qt::NoArrow);
        m_button->setText(QStringLiteral("…"));
    }
    m_button->setVisible(hasButton(kind));
    layOutButton();
}

void SheetInplaceEdit::placeOver(const QRect &cell)
{
    // The geometry is set only when it changes, so an unchanged cell triggers no resize or button
    // layout.
    if (geometry() != cell)
        setGeometry(cell);
}

void SheetInplaceEdit::showText(const QString &text)
{
    // When the text is unchanged, the cursor and selection stay where they are.
    if (text == this->text())
        return;
    setText(text);
    setCursorPosition(static_cast<int>(text.size()));
}

void SheetInplaceEdit::layOutButton()
{
    // The button is square, as high as the editor but at most 18 and at least 1 pixel, and sits at
    // the right edge. The right text margin grows past it. For example, a height of 22 gives side
    // 18 and a right margin of 19.
    const int side = std::max(1, std::min(height(), 18));
    const bool shown = hasButton(m_kind);
    if (shown)
        m_button->setGeometry(width() - side, 0, side, height());
    setTextMargins(2, 0, shown ? side + 1 : 2, 0);
}

void SheetInplaceEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    layOutButton();
}

void SheetInplaceEdit::textTyped(const QString &typed)
{
    QString text = typed;
    if (text.contains(u'\\')) {
        // "\" and "¥" are the same character in cell texts: show the one the cell will show.
        const int cursor = cursorPosition();
        text.replace(u'\\', QChar(kYenSign));
        setText(text);
        setCursorPosition(cursor);
    }
    sheet::ExtGrid &grid = m_view.grid();
    // Typed text reaches the grid's editor only while the grid is editing.
    if (grid.isEditing())
        grid.editor().setText(text.toStdString());
}

void SheetInplaceEdit::buttonClicked()
{
    sheet::ExtGrid &grid = m_view.grid();
    if (!grid.isEditing())
        return;
    // List kinds open the list. The ellipsis is passed to the grid's editor, and then the view
    // updates.
    if (isListKind(m_kind)) {
        openList();
        return;
    }
    grid.editor().ellipsisClick();
    m_view.afterEditorAction();
}

void SheetInplaceEdit::openList()
{
    sheet::ExtGrid &grid = m_view.grid();
    if (!grid.isEditing())
        return;
    // The list box is created on first use and reused after that, with a single connection.
    if (!m_listBox) {
        m_listBox = new InplaceListBox(this);
        connect(m_listBox, &InplaceListBox::chosen, this, &SheetInplaceEdit::listChosen);
    }
    QStringList items;
    for (const std::string &item : grid.editor().listItems())
        items.append(QString::fromStdString(item));
    // The popup is positioned from the editor's rectangle in screen coordinates, together with the
    // current text.
    const QRect global(mapToGlobal(QPoint(0, 0)), size());
    m_listBox->popUp(items, text(), global);
}

void SheetInplaceEdit::listChosen(const QString &chosen)
{
    sheet::ExtGrid &grid = m_view.grid();
    if (!grid.isEditing())
        return;
    // The grid's editor takes the choice first. The text is shown selected, and the focus returns
    // with PopupFocusReason.
    grid.editor().chooseListItem(chosen.toStdString());
    showText(chosen);
    selectAll();
    setFocus(Qt::PopupFocusReason);
    m_view.afterEditorAction();
}

bool SheetInplaceEdit::event(QEvent *event)
{
    // Tab commits and then acts as Tab: it must not move the focus first.
    if (QKeyEvent *key = plainTabPress(event)) {
        // Handling the key here, before QLineEdit::event, sends Tab to the grid instead of to
        // focus navigation.
        keyPressEvent(key);
        return true;
    }
    return QLineEdit::event(event);
}

void SheetInplaceEdit::keyPressEvent(QKeyEvent *event)
{
    if (composing() && isInputMethodKey(event->key())) {
        // The input method's: it neither commits, cancels nor moves the cell.
        event->accept();
        return;
    }
    const sheet::KeyPress key = keyPressOf(*event);
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Up and Down open the list for ListOnly, and for TextList unless Shift is held. Otherwise
        // they fall through and go to the view like Return.
        if ((m_kind == sheet::EditorKind::ListOnly)
                || (m_kind == sheet::EditorKind::TextList && !key.shift())) {
            openList();
            event->accept();
            return;
        }
        [[fallthrough]];
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        event->accept();
        // Commit, cancel and moving between cells are the view's to do.
        m_view.editorKey(key);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool left = event->key() == Qt::Key_Left;
        // The cell moves only when the cursor sits at the matching edge, with no selection and
        // neither Shift nor Ctrl. For example, Left at position 0 commits and moves left.
        // Otherwise the line edit moves the cursor.
        const bool atEdge = !hasSelectedText()
                && (left ? cursorPosition() == 0
                         : cursorPosition() == static_cast<int>(text().size()));
        if (atEdge && !key.shift() && !key.ctrl()) {
            event->accept();
            m_view.commitAndMove(
                    sheet::KeyPress { left ? sheet::Key::Left : sheet::Key::Right, 0, {} });
            return;
        }
        break;
    }
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
    // Keys the line edit leaves (Shift alone, say) stop here rather than reach the grid.
    event->accept();
}

void SheetInplaceEdit::inputMethodEvent(QInputMethodEvent *event)
{
    QLineEdit::inputMethodEvent(event);
    // The preedit string is kept for composing(). The application-wide filter is on only while a
    // composition is under way.
    m_preedit = event->preeditString();
    watchClicksWhileComposing(composing());
}

void SheetInplaceEdit::watchClicksWhileComposing(bool on)
{
    // The flag keeps the filter from being installed twice. The destructor turns it off.
    if (on == m_watchingClicks)
        return;
    m_watchingClicks = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool SheetInplaceEdit::eventFilter(QObject *watched, QEvent *event)
{
    // A click anywhere else first ends the composition, so that its text lands here and not
    // in whatever takes the focus next.
    if (event->type() == QEvent::MouseButtonPress && composing() && watched != this
            && watched->isWidgetType())
        QGuiApplication::inputMethod()->commit();
    // The filter never consumes the event, so the click still goes where it was aimed.
    return QLineEdit::eventFilter(watched, event);
}

void SheetInplaceEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // The grid counts as focused while its editor is.
    m_view.grid().setFocused(true);
}

void SheetInplaceEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Hidden: editing is over (or the view is going away).
    if (!isVisible() || !m_view.grid().isEditing())
        return;
    // This is the widget that now holds focus, which decides between the grid, the editor's own
    // popup and anything else.
    QWidget *now = QApplication::focusWidget();
    // A click on the grid is the grid's to handle (pointing, or committing and selecting).
    if (now == &m_view)
        return;
    const bool toOwnPopup = event->reason() == Qt::PopupFocusReason
            || (m_listBox && now && (now == m_listBox || m_listBox->isAncestorOf(now)));
    // The view decides whether leaving the editor commits. It is told whether the focus went to
    // the editor's own list popup.
    m_view.editorFocusLost(toOwnPopup);
}

} // namespace kesta::ui
