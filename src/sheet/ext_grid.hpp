// The grid control without a window: published properties, extents in hundredths of a
// millimetre and their pixel geometry at a resolution and zoom, the fixed area by draw mode,
// pinned side column and total footer, frozen panes, scrolling, hit tests, the selection,
// keyboard and pointer handling, and the in-place editor (EditController). The spreadsheet
// (Sheet) derives from it; the Qt widget drives it and paints what it says. Repaints are
// requested through onInvalidate: a cell, a whole row (col -1) or everything (both -1).
//
// The virtual operations keep the order of the grid's operation table. Operations whose
// spreadsheet behaviour belongs to later work keep the base behaviour and say "not yet built".
#pragma once

#include "sheet/cell_attribute.hpp"
#include "sheet/extents_list.hpp"
#include "sheet/formula_code.hpp"
#include "sheet/grid_geometry.hpp"
#include "sheet/grid_types.hpp"
#include "sheet/navigator.hpp"
#include "sheet/row_col_action.hpp"
#include "sheet/selection.hpp"

#include "base/canvas.hpp"
#include "base/messages.hpp"
#include "base/tagged_stream.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesta::sheet {

class EditController;

inline constexpr int kMaxGridCols = 63; // 60 data columns and the fixed ones
inline constexpr int kMaxGridRows = 1003; // 1000 data rows and the fixed ones
inline constexpr long double kMinZoom = 0.10L;
inline constexpr long double kMaxZoom = 4.00L;
inline constexpr long double kScreenPpi = 96.0L;

// Extents of the fixed columns and rows the draw modes define.
inline constexpr int kGuideColExtent = 1000;
inline constexpr int kGuideRowExtent = 530;
inline constexpr int kCommandColExtent = 1000;
inline constexpr int kSideColExtent = 1800;

// What a point of the view shows.
enum class HitKind {
    Outside,
    Corner, // the top-left fixed cell
    GuideCell, // guide column (row numbers) or guide row (column letters) of a data row/column
    FixedCell, // any other fixed cell
    DataCell,
    ColBorder, // a data column's right border, in the fixed rows
    RowBorder, // a data row's bottom border, in the fixed columns
    Pinned, // the pinned side column or total footer
};

struct HitResult
{
    HitKind kind = HitKind::Outside;
    int row = -1;
    int col = -1;
    friend bool operator==(const HitResult &, const HitResult &) = default;
};

// A cell's rectangle: its merge in grid indexes and where it lies on screen (pixels; parts
// may lie outside the view).
struct CellBox
{
    GridRect cells;
    base::Rect pixels;
};

// What a layout gives the grid when it is applied.
struct LayoutShape
{
    int colCount = 0;
    int gridDrawMode = 3;
};

enum class BorderStyle { None, Single };
enum class ScrollBars { None, Horizontal, Vertical, Both };
enum class ClipboardCommand { CancelCutCopy, Copy, Cut, Paste };

// What a key did that the widget has to finish.
struct KeyOutcome
{
    bool handled = false;
    bool focusNext = false;
    bool focusPrevious = false;
};

// A move or copy of whole rows or columns that a drag proposes.
struct MovePlan
{
    bool valid = false;
    bool rows = true;
    int from = 0;
    int count = 0;
    int to = 0;
    bool ask = false; // rows with onMovingAction assigned: ask move, copy or cancel first
};
enum class MoveAnswer { Move, Copy, Cancel };

// What a pointer press started.
enum class DragKind {
    None,
    Selecting,
    SelectingRows,
    SelectingColumns,
    Pointing,
    PointingPartner,
    SizingColumn,
    SizingRow,
    MovingRows,
    MovingColumns
};

class ExtGrid
{
public:
    ExtGrid();
    virtual ~ExtGrid();
    ExtGrid(const ExtGrid &) = delete;
    ExtGrid &operator=(const ExtGrid &) = delete;

