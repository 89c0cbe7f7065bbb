// The drop-down list of list cell editors.
#include "ui/inplace_list_box.hpp"

#include "sheet/edit_controller.hpp"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace kesta::ui {

// Qt::Popup makes the frame a top-level popup that closes on a click outside it; the list is its
// only child.
InplaceListBox::InplaceListBox(QWidget *parent)
    : QFrame(parent, Qt::Popup), m_list(new QListWidget(this))
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    // The frame is exactly as high as the rows it shows, below any size the list would ask for.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    // A 1×1 minimum lets setGeometry in popUp shrink the list below its own size hint.
    m_list->setMinimumSize(1, 1);
    layout->addWidget(m_list);
    m_list->setFrameStyle(QFrame::NoFrame);
    // Uniform item sizes let rowHeight() take row 0's hint as the height of every row.
    m_list->setUniformItemSizes(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The filter sees the list's key presses first, so Enter and Esc are handled here instead of
    // by the list.
    m_list->installEventFilter(this);
    connect(m_list, &QListWidget::itemClicked, this, &InplaceListBox::choose);
}

int InplaceListBox::rowHeight() const
{
    // When the list is empty or row 0 gives no positive hint, the font height plus 2 is used, so
    // empty rows still have a height.
    const int hint = m_list->count() > 0 ? m_list->sizeHintForRow(0) : -1;
    return hint > 0 ? hint : m_list->fontMetrics().height() + 2;
}

void InplaceListBox::popUp(
        const QStringList &items, const QString &current, const QRect &editorRect)
{
    m_list->clear();
    m_list->addItems(items);
    const int index = static_cast<int>(items.indexOf(current));
    // A `current` not among the items selects the first item; an empty list gets no current row.
    m_list->setCurrentRow(index >= 0 ? index : (items.isEmpty() ? -1 : 0));

    const int rows = sheet::listBoxRows(static_cast<int>(items.size()));
    // One frame pixel plus one layout margin on each side: with frameWidth() 1 this is 4, so 5
    // rows of 18 px give a height of 94.
    const int margins = 2 * (frameWidth() + 1);
    const int height = rows * rowHeight() + margins;
    int width = editorRect.width();
    if (!items.isEmpty()) {
        const int widest = m_list->sizeHintForColumn(0);
        // The scroll bar's width is added only when there are more items than rows, the only case
        // where the as-needed bar shows.
        const int bar = static_cast<int>(items.size()) > rows
                ? m_list->verticalScrollBar()->sizeHint().width()
                : 0;
        width = std::max(width, widest + bar + margins);
    }

    // Below the editor, or above it when the list would leave the screen.
    QRect area(QPoint(0, 0), QSize(1 << 20, 1 << 20));
    // Without a screen under the editor the area stays a huge square from the origin, so the list
    // opens below and is only kept off negative x.
    if (const QScreen *screen = QGuiApplication::screenAt(editorRect.center()))
        area = screen->availableGeometry();
    int top = editorRect.bottom() + 1;
    // The list flips above only when it overflows the bottom and also fits above; otherwise it
    // stays below, even if cut off.
    if (top + height > area.bottom() + 1 && editorRect.top() - height >= area.top())
        top = editorRect.top() - height;
    // Moved left so its right edge stays on screen, then right so its left edge does; the left
    // edge wins when the list is wider than the area.
    int left = std::min(editorRect.left(), area.right() + 1 - width);
    left = std::max(left, area.left());
    setGeometry(left, top, width, height);
    show();
    m_list->setFocus(Qt::PopupFocusReason);
    if (m_list->currentItem())
        m_list->scrollToItem(m_list->currentItem());
}

int InplaceListBox::visibleRows() const
{
    // Whole rows only; the row height is kept at least 1 so the division never divides by zero.
    return m_list->viewport()->height() / std::max(1, rowHeight());
}

void InplaceListBox::choose(QListWidgetItem *item)
{
    if (!item)
        return;
    const QString text = item->text();
    // The popup is hidden before chosen() is emitted, so connected slots see it already closed.
    hide();
    emit chosen(text);
}

bool InplaceListBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter with no current item does nothing but is still consumed.
            choose(m_list->currentItem());
            return true;
        case Qt::Key_Escape:
            hide();
            return true;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace kesta::ui
