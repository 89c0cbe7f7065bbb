// Tests of the QPainter canvas: colours, text conversion, the font table, and drawing onto a
// QImage checked pixel by pixel.
#include "ui/qt_canvas.hpp"

#include "base/cp932.hpp"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

namespace kesta::ui {
namespace {

std::string cp932(std::string_view utf8)
{
    auto converted = base::utf8ToCp932(utf8);
    EXPECT_TRUE(converted.has_value()) << utf8;
    return converted.value_or(std::string());
}

// A white 200 x 100 image drawn on through a QtCanvas.
QImage drawn(const std::function<void(base::Canvas &)> &draw)
{
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QtCanvas canvas(painter);
    draw(canvas);
    painter.end();
    return image;
}

// Non-white pixels inside (or, with outside set, outside) the rectangle.
int inkCount(const QImage &image, const QRect &rect, bool outside = false)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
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
    EXPECT_EQ(displayText("A\xFF" "B"), QStringLiteral("A\uFFFDB"));
    EXPECT_EQ(displayText(cp932("表") + "\x81"), QStringLiteral("表\uFFFD")); // cut lead byte
    EXPECT_EQ(displayText(""), QString());
}

TEST(QtCanvasTest, DocumentFontsMapToNotoCjk)
{
    const QString sans = QStringLiteral("Noto Sans CJK JP");
    const QString serif = QStringLiteral("Noto Serif CJK JP");
    struct Case
    {
        std::string_view utf8Name;
        QString first;
    };
    const Case cases[] = {
        { "ＭＳ Ｐゴシック", sans }, { "ＭＳ ゴシック", sans },     { "MS UI Gothic", sans },
        { "ＭＳ 明朝", serif },     { "ＭＳ Ｐ明朝", serif },      { "MS Mincho", serif },
        { "", sans },               { "Arial", QStringLiteral("Arial") },
    };
    for (const Case &c : cases) {
        const QStringList families = fontFamiliesFor(cp932(c.utf8Name));
        ASSERT_FALSE(families.isEmpty()) << c.utf8Name;
        EXPECT_EQ(families.front(), c.first) << c.utf8Name;
    }
    // Names kept as they are still fall back to a font with Japanese glyphs.
    EXPECT_TRUE(fontFamiliesFor("Arial").contains(sans));

    base::Font font { cp932("ＭＳ Ｐゴシック"), 37, true, false, true, false, 0 };
    const QFont qfont = toQFont(font);
    EXPECT_EQ(qfont.pixelSize(), 37);
    EXPECT_TRUE(qfont.bold());
    EXPECT_TRUE(qfont.underline());
    EXPECT_FALSE(qfont.italic());
    if (!QFontDatabase::families().contains(sans))
        GTEST_SKIP() << "Noto Sans CJK JP is not installed";
    EXPECT_EQ(QFontInfo(qfont).family(), sans);
}

TEST(QtCanvasTest, FillCoversTheRectangleWithItsRightAndBottomEdgesExcluded)
{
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
        EXPECT_EQ(image.pixelColor(x, 10), QColor(0, 0, 255)) << x;
        EXPECT_EQ(inkCount(image, QRect(x, 7, 1, 7)), 3) << x;
    }
    EXPECT_EQ(image.pixelColor(100, 14), QColor(Qt::white));
    // The dashed line: black along y = 60 with gaps in it.
    int black = 0;
    int white = 0;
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
            base::Font font { cp932("ＭＳ ゴシック"), 40, false, false, false, false, 0x000000 };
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
        EXPECT_EQ(inkCount(image, QRect(0, 0, 200, 60)), 0) << "bottom alignment";
    }
}

} // namespace
} // namespace kesta::ui