    // ---- Published properties ----
    // Grid size, fixed part included: fixed + 1 .. 63 columns, fixed + 1 .. 1003 rows.
    int colCount() const { return m_colCount; }
    int rowCount() const { return m_rowCount; }
    void setColCount(int cols);
    void setRowCount(int rows);
    int fixedCols() const { return m_fixedCols; }
    int fixedRows() const { return m_fixedRows; }
    void setFixedCols(int cols);
    void setFixedRows(int rows);
    // Default extents. Below 1 is refused (false); above 32766 clamped; setting one drops
    // every individual extent of that direction.
    int defaultMmmWidth() const { return m_colExtents.defaultExtent(); }
    int defaultMmmHeight() const { return m_rowExtents.defaultExtent(); }
    bool setDefaultMmmWidth(int extent);
    bool setDefaultMmmHeight(int extent);
    // Layout of the fixed area: 0 lists, 1 record-bound detail sheet, 2 title sheet, 3 print
    // layout sheet. Modes 0 and 3 force one fixed row and column, 1 and 2 three; other values
    // are ignored.
    int gridDrawMode() const { return m_gridDrawMode; }
    void setGridDrawMode(int mode);
    // Guide column and guide row: 0 automatic texts, 2 hidden, others handler texts only.
    int colGuideDrawing() const { return m_colGuideDrawing; }
    int rowGuideDrawing() const { return m_rowGuideDrawing; }
    void setColGuideDrawing(int value);
    void setRowGuideDrawing(int value);
    bool colCmdDrawing() const { return m_colCmdDrawing; }
    bool rowTitleDrawing() const { return m_rowTitleDrawing; }
    void setColCmdDrawing(bool on);
    void setRowTitleDrawing(bool on);
    // Side column and total row: 2 among the fixed ones, 3 pinned to the right edge / bottom,
    // others hidden.
    int colSideDrawing() const { return m_colSideDrawing; }
    int rowSideDrawing() const { return m_rowSideDrawing; }
    void setColSideDrawing(int value);
    void setRowSideDrawing(int value);
    bool enterKeyDown() const { return m_enterKeyDown; }
    void setEnterKeyDown(bool on) { m_enterKeyDown = on; }
    bool isCellOnCycle() const { return m_isCellOnCycle; }
    void setIsCellOnCycle(bool on) { m_isCellOnCycle = on; }
    bool sheetExtentsUsed() const { return m_sheetExtentsUsed; }
    void setSheetExtentsUsed(bool on);
    bool alwaysActive() const { return m_alwaysActive; }
    void setAlwaysActive(bool on) { m_alwaysActive = on; }
    bool flat() const { return m_flat; }
    void setFlat(bool on) { m_flat = on; }
    BorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(BorderStyle style) { m_borderStyle = style; }
    ScrollBars scrollBars() const { return m_scrollBars; }
    void setScrollBars(ScrollBars bars) { m_scrollBars = bars; }
    // The platform's button face until the widget sets its palette's colour.
    static constexpr std::uint32_t kDefaultFixedColor = 0x8000000F;
    std::uint32_t fixedColor() const { return m_fixedColor; }
    void setFixedColor(std::uint32_t colour);
    bool defaultDrawing() const { return m_defaultDrawing; }
    void setDefaultDrawing(bool on) { m_defaultDrawing = on; }
    // goRowSelect clears goAlwaysShowEditor.
    GridOptions options() const { return m_options; }
    void setOptions(GridOptions options);
    bool hasOption(GridOption option) const { return (m_options & option) != 0; }
    // Last fully visible scrolling column and row; -1 when none fits.
    int visibleMaxCol() const;
    int visibleMaxRow() const;
    // Display settings the grid itself needs: cells shown inside themselves, and the grid-line
    // style (0 none, 1 solid, 2 dotted; other values are ignored).
    bool displayInCell() const { return m_displayInCell; }
    void setDisplayInCell(bool on);
    int linesDrawing() const { return m_linesDrawing; }
    void setLinesDrawing(int style);

