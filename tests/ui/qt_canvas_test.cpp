// Tests of the QPainter canvas: colours, text conversion, the font table, and drawing onto a
// QImage checked pixel by pixel (rules, dashes, hatches, clips and text runs included).
#include "ui/qt_canvas.hpp"

#include "base/cp932.hpp"

#include <QColor>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace kesta::ui {
namespace {

// Unlike a throwing value(), a failed conversion becomes a test failure and an empty string, so
// the test goes on.
std::string cp932(std::string_view utf8)
{
    auto converted = base::utf8ToCp932(utf8);
    EXPECT_TRUE(converted.has_value()) << utf8;
    return converted.value_or(std::string());
}

// A white 200 x 100 image drawn on through a QtCanvas.
QImage drawn(const std::function<void(base::Canvas &)> &draw)
{
    // RGB32 filled white, so inkCount can take any non-white pixel as drawn.
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QtCanvas canvas(painter);
    draw(canvas);
    // Painting is finished before the image is returned by value.
    painter.end();
    return image;
}

// Non-white pixels inside (or, with outside set, outside) the rectangle.
int inkCount(const QImage &image, const QRect &rect, bool outside = false)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // With outside false this counts pixels in the rectangle, with outside true those
            // beyond it; QRect::contains includes the last column and row, left plus width minus
            // one.
            if (rect.contains(x, y) != outside && image.pixel(x, y) != qRgb(255, 255, 255))
                ++count;
        }
    }
    return count;
}

TEST(QtCanvasTest, ColoursAreStoredBlueGreenRed)
{
    struct Case
    {
        base::Color color;
        QColor expected;
    };
    // The low byte is red and the high byte blue, so 0x563412 gives (0x12, 0x34, 0x56); values
    // with the top bit set are not split into bytes but map to the fixed colours listed.
    const Case cases[] = {
        { 0x0000FF, QColor(255, 0, 0) },       { 0x00FF00, QColor(0, 255, 0) },
        { 0xFF0000, QColor(0, 0, 255) },       { 0x563412, QColor(0x12, 0x34, 0x56) },
        { 0x8000000F, QColor(240, 240, 240) }, { 0x80000005, QColor(255, 255, 255) },
        { 0x80000008, QColor(0, 0, 0) },
    };
    for (const Case &c : cases)
        EXPECT_EQ(toQColor(c.color), c.expected) << std::hex << c.color;
}

TEST(QtCanvasTest, TextIsConvertedFromCp932KeepingWhatConverts)
{
    EXPECT_EQ(displayText(cp932("合計 ABC")), QStringLiteral("合計 ABC"));
    // 0xFF is no CP932 byte, so it becomes U+FFFD and the B after it still converts.
    EXPECT_EQ(displayText("A\xFF" "B"), QStringLiteral("A\uFFFDB"));
    EXPECT_EQ(displayText(cp932("表") + "\x81"), QStringLiteral("表\uFFFD")); // cut lead byte
    // Empty input gives an empty string.
    EXPECT_EQ(displayText(""), QString());
}

