// Text measurement with the installed fonts: widths follow the size and the resolution, the
// drawn ink stays within what was measured, and the caches answer as the fonts do.
#include "ui/qt_text_measurer.hpp"

#include "ui/qt_canvas.hpp"

#include "base/cp932.hpp"

#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kesta::ui {
namespace {

std::string cp932(std::string_view utf8)
{
    return base::utf8ToCp932(utf8).value();
}

const std::string kGothic = cp932("ＭＳ Ｐゴシック");

base::FontRequest request(double points, int ppi = 96, std::uint8_t style = 0)
{
    base::FontRequest font;
    font.name = kGothic;
    font.pointSize = points;
    font.ppi = ppi;
    font.style = style;
    return font;
}

TEST(QtTextMeasurerTest, WidthsFollowSizeAndResolution)
{
    QtTextMeasurer measurer;
    const std::string text = cp932("工事費用 1,234");
    const int base = measurer.textWidth(request(10), text);
    ASSERT_GT(base, 40);
    // Fonts come in whole pixel sizes (10 pt at 96 dpi is 13 px), so widths follow those.
    const auto expected = [&](const base::FontRequest &font) {
        return base * double(font.pixelSize()) / request(10).pixelSize();
    };
    EXPECT_NEAR(measurer.textWidth(request(20), text), expected(request(20)), base * 0.03);
    EXPECT_NEAR(measurer.textWidth(request(10, 600), text), expected(request(10, 600)),
                base * 0.03 * 6);
    // Bold is at least as wide; an empty text has no width.
    EXPECT_GE(measurer.textWidth(request(10, 96, base::FontBold), text), base);
    EXPECT_EQ(measurer.textWidth(request(10), ""), 0);
    // Japanese characters are full width: wider than twice a Latin "i".
    EXPECT_GT(measurer.textWidth(request(10), cp932("あ")),
              2 * measurer.textWidth(request(10), "i"));

    const base::FontMetrics m10 = measurer.fontMetrics(request(10));
    const base::FontMetrics m20 = measurer.fontMetrics(request(20));
    EXPECT_GT(m10.ascent, 0);
    EXPECT_GT(m10.height, m10.ascent);
    EXPECT_NEAR(m20.height, 2 * m10.height, 2);
}

TEST(QtTextMeasurerTest, CachedAnswersEqualFreshOnes)
{
    QtTextMeasurer measurer;
    const std::string texts[] = {cp932("合計"), "123", cp932("見積書"), "\x5C-1", "A\xFF"};
    std::vector<int> first;
    for (const std::string &text : texts)
        first.push_back(measurer.textWidth(request(12), text));
    // Other fonts in between must not disturb the answers for this one.
    measurer.textWidth(request(9, 96, base::FontBold), "A");
    measurer.fontMetrics(request(30));
    for (std::size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(measurer.textWidth(request(12), texts[i]), first[i]) << i;
    measurer.clear();
    for (std::size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(measurer.textWidth(request(12), texts[i]), first[i]) << i;
    // The yen sign measures as the yen sign.
    const QFontMetricsF metrics(measurer.font(request(12)));
    EXPECT_EQ(measurer.textWidth(request(12), "\x5C"),
              static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("\u00A5")) - 1e-6)));
    EXPECT_EQ(measurer.text("\x5C"), QStringLiteral("\u00A5"));
}

TEST(QtTextMeasurerTest, FontsComeFromTheFontTable)
{
    QtTextMeasurer measurer;
    base::FontRequest mincho = request(10, 96, base::FontItalic | base::FontStrikeOut);
    const std::string name = cp932("ＭＳ 明朝");
    mincho.name = name;
    const QFont &font = measurer.font(mincho);
    EXPECT_EQ(font.families().front(), QStringLiteral("Noto Serif CJK JP"));
    EXPECT_EQ(font.pixelSize(), 13); // 10 pt at 96 dpi
    EXPECT_TRUE(font.italic());
    EXPECT_TRUE(font.strikeOut());
    EXPECT_FALSE(font.bold());
    EXPECT_EQ(measurer.font(request(10, 600)).pixelSize(), 83);
}

TEST(QtTextMeasurerTest, DrawnInkStaysWithinTheMeasuredBox)
{
    QtTextMeasurer measurer;
    for (const char *utf8 : {"工事費用123", "Wide WWW text", "見積書", "\\-1,234"}) {
        const std::string text = cp932(utf8);
        const base::FontRequest font = request(14);
        const int width = measurer.textWidth(font, text);
        const base::FontMetrics metrics = measurer.fontMetrics(font);
        QImage image(400, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QtCanvas canvas(painter, &measurer);
        canvas.drawTextRun({0, 0, 400, 100}, 20, 60, font, 0, text);
        painter.end();
        int left = 400, right = -1, top = 100, bottom = -1;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 400; ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, 0) << utf8;
        // Side bearings may reach a pixel or two beyond the advance, never more.
        EXPECT_GE(left, 20 - 2) << utf8;
        EXPECT_LE(right, 20 + width + 1) << utf8;
        EXPECT_GE(right, 20 + width * 3 / 4) << utf8;
        EXPECT_GE(top, 60 - metrics.ascent) << utf8;
        EXPECT_LE(bottom, 60 - metrics.ascent + metrics.height) << utf8;
    }
}

} // namespace
} // namespace kesta::ui
