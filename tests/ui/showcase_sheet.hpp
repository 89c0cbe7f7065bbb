// The showcase sheet: one title sheet holding a sample of everything a cell can look like, for
// the screenshot test and the benchmarks. Data column n is grid column n + 2 and data row m grid
// row m + 2; at zoom 1 the guide column is 38 px, the guide row 20 px and data cells 76 x 23 px.
//
//   B2:D3   a merge with "見積書", centred, bold, 14 pt, on a light background, double bottom
//           border in blue
//   A5:F5   right borders in blue, codes 11, 12, 18, 38, 138, 58
//   A7:E7   alignments left, centre, right, fill and centre for texts
//   A9      a Japanese text far wider than its cell, running on across B9 and stopped by C9
//   E10     a right-aligned text running on to the left across D10
//   A11     a number far too wide ("*"); B11 -1234 in format 8 (red); C11 "!ERROR"; D11 a
//           "ＭＳ 明朝" cell
//   E12:F13 the selected range, extended from E12 to F13 (the current cell)
// Run-on and overflow are clear-cut (a text at least 1.5 times wider than what it must cross,
// or stopped by content), so that other font builds decide them the same way.
#pragma once

#include "sheet/cell_attribute.hpp"
#include "sheet/sheet.hpp"

#include <memory>

namespace kesta::test {

struct ShowcaseSheet
{
    sheet::Sheet sheet;
    sheet::AttributeTable attributes;

    static constexpr int kViewWidth = 800;
    static constexpr int kViewHeight = 480;
    static constexpr base::Color kBlue = 0xFF0000; // 0x00BBGGRR

    static int gridCol(int dataCol) { return dataCol + 2; }
    static int gridRow(int dataRow) { return dataRow + 2; }
};

// A new showcase sheet whose selection is set for a view of kViewWidth x kViewHeight.
std::unique_ptr<ShowcaseSheet> makeShowcaseSheet();

} // namespace kesta::test
