// The temporary title-sheet window: the sheet, its view, the edit line and the zoom box.
#include "ui/temporary_title_sheet_window.hpp"

#include "sheet/edit_controller.hpp"
#include "sheet/sheet.hpp"
#include "ui/sheet_view.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kesta::ui {

namespace {

// Zoom bounds and step of the spin box, in percent; the box cannot leave this range.
constexpr int kMinZoomPercent = 50;
constexpr int kMaxZoomPercent = 200;
constexpr int kZoomStep = 10;
constexpr int kAddressWidth = 72;
constexpr QSize kDefaultSize(900, 560);

} // namespace

TemporaryTitleSheetWindow::TemporaryTitleSheetWindow(
        base::MessageService &messages, QWidget *parent)
    : QWidget(parent), m_sheet(std::make_unique<sheet::Sheet>())
{
    setWindowTitle(title());
    sheet::Sheet &s = *m_sheet;
    sheet::configureTitleSheet(s);
    // The same m_attributes object is handed to the view below.
    s.setFormatSource(&m_attributes);
    s.setOptions(sheet::goRangeSelect | sheet::goEditing | sheet::goColSizing | sheet::goRowSizing
            | sheet::goThumbTracking);
    s.setMessageService(&messages);
    s.setTrackingChanges(true);

    m_address = new QLabel(this);
    m_address->setFixedWidth(kAddressWidth);
    m_address->setAlignment(Qt::AlignCenter);
    m_address->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_editLine = new QLineEdit(this);
    // The filter catches Escape in the edit line; see eventFilter.
    m_editLine->installEventFilter(this);
    m_zoom = new QSpinBox(this);
    m_zoom->setRange(kMinZoomPercent, kMaxZoomPercent);
    m_zoom->setSingleStep(kZoomStep);
    m_zoom->setSuffix(QStringLiteral(" %"));
    m_zoom->setValue(100);
    auto *note = new QLabel(QStringLiteral("試用: 入力は保存されません"), this);
    note->setEnabled(false);

    m_view = new SheetView(s, &m_attributes, this);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(2, 2, 2, 2);
    bar->addWidget(m_address);
    bar->addWidget(m_editLine, 1);
    bar->addWidget(m_zoom);
    bar->addWidget(note);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);

    connect(m_view, &SheetView::currentCellChanged, this,
            &TemporaryTitleSheetWindow::currentCellChanged);
    connect(m_view, &SheetView::editorTextChanged, this,
            &TemporaryTitleSheetWindow::editorTextChanged);
    // A change of editing state reuses currentCellChanged to refresh the address, read-only state
    // and text together.
    connect(m_view, &SheetView::editingChanged, this,
            &TemporaryTitleSheetWindow::currentCellChanged);
    connect(m_editLine, &QLineEdit::textEdited, this, &TemporaryTitleSheetWindow::lineTyped);
    connect(m_editLine, &QLineEdit::returnPressed, this, &TemporaryTitleSheetWindow::lineAccepted);
    connect(m_zoom, &QSpinBox::valueChanged, this, [this](int percent) {
        // If the view rejects a zoom, the box is set back to the view's current value.
        if (!m_view->setZoomPercent(percent))
            m_zoom->setValue(m_view->zoomPercent());
    });
    // Focusing this window focuses the grid view.
    setFocusProxy(m_view);
    currentCellChanged();
}

TemporaryTitleSheetWindow::~TemporaryTitleSheetWindow()
{
    // The view holds the sheet's hooks: it goes before the sheet, not with the other children.
    delete m_view;
}

TemporaryTitleSheetWindow *TemporaryTitleSheetWindow::openIn(
        QMainWindow &mainWindow, base::MessageService &messages)
{
    // Works only when the main window's central widget is an MDI area; otherwise nothing is
    // created and null is returned.
    auto *area = qobject_cast<QMdiArea *>(mainWindow.centralWidget());
    if (!area)
        return nullptr;
    auto *window = new TemporaryTitleSheetWindow(messages);
    QMdiSubWindow *sub = area->addSubWindow(window);
    // Closing the subwindow deletes it along with this window.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->resize(kDefaultSize);
    sub->show();
    window->view()->setFocus(Qt::OtherFocusReason);
    return window;
}

void TemporaryTitleSheetWindow::currentCellChanged()
{
    const sheet::EditController &editor = m_sheet->editor();
    m_address->setText(QString::fromStdString(editor.currentAddress()));
    m_editLine->setReadOnly(!editor.lineEditable());
    editorTextChanged(QString::fromStdString(editor.lineText()));
}

void TemporaryTitleSheetWindow::editorTextChanged(const QString &text)
{
    // Compared first because setText moves the cursor to the end, which would disturb typing in
    // progress; setText also emits no textEdited, so this never loops back into lineTyped.
    if (m_editLine->text() != text)
        m_editLine->setText(text);
}

void TemporaryTitleSheetWindow::lineTyped(const QString &typed)
{
    QString text = typed;
    if (text.contains(u'\\')) {
        // As in the cell editor: "\" shows as the "¥" it stores.
        const int cursor = m_editLine->cursorPosition();
        text.replace(u'\\', QChar(u'\u00A5'));
        m_editLine->setText(text);
        m_editLine->setCursorPosition(cursor);
    }
    // If the editor will not start editing with this text, the line shows the editor's text again
    // and the typing is undone.
    if (!m_sheet->editor().beginEditFrom(text.toStdString()))
        m_editLine->setText(QString::fromStdString(m_sheet->editor().lineText()));
    m_view->afterEditorAction();
}

void TemporaryTitleSheetWindow::lineAccepted()
{
    m_sheet->editor().acceptEdit();
    m_view->afterEditorAction();
    currentCellChanged();
}

bool TemporaryTitleSheetWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Escape cancels the edit and returns true, so the line edit never sees the key.
    if (watched == m_editLine && event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        m_sheet->editor().cancelEdit();
        m_view->afterEditorAction();
        currentCellChanged();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kesta::ui
