// The grid widget: hooks into the grid, zoom, repaints, scroll bars, the in-place editor's
// place and state, and painting by panes. Input is in sheet_view_input.cpp.
#include "ui/sheet_view.hpp"

#include "sheet/cell_painter.hpp"
#include "sheet/edit_controller.hpp"
#include "sheet/sheet.hpp"
#include "ui/qt_canvas.hpp"
#include "ui/qt_text_measurer.hpp"
#include "ui/sheet_inplace_edit.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kesta::ui {

namespace {

// The auto-scroll timer ticks every 50 ms, about twenty calls a second to autoScrollTick, while it
// runs.
constexpr int kAutoScrollMs = 50;
// The focus frame's thickness in pixels. Each edge is drawn inside the cell's rectangle, so a
// wider frame eats into the cell rather than its neighbours.
constexpr int kFocusFrameWidth = 2;

// Packs red into the low byte, green into the next and blue into the third, and drops alpha:
// QColor(0x12, 0x34, 0x56) becomes 0x563412.
base::Color toCanvasColor(const QColor &c)
{
    return static_cast<base::Color>(c.red()) | (static_cast<base::Color>(c.green()) << 8)
            | (static_cast<base::Color>(c.blue()) << 16);
}

// Draws on two canvases at once: the screen and a tap that records.
class TeeCanvas final : public base::Canvas
{
public:
    // Holds references only. Both canvases must outlive the tee, as they do in paintEvent, where
    // all three are locals.
    TeeCanvas(base::Canvas &a, base::Canvas &b) : m_a(a), m_b(b) { }

    // Every call goes to the first canvas, then the second, so the tap records the same calls in
    // the same order as the screen receives them.
    void fillRect(const base::Rect &r, base::Color c) override
    {
        m_a.fillRect(r, c);
        m_b.fillRect(r, c);
    }
    void drawLine(int x1, int y1, int x2, int y2, base::PenStyle s, base::Color c, int w) override
    {
        m_a.drawLine(x1, y1, x2, y2, s, c, w);
        m_b.drawLine(x1, y1, x2, y2, s, c, w);
    }
    void drawText(const base::Rect &r, std::string_view t, const base::Font &f, base::HAlign h,
            base::VAlign v, bool clip) override
    {
        m_a.drawText(r, t, f, h, v, clip);
        m_b.drawText(r, t, f, h, v, clip);
    }
    void fillHatch(const base::Rect &r, base::Hatch s, base::Color c) override
    {
        m_a.fillHatch(r, s, c);
        m_b.fillHatch(r, s, c);
    }
    void drawHLine(int x1, int x2, int y, int w, base::Color c, base::Dash d) override
    {
        m_a.drawHLine(x1, x2, y, w, c, d);
        m_b.drawHLine(x1, x2, y, w, c, d);
    }
    void drawVLine(int x, int y1, int y2, int w, base::Color c, base::Dash d) override
    {
        m_a.drawVLine(x, y1, y2, w, c, d);
        m_b.drawVLine(x, y1, y2, w, c, d);
    }
    void drawTextRun(const base::Rect &clip, int x, int baseline, const base::FontRequest &f,
            base::Color c, std::string_view t) override
    {
        m_a.drawTextRun(clip, x, baseline, f, c, t);
        m_b.drawTextRun(clip, x, baseline, f, c, t);
    }
    void setClip(const base::Rect &r) override
    {
        m_a.setClip(r);
        m_b.setClip(r);
    }
    void clearClip() override
    {
        m_a.clearClip();
        m_b.clearClip();
    }

private:
    base::Canvas &m_a;
    base::Canvas &m_b;
};

// A pane's extent along one axis: from its first pixel to the end of its last item, the
// scrolling pane cut at the end of the scrolling area.
std::pair<int, int> paneSpan(const sheet::AxisGeometry &axis, const sheet::AxisGeometry::Segment &s)
{
    // The start is the segment's screen position, and the end adds the pixel span of its items.
    // Example: screenStart 40 and a span of 300 give 340; a scrolling pane with scrollEnd 280 is
    // cut to (40, 280).
    const long long start = s.screenStart;
    long long end = start + axis.span(s.first, s.last);
    if (s.region == sheet::AxisGeometry::Region::Scrolling)
        end = std::min<long long>(end, axis.scrollEnd());
    // The end never falls below the start, so an empty or cut-off pane has zero width, not a
    // negative one.
    return { static_cast<int>(start), static_cast<int>(std::max(start, end)) };
}

} // namespace