    // ---- Extents ----
    const ExtentsList &colExtents() const { return m_colExtents; }
    const ExtentsList &rowExtents() const { return m_rowExtents; }
    // Individual extents, clamped to +-32766; negative hides and remembers.
    void setColWidth(int col, int extent);
    void setRowHeight(int row, int extent);
    void hideColumn(int col);
    void hideRow(int row);
    // Gives a hidden item its size back; an extent of exactly 0 gets the default.
    void showColumn(int col);
    void showRow(int row);
    // Replaces both lists (sheet files).
    void replaceExtents(ExtentsList cols, ExtentsList rows);
    // Shifts the extents for a row or column action.
    void applyExtentsAction(const ActionSpec &action);
    // For derived grids whose extents come from elsewhere: the geometry is rebuilt.
    void extentsChanged();

    // ---- Device ----
    long double zoom() const { return m_zoom; }
    long double ppiX() const { return m_ppiX; }
    long double ppiY() const { return m_ppiY; }
    // Screen: 96 x 96; the print run sets the printer's resolution.
    void setResolution(long double ppiX, long double ppiY);
    bool printing() const { return m_printing; }
    void setPrinting(bool on) { m_printing = on; }
    int colPixels(int col) const;

    // ---- Viewport and scrolling ----
    void setViewportSize(int width, int height);
    int viewportWidth() const { return m_viewportWidth; }
    int viewportHeight() const { return m_viewportHeight; }
    // The first scrolling row and column on screen.
    int topRow() const;
    int leftCol() const;
    void setTopLeft(int row, int col);
    // Scroll ranges and positions count shown rows and columns.
    int rowScrollMax() const { return geometry().rows.scrollMax(); }
    int colScrollMax() const { return geometry().cols.scrollMax(); }
    int rowScrollPosition() const { return geometry().rows.scrollPosition(m_topRow); }
    int colScrollPosition() const { return geometry().cols.scrollPosition(m_leftCol); }
    void setRowScrollPosition(int position);
    void setColScrollPosition(int position);
    void scrollRows(int steps);
    void scrollCols(int steps);
    const GridGeometry &geometry() const;
    HitResult hitTest(int x, int y) const;

    // ---- Frozen panes ----
    // Data rows above and columns left of the cell stay on screen. A cell in a fixed column
    // freezes rows only, one in a fixed row columns only; the corner does nothing.
    void freezePanes(int row, int col);
    void unfreezePanes();
    // First scrolling row and column (fixedRows/fixedCols when nothing is frozen).
    int frozenRowEnd() const;
    int frozenColEnd() const;

    // ---- Selection ----
    const Selection &selection() const { return m_selection; }
    int currentRow() const { return m_selection.current.row; }
    int currentCol() const { return m_selection.current.col; }
    GridBounds bounds() const;
    MergeIndex mergeIndex() const;
    // Makes the cell current (its merge's top-left) with a one-cell selection and scrolls it
    // into view.
    void setCurrentCell(int row, int col);
    // Extends the selection from its anchor to the cell (with goRangeSelect).
    void extendSelectionTo(int row, int col);
    void selectWholeRows(int first, int last);
    void selectWholeColumns(int first, int last);
    void selectEverything();
    // The sheet's merges changed: the selection settles on them (and on shown cells).
    void mergesChanged();
    NavState navState() const;
    NavContext navContext(const GridGeometry &geometry, const MergeIndex &merges) const;
    // Takes a navigator result: selection, scroll position, events and repaints.
    void applyNavState(const NavState &state);

