// The recording canvas's lines.
#include "base/canvas.hpp"

#include <gtest/gtest.h>

namespace kesta::base {
namespace {

// Each call appends one text line built from its arguments; calling through the Canvas reference
// shows the calls reach the recorder through the base class.
TEST(RecordingCanvas, OneStableLinePerCall)
{
    RecordingCanvas canvas;
    Canvas &c = canvas;
    c.fillRect({0, 0, 10, 10}, 0x00FF00);
    c.drawLine(0, 0, 10, 0, PenStyle::Solid, 0x000000, 1);
    c.drawLine(-1, 2, 3, 4, PenStyle::DashDotDot, 0x0000FF, 2);
    // The expected lines show the defaults: height 12, colour black and all style flags off.
    Font font;
    font.name = "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E"; // ＭＳ Ｐゴシック
    font.bold = true;
    // The CP932 font name and text are recorded in UTF-8 between quotes; the last argument shows
    // as "clip" or "noclip".
    c.drawText({0, 0, 100, 20}, "\x8D\x87\x8C\x76", font, HAlign::Left, VAlign::Center, true);
    font.bold = false;
    // The style is recorded as four characters for bold, italic, underline and strike-out, with
    // "-" for a flag that is off, giving "b---" here and "-ius" below.
    font.italic = font.underline = font.strikeOut = true;
    font.heightPx = 16;
    font.color = 0x123456;
    c.drawText({1, 2, 3, 4}, "", font, HAlign::Right, VAlign::Bottom, false);
    // Colours with a zero high byte print as six hex digits; this one prints all eight.
    c.fillRect({0, 0, 1, 1}, 0x80000005); // a system colour keeps its high byte

    const std::vector<std::string> expected = {
        "fill 0 0 10 10 #00FF00",
        "line 0 0 10 0 solid #000000 1",
        "line -1 2 3 4 dashdotdot #0000FF 2",
        "text 0 0 100 20 \"ＭＳ Ｐゴシック\" 12 b--- #000000 left center clip \"合計\"",
        "text 1 2 3 4 \"ＭＳ Ｐゴシック\" 16 -ius #123456 right bottom noclip \"\"",
        "fill 0 0 1 1 #80000005",
    };
    EXPECT_EQ(canvas.lines(), expected);
    // clear empties the record.
    canvas.clear();
    EXPECT_TRUE(canvas.lines().empty());
}

// Text is converted one character at a time: a byte that starts no valid character is written as
// \xNN, a bad pair has both bytes escaped (so even 0x40 shows as \x40), CR and LF are escaped, and
// a quote or backslash gets a backslash before it.
TEST(RecordingCanvas, TextThatDoesNotConvertIsEscapedByteWise)
{
    RecordingCanvas canvas;
    // A bad byte, a bad pair, a line break, a quote and a backslash around valid characters.
    canvas.drawText({0, 0, 1, 1}, "a\x80\x82\xA0\x85\x40\r\n\"\\\xB1", Font{"\x81", 9},
                    HAlign::Center, VAlign::Top, true);
    ASSERT_EQ(canvas.lines().size(), 1u);
    EXPECT_EQ(canvas.lines()[0],
              "text 0 0 1 1 \"\\x81\" 9 ---- #000000 center top clip "
              "\"a\\x80あ\\x85\\x40\\x0D\\x0A\\\"\\\\ｱ\"");
}

// This set of calls records coordinates as "x,y-x,y" pairs.
TEST(RecordingCanvas, PaintingPrimitivesNameWhatWasRequested)
{
    RecordingCanvas canvas;
    Canvas &c = canvas;
    c.setClip({0, 0, 1920, 1080});
    c.fillHatch({0, 20, 76, 43}, Hatch::DiagonalCross, 0xC0C0C0);
    // drawVLine takes x, top, bottom, width, colour and a dash pattern; an empty pattern records
    // as "solid".
    c.drawVLine(113, 20, 43, 3, 0x000000, {});
    // drawHLine takes left, right, y, width, colour and dash pattern; a two-value pattern records
    // as "dash 1/1".
    c.drawHLine(-2, 190, 42, 1, 0x0000FF, {1, 1});
    c.drawHLine(0, 10, 5, 5, 0x123456, {5, 7});
    FontRequest font;
    font.name = "\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9"; // ＭＳ 明朝
    font.pointSize = 13.5;
    font.style = FontBold | FontStrikeOut;
    // The line puts the position first, then points, resolution (96 dpi unless set), style,
    // colour, clip rectangle and text; the trailing 0x5C converts to a backslash, so it is
    // escaped.
    c.drawTextRun({0, 20, 228, 43}, 4, 36, font, 0x0000FF, "\x8d\x87\x8c\x76\x5c");
    font.name = "\x81"; // a cut name stays visible as bytes
    font.pointSize = 10;
    font.ppi = 600;
    // The 0x30 bits lie outside the four named flags and do not show in the style characters.
    font.style = FontItalic | FontUnderline | 0x30;
    c.drawTextRun({1, 2, 3, 4}, -5, 7, font, 0x80000012, "\xA0\"");
    c.clearClip();

    const std::vector<std::string> expected = {
        "clip 0,0-1920,1080",
        "hatch 0,20-76,43 diagcross #C0C0C0",
        "line 113,20-113,43 w3 #000000 solid",
        "line -2,42-190,42 w1 #0000FF dash 1/1",
        "line 0,5-10,5 w5 #123456 dash 5/7",
        "text 4,36 \"ＭＳ 明朝\" 13.5pt 96dpi b--s #0000FF clip 0,20-228,43 \"合計\\\\\"",
        "text -5,7 \"\\x81\" 10pt 600dpi -iu- #80000012 clip 1,2-3,4 \"\\xA0\\\"\"",
        "noclip",
    };
    EXPECT_EQ(canvas.lines(), expected);
}

// Pixel size is points × ppi / 72 brought to a whole number, at least 1 and at most 1000000: 10 pt
// at 96 dpi is 13.3 → 13, 9 pt is exactly 12, 10 pt at 600 dpi is 83.3 → 83, and 0 or negative
// sizes give 1.
TEST(FontRequest, PixelSizeIsPointsAtTheResolution)
{
    struct Case
    {
        double points;
        int ppi;
        int pixels;
    };
    const Case cases[] = {{10, 96, 13}, {9, 96, 12}, {15, 96, 20}, {10, 600, 83},
                          {0, 96, 1},   {-3, 96, 1}, {1e300, 96, 1000000}};
    for (const Case &c : cases) {
        FontRequest font;
        font.pointSize = c.points;
        font.ppi = c.ppi;
        EXPECT_EQ(font.pixelSize(), c.pixels) << c.points << " at " << c.ppi;
    }
}

} // namespace
} // namespace kesta::base