// m_painter is built from *m_measurer, so the measurer must be declared, and thus initialised,
// before the painter, as the header does.
SheetView::SheetView(
        sheet::Sheet &sheet, const sheet::CellAttributeSource *attributes, QWidget *parent)
    : QAbstractScrollArea(parent), m_sheet(sheet), m_attributes(attributes),
      m_measurer(std::make_unique<QtTextMeasurer>()),
      m_painter(std::make_unique<sheet::CellPainter>(sheet, attributes, *m_measurer)),
      m_edit(new SheetInplaceEdit(*this)), m_autoScroll(new QTimer(this))
{
    setFocusPolicy(Qt::StrongFocus);
    // Tracking lets moves without a pressed button reach the view, so the cursor shape can follow
    // the pointer.
    viewport()->setMouseTracking(true);
    // Qt skips clearing the background. paintEvent covers the panes and fills the area beyond the
    // last column and row itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    m_autoScroll->setInterval(kAutoScrollMs);
    connect(m_autoScroll, &QTimer::timeout, this, &SheetView::autoScrollTick);
    // Remembers the palette colour so changeEvent can tell a fixed colour taken from the palette
    // from one set by someone else.
    m_paletteButton = toCanvasColor(palette().color(QPalette::Button));
    // Only the grid's default is replaced; a fixed colour already chosen is kept.
    if (grid().fixedColor() == sheet::ExtGrid::kDefaultFixedColor)
        grid().setFixedColor(m_paletteButton);
    installHooks();
    grid().setViewportSize(viewport()->width(), viewport()->height());
    // Sets the scroll bars, places or hides the editor and sets the input method state for the
    // starting grid.
    syncAfterAction();
}

SheetView::~SheetView()
{
    // The sheet may outlive the view: an open edit is dropped and the hooks must not call into
    // a view that is gone.
    sheet::ExtGrid &g = grid();
    // Closing comes before the hooks are cleared, so any hook the close fires still reaches a view
    // whose members are alive.
    g.editor().close();
    // The handlers taken over in installHooks are given back, not just cleared, so their owners
    // keep getting calls.
    g.onInvalidate = std::move(m_chainedInvalidate);
    g.onSelectChange = std::move(m_chainedSelectChange);
    sheet::EditController &editor = g.editor();
    editor.onTextChanged = {};
    editor.onEditorShown = {};
    editor.onFocusRequest = {};
}

sheet::ExtGrid &SheetView::grid() const
{
    // m_sheet is a reference, so the const method still hands out a mutable grid.
    return m_sheet;
}

void SheetView::setAttributeSource(const sheet::CellAttributeSource *attributes)
{
    m_attributes = attributes;
    // The painter takes the attribute source when it is built, so a new source needs a new
    // painter. The editor's font and colours follow at the next updateEditor.
    m_painter = std::make_unique<sheet::CellPainter>(m_sheet, attributes, *m_measurer);
    viewport()->update();
}

