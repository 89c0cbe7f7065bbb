// The grid widget: a QAbstractScrollArea that shows a sheet and hands the user's keys, clicks,
// drags, wheel turns and input-method text to the sheet's grid (ExtGrid), which decides. The
// view paints the visible cells pane by pane (fixed, frozen, scrolling, pinned) through QtCanvas
// and the core's CellPainter, then its own focus frame, and keeps the scroll bars, the in-place
// editor and the input method in step with the grid.
//
// Japanese input: an editable current cell enables the input method and reports itself as the
// cursor rectangle. The first composition on a selected cell opens the editor empty and is
// forwarded to it while the view keeps the focus, so the preedit shows in the cell and the
// committed text lands exactly once; the editor takes the focus when the composition ends.
// A click anywhere first commits a pending composition.
//
// The input method cannot be switched on or off from here on Linux: editing only sets the
// hint Qt::ImhPreferLatin in columns whose kana-kanji flag is off (preferLatin).
#pragma once

#include "sheet/ext_grid.hpp"

#include "base/canvas.hpp"

#include <QAbstractScrollArea>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QTimer;

namespace kesta::sheet {
class CellAttributeSource;
class CellPainter;
class Sheet;
} // namespace kesta::sheet

namespace kesta::ui {

class QtTextMeasurer;
class SheetInplaceEdit;

// A Qt key event as the grid reads it; Key::None for keys the grid does not know.
sheet::KeyPress keyPressOf(const QKeyEvent &event);
// Keys that belong to an input method while it composes (Enter, Esc, the arrows, PgUp, PgDn,
// Tab): they neither commit, cancel nor move then.
bool isInputMethodKey(int qtKey);
// The key event of a Tab or Shift+Tab press without Ctrl or Alt, or nullptr. The view and its
// editor take these before Qt's focus chain moves the focus.
QKeyEvent *plainTabPress(QEvent *event);

class SheetView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    // The view drives `sheet` and paints it with `attributes` (nullptr: every cell has the
    // default record). Neither is owned. The view takes the grid's repaint and selection hooks
    // (handlers set before are still called) and the editor's hooks (its signals below stand in
    // for them).
    explicit SheetView(sheet::Sheet &sheet, const sheet::CellAttributeSource *attributes = nullptr,
            QWidget *parent = nullptr);
    ~SheetView() override;

    sheet::Sheet &sheet() const { return m_sheet; }
    sheet::ExtGrid &grid() const;
    void setAttributeSource(const sheet::CellAttributeSource *attributes);
    QtTextMeasurer &measurer() const { return *m_measurer; }

    // The zoom in percent; false when the grid refuses it (while printing, say).
    bool setZoomPercent(int percent);
    int zoomPercent() const;

    // Grid properties changed (sizes, modes, options, extents): scroll bars, the editor and a
    // repaint follow.
    void gridChanged();

    // The rectangle of a cell (its merge) in viewport coordinates, grid lines included.
    QRect cellRect(int row, int col) const;
    SheetInplaceEdit *inplaceEdit() const { return m_edit; }

    // Every paint is also drawn on this canvas (tests record the draw list); nullptr ends it.
    void setTapCanvas(base::Canvas *tap) { m_tap = tap; }

    // Whether column `col` takes kana-kanji input; where it answers false the editor hints the
    // input method to prefer Latin input. Unset: no hint anywhere.
    std::function<bool(int col)> kanaKanjiColumn;

    // The current cell as the input method sees it, or the editor's answers while a first
    // composition goes on.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // ---- For the in-place editor ----
    // A key the editor passes on (Enter, Esc, Up, Down, PgUp, PgDn, Tab).
    void editorKey(const sheet::KeyPress &key);
    // Left or Right at the edge of the editor's text: commit, then move.
    void commitAndMove(const sheet::KeyPress &move);
    // The editor lost the focus to something other than the view.
    void editorFocusLost(bool toOwnPopup);
    // The editor acted on the grid directly (list choice, ellipsis): the view follows.
    void afterEditorAction() { syncAfterAction(); }

signals:
    void currentCellChanged(int row, int col);
    // The editor's text, or the current cell's input text when not editing (UTF-8 as shown).
    void editorTextChanged(const QString &text);
    void editingChanged(bool editing);
    void zoomChanged(int percent);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void installHooks();
    void invalidate(int row, int col);
    void syncAfterAction();
    void syncScrollBars();
    void updateEditor();
    void editorShown(bool open);
    void updateInputMethod();
    void handleKey(const sheet::KeyPress &key);
    void askPendingMove();
    void autoScrollTick();
    void updateCursorShape(const QPoint &pos);
    void trackPointing(int x, int y, bool start, bool extend);
    std::optional<sheet::GridRect> pointedRange() const;
    QRect dataArea() const;
    QRect focusFrameRect() const;

    sheet::Sheet &m_sheet;
    const sheet::CellAttributeSource *m_attributes;
    std::unique_ptr<QtTextMeasurer> m_measurer;
    std::unique_ptr<sheet::CellPainter> m_painter;
    SheetInplaceEdit *m_edit;
    QTimer *m_autoScroll;
    base::Canvas *m_tap = nullptr;

    bool m_syncing = false;
    bool m_syncQueued = false;
    bool m_openingForInputMethod = false;
    bool m_forwardingKey = false;
    bool m_waitForImCommit = false; // the first composition goes on while the view has focus
    QPoint m_lastPointer;
    int m_wheelRows = 0; // partial wheel turns, in 1/120 notches
    int m_wheelCols = 0;
    std::optional<int> m_sizingLine; // where a dragged border would go (pixels along its axis)
    std::optional<int> m_dropLine; // where dragged rows or columns would land
    std::optional<sheet::GridPoint> m_pointFirst; // cells pointed at for a formula
    std::optional<sheet::GridPoint> m_pointLast;
    std::uint32_t m_paletteButton = 0; // the palette colour the fixed colour was set from
    // The grid's handlers from before the view, still called.
    std::function<void(int row, int col)> m_chainedInvalidate;
    std::function<void(sheet::ExtGrid &, int col, int row)> m_chainedSelectChange;
};

} // namespace kesta::ui