    // ---- Keyboard and pointer ----
    // A key while the grid (or its editor) has the focus.
    KeyOutcome keyDown(const KeyPress &key);
    // Pointer gestures in view pixels. A press may start a drag that moves and releases
    // follow; returns whether the grid takes the focus (onFocusHandler).
    bool pointerPress(int x, int y, unsigned modifiers);
    void pointerMove(int x, int y);
    void pointerRelease(int x, int y);
    // While a selection drag is outside the view: one cell further towards the pointer.
    void autoScrollStep(int x, int y);
    DragKind dragKind() const { return m_drag.kind; }
    // A drag of rows or columns ended: what it proposes (nothing when it is not a move).
    const MovePlan &pendingMove() const { return m_pendingMove; }
    // Carries out the proposed move with the user's answer and forgets it.
    void finishMove(MoveAnswer answer);
    // A double click: onGridDblClick, else editing as F2.
    void doubleClick(int x, int y);

    // ---- Editor ----
    // The in-place editor state, made on first use.
    EditController &editor();
    const EditController *editorIfCreated() const { return m_editor.get(); }
    bool isEditing() const;
    // Whether cells are being pointed at for a formula here or, for a detail sheet, in the
    // partner's editor.
    bool pointModeShown() const;

    // ---- Environment ----
    bool focused() const { return m_focused; }
    void setFocused(bool on) { m_focused = on; }
    base::MessageService *messageService() const { return m_messages; }
    void setMessageService(base::MessageService *messages) { m_messages = messages; }
    bool modified() const { return m_modified; }
    void setModified(bool on) { m_modified = on; }
    // The pending cut or copy rectangle of this sheet (set by the clipboard).
    const std::optional<GridRect> &cutCopyRect() const { return m_cutCopyRect; }
    void setCutCopyRect(std::optional<GridRect> rect);
    int rowImageCount() const { return m_rowImageCount; }
    void setRowImageCount(int count) { m_rowImageCount = count; }
    bool layoutMode() const { return m_layoutMode; }
    int layoutIndex() const { return m_layoutIndex; }

    // ---- Repaints ----
    std::function<void(int row, int col)> onInvalidate;
    void invalidateCell(int row, int col) const;
    void invalidateRow(int row) const;
    void invalidateAll() const;

    // ---- Events (the sender comes first) ----
    std::function<bool(ExtGrid &, bool update)> onFocusHandler;
    std::function<bool(ExtGrid &, const GridRect &)> onGridDblClick;
    // Never called: only whether it is assigned matters (row moves ask move or copy).
    std::function<void(ExtGrid &, bool action)> onMovingAction;
    // key 9 after a point-mode insertion, 13 on commit, 27 on Escape, 46 after Delete.
    std::function<void(ExtGrid &, int row, int col, int key, const std::string &value)>
            onInputChange;
    std::function<void(ExtGrid &, int row, int col)> onGridBtnClick;
    std::function<std::string(ExtGrid &, int row, int col, bool &status)> onEllipsisClick;
    std::function<void(ExtGrid &, std::vector<std::string> &list, int row, int col)> onListAssign;
    std::function<bool(ExtGrid &, int row, int col)> onCanEditCell;
    std::function<std::string(ExtGrid &, int row, int col, const std::string &value)> onInputEntry;
    std::function<std::string(ExtGrid &)> onSheetTitle;
    std::function<std::string(ExtGrid &, int row, int col, int &justification)> onGuideText;
    std::function<int(ExtGrid &, int row, int col)> onInplaceKind;
    std::function<CellBorders(ExtGrid &, int row, int col, bool &status)> onCellLineItem;
    std::function<void(ExtGrid &, int action, int src, int des, int count)> onStrokeStore;
    std::function<int(ExtGrid &, bool countUp)> onGetNewUndo;
    std::function<void(ExtGrid &)> onSheetUpdated;
    std::function<void(ExtGrid &, int col, int row)> onSelectChange;
    std::function<void(ExtGrid &, bool rows)> onColRowSized;
    std::function<bool(ExtGrid &, int row, int col, std::uint32_t &colour)> onBackedColor;
    std::function<void(ExtGrid &, int src, int des, int count, RowColAction action)>
            onAcceptTabAction;
    // What a layout gives when applied (the layout owner answers); nullopt: no such layout.
    std::function<std::optional<LayoutShape>(int layoutIndex)> layoutShape;

