// The screenshot test: the showcase sheet in a SheetView (Fusion style, rendered at a device
// pixel ratio of 1) at 100 % and 150 %. Each paint is tapped by a recording canvas and its draw
// list compared with the reviewed golden list in tests/fixtures/grid-showcase.golden; text
// origins and the repeat counts of fill and "*" runs are masked there, so that another build of
// the fonts cannot break it. Pixels that no font decides are probed. The pictures and a print
// of the sheet at 600 dpi go to $KESTA_ARTIFACTS (default build/artifacts/) as grid-100.png,
// grid-150.png and grid-print.pdf for a person to look at. KESTA_UPDATE_GOLDEN=1 rewrites the
// golden list (review the difference before committing it).
#include "showcase_sheet.hpp"

#include "sheet/cell_painter.hpp"
#include "sheet/extents_list.hpp"
#include "ui/qt_canvas.hpp"
#include "ui/qt_text_measurer.hpp"
#include "ui/sheet_view.hpp"

#include "base/canvas.hpp"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace kesta::ui {
namespace {

using test::ShowcaseSheet;

constexpr const char *kGolden = KESTA_FIXTURES "/grid-showcase.golden";

// No screen scaling: set before the test program makes its application object.
[[maybe_unused]] const bool kUnscaled = qputenv("QT_SCALE_FACTOR", "1");

QString artifactsFolder()
{
    const QByteArray env = qgetenv("KESTA_ARTIFACTS");
    const QString folder = env.isEmpty() ? QStringLiteral(KESTA_SOURCE_DIR "/build/artifacts")
                                         : QString::fromLocal8Bit(env);
    QDir().mkpath(folder);
    return folder;
}

// The smallest unit that the text is three or more copies of (a fill or "*" run), or the text
// itself.
std::string repeatedUnit(const std::string &text)
{
    for (std::size_t n = 1; n <= text.size() / 3; ++n) {
        if (text.size() % n != 0)
            continue;
        bool repeats = true;
        for (std::size_t i = n; i < text.size() && repeats; ++i)
            repeats = text[i] == text[i % n];
        if (repeats)
            return text.substr(0, n);
    }
    return text;
}

// Masks what fonts decide: where a text run starts and how often a fill or "*" repeats.
std::vector<std::string> masked(const std::vector<std::string> &lines)
{
    static const std::regex origin(R"(^text -?\d+,-?\d+ )");
    static const std::regex lastQuoted(R"re("((?:[^"\\]|\\.)*)"$)re");
    std::vector<std::string> out;
    for (const std::string &line : lines) {
        if (!std::regex_search(line, origin)) {
            out.push_back(line);
            continue;
        }
        std::string m = std::regex_replace(line, origin, "text ?,? ");
        std::smatch text;
        if (std::regex_search(m, text, lastQuoted)) {
            const std::string unit = repeatedUnit(text[1].str());
            if (unit.size() < text[1].str().size())
                m = text.prefix().str() + "\"" + unit + "\"...";
        }
        out.push_back(std::move(m));
    }
    return out;
}

struct Shot
{
    QImage image;
    QPoint viewport; // where the viewport lies in the image
    std::vector<std::string> lines;
};

Shot take(SheetView &view, int percent)
{
    EXPECT_TRUE(view.setZoomPercent(percent));
    QApplication::processEvents(); // the scroll bars show or hide for the new ranges
    base::RecordingCanvas tap;
    view.setTapCanvas(&tap);
    Shot shot;
    shot.image = QImage(view.size(), QImage::Format_RGB32);
    shot.image.setDevicePixelRatio(1);
    shot.image.fill(Qt::magenta);
    view.render(&shot.image);
    view.setTapCanvas(nullptr);
    shot.viewport = view.viewport()->pos();
    shot.lines = masked(tap.lines());
    return shot;
}

std::vector<std::string> readLines(const char *path)
{
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void printAt600Dpi(const ShowcaseSheet &s, const QString &path)
{
    constexpr int kDpi = 600;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setResolution(kDpi);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setFullPage(true);
    QPainter painter(&printer);
    QtTextMeasurer fonts;
    QtCanvas canvas(painter, &fonts);
    sheet::CellPainter cells(s.sheet, &s.attributes, fonts);

    std::vector<int> widths;
    std::vector<int> heights;
    for (int c = 0; c < s.sheet.colCount(); ++c)
        widths.push_back(std::max(0, sheet::extentToPixels(s.sheet.colMmm(c), kDpi, 1)));
    for (int r = 0; r < s.sheet.rowCount(); ++r)
        heights.push_back(std::max(0, sheet::extentToPixels(s.sheet.rowMmm(r), kDpi, 1)));
    sheet::PaintInput input;
    input.device = { kDpi, kDpi, 1.0, true };
    input.cells = { ShowcaseSheet::gridCol(1), ShowcaseSheet::gridRow(1), ShowcaseSheet::gridCol(8),
        ShowcaseSheet::gridRow(13) };
    input.originX = kDpi; // one inch in
    input.originY = kDpi;
    input.colWidths = widths;
    input.rowHeights = heights;
    cells.paint(canvas, input);
}

bool isBlue(QColor c)
{
    return c == QColor(0, 0, 255);
}

// Pixels no font decides, at any zoom: a selected fill, the dotted pattern, the 3-px line and
// the white middle of the double line.
void probe(const Shot &shot, SheetView &view, int percent)
{
    const auto cell = [&](int dataRow, int dataCol) {
        return view.cellRect(ShowcaseSheet::gridRow(dataRow), ShowcaseSheet::gridCol(dataCol))
                .translated(shot.viewport);
    };
    const auto at = [&](int x, int y) { return shot.image.pixelColor(x, y); };

    const QRect e12 = cell(12, 5);
    EXPECT_EQ(at(e12.left() + 8, e12.top() + 5), QColor(0xE8, 0xE8, 0xEF)) << percent;

    const QRect a5 = cell(5, 1);
    const int dotted = a5.right();
    for (int y = a5.top(); y < a5.bottom() - 1; ++y)
        EXPECT_NE(isBlue(at(dotted, y)), isBlue(at(dotted, y + 1))) << percent << " y " << y;

    const QRect d5 = cell(5, 4);
    const int mid = d5.center().y();
    for (int dx = -1; dx <= 1; ++dx)
        EXPECT_TRUE(isBlue(at(d5.right() + dx, mid))) << percent << " dx " << dx;
    EXPECT_FALSE(isBlue(at(d5.right() - 2, mid))) << percent;
    EXPECT_FALSE(isBlue(at(d5.right() + 2, mid))) << percent;

    const QRect c3 = cell(3, 3);
    const int under = c3.bottom();
    EXPECT_TRUE(isBlue(at(c3.center().x(), under - 1))) << percent;
    EXPECT_EQ(at(c3.center().x(), under), QColor(Qt::white)) << percent;
    EXPECT_TRUE(isBlue(at(c3.center().x(), under + 1))) << percent;
}

TEST(Screenshot, ShowcaseAt100And150Percent)
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const std::unique_ptr<ShowcaseSheet> s = test::makeShowcaseSheet();
    SheetView view(s->sheet, &s->attributes);
    view.resize(ShowcaseSheet::kViewWidth, ShowcaseSheet::kViewHeight);
    view.show();
    const QString folder = artifactsFolder();

    std::vector<std::string> lines;
    for (const int percent : { 100, 150 }) {
        const Shot shot = take(view, percent);
        EXPECT_TRUE(shot.image.save(folder + QStringLiteral("/grid-%1.png").arg(percent)));
        probe(shot, view, percent);
        // The view paints all of itself.
        const QRect area(shot.viewport, view.viewport()->size());
        for (int y = area.top(); y <= area.bottom(); y += 7)
            for (int x = area.left(); x <= area.right(); x += 7)
                ASSERT_NE(shot.image.pixelColor(x, y), QColor(Qt::magenta)) << x << "," << y;
        lines.push_back("== " + std::to_string(percent) + " %");
        lines.insert(lines.end(), shot.lines.begin(), shot.lines.end());
    }

    const QString pdf = folder + QStringLiteral("/grid-print.pdf");
    printAt600Dpi(*s, pdf);
    EXPECT_GT(QFileInfo(pdf).size(), 1000);

    if (qEnvironmentVariableIsSet("KESTA_UPDATE_GOLDEN")) {
        std::ofstream out(kGolden, std::ios::binary | std::ios::trunc);
        for (const std::string &line : lines)
            out << line << '\n';
        GTEST_SKIP() << "golden list rewritten: " << kGolden;
    }
    const std::vector<std::string> golden = readLines(kGolden);
    ASSERT_FALSE(golden.empty()) << "no golden list; run with KESTA_UPDATE_GOLDEN=1 and review it";
    for (std::size_t i = 0; i < std::max(lines.size(), golden.size()); ++i) {
        const std::string got = i < lines.size() ? lines[i] : "(nothing)";
        const std::string want = i < golden.size() ? golden[i] : "(nothing)";
        ASSERT_EQ(got, want) << "draw list line " << i + 1 << " of " << kGolden;
    }
}

} // namespace
} // namespace kesta::ui
