// The cell painter on a recording canvas with fixed text advances: backgrounds by state, grid
// lines, borders and their shared edges, widths and dashes on screen and at 600 dpi, merge
// lists (damaged and random ones included) and the order of drawing.
#include "sheet/cell_painter.hpp"

#include "cell_painter_fixture.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace kesta::sheet {
namespace {

using namespace test;

// ---- shared edges, widths and dashes ------------------------------------------------

TEST_F(CellPainterTest, ThickAndThinOnOneEdgeDrawOneThickSegment)
{
    // A1 spans x 38-113, so its right side and B1's left side meet on the vertical edge at x 113.
    // Each brace pair given to withBorders lands on that one edge: a thick black one from A1 and a
    // thin black one from B1.
    style(1, 1, withBorders({}, { BorderThick, kBlack }));
    style(1, 2, withBorders({ BorderThin, kBlack }, {}));
    paint();
    // bordersOnly drops the grid rules. A single border rule left at x 113 shows that the two
    // claims became one segment and were not drawn on top of each other.
    const auto rules = bordersOnly(canvas.rulesAt(true, 113));
    ASSERT_EQ(rules.size(), 1u);
    // Centred on A1's last pixel column, reaching the corners above and below.
    const std::string line = "line 113,18-113,44 w3 #000000 solid";
    // This matches the exact recorded line. Width 3 shows the thick style won. The span 18-44 runs
    // two pixels past row 1 (y 20-42) at each end.
    EXPECT_EQ(std::count(canvas.lines().begin(), canvas.lines().end(), line), 1) << line;
}

// A tie between equal styles is settled by comparing the stored colour values.
TEST_F(CellPainterTest, EqualStylesGiveTheSmallerColourValue)
{
    const base::Color red = 0x000000FF;
    const base::Color blue = 0x00FF0000;
    // Both assignments are tried so the result cannot depend on which cell holds which colour.
    for (const auto &[a1, b1] : { std::pair { red, blue }, std::pair { blue, red } }) {
        style(1, 1, withBorders({}, { BorderThin, a1 }));
        style(1, 2, withBorders({ BorderThin, b1 }, {}));
        paint();
        const auto rules = bordersOnly(canvas.rulesAt(true, 113));
        ASSERT_EQ(rules.size(), 1u);
        EXPECT_EQ(rules[0].color, red);
        // fromRgb(0xFF0000) equals 0x000000FF, so base::Color keeps red in the low byte. "Smaller"
        // refers to that stored value, not to the RGB notation.
        EXPECT_EQ(red, fromRgb(0xFF0000));
    }
}

TEST_F(CellPainterTest, ConsecutiveEqualSegmentsAreOneLine)
{
    // A thin box around A1:B3 draws four lines, however many cells it touches.
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 2; ++c) {
            // Each cell of the 3 x 2 block sets only the sides on the box outline. Inner sides are
            // BorderNone, so only the outline can produce border rules.
            CellAttribute a;
            a.borders.left = { c == 1 ? BorderThin : BorderNone, 0 };
            a.borders.right = { c == 2 ? BorderThin : BorderNone, 0 };
            a.borders.top = { r == 1 ? BorderThin : BorderNone, 0 };
            a.borders.bottom = { r == 3 ? BorderThin : BorderNone, 0 };
            style(r, c, a);
        }
    paint();
    // Counted over every border rule on the canvas. Six cells touching the outline must still
    // merge into one rule per side.
    const auto rules = bordersOnly(canvas.rules);
    ASSERT_EQ(rules.size(), 4u);
    // The left side sits at x 37, the guide column's last pixel. It runs down to 20 + 3 * 23 = 89,
    // where row 3 ends.
    EXPECT_EQ(bordersOnly(canvas.rulesAt(true, 37)).at(0).to, 20 + 3 * 23);
    // The top side sits at y 19, the guide row's last pixel. It runs right to 38 + 2 * 76 = 190,
    // where column B ends.
    EXPECT_EQ(bordersOnly(canvas.rulesAt(false, 19)).at(0).to, 38 + 2 * 76);
}