    // ---- Virtual operations ----
    // 1. Adopts a layout's column count and mode (through layoutShape) and enters layout mode.
    virtual bool applyLayout(int layoutIndex);
    // 2.
    virtual void setLayoutMode(bool on, bool redraw);
    // 3. Rebuilds the visible extents.
    virtual void calcDrawInfo();
    // 4. Makes the in-place editor state.
    virtual std::unique_ptr<EditController> createEditor();
    // 5.
    virtual bool canStartSelection() const { return true; }
    // 6. goEditing, focused or alwaysActive, and the sheet open for input (a title sheet with
    // a partner, reference mode 2, always is).
    virtual bool canEditShow() const;
    // 7. The text (CP932) the editor opens with: empty in the base.
    virtual std::string getEditText(int row, int col) const;
    // 8. Stores the editor's text (CP932); false refuses it. True in the base. Reporting the
    // refusal is the editor's (EditController).
    virtual bool commitEdit(int col, int row, bool showErrors, const std::string &text);
    // 9.-11. Not yet built: the operations behind moves and copies come with the editing
    // operations; the base does nothing.
    virtual void moveColumns(int from, int to, int count);
    virtual void moveRows(int from, int to, int count);
    virtual void copyRows(int from, int to, int count);
    // 12. Raises onSelectChange.
    virtual void selectionChanged(int col, int row);
    // 13.-16. Identity without a layout.
    virtual GridRect cellToLayoutRect(const GridRect &rect) const { return rect; }
    virtual GridPoint cellToLayoutInfo(int row, int col) const { return GridPoint { row, col }; }
    virtual GridRect layoutRectOfCell(int row, int col) const
    {
        return GridRect { col, row, col, row };
    }
    virtual GridPoint layoutCellOfPoint(int row, int col) const { return GridPoint { row, col }; }
    // 17. The last row holding data: rowCount - 1 in the base.
    virtual int lastUsedRow() const { return m_rowCount - 1; }
    // 18. Repaints everything (point-mode colours).
    virtual void pointModeChanged();
    // 19. The sheet is open for input (or deletion): always, there are no read-only switches.
    virtual bool canEditSheet(bool forInput) const;
    // 20.-21. Not yet built (sizing commands); the base does nothing.
    virtual void setColumnWidths(const GridRect &rect, int width);
    virtual void setRowHeights(const GridRect &rect, int height);
    // 22.-27.
    virtual int colMmm(int col) const;
    virtual int rowMmm(int row) const;
    virtual int rowPixels(int row) const;
    virtual bool rowVisible(int row) const { return rowMmm(row) >= 1; }
    virtual bool colVisible(int col) const { return colMmm(col) >= 1; }
    virtual bool anyColVisible(int from, int to) const;
    // 28.-29. Rebuild and repaint.
    virtual void defaultWidthChanged();
    virtual void defaultHeightChanged();
    // 30. Editing started or ended in the current cell; nothing in the base (the widget hints
    // its input method).
    virtual void editingChanged(bool on);
    // 31. Whether the sheet holds data: false in the base.
    virtual bool holdsData() const { return false; }
    // 32. Ends editing, committing when asked; false when the commit was refused.
    virtual bool hideEditor(bool commit);
    // 33.-38. Not yet built: extra items of the private clipboard stream and of the undo stream.
    virtual void writeClipboardItems(base::TaggedWriter &writer) const;
    virtual int readClipboardItem(std::uint16_t tag, std::string_view data);
    virtual int clipboardItemCount() const { return 0; }
    virtual void writeUndoItems(base::TaggedWriter &writer) const;
    virtual int readUndoItem(std::uint16_t tag, std::string_view data);
    virtual int undoItemCount() const { return 0; }
    // 39. Not yet built: a pending record is posted by the record-bound sheet.
    virtual bool postPending() { return true; }
    // 42. Background of a cell from its attribute's colours and its state (CellState flags):
    // on the printer the attribute's colours; on screen the state colours and onBackedColor.
    virtual CellColours cellColours(int row, int col, unsigned stateFlags,
            const CellColours &attribute, bool hiddenByAttribute, bool notAddedRow) const;
    // 43. Refuses non-positive and non-finite factors and any change while printing; clamps
    // to 0.10-4.00.
    virtual bool setZoom(long double factor);
    // 44.-47. Not yet built: print pagination.
    virtual void prepareDrawArea();
    virtual void calcPageCells();
    virtual void calcPrintExtents();
    virtual bool nextPrintRange(bool forward);
    // 48. The text a handler shows instead of the cell's, or none.
    virtual std::optional<std::string> displayTextOf(int row, int col) const;
    // 49. displayInCell, or display option 4 of the attribute.
    virtual bool showsInCell(unsigned displayFlags) const;
    // 50. onCanEditCell, else open.
    virtual bool canEditCell(int row, int col) const;
    // 51.
    virtual bool canEditKey(int /*row*/, int /*col*/) const { return true; }
    // 52. 0 closed, 2 open.
    virtual int editKind(int row, int col, bool check, const std::string &text) const;
    // 53.
    virtual bool canEditRow(int /*row*/) const { return true; }
    // 54. The row kind when the image list has that many images, else 0.
    virtual int rowImageIndex(int row) const;
    // 55.-57. Repaint.
    virtual void cellChanged(int row, int col);
    virtual void repaintCell(int row, int col);
    virtual void rowKindChanged(int row, int oldKind);
    // 58.-59. Bracket multi-cell changes; nothing in the base (undo numbers and the modified
    // mark come with undo).
    virtual void beforeChange(int action, const GridRect &rect);
    virtual void afterChange(int action, const GridRect &rect);
    // 60.
    virtual void rowRemoved(std::int32_t /*recordId*/, int /*row*/) { }
    // 61.-62. Columns of the sheet above: -1 in the base.
    virtual int upperColumnOf(int /*col*/) const { return -1; }
    virtual int lowerColumnOf(int /*col*/) const { return -1; }
    // 63.
    virtual CellBox cellGeometry(int row, int col) const;
    // 64. Marks the sheet modified and raises onColRowSized.
    virtual void colRowSized(bool rows);
    // 65.-66. Sheet files belong to the spreadsheet, which has a store to save (Sheet).
    // 67.-73. Not yet built: the print run.
    virtual bool beginPrint(long double ppiX, long double ppiY, int paperWidth, int paperHeight,
            const base::Rect &margins);
    virtual void endPrint();
    virtual bool hasPrintArea() const { return false; }
    virtual bool printPage(base::Canvas &canvas);
    virtual bool prevPage() { return false; }
    virtual bool nextPage() { return false; }
    virtual bool canTurnPage(bool /*forward*/) const { return false; }
    // 74. The borders onCellLineItem gives (with a true status); nullopt for the borders of
    // the cell's attribute, which the painter reads itself.
    virtual std::optional<CellBorders> cellLineItem(int row, int col) const;
    // 75.-76.
    virtual bool hasLowerData(int /*first*/, int /*last*/, bool /*anyNodeRow*/) const
    {
        return false;
    }
    virtual int keyColumn() const { return -1; }
    // 77. Canonical text of one reference end: none on a plain grid (no formulas).
    virtual std::string referenceText(int row, int col, RefKind kind, int formulaRow) const;