TEST(QtCanvasTest, DocumentFontsMapThroughTheFontTable)
{
    const QString sans = QStringLiteral("Noto Sans CJK JP");
    const QString mono = QStringLiteral("Noto Sans Mono CJK JP");
    const QString serif = QStringLiteral("Noto Serif CJK JP");
    struct Case
    {
        std::string_view utf8Name;
        QString first;
        QString fallback; // the IPA font behind it
    };
    // Full-width and ASCII spellings, lower case and an ideographic space all reach the same pair;
    // an empty name falls back to the sans family.
    const Case cases[] = {
        { "ＭＳ Ｐゴシック", sans, "IPAPGothic" }, { "MS Pゴシック", sans, "IPAPGothic" },
        { "ms pgothic", sans, "IPAPGothic" },     { "ＭＳ　Ｐゴシック", sans, "IPAPGothic" },
        { "ＭＳ ゴシック", mono, "IPAGothic" },    { "MS Gothic", mono, "IPAGothic" },
        { "ＭＳ 明朝", serif, "IPAMincho" },       { "MS Mincho", serif, "IPAMincho" },
        { "ＭＳ Ｐ明朝", serif, "IPAPMincho" },    { "MS PMincho", serif, "IPAPMincho" },
        { "MS UI Gothic", sans, "IPAPGothic" },    { "HG明朝E", serif, "IPAMincho" },
        { "", sans, "IPAPGothic" },
    };
    for (const Case &c : cases) {
        const QStringList families = fontFamiliesFor(cp932(c.utf8Name));
        // The size check guards the at(1) read below.
        ASSERT_GE(families.size(), 2) << c.utf8Name;
        EXPECT_EQ(families.front(), c.first) << c.utf8Name;
        EXPECT_EQ(families.at(1), c.fallback) << c.utf8Name;
    }
    // Other names are kept, with a font that has Japanese glyphs behind them.
    EXPECT_EQ(fontFamiliesFor("Arial").front(), QStringLiteral("Arial"));
    EXPECT_TRUE(fontFamiliesFor("Arial").contains(sans));

    // Positional fields: the 37 must come back as a pixel size, and the flags as bold and
    // underline without italic.
    base::Font font { cp932("ＭＳ Ｐゴシック"), 37, true, false, true, false, 0 };
    const QFont qfont = toQFont(font);
    EXPECT_EQ(qfont.pixelSize(), 37);
    EXPECT_TRUE(qfont.bold());
    EXPECT_TRUE(qfont.underline());
    EXPECT_FALSE(qfont.italic());
    const QStringList installed = QFontDatabase::families();
    for (const QString &family : { sans, mono, serif }) {
        // GTEST_SKIP marks the test skipped once any of the three families is missing, because
        // QFontInfo reports the family actually resolved; the checks above have already run.
        if (!installed.contains(family))
            GTEST_SKIP() << family.toStdString() << " is not installed";
    }
    EXPECT_EQ(QFontInfo(qfont).family(), sans);
    base::Font gothic { cp932("ＭＳ ゴシック"), 20, false, false, false, false, 0 };
    EXPECT_EQ(QFontInfo(toQFont(gothic)).family(), mono);
    base::Font mincho { cp932("ＭＳ 明朝"), 20, false, false, false, false, 0 };
    EXPECT_EQ(QFontInfo(toQFont(mincho)).family(), serif);
}

TEST(QtCanvasTest, FillCoversTheRectangleWithItsRightAndBottomEdgesExcluded)
{
    // The rectangle is left, top, right, bottom, so columns 10 to 39 and rows 20 to 49 are filled:
    // 30 by 30 gives the 900 pixels counted below.
    const QImage image = drawn([](base::Canvas &c) { c.fillRect({ 10, 20, 40, 50 }, 0x0000FF); });
    EXPECT_EQ(image.pixelColor(10, 20), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(39, 49), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(40, 30), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(20, 50), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(9, 20), QColor(Qt::white));
    EXPECT_EQ(inkCount(image, QRect(10, 20, 30, 30)), 900);
    EXPECT_EQ(inkCount(image, QRect(10, 20, 30, 30), true), 0);
}

TEST(QtCanvasTest, LinesHaveTheirColourWidthAndStyle)
{
    const QImage image = drawn([](base::Canvas &c) {
        c.drawLine(10, 10, 190, 10, base::PenStyle::Solid, 0xFF0000, 3);
        c.drawLine(10, 60, 190, 60, base::PenStyle::Dash, 0x000000, 1);
    });
    // The solid line: blue, three pixels thick, nothing beyond.
    for (int x : { 20, 100, 180 }) {
        // 0xFF0000 comes out blue, and the seven-pixel column over rows 7 to 13 holds exactly
        // three drawn pixels.
        EXPECT_EQ(image.pixelColor(x, 10), QColor(0, 0, 255)) << x;
        EXPECT_EQ(inkCount(image, QRect(x, 7, 1, 7)), 3) << x;
    }
    EXPECT_EQ(image.pixelColor(100, 14), QColor(Qt::white));
    // The dashed line: black along y = 60 with gaps in it.
    int black = 0;
    int white = 0;
    // Columns 12 to 187 keep clear of the line ends; enough black and enough white together show
    // dashes with gaps.
    for (int x = 12; x < 188; ++x)
        (image.pixelColor(x, 60) == QColor(Qt::black) ? black : white)++;
    EXPECT_GT(black, 40);
    EXPECT_GT(white, 20);
}

