// The painting workload of grid_bench: a record-bound sheet of 1003 x 63 grid cells (three
// fixed rows and columns), a value in every data cell, every fourth column a Japanese text
// ("工事費用" + the row number), thin borders on columns A-T inside a thick outer box, ten 2 x 3
// merges on screen; scrolled to data row 500 at zoom 100 %, in a 1920 x 1080 viewport painted
// as its four panes (corner, guide row, guide column, data).
#pragma once

#include "sheet/cell_attribute.hpp"
#include "sheet/cell_painter.hpp"
#include "sheet/sheet.hpp"

#include "base/canvas.hpp"
#include "base/cp932.hpp"
#include "base/text_measurer.hpp"

#include <string>
#include <vector>

namespace kesta::bench {

class PaintWorkload
{
public:
    static constexpr int kViewWidth = 1920;
    static constexpr int kViewHeight = 1080;
    static constexpr int kTopDataRow = 500;

    sheet::Sheet sheet;
    sheet::AttributeTable attributes;
    std::vector<int> widths; // px at 96 dpi, zoom 1
    std::vector<int> heights;

    PaintWorkload()
    {
        sheet.setRowCount(1003);
        sheet.setColCount(63);
        sheet.setFormatSource(&attributes);
        const int fixedRows = sheet.fixedRows();
        const int fixedCols = sheet.fixedCols();
        const std::string kouji = base::utf8ToCp932("工事費用").value();
        for (int r = fixedRows; r < sheet.rowCount(); ++r) {
            const int dataRow = r - fixedRows + 1;
            for (int c = fixedCols; c < sheet.colCount(); ++c) {
                const int dataCol = c - fixedCols + 1;
                if (dataCol % 4 == 0)
                    sheet.setText(r, c, kouji + std::to_string(dataRow), -1, std::nullopt, false);
                else
                    sheet.setNumber(r, c, dataRow * 1000.0L + dataCol * 1.25L, std::nullopt, false);
                if (dataCol <= 20)
                    sheet.setAttribute(r, c, boxAttribute(dataRow, dataCol), false);
            }
        }
        for (int k = 0; k < 10; ++k) {
            const int top = fixedRows + kTopDataRow + 1 + 4 * k;
            const int left = fixedCols + 2 + 7 * (k % 3);
            sheet.merges().add({ left, top, left + 2, top + 1 });
        }
        // Mode 1 at zoom 1: guide column 10.00 mm, guide row 5.30 mm; the command and side
        // columns and the title and total rows are not shown.
        widths.assign(std::size_t(sheet.colCount()), 76);
        heights.assign(std::size_t(sheet.rowCount()), 23);
        widths[0] = 38;
        widths[1] = widths[2] = 0;
        heights[0] = 20;
        heights[1] = heights[2] = 0;
    }

    // Paints the four panes of the screen.
    void paint(sheet::CellPainter &painter, base::Canvas &canvas) const
    {
        const int fixedRows = sheet.fixedRows();
        const int fixedCols = sheet.fixedCols();
        const int topRow = fixedRows + kTopDataRow - 1;
        const int leftCol = fixedCols;
        int lastCol = leftCol;
        for (int x = 38; x < kViewWidth && lastCol < sheet.colCount(); ++lastCol)
            x += widths[std::size_t(lastCol)];
        int lastRow = topRow;
        for (int y = 20; y < kViewHeight && lastRow < sheet.rowCount(); ++lastRow)
            y += heights[std::size_t(lastRow)];
        const sheet::CellBlock panes[] = {
            { 0, 0, fixedCols - 1, fixedRows - 1 },
            { leftCol, 0, lastCol - 1, fixedRows - 1 },
            { 0, topRow, fixedCols - 1, lastRow - 1 },
            { leftCol, topRow, lastCol - 1, lastRow - 1 },
        };
        const int origins[][2] = { { 0, 0 }, { 38, 0 }, { 0, 20 }, { 38, 20 } };
        for (int i = 0; i < 4; ++i) {
            sheet::PaintInput input;
            input.cells = panes[i];
            input.originX = origins[i][0];
            input.originY = origins[i][1];
            input.colWidths = widths;
            input.rowHeights = heights;
            input.state.selection =
                    sheet::CellBlock { leftCol + 1, topRow + 2, leftCol + 3, topRow + 5 };
            painter.paint(canvas, input);
        }
    }

private:
    std::int32_t boxAttribute(int dataRow, int dataCol)
    {
        sheet::CellAttribute a;
        const auto side = [](bool outer) {
            return sheet::BorderLine { outer ? sheet::BorderThick : sheet::BorderThin, 0 };
        };
        a.borders.left = side(dataCol == 1);
        a.borders.right = side(dataCol == 20);
        a.borders.top = side(dataRow == 1);
        a.borders.bottom = side(dataRow == 1000);
        return attributes.add(a);
    }
};

} // namespace kesta::bench