void SheetView::installHooks()
{
    sheet::ExtGrid &g = grid();
    // Moving the old handlers out leaves the grid's slots empty until the lambdas below are set.
    m_chainedInvalidate = std::move(g.onInvalidate);
    m_chainedSelectChange = std::move(g.onSelectChange);
    // The view repaints first and then calls the earlier handler. For selection changes the order
    // is reversed: the earlier handler first, then the view.
    g.onInvalidate = [this](int row, int col) {
        invalidate(row, col);
        if (m_chainedInvalidate)
            m_chainedInvalidate(row, col);
    };
    g.onSelectChange = [this](sheet::ExtGrid &sender, int col, int row) {
        if (m_chainedSelectChange)
            m_chainedSelectChange(sender, col, row);
        updateInputMethod();
        emit currentCellChanged(row, col);
        // When no edit is open, listeners see the new current cell's input text.
        if (!grid().isEditing())
            emit editorTextChanged(QString::fromStdString(grid().editor().lineText()));
    };
    sheet::EditController &editor = g.editor();
    editor.onTextChanged = [this](const std::string &utf8) {
        const QString text = QString::fromStdString(utf8);
        // The controller echoes the editor's own typing. Only a text that differs from what the
        // editor shows is pushed back into it.
        if (grid().isEditing() && m_edit->text() != text)
            m_edit->showText(text);
        emit editorTextChanged(text);
    };
    editor.onEditorShown = [this](bool open) { editorShown(open); };
    editor.onFocusRequest = [this] {
        // After the warning of a refused commit on focus loss: back to the editor.
        QMetaObject::invokeMethod(
                this,
                [this] {
                    // The call is queued, so it runs after the current focus change is handled.
                    // The edit may have closed in between, hence the check.
                    if (grid().isEditing())
                        m_edit->setFocus(Qt::OtherFocusReason);
                },
                Qt::QueuedConnection);
    };
}

bool SheetView::setZoomPercent(int percent)
{
    // 150 percent gives a zoom of 1.5. On refusal nothing changes and no signal is sent.
    if (!grid().setZoom(percent / 100.0L))
        return false;
    gridChanged();
    emit zoomChanged(zoomPercent());
    return true;
}

int SheetView::zoomPercent() const
{
    // Rounds to the nearest percent: a zoom of 1.25 gives 125, and 0.333 gives 33.
    return static_cast<int>(std::lround(static_cast<double>(grid().zoom()) * 100.0));
}

void SheetView::gridChanged()
{
    // The same steps as a resize, plus a full repaint, since sizes or modes may have changed
    // anywhere.
    grid().setViewportSize(viewport()->width(), viewport()->height());
    syncAfterAction();
    viewport()->update();
}

QRect SheetView::cellRect(int row, int col) const
{
    // The grid's geometry already spans a merge, so a merged cell gives its whole block.
    const base::Rect r = grid().cellGeometry(row, col).pixels;
    return QRect(r.left, r.top, r.width(), r.height());
}

QRect SheetView::dataArea() const
{
    // The frozen and scrolling parts: the fixed ones lie before, the pinned one after.
    const sheet::GridGeometry &g = grid().geometry();
    // The data area starts where the frozen items begin: scrollStart less the pixel span of the
    // frozen items. Example: scrolling starts at 120 and two frozen columns are 40 each, so the
    // area starts at 40.
    const auto start = [](const sheet::AxisGeometry &axis) {
        const auto &setup = axis.setup();
        return static_cast<int>(axis.scrollStart() - axis.span(setup.fixed, setup.frozenEnd - 1));
    };
    // QRect's corner form is inclusive, hence scrollEnd - 1 for the last pixel.
    return QRect(QPoint(start(g.cols), start(g.rows)),
            QPoint(g.cols.scrollEnd() - 1, g.rows.scrollEnd() - 1));
}

// ---- Repaints and synchronisation ----

void SheetView::invalidate(int row, int col)
{
    // A negative row stands for the whole view.
    if (row < 0) {
        viewport()->update();
        // A scroll by the keyboard or the pointer arrives here too: the scroll bars and the
        // editor follow once the grid is done.
        if (!m_syncQueued) {
            m_syncQueued = true;
            QMetaObject::invokeMethod(
                    this,
                    [this] {
                        m_syncQueued = false;
                        syncAfterAction();
                    },
                    Qt::QueuedConnection);
        }
        return;
    }
    const sheet::ExtGrid &g = grid();
    const sheet::AxisGeometry &rows = g.geometry().rows;
    // Rows past the end have nothing on screen.
    if (row >= rows.count())
        return;
    // Positions are relative to the top row and may be negative for rows scrolled above, hence
    // long long.
    long long top = rows.position(row, g.topRow());
    long long bottom = top + rows.pixels(row);
    // A cell's text may run on across the row and its merge may reach further rows.
    const sheet::MergeIndex merges = g.mergeIndex();
    // Each merge that covers the row, and the column when one is given, widens the band to the
    // merge's rows. Example: row 5 in a merge of rows 3 to 7 repaints rows 3 to 7.
    for (const sheet::GridRect &m : merges.items()) {
        if (row < m.top || row > m.bottom || (col >= 0 && (col < m.left || col > m.right)))
            continue;
        top = std::min(top, rows.position(m.top, g.topRow()));
        bottom = std::max(bottom, rows.position(m.bottom, g.topRow()) + rows.pixels(m.bottom));
    }
    const int height = viewport()->height();
    // A band entirely above or below the viewport needs no repaint.
    if (bottom <= 0 || top >= height)
        return;
    const int y0 = static_cast<int>(std::max(0LL, top));
    const int y1 = static_cast<int>(std::min<long long>(height, bottom));
    // The band spans the full width, so text that runs on sideways is repainted too.
    viewport()->update(QRect(0, y0, viewport()->width(), y1 - y0));
}