TEST(QtCanvasTest, TextIsClippedOnlyWhenAsked)
{
    const QRect box(20, 30, 30, 20);
    const auto drawBig = [&](bool clip) {
        return drawn([&](base::Canvas &c) {
            // A 40-pixel font is taller than the 20-pixel box, so unclipped text must spill
            // outside it.
            base::Font font { cp932("ＭＳ ゴシック"), 40, false, false, false, false, 0x000000 };
            // right() and bottom() are the last pixel inside, so adding one gives the exclusive
            // edges the canvas takes and the same 30 by 20 box.
            c.drawText({ box.left(), box.top(), box.right() + 1, box.bottom() + 1 },
                       cp932("合計金額"), font, base::HAlign::Left, base::VAlign::Center, clip);
        });
    };
    const QImage clipped = drawBig(true);
    EXPECT_GT(inkCount(clipped, box), 20);
    EXPECT_EQ(inkCount(clipped, box, true), 0);
    const QImage unclipped = drawBig(false);
    EXPECT_GT(inkCount(unclipped, box, true), 20);
}

TEST(QtCanvasTest, TextFollowsItsAlignment)
{
    struct Case
    {
        base::HAlign halign;
        QRect inkSide; // where the text must be
        QRect emptySide; // where it must not be
    };
    // For Center only the outer 40 columns on the left are required empty, and the ink must lie in
    // columns 70 to 129.
    const Case cases[] = {
        { base::HAlign::Left, QRect(0, 0, 60, 100), QRect(140, 0, 60, 100) },
        { base::HAlign::Right, QRect(140, 0, 60, 100), QRect(0, 0, 60, 100) },
        { base::HAlign::Center, QRect(70, 0, 60, 100), QRect(0, 0, 40, 100) },
    };
    for (const Case &c : cases) {
        const QImage image = drawn([&](base::Canvas &canvas) {
            base::Font font { cp932("ＭＳ Ｐ明朝"), 20, false, false, false, false, 0x0000FF };
            canvas.drawText({ 0, 0, 200, 100 }, cp932("合計"), font, c.halign,
                            base::VAlign::Bottom, true);
        });
        EXPECT_GT(inkCount(image, c.inkSide), 10) << int(c.halign);
        EXPECT_EQ(inkCount(image, c.emptySide), 0) << int(c.halign);
        // With bottom alignment and a 20-pixel font, the top 60 rows stay empty.
        EXPECT_EQ(inkCount(image, QRect(0, 0, 200, 60)), 0) << "bottom alignment";
    }
}

// ---- the cell painter's primitives ----

// Pixels of a colour inside a rectangle.
int countOf(const QImage &image, const QRect &rect, const QColor &color)
{
    int count = 0;
    // bottom() and right() are inclusive, so the loops cover exactly width times height pixels.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += image.pixelColor(x, y) == color;
    return count;
}

