// Tests of the Qt printer layer through its built-in PDF printer, which every machine has:
// listing, paper codes and metrics, pending settings, and real PDF jobs.
#include "ui/qt_printer_layer.hpp"

#include "base/cp932.hpp"
#include "print/paper_sizes.hpp"

#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace kesta::ui {
namespace {

using print::Orientation;
using print::PrinterErrorKind;

// The kind of the PrinterError f threw, nullopt when it threw nothing.
std::optional<PrinterErrorKind> errorOf(const std::function<void()> &f)
{
    // Only PrinterError is caught here, so any other exception still escapes and fails the test,
    // and a call that throws nothing gives nullopt.
    try {
        f();
    } catch (const print::PrinterError &e) {
        return e.kind();
    }
    return std::nullopt;
}

// Each test gets its own temporary directory and its own layer. SetUp selects the last listed
// printer and asserts that it is the PDF printer, so every test runs against that printer and
// writes its PDFs into the directory, which is removed with the fixture.
class QtPrinterLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const auto names = m_layer.printerNames();
        ASSERT_FALSE(names.empty());
        // Taking the last index relies on the PDF printer being listed last, which the first test
        // below checks by name.
        m_layer.setPrinterIndex(int(names.size()) - 1);
        ASSERT_TRUE(m_layer.isPdfPrinter());
    }

    QString path(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    static QByteArray readAll(const QString &file)
    {
        QFile f(file);
        // An unreadable or missing file gives an empty array, so the later "%PDF-" checks fail
        // instead of throwing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Draws some of everything a sheet page has: a fill, rules and CP932 text.
    static void drawPage(base::Canvas &canvas, std::string_view utf8Text)
    {
        canvas.fillRect({ 600, 600, 2400, 900 }, 0xD8D8D8);
        canvas.drawLine(600, 900, 4200, 900, base::PenStyle::Solid, 0x000000, 4);
        canvas.drawLine(600, 1300, 4200, 1300, base::PenStyle::Dot, 0xFF0000, 2);
        // The font name is converted to CP932 like any sheet text; the text layer is expected to
        // map it to an installed font, which the Noto check in the two-page job looks for.
        const base::Font font { *base::utf8ToCp932("ＭＳ Ｐゴシック"), 150, false, false, false,
                                false, 0x000000 };
        canvas.drawText({ 600, 1000, 4200, 1250 }, *base::utf8ToCp932(utf8Text), font,
                        base::HAlign::Left, base::VAlign::Center, true);
    }

    QTemporaryDir m_dir;
    QtPrinterLayer m_layer;
};

TEST_F(QtPrinterLayerTest, PdfPrinterIsListedLastAndUsableWithoutAnyQueue)
{
    const auto names = m_layer.printerNames();
    EXPECT_EQ(names.back(), kPdfPrinterName);
    // The PDF printer must appear exactly once, not also as a queue of the same name.
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string(kPdfPrinterName)), 1);
    EXPECT_TRUE(m_layer.printerRegistered());
    EXPECT_TRUE(m_layer.printerUsable());
    EXPECT_TRUE(m_layer.findUsablePrinter());
    // findUsablePrinter may switch printers, but it must leave a current printer alone when that
    // printer is usable.
    EXPECT_TRUE(m_layer.isPdfPrinter()) << "a usable current printer must be kept";

    const print::PrinterCapabilities caps = m_layer.capabilities();
    EXPECT_TRUE(caps.orientation);
    EXPECT_TRUE(caps.paperSize);
    // No paper source, and an empty bin list to match, which is why setBinCode throws NotSupported
    // further down.
    EXPECT_FALSE(caps.paperSource);
    EXPECT_TRUE(m_layer.bins().empty());

    std::vector<int> codes;
    for (const print::PaperEntry &paper : m_layer.paperSizes()) {
        codes.push_back(paper.code);
        EXPECT_FALSE(paper.name.empty()) << paper.code;
    }
    // Both the codes and their order are fixed, since paperSizeIndex counts into this list; index
    // 2 reads back as A5 below.
    EXPECT_EQ(codes, (std::vector<int> { 9, 8, 11, 12, 13, 1, 5 }));

    // With no output file the port reads "FILE:"; once a file is set, the port name is that path.
    EXPECT_EQ(m_layer.portName(), "FILE:");
    m_layer.setOutputFileName(path("out.pdf"));
    EXPECT_EQ(QString::fromStdString(m_layer.portName()), path("out.pdf"));
}

