// Fixtures of the cell painter tests: a recording canvas that also keeps every call as a
// value, a measurer with exact widths for chosen texts, and a sheet laid out in pixels with
// helpers to store texts and attributes.
#pragma once

#include "sheet/cell_attribute.hpp"
#include "sheet/cell_painter.hpp"
#include "sheet/sheet.hpp"

#include "sheet_test_support.hpp"

#include "base/canvas.hpp"
#include "base/text_measurer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kesta::sheet::test {

struct Rule
{
    bool vertical = false;
    int at = 0; // x of a vertical rule, y of a horizontal one
    int from = 0;
    int to = 0;
    int width = 0;
    base::Color color = 0;
    base::Dash dash;
};

struct TextRun
{
    base::Rect clip;
    int x = 0;
    int baseline = 0;
    std::string font;
    double points = 0;
    int ppi = 0;
    int style = 0;
    base::Color color = 0;
    std::string text;
};

struct Fill
{
    base::Rect rect;
    base::Color color = 0;
};

// The recording canvas, keeping each call as a value too.
class CapturingCanvas : public base::RecordingCanvas
{
public:
    std::vector<Rule> rules;
    std::vector<TextRun> runs;
    std::vector<Fill> fills;
    std::vector<std::pair<base::Rect, base::Hatch>> hatches;
    int clipDepth = 0;

    void fillRect(const base::Rect &rect, base::Color color) override
    {
        fills.push_back({ rect, color });
        RecordingCanvas::fillRect(rect, color);
    }
    void fillHatch(const base::Rect &rect, base::Hatch style, base::Color color) override
    {
        hatches.emplace_back(rect, style);
        RecordingCanvas::fillHatch(rect, style, color);
    }
    void drawHLine(int x1, int x2, int y, int width, base::Color color, base::Dash dash) override
    {
        rules.push_back({ false, y, x1, x2, width, color, dash });
        RecordingCanvas::drawHLine(x1, x2, y, width, color, dash);
    }
    void drawVLine(int x, int y1, int y2, int width, base::Color color, base::Dash dash) override
    {
        rules.push_back({ true, x, y1, y2, width, color, dash });
        RecordingCanvas::drawVLine(x, y1, y2, width, color, dash);
    }
    void drawTextRun(const base::Rect &clip, int x, int baseline, const base::FontRequest &font,
            base::Color color, std::string_view text) override
    {
        runs.push_back({ clip, x, baseline, std::string(font.name), font.pointSize, font.ppi,
                font.style, color, std::string(text) });
        RecordingCanvas::drawTextRun(clip, x, baseline, font, color, text);
    }
    void setClip(const base::Rect &rect) override
    {
        ++clipDepth;
        RecordingCanvas::setClip(rect);
    }
    void clearClip() override
    {
        --clipDepth;
        RecordingCanvas::clearClip();
    }

    void reset()
    {
        clear();
        rules.clear();
        runs.clear();
        fills.clear();
        hatches.clear();
    }
    // The colour the last fill covering a pixel left there.
    std::optional<base::Color> fillAt(int x, int y) const
    {
        std::optional<base::Color> color;
        for (const Fill &f : fills)
            if (x >= f.rect.left && x < f.rect.right && y >= f.rect.top && y < f.rect.bottom)
                color = f.color;
        return color;
    }
    std::vector<Rule> rulesAt(bool vertical, int at) const
    {
        std::vector<Rule> out;
        for (const Rule &r : rules)
            if (r.vertical == vertical && r.at == at)
                out.push_back(r);
        return out;
    }
    const TextRun *runOf(std::string_view text) const
    {
        for (const TextRun &r : runs)
            if (r.text == text)
                return &r;
        return nullptr;
    }
};

// Fixed advances, with exact widths for chosen texts.
class TableMeasurer : public base::FakeTextMeasurer
{
public:
    std::map<std::string, int, std::less<>> widths;
    int textWidth(const base::FontRequest &font, std::string_view text) override
    {
        const auto it = widths.find(text);
        return it != widths.end() ? it->second : FakeTextMeasurer::textWidth(font, text);
    }
};

inline constexpr base::Color kBlack = 0;
inline constexpr base::Color kWhite = 0xFFFFFF;

// A sheet with a guide column of 38 px and a guide row of 20 px, data cells of 76 x 23 px
// (2000 x 600 at 96 dpi): data cell A1 covers x 38-113 and y 20-42.
class CellPainterTest : public ::testing::Test
{
protected:
    Sheet sheet;
    AttributeTable attributes;
    TableMeasurer measurer;
    std::vector<int> widths;
    std::vector<int> heights;
    PaintInput input;
    CapturingCanvas canvas;

    void SetUp() override { useMode(0); }

    // Modes 1 and 2 have two more fixed columns and rows, of size 0 unless a test opens them.
    void useMode(int mode)
    {
        sheet.setGridDrawMode(mode);
        sheet.setFormatSource(&attributes);
        widths.assign(std::size_t(sheet.colCount()), 76);
        heights.assign(std::size_t(sheet.rowCount()), 23);
        for (int i = 0; i < sheet.fixedCols(); ++i)
            widths[std::size_t(i)] = i == 0 ? 38 : 0;
        for (int i = 0; i < sheet.fixedRows(); ++i)
            heights[std::size_t(i)] = i == 0 ? 20 : 0;
        input = PaintInput {};
        input.cells = { 0, 0, 6, 8 };
        // Guide texts only where a test asks for them (1: handler texts, and there is none).
        input.colGuideDrawing = 1;
        input.rowGuideDrawing = 1;
        input.colWidths = widths;
        input.rowHeights = heights;
    }
    // Grid position of data cell (column letter index 1 = A, data row 1).
    int col(int dataCol) const { return sheet.fixedCols() + dataCol - 1; }
    int row(int dataRow) const { return sheet.fixedRows() + dataRow - 1; }
    int left(int gridCol) const
    {
        int x = input.originX;
        for (int c = input.cells.left; c < gridCol; ++c)
            x += widths[std::size_t(c)];
        return x;
    }
    int top(int gridRow) const
    {
        int y = input.originY;
        for (int r = input.cells.top; r < gridRow; ++r)
            y += heights[std::size_t(r)];
        return y;
    }
    std::int32_t attr(const CellAttribute &a) { return attributes.add(a); }
    void put(int dataRow, int dataCol, const char *utf8, const CellAttribute &a = {})
    {
        ASSERT_TRUE(sheet.setCellText(row(dataRow), col(dataCol), cp932(utf8))) << utf8;
        sheet.setAttribute(row(dataRow), col(dataCol), attr(a));
    }
    void style(int dataRow, int dataCol, const CellAttribute &a)
    {
        sheet.setAttribute(row(dataRow), col(dataCol), attr(a));
    }
    void paint()
    {
        canvas.reset();
        CellPainter painter(sheet, &attributes, measurer);
        painter.paint(canvas, input);
        EXPECT_EQ(canvas.clipDepth, 0);
    }
};

inline CellAttribute aligned(int alignment)
{
    CellAttribute a;
    a.alignment = static_cast<std::uint8_t>(alignment);
    return a;
}

inline CellAttribute withBorders(BorderLine left, BorderLine right)
{
    CellAttribute a;
    a.borders.left = left;
    a.borders.right = right;
    return a;
}

inline std::vector<Rule> bordersOnly(std::vector<Rule> rules)
{
    std::erase_if(rules, [](const Rule &r) { return r.color == fromRgb(0xC0C0C0); });
    return rules;
}

} // namespace kesta::sheet::test