    // ---- What the spreadsheet answers (a plain grid has no store) ----
    // Row kind of a grid row.
    virtual int rowKind(int row) const;
    // The merges of the sheet.
    virtual const MergeList &gridMerges() const;
    // The reference mode (0 none, 1 plain, 2 title sheet with a partner, 3 detail sheet) and
    // the partner whose editor a detail sheet points into.
    virtual int referenceMode() const { return 0; }
    virtual ExtGrid *referencePartner() const { return nullptr; }
    // Why the last commitEdit refused: 1 formula still incomplete, 2 circular, else other.
    virtual int editRefusal() const { return -1; }
    // Delete on a selection: clears the values of its editable cells. Nothing in the base.
    virtual void clearSelectionValues();
    // Clipboard keys. Not yet built (the clipboard); nothing in the base.
    virtual void clipboardCommand(ClipboardCommand command);
    // A commit closed the undo step of this cell. Not yet built (undo); nothing in the base.
    virtual void closeUndoStep(int row, int col);

protected:
    // The grid size changed (after the counts were clamped and the selection kept inside).
    virtual void gridSizeChanged() { }

    // Read directly by the spreadsheet's store; changed only through the setters above.
    int m_colCount = 30;
    int m_rowCount = 50;
    int m_fixedCols = 3;
    int m_fixedRows = 3;
    int m_gridDrawMode = 1;

private:
    struct Drag
    {
        DragKind kind = DragKind::None;
        int row = -1;
        int col = -1;
        int startPixel = 0;
        int startLength = 0;
        int startExtent = 0;
    };