TEST_F(CellPainterTest, BorderCodesOnScreenAndAt600Dpi)
{
    struct Case
    {
        // This is a raw border code. 99 is not a named code, and the case expects it to draw like
        // BorderThin.
        int code;
        int ppi; // 96 on screen, 600 on the printer
        std::vector<std::pair<int, int>> lines; // (offset from the edge, width), drawn order
        std::vector<base::Dash> dashes;
        // One flag per drawn rule: true means the rule is the white underlay painted before the
        // visible stroke.
        std::vector<bool> white;
    };
    const std::vector<Case> cases = {
        { BorderHeavy, 96, { { 0, 5 } }, { {} }, { false } },
        { BorderBlank240, 96, {}, {}, {} },
        { 99, 96, { { 0, 1 } }, { {} }, { false } },
        { BorderThin, 96, { { 0, 1 } }, { {} }, { false } },
        { BorderThick, 96, { { 0, 3 } }, { {} }, { false } },
        { BorderThin, 600, { { 0, 5 } }, { {} }, { false } },
        { BorderThick, 600, { { 0, 13 } }, { {} }, { false } },
        { BorderHeavy, 600, { { 0, 21 } }, { {} }, { false } },
        // Dotted and dashed: white first, then the dashes.
        { BorderDotted, 96, { { 0, 1 }, { 0, 1 } }, { {}, { 1, 1 } }, { true, false } },
        { BorderDashed, 96, { { 0, 1 }, { 0, 1 } }, { {}, { 4, 4 } }, { true, false } },
        { BorderDotted, 600, { { 0, 5 }, { 0, 5 } }, { {}, { 5, 7 } }, { true, false } },
        { BorderDashed, 600, { { 0, 5 }, { 0, 5 } }, { {}, { 15, 17 } }, { true, false } },
        // Double: white between two one-unit lines at the edge +- one unit.
        { BorderDouble, 96, { { 0, 3 }, { -1, 1 }, { 1, 1 } }, { {}, {}, {} },
                { true, false, false } },
        { BorderDouble, 600, { { 0, 9 }, { -4, 5 }, { 4, 5 } }, { {}, {}, {} },
                { true, false, false } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " at " + std::to_string(c.ppi));
        useMode(0);
        input.device.ppiX = input.device.ppiY = c.ppi;
        // Any resolution other than 96 is treated as printer output in these cases.
        input.device.printing = c.ppi != 96;
        // A2's right side lies on x 113. B2 is styled without borders, so A2's code has no rival
        // on that edge.
        style(2, 1, withBorders({}, { static_cast<std::uint8_t>(c.code), 0x123456 }));
        style(2, 2, withBorders({}, {})); // no line: every code wins
        paint();
        const int edge = 113;
        std::vector<Rule> rules;
        // Rules within 10 px of the edge are gathered so that offset lines of a double border
        // count. Grid-coloured rules are left out, while the white underlays stay in.
        for (const Rule &r : canvas.rules)
            if (r.vertical && std::abs(r.at - edge) <= 10 && r.color != fromRgb(0xC0C0C0))
                rules.push_back(r);
        // For BorderBlank240 the lines vector is empty, so the per-rule checks below are skipped.
        if (c.code == BorderBlank240) {
            EXPECT_TRUE(rules.empty()); // 240 wins the edge and draws nothing
            continue;
        }
        ASSERT_EQ(rules.size(), c.lines.size());
        for (std::size_t i = 0; i < rules.size(); ++i) {
            // Offsets are relative to x 113. For a double border at 96 ppi, this puts the two
            // strokes at 112 and 114, on either side of the 3 px white band.
            EXPECT_EQ(rules[i].at - edge, c.lines[i].first) << i;
            EXPECT_EQ(rules[i].width, c.lines[i].second) << i;
            EXPECT_EQ(rules[i].dash, c.dashes[i]) << i;
            EXPECT_EQ(rules[i].color, c.white[i] ? kWhite : 0x123456) << i;
        }
    }
}