TEST(QtCanvasTest, RulesArePixelExactWithTheirDashes)
{
    const QColor red(255, 0, 0);
    const QImage image = drawn([](base::Canvas &c) {
        c.drawHLine(10, 190, 20, 3, 0x0000FF, {}); // rows 19-21, columns 10-189
        c.drawVLine(30, 40, 95, 1, 0x0000FF, { 1, 1 }); // dots from y 40
        c.drawVLine(60, 40, 95, 5, 0x0000FF, { 5, 7 }); // printer dots: columns 58-62
        c.drawHLine(100, 110, 60, 0, 0x0000FF, {}); // no width: nothing
        c.drawHLine(120, 120, 60, 3, 0x0000FF, {}); // no span: nothing
    });
    // 180 columns by 3 rows; the taller box below gives the same count, so nothing lies beyond
    // those rows.
    EXPECT_EQ(countOf(image, QRect(10, 19, 180, 3), red), 180 * 3);
    EXPECT_EQ(countOf(image, QRect(0, 17, 200, 7), red), 180 * 3); // nothing beyond
    // The {1, 1} pattern is one pixel on, one off, starting with a dot at y 40, so only even
    // offsets are red.
    for (int y = 40; y < 95; ++y)
        EXPECT_EQ(image.pixelColor(30, y) == red, (y - 40) % 2 == 0) << y;
    // The {5, 7} pattern repeats every 12 rows: offsets 0 to 4 carry all five columns, so y 52
    // (offset 0) has 5 red pixels and y 47 (offset 7) has none.
    for (int y = 40; y < 95; ++y)
        EXPECT_EQ(countOf(image, QRect(57, y, 7, 1), red), (y - 40) % 12 < 5 ? 5 : 0) << y;
    EXPECT_EQ(image.pixelColor(30, 95), QColor(Qt::white));
    // The zero-width and zero-span lines left this area blank.
    EXPECT_EQ(countOf(image, QRect(90, 50, 50, 20), red), 0);
}

TEST(QtCanvasTest, HatchesStayInsideTheirRectangle)
{
    for (const base::Hatch style : { base::Hatch::Horizontal, base::Hatch::Vertical,
                                     base::Hatch::ForwardDiagonal, base::Hatch::BackwardDiagonal,
                                     base::Hatch::Cross, base::Hatch::DiagonalCross }) {
        const QImage image =
                drawn([&](base::Canvas &c) { c.fillHatch({ 20, 20, 60, 60 }, style, 0x00FF00); });
        // Between 40 green pixels and three quarters of the 1600 shows both lines and gaps; the
        // check below proves nothing leaks outside.
        const int green = countOf(image, QRect(20, 20, 40, 40), QColor(0, 255, 0));
        EXPECT_GT(green, 40) << int(style); // lines ...
        EXPECT_LT(green, 40 * 40 * 3 / 4) << int(style); // ... and the background between them
        EXPECT_EQ(inkCount(image, QRect(20, 20, 40, 40), true), 0) << int(style);
    }
    // Horizontal lines run along rows: a row is all green or has none.
    const QImage rows = drawn(
            [](base::Canvas &c) { c.fillHatch({ 20, 20, 60, 60 }, base::Hatch::Horizontal, 0); });
    for (int y = 20; y < 60; ++y) {
        const int black = countOf(rows, QRect(20, y, 40, 1), QColor(Qt::black));
        // A row holds either all 40 black pixels or none.
        EXPECT_TRUE(black == 0 || black == 40) << y;
    }
}

TEST(QtCanvasTest, ClipsNestInsideThePaintersOwn)
{
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setClipRect(QRect(0, 0, 100, 100)); // the widget's own clip
    {
        QtCanvas canvas(painter);
        canvas.setClip({ 50, 0, 150, 50 });
        // The second clip, intersected with the painter's 100-column clip, leaves columns 10 to 99
        // over rows 10 to 19: 90 by 10 gives 900.
        canvas.setClip({ 10, 10, 150, 20 }); // replaces ours, stays inside the painter's
        canvas.fillRect({ 0, 0, 200, 100 }, 0x000000);
        canvas.clearClip();
        // After clearClip only the painter's clip applies: 100 columns by 10 rows gives 1000.
        canvas.fillRect({ 0, 90, 200, 100 }, 0x000000);
        canvas.setClip({ 0, 60, 10, 70 }); // left set: the destructor ends it
    }
    // Columns 0 to 99 over rows 80 to 84 give 500, which shows the canvas restored the painter's
    // clip and did not leave its own small one in place.
    painter.fillRect(QRect(0, 80, 200, 5), Qt::black); // the painter's clip is back
    painter.end();
    EXPECT_EQ(inkCount(image, QRect(10, 10, 90, 10)), 900);
    EXPECT_EQ(inkCount(image, QRect(0, 90, 100, 10)), 1000);
    EXPECT_EQ(inkCount(image, QRect(0, 80, 100, 5)), 500);
    // The total equals the three parts, so nothing else was drawn.
    EXPECT_EQ(inkCount(image, QRect(0, 0, 200, 100)), 900 + 1000 + 500);
}