TEST_F(QtPrinterLayerTest, A4At600DpiCoversTheWholePage)
{
    EXPECT_EQ(m_layer.paperSizeCode(), print::kPaperA4);
    EXPECT_EQ(m_layer.paperSizeIndex(), 0);
    EXPECT_EQ(m_layer.orientation(), Orientation::Portrait);

    const print::PrinterMetrics m = m_layer.metrics();
    EXPECT_EQ(m.resolutionX, 600);
    EXPECT_EQ(m.resolutionY, 600);
    // A4 at 600 dpi: 210 mm / 25.4 * 600 = 4960.6 px and 297 mm gives 7015.7 px, hence 4961 and
    // 7016 within one pixel.
    EXPECT_NEAR(m.pageWidthPx, 4961, 1);
    EXPECT_NEAR(m.pageHeightPx, 7016, 1);
    // The size in hundredths of a millimetre is derived from the pixels by integer division, for
    // example 4961 * 2540 / 600 = 21001.
    EXPECT_EQ(m.pageWidth, m.pageWidthPx * 2540 / 600);
    EXPECT_EQ(m.pageHeight, m.pageHeightPx * 2540 / 600);
    EXPECT_NEAR(m.pageWidth, 21001, 5);
    EXPECT_NEAR(m.pageHeight, 29701, 5);
    // PDF output has no hardware margins, so the printable area is the whole page and the offsets
    // are zero.
    EXPECT_EQ(m.printableWidthPx, m.pageWidthPx);
    EXPECT_EQ(m.printableHeightPx, m.pageHeightPx);
    EXPECT_EQ(m.printableWidth, m.pageWidth);
    EXPECT_EQ(m.offsetXPx, 0);
    EXPECT_EQ(m.offsetYPx, 0);
}

TEST_F(QtPrinterLayerTest, EveryPaperCodeGivesItsOwnSize)
{
    for (const print::StandardPaper &paper : print::standardPapers()) {
        m_layer.setPaperSizeCode(paper.code);
        m_layer.apply();
        EXPECT_EQ(m_layer.paperSizeCode(), paper.code) << paper.name;
        const print::PrinterMetrics m = m_layer.metrics();
        // Within a pixel of the size (a pixel is 4.23 hundredths of a millimetre at 600 dpi).
        EXPECT_NEAR(m.pageWidth, paper.width, 5) << paper.name;
        EXPECT_NEAR(m.pageHeight, paper.height, 5) << paper.name;
    }
    // The user-defined paper code is refused with the PaperSize kind rather than accepted without
    // a size.
    EXPECT_EQ(errorOf([&] { m_layer.setPaperSizeCode(print::kPaperUser); }),
              PrinterErrorKind::PaperSize);
    EXPECT_EQ(errorOf([&] { m_layer.setBinCode(7); }), PrinterErrorKind::NotSupported);
}

TEST_F(QtPrinterLayerTest, AppliedSettingsReadBackAndDiscardRestoresThem)
{
    m_layer.setPaperSizeCode(print::kPaperA3);
    m_layer.setOrientation(Orientation::Landscape);
    // Setters only store pending values, so before apply the metrics still describe portrait A4.
    EXPECT_NEAR(m_layer.metrics().pageWidthPx, 4961, 1) << "pending changes reached the device";
    m_layer.apply();
    EXPECT_EQ(m_layer.paperSizeCode(), print::kPaperA3);
    EXPECT_TRUE(m_layer.landscape());
    const print::PrinterMetrics a3 = m_layer.metrics();
    // A3 landscape: 420 mm gives 9921 px across and 297 mm gives 7016 px down.
    EXPECT_NEAR(a3.pageWidthPx, 9921, 1);
    EXPECT_NEAR(a3.pageHeightPx, 7016, 1);

    m_layer.setPaperSizeIndex(2);
    m_layer.setOrientation(Orientation::Portrait);
    // paperSizeCode reports the pending value at once, before any apply.
    EXPECT_EQ(m_layer.paperSizeCode(), print::kPaperA5);
    // discard drops the pending changes, and code, orientation and metrics return to the last
    // applied A3 landscape.
    m_layer.discard();
    EXPECT_EQ(m_layer.paperSizeCode(), print::kPaperA3);
    EXPECT_TRUE(m_layer.landscape());
    EXPECT_EQ(m_layer.metrics().pageWidthPx, a3.pageWidthPx);

    // Selecting the printer again starts from its default device mode.
    m_layer.setPrinterIndex(m_layer.printerIndex());
    // Re-selecting the printer, even with the same index, resets it to its default A4 portrait.
    EXPECT_EQ(m_layer.paperSizeCode(), print::kPaperA4);
    EXPECT_FALSE(m_layer.landscape());
}