void SheetView::syncAfterAction()
{
    syncScrollBars();
    updateEditor();
    updateInputMethod();
}

void SheetView::syncScrollBars()
{
    sheet::ExtGrid &g = grid();
    // While set, the scrollContentsBy callbacks that setValue triggers do not write the values
    // back into the grid.
    m_syncing = true;
    const sheet::ScrollBars bars = g.scrollBars();
    const bool vertical = bars == sheet::ScrollBars::Vertical || bars == sheet::ScrollBars::Both;
    const bool horizontal =
            bars == sheet::ScrollBars::Horizontal || bars == sheet::ScrollBars::Both;
    // Setting a policy lays the children out again, even an unchanged one.
    const Qt::ScrollBarPolicy vPolicy = vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    const Qt::ScrollBarPolicy hPolicy = horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    if (verticalScrollBarPolicy() != vPolicy)
        setVerticalScrollBarPolicy(vPolicy);
    if (horizontalScrollBarPolicy() != hPolicy)
        setHorizontalScrollBarPolicy(hPolicy);
    // Without thumb tracking, a dragged thumb changes the value only when released.
    const bool tracking = g.hasOption(sheet::goThumbTracking);
    const sheet::GridGeometry &geometry = g.geometry();
    QScrollBar *v = verticalScrollBar();
    v->setTracking(tracking);
    // A negative maximum, meaning nothing to scroll, is raised to an empty range at 0.
    v->setRange(0, std::max(0, g.rowScrollMax()));
    // A page is the number of rows fully visible below the top row, and at least 1 so paging
    // always moves.
    v->setPageStep(std::max(1, geometry.rows.fullyVisibleCount(g.topRow())));
    v->setSingleStep(1);
    // The values are the grid's scroll positions, counted in rows and columns, not pixels.
    v->setValue(g.rowScrollPosition());
    QScrollBar *h = horizontalScrollBar();
    h->setTracking(tracking);
    h->setRange(0, std::max(0, g.colScrollMax()));
    h->setPageStep(std::max(1, geometry.cols.fullyVisibleCount(g.leftCol())));
    h->setSingleStep(1);
    h->setValue(g.colScrollPosition());
    m_syncing = false;
}

void SheetView::scrollContentsBy(int, int)
{
    if (m_syncing)
        return;
    sheet::ExtGrid &g = grid();
    // The bars already hold the user's new values, and the grid takes both. dx and dy are ignored
    // because the whole viewport is repainted.
    g.setRowScrollPosition(verticalScrollBar()->value());
    g.setColScrollPosition(horizontalScrollBar()->value());
    updateEditor();
    viewport()->update();
}

void SheetView::resizeEvent(QResizeEvent *event)
{
    // The base class runs first so the viewport already has its new size.
    QAbstractScrollArea::resizeEvent(event);
    grid().setViewportSize(viewport()->width(), viewport()->height());
    syncAfterAction();
}

// ---- Editor ----