// Printer resolutions map to a line unit, and the unit sets the dot and dash pattern.
TEST(BorderStroke, PrinterUnitsAndDashes)
{
    struct Case
    {
        int ppi;
        int unit;
        base::Dash dotted;
        base::Dash dashed;
    };
    // L = round(1.5 u) for dotted, 4 u for dashed: dashes L - 1 (at least 1), gaps L + 1.
    const Case cases[] = {
        { 96, 1, { 1, 3 }, { 3, 5 } },
        { 144, 1, { 1, 3 }, { 3, 5 } },
        { 300, 2, { 2, 4 }, { 7, 9 } },
        { 600, 4, { 5, 7 }, { 15, 17 } },
        { 1200, 8, { 11, 13 }, { 31, 33 } },
    };
    for (const Case &c : cases) {
        // The fields are given as x and y resolution, scale, and the printing flag, in the order
        // the fixture's device fields are used.
        PaintDevice printer { c.ppi, c.ppi, 1.0, true };
        EXPECT_EQ(lineUnit(printer, c.ppi), c.unit) << c.ppi;
        // The last argument is true here. The screen case in BorderCodesOnScreenAndAt600Dpi
        // expects other patterns at 96 ppi: {1, 1} dotted and {4, 4} dashed.
        EXPECT_EQ(borderStroke(BorderDotted, c.unit, true).dash, c.dotted) << c.ppi;
        EXPECT_EQ(borderStroke(BorderDashed, c.unit, true).dash, c.dashed) << c.ppi;
    }
    // At 600 ppi the unit is 4. A print scale of 0.5 halves it to 2.
    EXPECT_EQ(lineUnit(PaintDevice { 600, 600, 0.5, true }, 600), 2); // the print scale counts
    EXPECT_EQ(lineUnit(PaintDevice { 96, 96, 2.0, false }, 96), 1); // 1 px on screen at any zoom
}

// ---- grid lines ---------------------------------------------------------------------