TEST_F(QtPrinterLayerTest, TwoPageJobWritesAPdfWithTwoPages)
{
    const QString file = path("job.pdf");
    m_layer.setOutputFileName(file);
    // A job runs beginDocument, then newPage between pages, then endDocument, and canvas() is
    // valid only in between.
    m_layer.beginDocument("Kesta Sheet");
    ASSERT_TRUE(m_layer.isPrinting());
    drawPage(m_layer.canvas(), "表題シート 合計 12,345");
    m_layer.newPage();
    drawPage(m_layer.canvas(), "２ページ目");
    m_layer.endDocument();
    EXPECT_FALSE(m_layer.isPrinting());

    const QByteArray pdf = readAll(file);
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    // The page tree must count two pages; the absence of "/Count 1" rules out a tree that counts
    // only one.
    EXPECT_TRUE(pdf.contains("/Count 2"));
    EXPECT_FALSE(pdf.contains("/Count 1"));
    // The font check runs only where that font is installed, since the mapping can only embed
    // fonts that exist.
    if (QFontDatabase::families().contains(QStringLiteral("Noto Sans CJK JP"))) {
        EXPECT_TRUE(pdf.contains("NotoSansCJK")) << "the mapped font is not in the PDF";
    }
}

TEST_F(QtPrinterLayerTest, LandscapeJobHasLandscapePages)
{
    const QString file = path("landscape.pdf");
    m_layer.setOutputFileName(file);
    m_layer.setOrientation(Orientation::Landscape);
    m_layer.apply();
    m_layer.beginDocument("Kesta DBSheet");
    drawPage(m_layer.canvas(), "横");
    m_layer.endDocument();
    // A4 landscape: 842 x 595 points, whichever way the writer expresses it.
    const QByteArray pdf = readAll(file);
    // Writers can express landscape either as a wide MediaBox or as a rotated portrait page, so
    // any of these passes.
    const bool landscapeBox = pdf.contains("/MediaBox [0 0 842") || pdf.contains("/Rotate 90")
            || pdf.contains("/Rotate 270");
    EXPECT_TRUE(landscapeBox);
}

TEST_F(QtPrinterLayerTest, JobsThatCannotStartAreRefused)
{
    // Without an output file the job does not start, and outside a job canvas() and newPage()
    // throw General as well.
    EXPECT_EQ(errorOf([&] { m_layer.beginDocument("Kesta Sheet"); }), PrinterErrorKind::General)
            << "no output file";
    EXPECT_FALSE(m_layer.isPrinting());
    EXPECT_EQ(errorOf([&] { m_layer.canvas(); }), PrinterErrorKind::General);
    EXPECT_EQ(errorOf([&] { m_layer.newPage(); }), PrinterErrorKind::General);

    // The missing folder is not created, so beginDocument fails and the layer stays idle.
    m_layer.setOutputFileName(path("missing/folder/out.pdf"));
    EXPECT_EQ(errorOf([&] { m_layer.beginDocument("Kesta Sheet"); }), PrinterErrorKind::General);
    EXPECT_FALSE(m_layer.isPrinting());

    m_layer.setOutputFileName(path("ok.pdf"));
    m_layer.beginDocument("Kesta Sheet");
    // A second beginDocument during a job is refused without ending the running one, which still
    // completes and writes its file.
    EXPECT_EQ(errorOf([&] { m_layer.beginDocument("again"); }), PrinterErrorKind::General);
    m_layer.endDocument();
    EXPECT_TRUE(QFile::exists(path("ok.pdf")));
}

TEST_F(QtPrinterLayerTest, AbortedJobLeavesNoFile)
{
    const QString file = path("aborted.pdf");
    m_layer.setOutputFileName(file);
    m_layer.beginDocument("Kesta Layout");
    drawPage(m_layer.canvas(), "中断");
    m_layer.newPage();
    // Aborting after a page and a new page writes no file at all, and the output file name is
    // kept, so the next job writes to the same path.
    m_layer.abortDocument();
    EXPECT_FALSE(m_layer.isPrinting());
    EXPECT_FALSE(QFile::exists(file));

    // The layer prints again afterwards.
    m_layer.beginDocument("Kesta Layout");
    m_layer.endDocument();
    EXPECT_TRUE(readAll(file).startsWith("%PDF-"));
}

TEST_F(QtPrinterLayerTest, RefreshKeepsTheCurrentPrinterAndItsSettings)
{
    int changes = 0;
    // The handler counts change notifications; refreshing must keep the same printer and its
    // applied B5 setting without raising one.
    m_layer.setChangeHandler([&] { ++changes; });
    m_layer.setPaperSizeCode(print::kPaperB5Jis);
    m_layer.apply();
    m_layer.refresh();
    EXPECT_TRUE(m_layer.isPdfPrinter());
    EXPECT_EQ(m_layer.paperSizeCode(), print::kPaperB5Jis);
    EXPECT_EQ(changes, 0);
}

} // namespace
} // namespace kesta::ui