void SheetView::updateEditor()
{
    sheet::ExtGrid &g = grid();
    if (!g.isEditing()) {
        if (m_edit->isVisible())
            m_edit->hide();
        return;
    }
    const sheet::EditController &editor = g.editor();
    // The editor's row and column, not the current cell, place it, and cellRect gives the whole
    // merge.
    const QRect cell = cellRect(editor.row(), editor.col());
    // The grid lines on the cell's last pixel column and row stay visible.
    m_edit->placeOver(cell.adjusted(0, 0, -1, -1));

    const sheet::Cell &c = m_sheet.cellAt(editor.row(), editor.col());
    // A missing attribute source or record falls back to the default record.
    const sheet::CellAttribute *a = m_attributes ? m_attributes->attribute(c.attrIndex) : nullptr;
    if (!a)
        a = &sheet::defaultCellAttribute();
    std::string_view name = m_attributes ? m_attributes->fontName(a->font) : std::string_view();
    if (name.empty())
        name = sheet::defaultFontName();
    // A size of zero or less counts as 10 points, then the zoom scales it: 11 points at 150% gives
    // 16.5.
    const double points = (a->fontSize > 0 ? a->fontSize : 10) * static_cast<double>(g.zoom());
    const base::FontRequest request { name, points, static_cast<int>(g.ppiY()), a->fontStyle };
    const QFont font = requestedFont(request);
    // Font and palette are compared first, so an unchanged one is not set again on every sync.
    if (m_edit->font() != font)
        m_edit->setFont(font);
    QPalette p = m_edit->palette();
    // Only the low 24 bits, the packed RGB, are used for the colours.
    p.setColor(QPalette::Text, toQColor(a->textColor & 0xFFFFFF));
    p.setColor(QPalette::Base, toQColor(a->backColor & 0xFFFFFF));
    if (m_edit->palette() != p)
        m_edit->setPalette(p);
}

void SheetView::editorShown(bool open)
{
    sheet::ExtGrid &g = grid();
    if (open) {
        const sheet::EditController &editor = g.editor();
        // The kind is set before the text, so a list-only or ellipsis-only editor is configured
        // before it shows anything.
        m_edit->setKind(editor.kind());
        // Without the kanaKanjiColumn hook no hint is given; with it, only columns it answers
        // false for prefer Latin.
        const bool latin = kanaKanjiColumn && !kanaKanjiColumn(editor.col());
        m_edit->setInputMethodHints(latin ? Qt::ImhPreferLatin : Qt::ImhNone);
        m_edit->showText(QString::fromStdString(editor.text()));
        updateEditor();
        m_edit->show();
        // The first composition keeps the focus on the view until it ends.
        if (!m_openingForInputMethod && hasFocus())
            m_edit->setFocus(Qt::OtherFocusReason);
    } else {
        // Closing drops any wait for a composition commit and any range pointed at for a formula.
        m_waitForImCommit = false;
        m_pointFirst.reset();
        m_pointLast.reset();
        // Qt moves the focus along the focus chain when a focused widget is hidden, so the view
        // takes it back first.
        if (m_edit->hasFocus())
            setFocus(Qt::OtherFocusReason);
        m_edit->hide();
    }
    updateInputMethod();
    emit editingChanged(open);
}

void SheetView::editorKey(const sheet::KeyPress &key)
{
    handleKey(key);
}

void SheetView::commitAndMove(const sheet::KeyPress &move)
{
    // The controller commits with the move key attached. The grid may move or scroll, so the view
    // syncs afterwards.
    grid().editor().commit(move);
    syncAfterAction();
}

void SheetView::editorFocusLost(bool toOwnPopup)
{
    sheet::ExtGrid &g = grid();
    const QWidget *now = QApplication::focusWidget();
    // The grid counts as focused when the new focus widget is the view or one of its children, the
    // editor included.
    g.setFocused(now && (now == this || isAncestorOf(now)));
    if (g.isEditing())
        g.editor().focusLost(toOwnPopup);
    syncAfterAction();
}

void SheetView::updateInputMethod()
{
    // Composing on a cell opens its editor: only an editable current cell takes it.
    const bool on = grid().isEditing() || grid().editor().lineEditable();
    // The input method is told about ImEnabled only when the attribute actually changes. The
    // cursor rectangle is sent on every call, since the current cell may have moved.
    if (testAttribute(Qt::WA_InputMethodEnabled) != on) {
        setAttribute(Qt::WA_InputMethodEnabled, on);
        if (hasFocus())
            QGuiApplication::inputMethod()->update(Qt::ImEnabled);
    }
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

// ---- Painting ----

QRect SheetView::focusFrameRect() const
{
    const sheet::ExtGrid &g = grid();
    // A current cell outside the data cells, such as a guide cell, gets no frame.
    if (!g.bounds().isData(g.currentRow(), g.currentCol()))
        return {};
    return cellRect(g.currentRow(), g.currentCol());
}

void SheetView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // The fixed colour follows the palette until someone sets another.
        const base::Color button = toCanvasColor(palette().color(QPalette::Button));
        // Example: the old palette gave grey, and the grid still uses grey, so it takes the new
        // button colour. Any other fixed colour was chosen elsewhere and is kept.
        if (grid().fixedColor() == m_paletteButton)
            grid().setFixedColor(button);
        m_paletteButton = button;
        viewport()->update();
    }
}