    void geometryChanged();
    void clampToGrid();
    void fixedAreaChanged();
    void selectWhole(Selection selection);
    int fixedColExtent(int col) const;
    int fixedRowExtent(int row) const;
    void invalidateSelectionChange(const Selection &before, const Selection &after) const;
    GridPoint dataCellNear(int x, int y) const;
    void dragToCell(GridPoint cell);
    HitResult borderHit(int x, int y, int row, int col, AxisGeometry::Region rowRegion,
            AxisGeometry::Region colRegion) const;

    int m_colGuideDrawing = 0;
    int m_rowGuideDrawing = 0;
    bool m_colCmdDrawing = false;
    bool m_rowTitleDrawing = false;
    int m_colSideDrawing = 1;
    int m_rowSideDrawing = 3;
    bool m_enterKeyDown = false;
    bool m_isCellOnCycle = false;
    bool m_sheetExtentsUsed = false;
    bool m_alwaysActive = false;
    bool m_flat = false;
    BorderStyle m_borderStyle = BorderStyle::Single;
    ScrollBars m_scrollBars = ScrollBars::Both;
    std::uint32_t m_fixedColor = kDefaultFixedColor;
    bool m_defaultDrawing = true;
    GridOptions m_options = goRangeSelect;
    bool m_displayInCell = false;
    int m_linesDrawing = 1;

    ExtentsList m_colExtents { 2000 };
    ExtentsList m_rowExtents { 600 };
    long double m_zoom = 1.0L;
    long double m_ppiX = kScreenPpi;
    long double m_ppiY = kScreenPpi;
    bool m_printing = false;
    int m_viewportWidth = 0;
    int m_viewportHeight = 0;
    int m_topRow = 3;
    int m_leftCol = 3;
    int m_freezeRow = 0;
    int m_freezeCol = 0;
    mutable GridGeometry m_geometry;
    mutable bool m_geometryDirty = true;

    Selection m_selection;
    std::unique_ptr<EditController> m_editor;
    Drag m_drag;
    MovePlan m_pendingMove;

    bool m_focused = false;
    base::MessageService *m_messages = nullptr;
    bool m_modified = false;
    std::optional<GridRect> m_cutCopyRect;
    int m_rowImageCount = 0;
    bool m_layoutMode = false;
    int m_layoutIndex = -1;
};

// The extent a border drag leaves: the dragged length in hundredths of a millimetre (at least
// 1); a drag ending below 1 px hides the item and keeps the extent it had before the drag, so
// that showing it brings that size back.
int draggedExtent(int extentBefore, long long pixels, long double ppi, long double zoom);

// What dropping the grid's whole-row (rows) or whole-column selection on grid index `target`
// proposes. Only data rows and columns are sources and targets: a drop on a fixed row or column,
// or inside the dragged block, proposes nothing.
MovePlan planMoveDrop(const ExtGrid &grid, bool rows, int target);

} // namespace kesta::sheet
