// The cell painter through QtCanvas into a QImage: a small showcase sheet, probed at pixels
// that do not depend on the font (fills, line widths, the double line's white middle, the
// dotted pattern) and for text ink where texts must and must not be. With KESTA_ARTIFACTS set
// the image is also written there as cell-painting.png for a person to look at.
// The sheet headers come before any Qt header: the formula parser has a member named "emit",
// which Qt defines as a keyword macro.
#include "sheet/cell_attribute.hpp"
#include "sheet/cell_painter.hpp"
#include "sheet/sheet.hpp"

#include "ui/qt_canvas.hpp"
#include "ui/qt_text_measurer.hpp"

#include "base/cp932.hpp"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace kesta::ui {
namespace {

using sheet::BorderLine;
using sheet::CellAttribute;
using sheet::fromRgb;

std::string cp932(std::string_view utf8)
{
    return base::utf8ToCp932(utf8).value();
}

// Mode 0: a 38-px guide column and a 20-px guide row, data cells 76 x 23 px. Data column n
// starts at x = 38 + 76 (n - 1), data row m at y = 20 + 23 (m - 1).
class Showcase
{
public:
    sheet::Sheet sheet;
    sheet::AttributeTable attributes;
    std::vector<int> widths;
    std::vector<int> heights;

    static constexpr base::Color kBlue = fromRgb(0x0000FF);

    Showcase()
    {
        sheet.setGridDrawMode(0);
        sheet.setRowCount(14);
        sheet.setColCount(9);
        sheet.setFormatSource(&attributes);
        widths.assign(9, 76);
        widths[0] = 38;
        heights.assign(14, 23);
        heights[0] = 20;

        CellAttribute title;
        title.alignment = 0x12;
        title.fontSize = 14;
        title.fontStyle = base::FontBold;
        title.backColor = fromRgb(0xFFF4E0);
        title.borders.bottom = {sheet::BorderDouble, kBlue};
        put(2, 2, "見積書", title);
        sheet.merges().add({2, 2, 4, 3}); // B2:D3

        // One border code per cell along row 5, on the right edges.
        const std::uint8_t codes[] = {sheet::BorderDotted, sheet::BorderDashed,
                                      sheet::BorderThin,   sheet::BorderThick,
                                      sheet::BorderDouble, sheet::BorderHeavy};
        for (int i = 0; i < 6; ++i) {
            CellAttribute a;
            a.borders.right = {codes[i], kBlue};
            style(5, 1 + i, a);
        }

        for (const auto &[col, alignment, text] :
             {std::tuple{1, 0x21, "left"}, std::tuple{2, 0x22, "centre"},
              std::tuple{3, 0x23, "right"}, std::tuple{4, 0x24, "fill"},
              std::tuple{5, 0x25, "text"}}) {
            CellAttribute a;
            a.alignment = static_cast<std::uint8_t>(alignment);
            put(7, col, text, a);
        }
        put(9, 1, "工事費用の内訳を示す長いテキスト"); // would reach D9, stops at C9
        put(9, 3, "x");
        CellAttribute right;
        right.alignment = 0x23;
        put(10, 5, "右寄せの長い見出し", right); // runs on to the left
        put(11, 1, "12345678901234567890"); // far too wide: "*"
        CellAttribute red;
        red.format = 8;
        put(11, 2, "-1234", red);
        sheet.setErrorText(11, 3, sheet::CellKind::InvalidFormula, "=1+");
        CellAttribute mincho;
        mincho.font = static_cast<std::int16_t>(attributes.addFont(cp932("ＭＳ 明朝")));
        mincho.fontSize = 12;
        put(11, 4, "明朝体", mincho);
    }

    void put(int row, int col, const char *utf8, const CellAttribute &a = {})
    {
        sheet.setCellText(row, col, cp932(utf8));
        style(row, col, a);
    }
    void style(int row, int col, const CellAttribute &a)
    {
        sheet.setAttribute(row, col, attributes.add(a));
    }

    QImage paint(double zoom = 1.0)
    {
        sheet::PaintInput input;
        input.device.scale = zoom;
        input.cells = {0, 0, 8, 13};
        input.colWidths = widths;
        input.rowHeights = heights;
        input.state.selection = sheet::CellBlock{7, 12, 8, 13}; // G12:H13
        input.state.fixedColor = 0x8000000F;
        QImage image(38 + 8 * 76, 20 + 13 * 23, QImage::Format_RGB32);
        image.fill(Qt::magenta); // anything not painted shows
        QPainter painter(&image);
        QtTextMeasurer fonts;
        QtCanvas canvas(painter, &fonts);
        sheet::CellPainter painter2(sheet, &attributes, fonts);
        painter2.paint(canvas, input);
        painter.end();
        return image;
    }
};

int x0(int col)
{
    return 38 + 76 * (col - 1);
}
int y0(int row)
{
    return 20 + 23 * (row - 1);
}

bool isInk(QRgb pixel)
{
    const QColor c(pixel);
    return c.red() + c.green() + c.blue() < 3 * 160; // darker than any background here
}

int inkIn(const QImage &image, const QRect &rect)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += isInk(image.pixel(x, y));
    return count;
}

