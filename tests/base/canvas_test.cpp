// The recording canvas's lines.
#include "base/canvas.hpp"

#include <gtest/gtest.h>

namespace kesta::base {
namespace {

TEST(RecordingCanvas, OneStableLinePerCall)
{
    RecordingCanvas canvas;
    Canvas &c = canvas;
    c.fillRect({0, 0, 10, 10}, 0x00FF00);
    c.drawLine(0, 0, 10, 0, PenStyle::Solid, 0x000000, 1);
    c.drawLine(-1, 2, 3, 4, PenStyle::DashDotDot, 0x0000FF, 2);
    Font font;
    font.name = "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E"; // ＭＳ Ｐゴシック
    font.bold = true;
    c.drawText({0, 0, 100, 20}, "\x8D\x87\x8C\x76", font, HAlign::Left, VAlign::Center, true);
    font.bold = false;
    font.italic = font.underline = font.strikeOut = true;
    font.heightPx = 16;
    font.color = 0x123456;
    c.drawText({1, 2, 3, 4}, "", font, HAlign::Right, VAlign::Bottom, false);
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
    canvas.clear();
    EXPECT_TRUE(canvas.lines().empty());
}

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

} // namespace
} // namespace kesta::base
