// The cell painter's texts on a recording canvas with fixed text advances: placement by
// alignment, margin and indent, "*" for numbers too wide, run-on (beyond the painted block
// too), wrapping, fonts and colours, damaged attributes, merged cells and guide texts.
#include "sheet/cell_painter.hpp"

#include "cell_painter_fixture.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kesta::sheet {
namespace {

using namespace test;

// ---- texts --------------------------------------------------------------------------

TEST_F(CellPainterTest, RunOnClipsAcrossEmptyNeighbours)
{
    // Fourteen full-width characters at 15 px each make 210 px. Drawn from x 40 (A's left 38 plus
    // the 2 px margin), the text reaches 250, past B's end at 190.
    const char *wide = "ああああああああああああああ"; // 15 x 14 = 210 px, from x 40
    // Runs are recorded in cp932 bytes, so the width table and the lookups below use cp932 keys.
    measurer.widths[cp932("ああああああああああああああ")] = 210;
    put(1, 1, wide);
    paint();
    ASSERT_NE(canvas.runOf(cp932(wide)), nullptr);
    // The text ends inside C1 (190-265), so the clip opens over A1 to C1 with the right edge
    // exclusive at 266.
    EXPECT_EQ(canvas.runOf(cp932(wide))->clip, (base::Rect { 38, 20, 266, 43 })); // A1-C1
    EXPECT_EQ(canvas.runOf(cp932(wide))->x, 40);

    put(1, 3, "x");
    paint();
    // Content in C1 stops the run-on at B1's end.
    EXPECT_EQ(canvas.runOf(cp932(wide))->clip, (base::Rect { 38, 20, 190, 43 })); // A1-B1

    // A right-aligned text runs on to the left.
    measurer.widths["right"] = 100;
    // 0x23 is bottom and right. C3 ends at 266, so x = 266 - 2 - 100 = 164, which falls inside B3
    // (114-189).
    put(3, 3, "right", aligned(0x23));
    paint();
    ASSERT_NE(canvas.runOf("right"), nullptr);
    EXPECT_EQ(canvas.runOf("right")->clip, (base::Rect { 114, 66, 266, 89 })); // over B3
    EXPECT_EQ(canvas.runOf("right")->x, 266 - 2 - 100);

    // A centred one to both sides.
    measurer.widths["centre"] = 100;
    put(5, 2, "centre", aligned(0x22));
    paint();
    EXPECT_EQ(canvas.runOf("centre")->clip, (base::Rect { 38, 112, 266, 135 }));
    // x = 114 + (76 - 100) / 2 = 102. The text covers 102-202, reaching into both A5 and C5.
    EXPECT_EQ(canvas.runOf("centre")->x, 114 + (76 - 100) / 2);
}

TEST_F(CellPainterTest, RunOnStopsAtContentMergesHiddenColumnsAndHiddenCells)
{
    measurer.widths["long"] = 210;
    struct Case
    {
        const char *name;
        std::function<void()> block;
    };
    CellAttribute hidden;
    hidden.displayOptions = DisplayHidden;
    CellAttribute inside;
    inside.displayOptions = DisplayInsideCell;
    const std::vector<Case> cases = {
        { "content", [&] { put(1, 3, "1"); } },
        { "merge",
                [&] {
                    // The merge covers C1:D2, so C1 belongs to a merge that A1's text may not
                    // enter.
                    sheet.merges().add({ col(3), row(1), col(4), row(2) });
                } },
        { "hidden column", [&] { widths[std::size_t(col(3))] = 0; } },
        { "hidden-attribute cell", [&] { style(1, 3, hidden); } },
        { "cell shown inside itself", [&] { style(1, 3, inside); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a cleared sheet in mode 0, so a blocker from an earlier case
        // cannot remain.
        sheet.clearAll();
        useMode(0);
        put(1, 1, "long");
        c.block();
        paint();
        ASSERT_NE(canvas.runOf("long"), nullptr);
        // Every kind of blocker in C1 ends the clip at B1's right edge.
        EXPECT_EQ(canvas.runOf("long")->clip.right, 190);
    }
}

TEST_F(CellPainterTest, RunOnComesFromBeyondThePaintedBlock)
{
    measurer.widths["from the left"] = 300;
    measurer.widths["from the right"] = 300;
    put(1, 1, "from the left");
    put(2, 6, "from the right", aligned(0x23));
    // Paint columns B-D only, B at x 0.
    input.cells = { col(2), row(1), col(4), row(3) };
    paint();
    const TextRun *fromLeft = canvas.runOf("from the left");
    ASSERT_NE(fromLeft, nullptr);
    // A1's text is drawn even though column A is not painted. It starts at A's left -76 plus the 2
    // px margin.
    EXPECT_EQ(fromLeft->x, -76 + 2);
    EXPECT_EQ(fromLeft->clip.left, -76);
    EXPECT_EQ(fromLeft->clip.right, 4 * 76 - 76); // A1-D1 (300 + 2 + 2 > 3 cells)
    const TextRun *fromRight = canvas.runOf("from the right");
    ASSERT_NE(fromRight, nullptr);
    // F2 ends at 380, so x = 380 - 2 - 300 = 78. That is inside C (76-151), which becomes the
    // clip's left edge.
    EXPECT_EQ(fromRight->x, 5 * 76 - 2 - 300);
    EXPECT_EQ(fromRight->clip.right, 5 * 76);
    EXPECT_EQ(fromRight->clip.left, 76); // C2-F2
    // Everything stays inside the block's area.
    EXPECT_EQ(canvas.lines().front(), "clip 0,0-228,69");
    EXPECT_EQ(canvas.lines().back(), "noclip");
}

TEST_F(CellPainterTest, NumbersTooWideShowStarsWhileTextsRunOn)
{
    struct Case
    {
        const char *input;
        int width;
        std::string shown;
        int x;
        base::Rect clip;
    };
    const Case cases[] = {
        { "12345", 73, "12345", 114 - 2 - 73, { 38, 20, 114, 43 } },
        { "12345", 75, "**********", 40, { 38, 20, 114, 43 } }, // (76 - 4) / 7 = 10 stars
        { "abcde", 75, "abcde", 40, { 38, 20, 190, 43 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.input) + " " + std::to_string(c.width));
        sheet.clearAll();
        measurer.widths.clear();
        measurer.widths[c.input] = c.width;
        put(1, 1, c.input);
        paint();
        ASSERT_EQ(canvas.runs.size(), 1u);
        EXPECT_EQ(canvas.runs[0].text, c.shown);
        EXPECT_EQ(canvas.runs[0].x, c.x);
        EXPECT_EQ(canvas.runs[0].clip, c.clip);
    }
}

TEST_F(CellPainterTest, AlignmentByKindAndErrorsCentred)
{
    struct Case
    {
        const char *name;
        std::function<void()> store;
        int alignment;
        std::string shown;
        // With fixed advances, "ab" and "12" are 14 px wide, "TRUE" 28, "!ERROR" 42 and "!REF" 28.
        int x; // in A1 (38-113): left 40, right 112 - width, centred 38 + (76 - width) / 2
    };
    const std::vector<Case> cases = {
        { "text standard", [&] { sheet.setCellText(1, 1, "ab"); }, 0x20, "ab", 40 },
        { "number standard", [&] { sheet.setCellText(1, 1, "12"); }, 0x20, "12", 112 - 14 },
        { "logical standard", [&] { sheet.setCellText(1, 1, "TRUE"); }, 0x20, "TRUE", 38 + 24 },
        { "number left", [&] { sheet.setCellText(1, 1, "12"); }, 0x21, "12", 40 },
        { "text right", [&] { sheet.setCellText(1, 1, "ab"); }, 0x23, "ab", 112 - 14 },
        { "text centre-text", [&] { sheet.setCellText(1, 1, "ab"); }, 0x25, "ab", 38 + 31 },
        { "number centre-text", [&] { sheet.setCellText(1, 1, "12"); }, 0x25, "12", 112 - 14 },
        { "unknown nibble", [&] { sheet.setCellText(1, 1, "12"); }, 0x27, "12", 112 - 14 },
        { "fill", [&] { sheet.setCellText(1, 1, "ab"); }, 0x24, "ababababab", 40 },
        { "invalid formula, left",
                [&] { sheet.setErrorText(1, 1, CellKind::InvalidFormula, "=1+"); }, 0x21, "!ERROR",
                38 + 17 },
        { "reference error, right",
                [&] { sheet.setErrorText(1, 1, CellKind::ReferenceError, "=A0"); }, 0x23, "!REF",
                38 + 24 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sheet.clearAll();
        sheet.setAttribute(1, 1, attr(aligned(c.alignment)));
        c.store();
        paint();
        ASSERT_EQ(canvas.runs.size(), 1u);
        EXPECT_EQ(canvas.runs[0].text, c.shown);
        EXPECT_EQ(canvas.runs[0].x, c.x);
    }
}

TEST_F(CellPainterTest, VerticalPlacement)
{
    // The fake font at 10 pt: 13 px high, 10 above the baseline.
    struct Case
    {
        int alignment;
        int baseline;
    };
    // The high nibble picks the vertical place. Row 1 spans y 20-42, and the fake font is 13 px
    // high with 10 px above the baseline.
    const Case cases[] = {
        { 0x01, 20 + 2 + 10 }, // top: margin, then the ascent
        { 0x11, 20 + 5 + 10 }, // middle: (23 - 13) / 2
        { 0x21, 43 - 2 - 3 }, // bottom: margin, then the descent
        { 0x91, 43 - 2 - 3 }, // unknown: bottom
    };
    for (const Case &c : cases) {
        sheet.clearAll();
        put(1, 1, "ab", aligned(c.alignment));
        paint();
        ASSERT_EQ(canvas.runs.size(), 1u);
        EXPECT_EQ(canvas.runs[0].baseline, c.baseline) << std::hex << c.alignment;
    }
}

TEST_F(CellPainterTest, IndentIsLiteralAtTheAlignedEdge)
{
    struct Case
    {
        int indent;
        int px; // 100, 120, 61 units
    };
    // Only these values are pinned. Indent 40 widens the 2 px margin to 4 and 60 to 5, while 61
    // and -5 keep the plain margin.
    const Case cases[] = { { 0, 2 }, { 40, 4 }, { 60, 5 }, { 61, 2 }, { -5, 2 } };
    for (const Case &c : cases) {
        CellAttribute a = aligned(0x21);
        a.indent = static_cast<std::int16_t>(c.indent);
        sheet.clearAll();
        put(1, 1, "ab", a);
        a.alignment = 0x23;
        put(2, 1, "cd", a);
        a.alignment = 0x22;
        put(3, 1, "ef", a);
        put(4, 1, "12", a); // numbers are never indented
        paint();
        EXPECT_EQ(canvas.runOf("ab")->x - 38, c.px) << c.indent;
        // This measures the gap between the right-aligned text's end and A2's right edge at 114.
        EXPECT_EQ(114 - (canvas.runOf("cd")->x + 14), c.px) << c.indent;
        // Centred texts ignore the indent: 38 + (76 - 14) / 2 = 69.
        EXPECT_EQ(canvas.runOf("ef")->x, 38 + 31) << c.indent; // centred: no indent
        EXPECT_EQ(canvas.runOf("12")->x, 38 + 31) << c.indent;
    }
}

TEST_F(CellPainterTest, InsideTheCellClipsAndWraps)
{
    CellAttribute inside;
    inside.displayOptions = DisplayInsideCell;
    put(1, 1, "あいうえおかきくけこ", inside); // 140 px
    inside.displayOptions = DisplayInsideCell | DisplayWordBreak;
    inside.alignment = 0x01; // top
    put(3, 1, "あいうえおかきくけこ", inside);
    paint();
    ASSERT_EQ(canvas.runs.size(), 3u);
    // Ten characters at 14 px make 140 px, yet the clip stays within A1 because the cell is shown
    // inside itself.
    EXPECT_EQ(canvas.runs[0].clip, (base::Rect { 38, 20, 114, 43 })); // no run-on
    // 72 px between the margins: five characters a line.
    EXPECT_EQ(canvas.runs[1].text, cp932("あいうえお"));
    EXPECT_EQ(canvas.runs[2].text, cp932("かきくけこ"));
    // Row 3 starts at y 66. The top alignment adds the 2 px margin and the 10 px ascent, and each
    // following line moves down by the 13 px line height.
    EXPECT_EQ(canvas.runs[1].baseline, 66 + 2 + 10);
    EXPECT_EQ(canvas.runs[2].baseline, 66 + 2 + 10 + 13);
    EXPECT_EQ(canvas.runs[2].clip, (base::Rect { 38, 66, 114, 89 }));

    // DisplayInCell does the same for every cell.
    sheet.clearAll();
    put(1, 1, "あいうえおかきくけこ");
    // displayInCell applies the inside-cell clipping to an unstyled cell.
    input.displayInCell = true;
    paint();
    EXPECT_EQ(canvas.runs.at(0).clip, (base::Rect { 38, 20, 114, 43 }));
}

TEST_F(CellPainterTest, HiddenAttributeCellShowsFormulasOnlyWhenDisplayed)
{
    CellAttribute hidden = aligned(0x23);
    hidden.displayOptions = DisplayHidden;
    put(1, 1, "=1+1", hidden);
    paint();
    // The hidden cell draws no text but still gets the D8FFD8 background.
    EXPECT_TRUE(canvas.runs.empty());
    EXPECT_EQ(canvas.fillAt(50, 30), fromRgb(0xD8FFD8));

    sheet.setDisplayFormulas(true);
    paint();
    ASSERT_EQ(canvas.runs.size(), 1u);
    EXPECT_EQ(canvas.runs[0].text, "=1+1");
    // The formula ignores its right alignment and starts at the 2 px margin.
    EXPECT_EQ(canvas.runs[0].x, 40); // left-aligned whatever the attribute says
    EXPECT_EQ(canvas.fillAt(50, 30), fromRgb(0xD8FFD8));
}

TEST_F(CellPainterTest, NegativeNumberInFormat8IsRedWithTheYenByte)
{
    CellAttribute a;
    a.format = 8;
    a.textColor = fromRgb(0x0000FF);
    put(1, 1, "-1234", a);
    put(2, 1, "1234", a);
    paint();
    ASSERT_EQ(canvas.runs.size(), 2u);
    EXPECT_EQ(canvas.runs[0].text, std::string("\x5C\x2D\x31\x2C\x32\x33\x34"));
    // The negative value takes red in place of the attribute's blue. The positive one below keeps
    // blue.
    EXPECT_EQ(canvas.runs[0].color, fromRgb(0xFF0000));
    EXPECT_EQ(canvas.runs[1].text, std::string("\x5C\x31\x2C\x32\x33\x34"));
    EXPECT_EQ(canvas.runs[1].color, fromRgb(0x0000FF)); // the attribute's colour
}

TEST_F(CellPainterTest, FontRequestsCarryNameScaledSizeAndStyle)
{
    const int mincho = attributes.addFont(cp932("ＭＳ 明朝"));
    CellAttribute a;
    a.font = static_cast<std::int16_t>(mincho);
    a.fontSize = 12;
    // Only the bold and underline bits survive. The 0xF0 bits are not part of the recorded style.
    a.fontStyle = base::FontBold | base::FontUnderline | 0xF0; // unknown bits dropped
    a.textColor = 0xFF123456;
    put(1, 1, "m", a);
    a.font = 7; // unknown: the first font
    a.fontSize = 0; // paints at 10 pt
    a.fontStyle = 0;
    put(2, 1, "g", a);
    input.device.scale = 1.5;
    paint();
    const TextRun *m = canvas.runOf("m");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->font, cp932("ＭＳ 明朝"));
    // The 12 pt size is multiplied by the 1.5 scale, while the run's resolution stays at 96.
    EXPECT_DOUBLE_EQ(m->points, 18);
    EXPECT_EQ(m->ppi, 96);
    EXPECT_EQ(m->style, base::FontBold | base::FontUnderline);
    // The text colour's 0xFF high byte is dropped.
    EXPECT_EQ(m->color, 0x123456u);
    const TextRun *g = canvas.runOf("g");
    ASSERT_NE(g, nullptr);
    // Font index 7 is not registered, so the run falls back to the first font. Size 0 becomes 10
    // pt, and times 1.5 that gives 15.
    EXPECT_EQ(g->font, cp932("ＭＳ Ｐゴシック"));
    EXPECT_DOUBLE_EQ(g->points, 15);

    // Without an attribute master every cell has the default record and font.
    canvas.reset();
    // A painter built without an attribute master ignores every stored record, including the
    // Mincho font and blue colour on "m".
    CellPainter plain(sheet, nullptr, measurer);
    plain.paint(canvas, input);
    ASSERT_NE(canvas.runOf("m"), nullptr);
    EXPECT_EQ(canvas.runOf("m")->font, cp932("ＭＳ Ｐゴシック"));
    EXPECT_EQ(canvas.runOf("m")->color, kBlack);
}

TEST_F(CellPainterTest, DamagedAttributesPaintAsTheDefaultRecord)
{
    sheet.setCellText(1, 1, "ab");
    sheet.setAttribute(1, 1, 999); // no such record
    // Registering index 40 leaves index 20 unset, so B1's record below refers to a hole.
    attributes.set(40, CellAttribute {}); // a gap below 40
    sheet.setCellText(2, 1, "cd");
    sheet.setAttribute(2, 1, 20);
    CellAttribute odd;
    odd.backColor = 0x7F00FF00;
    // Both nibbles of 0x9F are unknown, so the text is placed as standard alignment at the bottom.
    odd.alignment = 0x9F;
    sheet.setText(3, 1, "ef\x82"); // a cut double-byte character
    sheet.setAttribute(3, 1, attr(odd));
    paint();
    for (const char *text : { "ab", "cd" }) {
        const TextRun *run = canvas.runOf(text);
        ASSERT_NE(run, nullptr) << text;
        EXPECT_EQ(run->font, cp932("ＭＳ Ｐゴシック"));
        EXPECT_DOUBLE_EQ(run->points, 10);
        EXPECT_EQ(run->x, 40); // standard alignment, bottom
        // Bottom placement: row top plus 23, minus the 2 px margin and the 3 px descent.
        EXPECT_EQ(run->baseline, top(run == canvas.runOf("ab") ? 1 : 2) + 23 - 2 - 3);
    }
    const TextRun *cut = canvas.runOf("ef\x82");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->x, 40);
    // The background's 0x7F high byte is dropped, and the plain green value is painted.
    EXPECT_EQ(canvas.fillAt(50, top(3) + 5), 0x00FF00u);
}

// ---- merges -------------------------------------------------------------------------

TEST_F(CellPainterTest, AMergeIsPaintedOnceFromItsTopLeftCell)
{
    CellAttribute topLeft = aligned(0x22);
    topLeft.backColor = fromRgb(0xFFEEDD);
    topLeft.borders.right = { BorderThick, 0x0000FF };
    topLeft.borders.bottom = { BorderThin, 0x00FF00 };
    put(2, 2, "見積書", topLeft);
    put(3, 3, "covered");
    sheet.merges().add({ col(2), row(2), col(3), row(3) }); // B2:C3
    paint();
    // B2:C3 spans x 114-265 and y 43-88. The right and bottom values are exclusive.
    const base::Rect box { 114, 43, 266, 89 };
    ASSERT_EQ(canvas.runs.size(), 1u);
    EXPECT_EQ(canvas.runs[0].text, cp932("見積書"));
    EXPECT_EQ(canvas.runs[0].clip, box);
    // Three 14 px characters make 42 px, centred in the merged width: 114 + (152 - 42) / 2 = 169.
    EXPECT_EQ(canvas.runs[0].x, 114 + (152 - 42) / 2);
    int mergeFills = 0;
    for (const Fill &f : canvas.fills)
        mergeFills += f.rect == box;
    EXPECT_EQ(mergeFills, 1);
    // (200, 70) lies in C3, a covered cell, and still shows the top-left's colour.
    EXPECT_EQ(canvas.fillAt(200, 70), fromRgb(0xFFEEDD));
    // No grid lines inside: the column line at B's last pixel skips rows 2-3.
    for (const Rule &r : canvas.rulesAt(true, 189))
        EXPECT_TRUE(r.to <= 43 || r.from >= 89) << r.from << "-" << r.to;
    for (const Rule &r : canvas.rulesAt(false, 65))
        EXPECT_TRUE(r.to <= 114 || r.from >= 266) << r.from << "-" << r.to;
    // The top-left's borders run along the whole right and bottom edges.
    const auto right = bordersOnly(canvas.rulesAt(true, 265));
    ASSERT_EQ(right.size(), 1u);
    EXPECT_EQ(right[0].width, 3);
    // The thick border begins two pixels above the merge at 41 and ends one past its bottom at 90.
    EXPECT_EQ(right[0].from, 43 - 1 - 1);
    EXPECT_EQ(right[0].to, 89 + 1);
    const auto bottom = bordersOnly(canvas.rulesAt(false, 88));
    ASSERT_EQ(bottom.size(), 1u);
    EXPECT_EQ(bottom[0].color, 0x00FF00u);

    // Painted from a block that starts inside it: still once, where it lies.
    input.cells = { col(3), row(3), col(5), row(5) };
    paint();
    ASSERT_EQ(canvas.runs.size(), 1u);
    // The merge's text is still drawn once, clipped to its full box shifted into the block's
    // coordinates.
    EXPECT_EQ(canvas.runs[0].clip, (base::Rect { -76, -23, 76, 23 }));
}

// ---- guides -------------------------------------------------------------------------

TEST_F(CellPainterTest, GuideTextsAreCentredGothicNinePoint)
{
    // Guide drawing 0 gives the automatic guide texts: letters across and numbers down.
    input.colGuideDrawing = input.rowGuideDrawing = 0;
    paint();
    const TextRun *a = canvas.runOf("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->font, cp932("ＭＳ Ｐゴシック"));
    EXPECT_DOUBLE_EQ(a->points, 9);
    EXPECT_EQ(a->style, base::FontBold);
    // "A" is 6 px wide at 9 pt, centred in A's guide cell: 38 + (76 - 6) / 2 = 73.
    EXPECT_EQ(a->x, 38 + (76 - 6) / 2); // 9 pt: one letter 6 px
    EXPECT_EQ(a->clip, (base::Rect { 38, 0, 114, 20 }));
    ASSERT_NE(canvas.runOf("1"), nullptr);
    EXPECT_EQ(canvas.runOf("1")->clip, (base::Rect { 0, 20, 38, 43 }));

    input.device.scale = 1.5; // bold only at zoom 1
    paint();
    // The 9 pt guide size scales to 13.5, and the bold style goes away.
    EXPECT_DOUBLE_EQ(canvas.runOf("A")->points, 13.5);
    EXPECT_EQ(canvas.runOf("A")->style, 0);

    sheet.setRcGuideSwap(true); // numbers across, letters down
    paint();
    // With the swap, "1" moves to the top guide row and "A" to the left guide column.
    EXPECT_EQ(canvas.runOf("1")->clip.top, 0);
    EXPECT_EQ(canvas.runOf("A")->clip.left, 0);
}

TEST_F(CellPainterTest, RecordBoundGuidesLabelTheFixedArea)
{
    useMode(1);
    // Mode 1 has three fixed columns and rows. Widening indexes 1 and 2 opens the two extra fixed
    // columns and rows, so their labels can be drawn.
    widths[1] = widths[2] = 38;
    heights[1] = heights[2] = 23;
    input.colGuideDrawing = input.rowGuideDrawing = 0;
    paint();
    for (const char *label : { "Attr", "Link", "Title" }) {
        const TextRun *run = canvas.runOf(label);
        ASSERT_NE(run, nullptr) << label;
        EXPECT_EQ(run->style, base::FontBold | base::FontItalic) << label;
    }
    const TextRun *sum = canvas.runOf(cp932("∑"));
    ASSERT_NE(sum, nullptr);
    // "∑" labels the second extra fixed row, y 43-65, in the left guide column.
    EXPECT_EQ(sum->clip, (base::Rect { 0, 43, 38, 66 }));
    EXPECT_NE(canvas.runOf("A"), nullptr);

    // With the column guide drawing set to 1 and no handler, "Title" and "1" are not drawn, while
    // "A" still is.
    input.colGuideDrawing = 1; // handler texts only, and there is no handler
    paint();
    EXPECT_EQ(canvas.runOf("Title"), nullptr);
    EXPECT_EQ(canvas.runOf("1"), nullptr);
    EXPECT_NE(canvas.runOf("A"), nullptr);
}

TEST_F(CellPainterTest, GuideHandlerTextsAreClippedToTheirCell)
{
    measurer.widths["a very long caption"] = 500;
    input.rowGuideDrawing = 0;
    // Only the guide cell at row 0, column 2, gets a handler text and its alignment. Every other
    // cell returns nullopt.
    input.guideText = [](int row, int col, int &alignment) -> std::optional<std::string> {
        if (row == 0 && col == 2) {
            alignment = 0x01; // left, top
            return "a very long caption";
        }
        return std::nullopt;
    };
    paint();
    const TextRun *run = canvas.runOf("a very long caption");
    ASSERT_NE(run, nullptr);
    // The 500 px caption is clipped to its guide cell, x 114-189 and y 0-19, with no run-on.
    EXPECT_EQ(run->clip, (base::Rect { 114, 0, 190, 20 }));
    // The caption is left-aligned at the cell's left 114 plus the 2 px margin.
    EXPECT_EQ(run->x, 116);
    EXPECT_EQ(run->baseline, 2 + 10); // 9 pt: 12 px high, 10 above the baseline
    // Returning nullopt leaves the other guide cells with their automatic labels.
    EXPECT_NE(canvas.runOf("A"), nullptr); // the others keep their automatic texts
}

} // namespace
} // namespace kesta::sheet