TEST(QtCellPainting, ShowcaseProbes)
{
    Showcase showcase;
    const QImage image = showcase.paint();
    if (const char *dir = std::getenv("KESTA_ARTIFACTS")) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/cell-painting.png"));
    }
    const QColor blue(0, 0, 255);
    const QColor white(255, 255, 255);
    const int mid5 = y0(5) + 11;

    // Everything was painted.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_NE(image.pixelColor(x, y), QColor(Qt::magenta)) << x << "," << y;

    // Selected empty cells, the guide colour, a merge's own background.
    EXPECT_EQ(image.pixelColor(x0(7) + 30, y0(12) + 10), QColor(0xE8, 0xE8, 0xEF));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(image.pixelColor(x0(2) + 3, y0(2) + 3), QColor(0xFF, 0xF4, 0xE0));

    // Dotted (A5): one on, one off down the edge; the thin line (C5): one pixel.
    const int dotted = x0(2) - 1;
    for (int y = y0(5); y < y0(6) - 1; ++y)
        EXPECT_NE(image.pixelColor(dotted, y) == blue, image.pixelColor(dotted, y + 1) == blue)
                << y;
    const int thin = x0(4) - 1;
    EXPECT_EQ(image.pixelColor(thin, mid5), blue);
    EXPECT_NE(image.pixelColor(thin - 1, mid5), blue);
    EXPECT_NE(image.pixelColor(thin + 1, mid5), blue);
    // Thick (D5): three pixels centred on the edge.
    const int thick = x0(5) - 1;
    for (int dx = -1; dx <= 1; ++dx)
        EXPECT_EQ(image.pixelColor(thick + dx, mid5), blue) << dx;
    EXPECT_NE(image.pixelColor(thick - 2, mid5), blue);
    EXPECT_NE(image.pixelColor(thick + 2, mid5), blue);
    // Double (E5): two lines with white between them.
    const int twin = x0(6) - 1;
    EXPECT_EQ(image.pixelColor(twin - 1, mid5), blue);
    EXPECT_EQ(image.pixelColor(twin, mid5), white);
    EXPECT_EQ(image.pixelColor(twin + 1, mid5), blue);
    // Heavy (F5): five pixels.
    const int heavy = x0(7) - 1;
    for (int dx = -2; dx <= 2; ++dx)
        EXPECT_EQ(image.pixelColor(heavy + dx, mid5), blue) << dx;
    // The merge's double bottom line runs under B3:D3 and its white middle.
    const int under = y0(4) - 1;
    EXPECT_EQ(image.pixelColor(x0(3), under - 1), blue);
    EXPECT_EQ(image.pixelColor(x0(3), under), white);
    EXPECT_EQ(image.pixelColor(x0(3), under + 1), blue);

    // Texts: the title inside its merge, the run-on text across B9 but not into C9 beyond the
    // "x" there, the right-aligned text running left into D10.
    EXPECT_GT(inkIn(image, QRect(x0(2) + 40, y0(2), 150, 46)), 50);
    EXPECT_GT(inkIn(image, QRect(x0(2), y0(9) + 2, 76, 18)), 20);
    EXPECT_GT(inkIn(image, QRect(x0(3), y0(9) + 2, 12, 18)), 5);
    EXPECT_EQ(inkIn(image, QRect(x0(3) + 20, y0(9) + 1, 55, 20)), 0);
    EXPECT_GT(inkIn(image, QRect(x0(4), y0(10) + 2, 76, 18)), 20);
    EXPECT_EQ(inkIn(image, QRect(x0(1), y0(10) + 1, 60, 20)), 0);
    // Red negative number.
    int red = 0;
    for (int y = y0(11); y < y0(12); ++y)
        for (int x = x0(2); x < x0(3); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 120 && c.blue() < 120;
        }
    EXPECT_GT(red, 10);
}

TEST(QtCellPainting, ZoomKeepsTheLinesOnePixel)
{
    Showcase showcase;
    for (int &w : showcase.widths)
        w = w * 3 / 2;
    for (int &h : showcase.heights)
        h = h * 3 / 2;
    const QImage image = showcase.paint(1.5);
    if (const char *dir = std::getenv("KESTA_ARTIFACTS"))
        image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/cell-painting-150.png"));
    // The thin line (C5) stays one pixel at 150 %: screen line units do not scale.
    const int thin = 57 + 114 * 3 - 1;
    const int mid = 30 + 34 * 4 + 17;
    EXPECT_EQ(image.pixelColor(thin, mid), QColor(0, 0, 255));
    EXPECT_NE(image.pixelColor(thin - 1, mid), QColor(0, 0, 255));
    EXPECT_NE(image.pixelColor(thin + 1, mid), QColor(0, 0, 255));
}

} // namespace
} // namespace kesta::ui
