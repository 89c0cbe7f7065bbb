// Tests of the fake printer layer's job recording, which later print tests read.
#include "print/fake_printer_layer.hpp"
#include "print/paper_sizes.hpp"

#include <gtest/gtest.h>

namespace kesta::print {
namespace {

// The same drawing calls on a plain RecordingCanvas give the lines a page must hold.
std::vector<std::string> recorded(const std::function<void(base::Canvas &)> &draw)
{
    base::RecordingCanvas canvas;
    draw(canvas);
    return canvas.lines();
}

void drawFirst(base::Canvas &c)
{
    c.fillRect({ 0, 0, 100, 50 }, 0x00FF00);
    c.drawText({ 0, 0, 100, 50 }, "\x8d\x87\x8c\x76", base::Font { "MS Gothic", 40 },
               base::HAlign::Left, base::VAlign::Center, true); // "合計" in CP932
}

void drawSecond(base::Canvas &c)
{
    c.drawLine(0, 0, 300, 0, base::PenStyle::Dash, 0x0000FF, 2);
}

TEST(FakePrinterLayerTest, RecordsEachPageOfAJob)
{
    // A single standard printer is enough here, because the job records only the device mode and
    // the drawing calls made between beginDocument and endDocument.
    FakePrinterLayer layer({ FakePrinter::standard("A") });
    layer.setPaperSizeCode(kPaperB4Jis);
    layer.setOrientation(Orientation::Landscape);
    // apply commits B4 JIS landscape into the device mode, and that device mode is what the job
    // copies when it begins.
    layer.apply();
    layer.setPaperSizeCode(kPaperA5); // pending only: the job prints with the device mode

    layer.beginDocument("Kesta Sheet");
    EXPECT_TRUE(layer.isPrinting());
    // canvas() is valid only while a document is open; page one gets drawFirst's two calls.
    drawFirst(layer.canvas());
    layer.newPage();
    drawSecond(layer.canvas());
    layer.endDocument();
    EXPECT_FALSE(layer.isPrinting());

    ASSERT_EQ(layer.jobs().size(), 1u);
    const FakeJob &job = layer.jobs()[0];
    EXPECT_EQ(job.title, "Kesta Sheet");
    EXPECT_EQ(job.state, FakeJob::State::Ended);
    // The job keeps the applied paper code, not the A5 left pending after apply.
    EXPECT_EQ(job.settings.paperCode, kPaperB4Jis);
    EXPECT_EQ(job.settings.orientation, Orientation::Landscape);
    ASSERT_EQ(job.pages.size(), 2u);
    EXPECT_EQ(job.pages[0], recorded(drawFirst));
    EXPECT_EQ(job.pages[1], recorded(drawSecond));
    // One recorded line per drawing call: fillRect and drawText give two.
    EXPECT_EQ(job.pages[0].size(), 2u);
}

TEST(FakePrinterLayerTest, AbortKeepsFinishedPagesAndDropsTheOpenOne)
{
    FakePrinterLayer layer({ FakePrinter::standard("A") });
    layer.beginDocument("Kesta DBSheet");
    drawFirst(layer.canvas());
    layer.newPage();
    drawSecond(layer.canvas());
    // Aborting keeps the page closed by newPage and discards the page that was still being drawn.
    layer.abortDocument();
    EXPECT_FALSE(layer.isPrinting());

    // A second job starts on a clean page.
    layer.beginDocument("Kesta Layout");
    // A job with no drawing still ends with one page, recorded as empty.
    layer.endDocument();

    ASSERT_EQ(layer.jobs().size(), 2u);
    EXPECT_EQ(layer.jobs()[0].state, FakeJob::State::Aborted);
    ASSERT_EQ(layer.jobs()[0].pages.size(), 1u);
    EXPECT_EQ(layer.jobs()[0].pages[0], recorded(drawFirst));
    EXPECT_EQ(layer.jobs()[1].title, "Kesta Layout");
    ASSERT_EQ(layer.jobs()[1].pages.size(), 1u);
    EXPECT_TRUE(layer.jobs()[1].pages[0].empty());
}

TEST(FakePrinterLayerTest, DocumentCallsOutOfOrderAreRefused)
{
    FakePrinterLayer layer({ FakePrinter::standard("A") });
    const auto kindOf = [](const std::function<void()> &f) -> std::optional<PrinterErrorKind> {
        try {
            f();
        } catch (const PrinterError &e) {
            return e.kind();
        }
        return std::nullopt;
    };
    // Each page and document call outside an open document throws a General error instead of
    // acting.
    EXPECT_EQ(kindOf([&] { layer.canvas(); }), PrinterErrorKind::General);
    EXPECT_EQ(kindOf([&] { layer.newPage(); }), PrinterErrorKind::General);
    EXPECT_EQ(kindOf([&] { layer.endDocument(); }), PrinterErrorKind::General);
    EXPECT_EQ(kindOf([&] { layer.abortDocument(); }), std::nullopt); // nothing to abort
    layer.beginDocument("Kesta Sheet");
    // A nested begin is refused, and the refused call adds no job, so one job remains after
    // endDocument.
    EXPECT_EQ(kindOf([&] { layer.beginDocument("again"); }), PrinterErrorKind::General);
    layer.endDocument();
    EXPECT_EQ(layer.jobs().size(), 1u);

    FakePrinter broken = FakePrinter::standard("broken");
    broken.usable = false;
    FakePrinterLayer brokenLayer({ broken });
    // An unusable printer refuses to start a job with NoInfo, and the layer does not enter the
    // printing state.
    EXPECT_EQ(kindOf([&] { brokenLayer.beginDocument("Kesta Sheet"); }),
              PrinterErrorKind::NoInfo);
    EXPECT_FALSE(brokenLayer.isPrinting());
}

} // namespace
} // namespace kesta::print