TEST(QtCanvasTest, TextRunsSitOnTheirBaselineInsideTheirClip)
{
    base::FontRequest font;
    font.name = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";
    font.pointSize = 24;
    const std::string text = cp932("合計金額");
    QtTextMeasurer fonts;
    const base::FontMetrics metrics = fonts.fontMetrics(font);
    // The ascent and height bound where the glyphs may lie below.
    ASSERT_GT(metrics.ascent, 0);
    ASSERT_GT(metrics.height, metrics.ascent);
    const int width = fonts.textWidth(font, text);
    const QImage whole = drawn([&](base::Canvas &c) {
        // The run starts at x 10 with its baseline at y 60.
        c.drawTextRun({ 0, 0, 200, 100 }, 10, 60, font, 0xFF0000, text);
    });
    const QImage clipped = drawn([&](base::Canvas &c) {
        // The clip rectangle is only 40 wide, so the run must be cut at x 40.
        c.drawTextRun({ 0, 0, 40, 100 }, 10, 60, font, 0xFF0000, text);
    });
    // The glyphs lie between the font's ascent and descent and within the measured advance.
    EXPECT_GT(inkCount(whole, QRect(10, 60 - metrics.ascent, width, metrics.height)), 100);
    EXPECT_EQ(inkCount(whole, QRect(10, 60 - metrics.ascent, width, metrics.height), true), 0);
    // Ink in the right half shows the run spans the measured width.
    EXPECT_GT(inkCount(whole, QRect(10 + width / 2, 0, width / 2, 100)), 20);
    EXPECT_GT(inkCount(clipped, QRect(0, 0, 40, 100)), 20);
    EXPECT_EQ(inkCount(clipped, QRect(0, 0, 40, 100), true), 0);
}

TEST(QtCanvasTest, DocumentBytesShowYenAndReplacementCharacters)
{
    // A lone 0x5C, or one after a complete double-byte character, shows as the yen sign.
    EXPECT_EQ(documentText("\x5C-1,234"), QStringLiteral("\u00A5-1,234"));
    EXPECT_EQ(documentText(cp932("表") + "\x5C"), QStringLiteral("表\u00A5"));
    EXPECT_EQ(documentText(cp932("ソ")), QStringLiteral("ソ")); // 0x83 0x5C: a trail byte
    // The invalid 0xFF and the trailing lead byte 0x81 each become one U+FFFD.
    EXPECT_EQ(documentText("A\xFF" "B\x81"), QStringLiteral("A\uFFFDB\uFFFD"));

    // Byte 0x5C draws the yen sign's glyph, a bad byte the replacement character's.
    base::FontRequest font;
    font.pointSize = 30;
    // requestedFont gives the QFont the canvas draws with, so the direct drawing below uses the
    // same font.
    const QFont qfont = requestedFont(font);
    struct Case
    {
        std::string bytes;
        QString shown;
    };
    for (const Case &c : { Case { "\x5C", QStringLiteral("\u00A5") },
                           Case { "\xA0", QStringLiteral("\uFFFD") } }) {
        // Colour 0 is black, matching the pen of the direct drawing at the same baseline point.
        const QImage viaCanvas = drawn([&](base::Canvas &canvas) {
            canvas.drawTextRun({ 0, 0, 200, 100 }, 20, 70, font, 0, c.bytes);
        });
        QImage direct(200, 100, QImage::Format_RGB32);
        direct.fill(Qt::white);
        QPainter painter(&direct);
        painter.setFont(qfont);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(20, 70), c.shown);
        painter.end();
        // The reference must hold ink, so the equality below cannot pass on two blank images.
        EXPECT_GT(inkCount(direct, QRect(0, 0, 200, 100)), 10);
        EXPECT_EQ(viaCanvas, direct);
    }
}

} // namespace
} // namespace kesta::ui