void SheetView::paintEvent(QPaintEvent *event)
{
    const sheet::ExtGrid &g = grid();
    QPainter painter(viewport());
    QtCanvas screen(painter, m_measurer.get());
    // With no tap the tee is built but unused, and drawing goes to the screen once.
    TeeCanvas tee(screen, m_tap ? *m_tap : screen);
    base::Canvas &canvas = m_tap ? static_cast<base::Canvas &>(tee) : screen;

    const sheet::GridGeometry &geometry = g.geometry();
    // Pixel sizes of every column and row are handed to the painter on each paint.
    std::vector<int> widths(static_cast<std::size_t>(geometry.cols.count()));
    std::vector<int> heights(static_cast<std::size_t>(geometry.rows.count()));
    for (int c = 0; c < geometry.cols.count(); ++c)
        widths[static_cast<std::size_t>(c)] = geometry.cols.pixels(c);
    for (int r = 0; r < geometry.rows.count(); ++r)
        heights[static_cast<std::size_t>(r)] = geometry.rows.pixels(r);

    sheet::PaintInput input;
    input.device.ppiX = static_cast<int>(g.ppiX());
    input.device.ppiY = static_cast<int>(g.ppiY());
    input.device.scale = static_cast<double>(g.zoom());
    input.colWidths = widths;
    input.rowHeights = heights;
    input.linesDrawing = g.linesDrawing();
    input.displayInCell = g.displayInCell();
    input.colGuideDrawing = g.colGuideDrawing();
    input.rowGuideDrawing = g.rowGuideDrawing();
    input.colSideDrawing = g.colSideDrawing();
    input.rowSideDrawing = g.rowSideDrawing();
    // -1 means no frozen columns beyond the fixed ones. Example: one fixed column and frozenColEnd
    // 3 give a last frozen column of 2.
    input.lastFrozenCol = g.frozenColEnd() > g.fixedCols() ? g.frozenColEnd() - 1 : -1;
    input.lastFrozenRow = g.frozenRowEnd() > g.fixedRows() ? g.frozenRowEnd() - 1 : -1;

    const sheet::Selection &selection = g.selection();
    sheet::CellBlock selected { selection.rect.left, selection.rect.top, selection.rect.right,
        selection.rect.bottom };
    // Whole rows and columns reach into the guide cells.
    if (selection.kind == sheet::SelectionKind::Rows || selection.kind == sheet::SelectionKind::All)
        selected.left = 0;
    if (selection.kind == sheet::SelectionKind::Columns
            || selection.kind == sheet::SelectionKind::All)
        selected.top = 0;
    input.state.selection = selected;
    // The range pointed at while building a formula is painted along with the selection.
    if (const std::optional<sheet::GridRect> pointed = pointedRange())
        input.state.pointRange =
                sheet::CellBlock { pointed->left, pointed->top, pointed->right, pointed->bottom };
    if (const std::optional<sheet::GridRect> &cut = g.cutCopyRect())
        input.state.cutCopyRange =
                sheet::CellBlock { cut->left, cut->top, cut->right, cut->bottom };
    input.state.fixedColor = g.fixedColor();

    sheet::ExtGrid &mutableGrid = grid();
    if (g.onGuideText) {
        // g is const, so the hooks are called through the same grid taken as mutable. Without a
        // hook the painter gets no callback.
        input.guideText = [&mutableGrid](
                                  int row, int col, int &alignment) -> std::optional<std::string> {
            return mutableGrid.onGuideText(mutableGrid, row, col, alignment);
        };
    }
    if (g.onBackedColor) {
        input.backedColor = [&mutableGrid](int row, int col) -> std::optional<base::Color> {
            std::uint32_t colour = 0;
            // The colour is used only when the hook returns true.
            if (mutableGrid.onBackedColor(mutableGrid, row, col, colour))
                return colour;
            return std::nullopt;
        };
    }
    // Borders a derived sheet or onCellLineItem gives instead of the attribute's.
    input.cellLineItem = [&g](int row, int col) { return g.cellLineItem(row, col); };

    // Pane by pane: fixed, frozen, scrolling and pinned parts of each axis.
    const QRect dirty = event->rect();
    const auto colSegments = geometry.cols.segments(g.leftCol());
    const auto rowSegments = geometry.rows.segments(g.topRow());
    int cellsRight = 0;
    int cellsBottom = 0;
    // cellsRight and cellsBottom grow before the dirty check, so they reach the end of the last
    // pane even when that pane is not repainted.
    for (const auto &rs : rowSegments) {
        const auto [y0, y1] = paneSpan(geometry.rows, rs);
        cellsBottom = std::max(cellsBottom, y1);
        for (const auto &cs : colSegments) {
            const auto [x0, x1] = paneSpan(geometry.cols, cs);
            cellsRight = std::max(cellsRight, x1);
            const QRect pane = QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)) & dirty;
            if (pane.isEmpty())
                continue;
            // Each pane is clipped, so cells drawn from its origin cannot spill into a
            // neighbouring pane.
            painter.setClipRect(pane);
            input.cells = sheet::CellBlock { cs.first, rs.first, cs.last, rs.last };
            input.originX = cs.screenStart;
            input.originY = rs.screenStart;
            m_painter->paint(canvas, input);
        }
    }
    // Clipping is turned off so the outside fill and the focus frame can reach the whole viewport.
    painter.setClipping(false);

    // Beyond the last column and row.
    const base::Color outside = toCanvasColor(palette().color(QPalette::Dark));
    const int width = viewport()->width();
    const int height = viewport()->height();
    // The right strip takes the full height, and the bottom strip stops at cellsRight so the
    // corner is filled once.
    if (cellsRight < width)
        canvas.fillRect(base::Rect { cellsRight, 0, width, height }, outside);
    if (cellsBottom < height)
        canvas.fillRect(
                base::Rect { 0, cellsBottom, std::min(cellsRight, width), height }, outside);

    // The focus frame around the current cell (its merge), inside the data panes.
    const QRect frame = focusFrameRect() & dataArea();
    // The frame is clipped to the data panes so it never covers fixed cells, and it is hidden
    // while the editor lies over the cell.
    if (!frame.isEmpty() && !g.isEditing()) {
        const QRect cell = focusFrameRect();
        canvas.setClip(
                base::Rect { frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1 });
        const int w = kFocusFrameWidth;
        // Right and bottom are exclusive. Example: a cell with pixels 10 to 49 gives r = 50, and
        // the right edge is drawn at 48 and 49. Colour 0 packs to black.
        const int l = cell.left(), t = cell.top(), r = cell.right() + 1, b = cell.bottom() + 1;
        canvas.drawHLine(l, r, t, w, 0, {});
        canvas.drawHLine(l, r, b - w, w, 0, {});
        canvas.drawVLine(l, t, b, w, 0, {});
        canvas.drawVLine(r - w, t, b, w, 0, {});
        canvas.clearClip();
    }

    // Guides of a drag in progress: where a border or dragged rows would go.
    if (m_sizingLine || m_dropLine) {
        // Column drags draw a vertical line at x and row drags a horizontal one at y. A sizing
        // line, 1 pixel thick, wins over a 2-pixel drop line.
        const bool vertical = g.dragKind() == sheet::DragKind::SizingColumn
                || g.dragKind() == sheet::DragKind::MovingColumns;
        const int at = m_sizingLine ? *m_sizingLine : *m_dropLine;
        const int thickness = m_sizingLine ? 1 : 2;
        painter.fillRect(
                vertical ? QRect(at, 0, thickness, height) : QRect(0, at, width, thickness),
                Qt::black);
    }
}

} // namespace kesta::ui
