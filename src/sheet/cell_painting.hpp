// Internals of the cell painter shared by its two source files: the colours and sizes of the
// painting rules and the Painting object of one paint call (geometry, merges around the block,
// the shared-edge questions). Not part of the folder's public headers.
#pragma once

#include "sheet/cell.hpp"
#include "sheet/cell_painter.hpp"
#include "sheet/edge_resolver.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesta::sheet::detail {

using base::Color;
using base::Rect;

inline constexpr Color kWhite = 0xFFFFFF;
inline constexpr Color kGuideSelected = fromRgb(0xFFC070);
inline constexpr Color kFixedCell = fromRgb(0xF4F4F8);
inline constexpr Color kNotAddedRow = fromRgb(0xFFFFCF);
inline constexpr Color kSelectedCell = fromRgb(0xE8E8EF);
inline constexpr Color kPointedCell = fromRgb(0xEFE8FF);
inline constexpr Color kCutCopyCell = fromRgb(0xE4F4F0);
inline constexpr Color kHiddenCell = fromRgb(0xD8FFD8);
inline constexpr Color kGridLine = fromRgb(0xC0C0C0);
inline constexpr Color kLayoutGridLine = fromRgb(0xE0E0E0);
inline constexpr Color kDividerLine = fromRgb(0x606060);
inline constexpr Color kPinnedLine = fromRgb(0x00BBBB);
inline constexpr Color kAggregationLine = fromRgb(0xFF8080);
inline constexpr Color kPageBreakLine = fromRgb(0x80FF80);
inline constexpr Color kGuideText = 0;

inline constexpr int kMarginUnits = 60; // 0.60 mm from the cell's edges
inline constexpr int kGuidePoints = 9;
// "*" and fill repeats: far more than any cell holds.
inline constexpr std::size_t kMaxRepeatBytes = 4096;
inline constexpr long long kCoordLimit = 1LL << 29;
inline constexpr int kMaxExtentPx = 1 << 20;

// Horizontal placement after alignment rules: fill and "*" are laid out from the left.
enum class HPlace { Left, Centre, Right };
enum class VPlace { Top, Middle, Bottom };

inline int clampCoord(long long v)
{
    return static_cast<int>(std::clamp(v, -kCoordLimit, kCoordLimit));
}

