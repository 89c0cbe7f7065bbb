// Cell painting: draws a block of grid cells of a sheet onto a canvas, on screen and on the
// printer alike. The caller (the grid widget, the print run) says where the block lies and how
// wide every column and row is in device pixels; the painter decides backgrounds by state,
// grid lines, border lines (through the shared-edge rule), text placement with margins,
// indent, alignment, "*" overflow, run-on and wrapping, and the guide texts.
//
// Pixel model: a cell covers [x, x + width) x [y, y + height); its last pixel column and row
// carry its right and bottom grid line. Lines are centred on that pixel, widths made odd.
// Order of drawing: backgrounds, grid lines, borders, texts, guide texts. Everything is clipped
// to the block's own pixel area, so panes may be painted one by one.
#pragma once

#include "sheet/cell_attribute.hpp"
#include "sheet/merge_list.hpp"

#include "base/canvas.hpp"
#include "base/text_measurer.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kesta::sheet {

class Sheet;

// A rectangle of grid cells, both corners included.
struct CellBlock
{
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;

    bool contains(int row, int col) const
    {
        return row >= top && row <= bottom && col >= left && col <= right;
    }
    bool operator==(const CellBlock &) const = default;
};

// An RGB value (as colours are usually written) as a canvas colour (0x00BBGGRR).
constexpr base::Color fromRgb(std::uint32_t rgb)
{
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// The platform's button face, the default colour of guide cells.
inline constexpr base::Color kButtonFaceColor = 0x8000000F;

struct PaintDevice
{
    int ppiX = 96; // pixels per inch of the device: 96 on screen, the printer's when printing
    int ppiY = 96;
    double scale = 1.0; // the zoom on screen, the print scale on the printer
    bool printing = false; // printing: attribute colours only, no grid lines, printer dashes
};

// What the grid's state adds to the cells' own colours (screen only).
struct PaintState
{
    std::optional<CellBlock> selection; // whole rows / columns reach into the guide cells
    std::optional<CellBlock> pointRange; // the range pointed at while a formula is typed
    std::optional<CellBlock> cutCopyRange; // a pending cut or copy of this sheet
    base::Color fixedColor = kButtonFaceColor; // guide cells
};

struct PaintInput
{
    PaintDevice device;
    CellBlock cells; // the block to paint
    int originX = 0; // device pixel of the block's top-left corner
    int originY = 0;
    // Pixel width of every grid column and height of every grid row at the device's
    // resolution and scale; 0 (or a missing entry) is a hidden item.
    std::span<const int> colWidths;
    std::span<const int> rowHeights;
    PaintState state;

    // Grid settings that live on the grid control.
    int linesDrawing = 1; // grid lines: 0 none, 1 solid, 2 dotted
    bool displayInCell = false; // every cell clipped to itself, nothing runs on
    int colGuideDrawing = 0; // guide column: 0 automatic texts, 2 hidden, others handler only
    int rowGuideDrawing = 0; // guide row, likewise
    int colSideDrawing = 1; // 3: the side column is pinned at the right edge
    int rowSideDrawing = 3; // 3: the total row is pinned as a footer
    int lastFrozenCol = -1; // the freeze edge lies right of this column (-1: no freeze)
    int lastFrozenRow = -1;

    // A guide text and its alignment (low 4 bits horizontal, high 4 bits vertical; the
    // painter passes centred-middle); nullopt keeps the automatic text.
    std::function<std::optional<std::string>(int row, int col, int &alignment)> guideText;
    // A background for a data cell whose attribute background is white; nullopt for none.
    std::function<std::optional<base::Color>(int row, int col)> backedColor;
    // The border lines of a cell instead of its attribute's; nullopt for the attribute's.
    std::function<std::optional<CellBorders>(int row, int col)> cellLineItem;
};

// How a border code is stroked at a line unit (1 px on screen, 1/144 inch on the printer).
struct BorderStroke
{
    enum class Kind { None, Solid, Dashed, Double };
    Kind kind = Kind::None;
    int width = 0; // pixels across, odd
    base::Dash dash; // for Dashed; the edge is first drawn in white
    int offset = 0; // for Double: the two lines lie at edge - offset and edge + offset
};
BorderStroke borderStroke(int code, int unit, bool printing);

// The line unit in pixels for a resolution: 1 on screen, max(1, round(ppi x scale / 144)) on
// the printer.
int lineUnit(const PaintDevice &device, int ppi);

class CellPainter
{
public:
    // attributes may be null: every cell then has the default record and the default font.
    CellPainter(const Sheet &sheet, const CellAttributeSource *attributes,
            base::TextMeasurer &measurer);
    ~CellPainter();
    CellPainter(const CellPainter &) = delete;
    CellPainter &operator=(const CellPainter &) = delete;

    void paint(base::Canvas &canvas, const PaintInput &input);

    // The merges the painter honours, in list order: those inverted, reaching outside the grid
    // or into the fixed area, or sharing a cell with an earlier honoured merge, are left out.
    static std::vector<MergeItem> validMerges(const Sheet &sheet);

private:
    const Sheet &m_sheet;
    const CellAttributeSource *m_attributes;
    base::TextMeasurer &m_measurer;
    std::vector<MergeItem> m_merges; // scratch of one paint, kept for its capacity
    std::vector<long long> m_colPrefix;
    std::vector<long long> m_rowPrefix;
};

} // namespace kesta::sheet