TEST_F(CellPainterTest, DividerAndInnerGridLineColours)
{
    // mode is the grid draw mode and swap is the row/column guide swap.
    struct Case
    {
        int mode;
        bool swap;
        base::Color divider;
        base::Color inner;
    };
    // Only mode 1 without the swap gives the darker divider. Only mode 3 lightens the inner lines.
    const Case cases[] = {
        { 1, false, fromRgb(0x606060), fromRgb(0xC0C0C0) }, // three fixed columns
        { 0, false, fromRgb(0xC0C0C0), fromRgb(0xC0C0C0) }, // one
        { 1, true, fromRgb(0xC0C0C0), fromRgb(0xC0C0C0) },
        { 3, false, fromRgb(0xC0C0C0), fromRgb(0xE0E0E0) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        useMode(c.mode);
        sheet.setRcGuideSwap(c.swap);
        paint();
        // x 37 and y 19 are the last pixels of the fixed guide column and of the guide row, where
        // the dividers run.
        const auto divider = canvas.rulesAt(true, 37);
        ASSERT_EQ(divider.size(), 1u);
        EXPECT_EQ(divider[0].color, c.divider);
        const auto horizontalDivider = canvas.rulesAt(false, 19);
        ASSERT_EQ(horizontalDivider.size(), 1u);
        EXPECT_EQ(horizontalDivider[0].color, c.divider);
        // Between data cells, below the guide row.
        bool found = false;
        // Some segment on x 113 must cross y 30, which is inside row 1 and so between data cells
        // rather than beside the guide row.
        for (const Rule &r : canvas.rulesAt(true, 113))
            found = found || (r.color == c.inner && r.from <= 30 && r.to > 30);
        EXPECT_TRUE(found);
    }
}

TEST_F(CellPainterTest, LinesDrawingAndPrinting)
{
    const auto dataLines = [&] {
        std::vector<Rule> out;
        // Segments starting above y 20 belong to the guide row and are not counted as data lines.
        for (const Rule &r : canvas.rulesAt(true, 113))
            if (r.from >= 20)
                out.push_back(r);
        return out;
    };
    input.linesDrawing = 0;
    paint();
    EXPECT_TRUE(dataLines().empty());
    EXPECT_EQ(canvas.rulesAt(true, 37).size(), 1u); // the divider stays

    input.linesDrawing = 2;
    paint();
    ASSERT_EQ(dataLines().size(), 1u);
    // linesDrawing 2 turns the inner lines into a one-on, one-off dotted pattern.
    EXPECT_EQ(dataLines()[0].dash, (base::Dash { 1, 1 }));

    input.linesDrawing = 1;
    input.device.printing = true;
    paint();
    // The rule list is empty, so the fixed-area divider is not drawn when printing either.
    EXPECT_TRUE(canvas.rules.empty()); // printing draws borders only
}

TEST_F(CellPainterTest, MarkAndFreezeLines)
{
    useMode(1);
    // Row 2 carries both marks at once. The line below it must take the aggregation colour.
    sheet.ensureRow(row(2)).marks = MarkAggregationStart | MarkPageBreak;
    sheet.ensureRow(row(3)).marks = MarkPageBreak;
    // Freezing after column A turns the line at x 113 into the darker divider colour.
    input.lastFrozenCol = col(1);
    paint();
    const auto colourBelow = [&](int gridRow) {
        // top(gridRow) + 22 is the last pixel of a 23-pixel row, where the line below that row
        // lies. Rows without a horizontal rule there give nullopt.
        const auto rules = canvas.rulesAt(false, top(gridRow) + 22);
        return rules.empty() ? std::optional<base::Color>() : rules.front().color;
    };
    EXPECT_EQ(colourBelow(row(2)), fromRgb(0xFF8080)); // aggregation start wins
    EXPECT_EQ(colourBelow(row(3)), fromRgb(0x80FF80));
    EXPECT_EQ(colourBelow(row(4)), fromRgb(0xC0C0C0));
    EXPECT_EQ(canvas.rulesAt(true, 113).at(0).color, fromRgb(0x606060));
}

// ---- backgrounds --------------------------------------------------------------------

TEST_F(CellPainterTest, StateColoursOfANotAddedRow)
{
    useMode(1);
    sheet.ensureRow(row(1)).marks = MarkNotAdded;
    // A1:B2, which contains the probe point (50, 30) inside A1 on the not-added row.
    const CellBlock around { col(1), row(1), col(2), row(2) };
    struct Case
    {
        const char *name;
        std::function<void(PaintInput &)> set;
        // This is the expected fill at (50, 30). Plain gives the not-added colour, and each
        // selection state gives its own tint.
        std::uint32_t rgb;
    };
    const std::vector<Case> cases = {
        { "plain", [](PaintInput &) {}, 0xFFFFCF },
        { "selected", [&](PaintInput &in) { in.state.selection = around; }, 0xE8E8EF },
        { "point mode",
                [&](PaintInput &in) {
                    in.state.selection = around;
                    in.state.pointRange = around;
                },
                0xEFE8FF },
        { "copy rectangle",
                [&](PaintInput &in) {
                    in.state.selection = around;
                    in.state.cutCopyRange = around;
                },
                0xE4F4F0 },
        { "printing",
                [&](PaintInput &in) {
                    in.state.selection = around;
                    // Printing is combined with a selection and still expects white, so neither
                    // the state nor the row mark colours the printed cell.
                    in.device.printing = true;
                },
                0xFFFFFF },
    };
    for (const Case &c : cases) {
        useMode(1);
        c.set(input);
        paint();
        EXPECT_EQ(canvas.fillAt(50, 30), fromRgb(c.rgb)) << c.name;
    }
}

TEST_F(CellPainterTest, BackgroundsOfFixedGuideAndDataCells)
{
    useMode(1);
    // Index 1 of each vector is widened from its default. This gives a command column at x 38-75
    // and a title row at y 20-42, between the guides and the data.
    widths[1] = 38; // open the command column and the title row
    heights[1] = 23;
    CellAttribute green;
    green.backColor = fromRgb(0x00FF00);
    style(1, 1, green);
    CellAttribute hidden;
    hidden.displayOptions = DisplayHidden;
    style(1, 2, hidden);
    // The value is painted exactly as given, including its high byte, as the corner check below
    // shows.
    input.state.fixedColor = 0x8000000F;
    // The selection covers column A from row 0 to the last row, so it also touches the guide and
    // title rows.
    input.state.selection = CellBlock { col(1), 0, col(1), sheet.rowCount() - 1 }; // column A
    // The callback overrides only C2's background. Returning nullopt leaves every other cell to
    // its attribute.
    input.backedColor = [&](int r, int c) -> std::optional<base::Color> {
        if (r == row(2) && c == col(3))
            return 0x445566;
        return std::nullopt;
    };
    paint();
    const int xA = left(col(1)) + 5;
    const int yData = top(row(1)) + 5;
    EXPECT_EQ(canvas.fillAt(5, 5), 0x8000000Fu); // corner guide cell
    EXPECT_EQ(canvas.fillAt(xA, 5), fromRgb(0xFFC070)); // guide over a selected column
    EXPECT_EQ(canvas.fillAt(45, 5), 0x8000000Fu); // guide row over the command column
    EXPECT_EQ(canvas.fillAt(xA, 25), fromRgb(0xE8E8EF)); // title row, selected
    EXPECT_EQ(canvas.fillAt(left(col(2)) + 5, 25), fromRgb(0xF4F4F8)); // title row
    EXPECT_EQ(canvas.fillAt(45, yData), fromRgb(0xF4F4F8)); // command column
    // A1 has an explicit colour and sits inside the selection; the explicit colour wins.
    EXPECT_EQ(canvas.fillAt(xA, yData), fromRgb(0x00FF00)); // a colour beats selection
    // B1 carries DisplayHidden and shows the same tint as in
    // HiddenAttributeCellShowsFormulasOnlyWhenDisplayed.
    EXPECT_EQ(canvas.fillAt(left(col(2)) + 5, yData), fromRgb(0xD8FFD8));
    EXPECT_EQ(canvas.fillAt(left(col(3)) + 5, top(row(2)) + 5), 0x445566u);
    EXPECT_EQ(canvas.fillAt(left(col(3)) + 5, yData), kWhite);
}

TEST_F(CellPainterTest, HatchedBackgrounds)
{
    struct Case
    {
        int style;
        std::optional<base::Hatch> hatch;
    };
    const Case cases[] = {
        { 0, std::nullopt },
        { 1, base::Hatch::Horizontal },
        { 3, base::Hatch::ForwardDiagonal },
        { 6, base::Hatch::DiagonalCross },
        { 7, std::nullopt },
        { 255, std::nullopt },
    };
    for (const Case &c : cases) {
        CellAttribute a;
        a.backColor = fromRgb(0x102030);
        a.backStyle = static_cast<std::uint8_t>(c.style);
        // The hatch line below expects #808080, so the 0xFF high byte never reaches the canvas.
        a.styleColor = 0xFF808080; // only the low 24 bits count
        style(2, 2, a);
        paint();
        // The plain background fill is drawn for every style, with or without a hatch.
        EXPECT_EQ(canvas.fillAt(left(col(2)) + 3, top(row(2)) + 3), fromRgb(0x102030));
        ASSERT_EQ(canvas.hatches.size(), c.hatch ? 1u : 0u) << c.style;
        if (c.hatch) {
            EXPECT_EQ(canvas.hatches[0].second, *c.hatch);
            // B2 spans x 114-189 and y 43-65. The rectangle's right and bottom are one past the
            // last pixel.
            EXPECT_EQ(canvas.hatches[0].first, (base::Rect { 114, 43, 190, 66 }));
            EXPECT_NE(std::find(canvas.lines().begin(), canvas.lines().end(),
                              "hatch 114,43-190,66 "
                                      + std::string(c.style == 1     ? "horizontal"
                                                      : c.style == 3 ? "fdiagonal"
                                                                     : "diagcross")
                                      + " #808080"),
                    canvas.lines().end());
        }
    }
}

// ---- merges -------------------------------------------------------------------------

TEST(CellPainterMerges, DamagedMergeListsAreFilteredInOrder)
{
    // Items are {left, top, right, bottom}. Columns 0-2 and rows 0-2 are fixed. The sheet has 30
    // columns (0-29) and 50 rows (0-49), as the "beyond" cases show.
    Sheet sheet; // mode 1: three fixed rows and columns, 50 x 30 cells
    auto &items = sheet.merges().items();
    items = {
        { 5, 5, 4, 6 }, // inverted columns
        { 3, 7, 4, 6 }, // inverted rows
        { 2, 5, 4, 6 }, // reaches into the fixed columns
        { 5, 1, 6, 4 }, // reaches into the fixed rows
        { 28, 5, 30, 6 }, // beyond the last column
        { 5, 48, 6, 50 }, // beyond the last row
        { 3, 3, 4, 4 }, // fine
        { 4, 4, 5, 5 }, // shares D4 with the one before
        { 10, 10, 10, 10 }, // one cell: fine
        { 5, 3, 6, 4 }, // fine
    };
    // The survivors keep their input order.
    const std::vector<MergeItem> expected = { { 3, 3, 4, 4 }, { 10, 10, 10, 10 }, { 5, 3, 6, 4 } };
    EXPECT_EQ(CellPainter::validMerges(sheet), expected);
}

TEST(CellPainterMerges, RandomMergeListsNeverPaintACellTwice)
{
    Sheet sheet;
    // Mode 0 fixes only row 0 and column 0, so data cells are rows 1-13 and columns 1-11.
    sheet.setGridDrawMode(0);
    sheet.setRowCount(14);
    sheet.setColCount(12);
    // Every data cell holds its own text, so each drawn text names its cell.
    std::map<std::string, std::pair<int, int>> where;
    for (int r = 1; r < 14; ++r)
        for (int c = 1; c < 12; ++c) {
            std::string text = "r";
            text += std::to_string(r);
            text += 'c';
            text += std::to_string(c);
            sheet.setCellText(r, c, text);
            where[text] = { r, c };
        }
    base::FakeTextMeasurer measurer;
    std::mt19937 random(20240611);
    for (int round = 0; round < 500; ++round) {
        SCOPED_TRACE(round);
        // The range -3..16 goes past both ends of the 14 x 12 sheet, so merges and painted blocks
        // can be inverted or out of bounds.
        std::uniform_int_distribution<int> coord(-3, 16);
        auto &items = sheet.merges().items();
        items.clear();
        const int count = std::uniform_int_distribution<int>(0, 12)(random);
        for (int i = 0; i < count; ++i)
            items.push_back({ coord(random), coord(random), coord(random), coord(random) });
        std::vector<int> widths(12), heights(14);
        // About one width or height in five is 0, so hidden columns and rows fall inside and at
        // the edges of merges.
        for (int &w : widths)
            w = std::uniform_int_distribution<int>(0, 4)(random) == 0 ? 0 : 40;
        for (int &h : heights)
            h = std::uniform_int_distribution<int>(0, 4)(random) == 0 ? 0 : 20;
        PaintInput input;
        // The painted block is random as well and may be inverted or lie off the sheet.
        input.cells = { coord(random), coord(random), coord(random), coord(random) };
        input.colWidths = widths;
        input.rowHeights = heights;
        CapturingCanvas canvas;
        // No attribute master is given, so every cell uses the default record.
        CellPainter painter(sheet, nullptr, measurer);
        painter.paint(canvas, input);

        const std::vector<MergeItem> merges = CellPainter::validMerges(sheet);
        std::set<std::string> seen;
        for (const TextRun &run : canvas.runs) {
            // Guide labels such as "A" or "1" are not cell texts and are skipped.
            if (!where.count(run.text))
                continue; // a guide text
            EXPECT_TRUE(seen.insert(run.text).second) << run.text << " drawn twice";
            const auto [r, c] = where[run.text];
            for (const MergeItem &m : merges) {
                // A text inside any surviving merge must come from that merge's top-left cell. Any
                // other cell would be covered.
                if (m.contains(r, c)) {
                    EXPECT_TRUE(m.top == r && m.left == c) << run.text << " is covered";
                }
            }
        }
        // Every clip the painter pushed was popped again, even on damaged input.
        EXPECT_EQ(canvas.clipDepth, 0);
    }
}

TEST_F(CellPainterTest, OrderIsBackgroundsLinesBordersTextsGuides)
{
    style(1, 1, withBorders({}, { BorderThick, 0 }));
    put(2, 2, "x");
    // Guide drawing 0 asks for the automatic guide texts, so a guide stage shows up in the order.
    input.colGuideDrawing = input.rowGuideDrawing = 0;
    paint();
    std::vector<char> order;
    for (const std::string &line : canvas.lines()) {
        // A kind starts as the line's first letter: 'c' for the opening clip, 'f' for fills and
        // 'n' for the closing noclip. It is refined below for lines and texts.
        char kind = line[0];
        if (line.rfind("line", 0) == 0)
            kind = line.find("#C0C0C0") != std::string::npos ? 'g' : 'b';
        if (line.rfind("text", 0) == 0)
            kind = line.find(" 9pt ") != std::string::npos ? 'G' : 't';
        // Runs of one kind collapse to a single letter, so the expected string also shows that
        // each stage draws in one block.
        if (order.empty() || order.back() != kind)
            order.push_back(kind);
    }
    EXPECT_EQ(std::string(order.begin(), order.end()), "cfgbtGn");
}

} // namespace
} // namespace kesta::sheet