inline double safeScale(double scale)
{
    return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

inline int unitsToPixels(long long units, int ppi, double scale)
{
    const double px = static_cast<double>(units) * ppi * safeScale(scale) / 2540.0;
    return static_cast<int>(std::lround(std::clamp(px, -1e9, 1e9)));
}

inline int oddWidth(int width)
{
    width = std::max(1, width);
    return width % 2 == 0 ? width + 1 : width;
}

inline int floorHalf(int v)
{
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

inline bool isNumberKind(int kind)
{
    return kind == 2 || kind == 6;
}

inline bool isTextKind(int kind)
{
    return kind == 3 || kind == 7;
}

inline bool isErrorKind(int kind)
{
    return kind == 13 || kind == 14 || kind == 15;
}

inline bool intersects(const Rect &a, const Rect &b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

struct Fill
{
    Color color = kWhite;
    int hatch = 0; // 1-6, 0 none
    Color hatchColor = 0;
};

struct GridLine
{
    Color color = 0;
    base::Dash dash;
    bool operator==(const GridLine &) const = default;
};

inline constexpr base::Dash kDotted { 1, 1 };

inline GridLine gridLine(Color color, base::Dash dash = {})
{
    return { color, dash };
}

// One paint call.
class Painting final : public EdgeSource
{
public:
    Painting(const Sheet &sheet, const CellAttributeSource *attributes,
            base::TextMeasurer &measurer, base::Canvas &canvas, const PaintInput &in,
            std::vector<MergeItem> &merges, std::vector<long long> &colPrefix,
            std::vector<long long> &rowPrefix)
        : m_sheet(sheet), m_attributes(attributes), m_measurer(measurer), m_canvas(canvas),
          m_in(in), m_merges(merges), m_colPrefix(colPrefix), m_rowPrefix(rowPrefix),
          m_resolver(*this)
    {
    }

    void run();

    // EdgeSource
    int rowCount() const override { return m_rowCount; }
    int colCount() const override { return m_colCount; }
    bool rowVisible(int row) const override { return rowHeight(row) > 0; }
    bool colVisible(int col) const override { return colWidth(col) > 0; }
    CellBorders cellBorders(int row, int col) const override;
    const MergeItem *mergeAt(int row, int col) const override;

private:
    struct CellData
    {
        const Cell *cell = nullptr;
        const CellAttribute *attr = nullptr;
        int kind = 0;
    };

    // ---- geometry ----
    void layOut();
    int colWidth(int col) const;
    int rowHeight(int row) const;
    int colX(int col) const;
    int rowY(int row) const;
    Rect cellBox(int row, int col) const;
    Rect mergeBox(const MergeItem &m) const;
    void indexMerges();
    int mergeIndex(const MergeItem *m) const { return static_cast<int>(m - m_merges.data()); }

    // ---- cells ----
    const CellAttribute &attributeRecord(std::int32_t index) const;
    CellData cellData(int row, int col) const;
    bool isGuide(int row, int col) const { return row == 0 || col == 0; }
    bool isFixed(int row, int col) const { return row < m_fixedRows || col < m_fixedCols; }
    bool rowHasMark(int row, std::uint8_t mark) const;
    bool pinnedSideCol(int col) const;
    bool pinnedTotalRow(int row) const;
    int colGroup(int col) const;

    // ---- drawing steps ----
    void drawBackgrounds();
    Fill backgroundOf(int row, int col) const;
    void drawGridLines();
    std::optional<GridLine> gridLineRight(int row, int col) const;
    std::optional<GridLine> gridLineBelow(int row, int col) const;
    void drawBorders();
    // One border line along consecutive cells of an edge line, before its stroke is applied.
    struct BorderSegment
    {
        bool vertical = false;
        int at = 0; // the edge pixel: x of a vertical line, y of a horizontal one
        int from = 0; // first pixel of the first cell along the line
        int to = 0; // one past the last pixel of the last cell
        BorderLine line;
    };
    // underlay: the white beneath dotted, dashed and double lines; else the line itself.
    void stroke(const BorderSegment &segment, bool underlay);
    void drawTexts();
    void drawCellText(int row, int col, const Rect &box, bool merged);
    bool runOnTarget(int row, int col, int sourceGroup) const;
    void drawGuides();
    void drawGuide(int row, int col);
    void drawRun(const Rect &clip, int x, int baseline, const base::FontRequest &font, Color color,
            std::string_view text);

    const Sheet &m_sheet;
    const CellAttributeSource *m_attributes;
    base::TextMeasurer &m_measurer;
    base::Canvas &m_canvas;
    const PaintInput &m_in;
    std::vector<MergeItem> &m_merges;
    std::vector<long long> &m_colPrefix;
    std::vector<long long> &m_rowPrefix;
    EdgeResolver m_resolver;

    int m_rowCount = 0;
    int m_colCount = 0;
    int m_fixedRows = 0;
    int m_fixedCols = 0;
    int m_mode = 0;
    CellBlock m_block;
    Rect m_area;
    std::vector<int> m_visCols; // visible columns of the block, in order
    std::vector<int> m_visRows;
    int m_lastFixedCol = -1; // last visible fixed column (the pinned one aside)
    int m_lastFixedRow = -1;
    int m_marginX = 0;
    int m_marginY = 0;
    int m_unitX = 1;
    int m_unitY = 1;
    double m_scale = 1;

    // Merge numbers (index into m_merges, -1 none) around the block, for fast lookups.
    CellBlock m_indexBlock;
    std::vector<int> m_mergeIndex;
    std::vector<char> m_mergeFilled;
    std::vector<char> m_mergeTexted;
    std::string m_scratch;
    std::vector<BorderSegment> m_segments;
};

} // namespace kesta::sheet::detail
