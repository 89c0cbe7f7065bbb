// Tests of the printer layer's settings logic (pending changes, lookups, errors, printer choice,
// metrics), driven through the fake backend.
#include "print/fake_printer_layer.hpp"
#include "print/paper_sizes.hpp"
#include "print/printer_layer.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace kesta::print {
namespace {

// Runs f and returns the kind of the PrinterError it threw, nullopt when it threw nothing.
std::optional<PrinterErrorKind> errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const PrinterError &e) {
        return e.kind();
    }
    return std::nullopt;
}

FakePrinter unusable(std::string name)
{
    FakePrinter p = FakePrinter::standard(std::move(name));
    p.usable = false;
    return p;
}

TEST(PrinterLayerTest, WithoutPrintersNothingIsRegisteredOrUsable)
{
    FakePrinterLayer layer;
    // With an empty printer list the index is -1 and every settings, metrics or document call
    // throws NoPrinter.
    EXPECT_FALSE(layer.printerRegistered());
    EXPECT_FALSE(layer.printerUsable());
    // findUsablePrinter reports through its bool result whether any printer qualifies.
    EXPECT_FALSE(layer.findUsablePrinter());
    EXPECT_EQ(layer.printerIndex(), -1);
    EXPECT_EQ(errorOf([&] { layer.setPrinterIndex(0); }), PrinterErrorKind::NoPrinter);
    EXPECT_EQ(errorOf([&] { (void)layer.paperSizeCode(); }), PrinterErrorKind::NoPrinter);
    EXPECT_EQ(errorOf([&] { (void)layer.metrics(); }), PrinterErrorKind::NoPrinter);
    EXPECT_EQ(errorOf([&] { layer.beginDocument("Kesta Sheet"); }), PrinterErrorKind::NoPrinter);

    // Only hidden printers count as none.
    FakePrinter hidden = FakePrinter::standard("hidden");
    hidden.hidden = true;
    FakePrinterLayer onlyHidden({ hidden });
    // A list holding only hidden printers behaves like an empty list.
    EXPECT_FALSE(onlyHidden.printerRegistered());
    EXPECT_FALSE(onlyHidden.findUsablePrinter());
}

TEST(PrinterLayerTest, ListsNonHiddenPrintersInOrderAndSelectsByIndex)
{
    FakePrinter b = FakePrinter::standard("B", "USB001");
    b.hidden = true;
    FakePrinter c = FakePrinter::standard("C", "\\\\server\\c");
    c.defaults = { kPaperB5Jis, 4, Orientation::Landscape };
    // B is hidden, so the visible list is A then C and indices count only those two.
    FakePrinterLayer layer({ FakePrinter::standard("A"), b, c });

    EXPECT_EQ(layer.printerNames(), (std::vector<std::string> { "A", "C" }));
    EXPECT_EQ(layer.printerIndex(), 0);
    // The standard printer's port is LPT1:, while C keeps the port given to it.
    EXPECT_EQ(layer.portName(), "LPT1:");

    layer.setPrinterIndex(1);
    EXPECT_EQ(layer.printerIndex(), 1);
    EXPECT_EQ(layer.portName(), "\\\\server\\c");
    // Selecting C loads its own defaults: B5 JIS, bin code 4 and landscape.
    EXPECT_EQ(layer.paperSizeCode(), kPaperB5Jis);
    EXPECT_EQ(layer.binCode(), 4);
    EXPECT_TRUE(layer.landscape());

    // Index 2 is out of range even though three printers were given, because hidden B is not
    // counted.
    EXPECT_EQ(errorOf([&] { layer.setPrinterIndex(2); }), PrinterErrorKind::IllegalIndex);
    EXPECT_EQ(errorOf([&] { layer.setPrinterIndex(-1); }), PrinterErrorKind::IllegalIndex);
    // A refused index leaves the current printer unchanged.
    EXPECT_EQ(layer.printerIndex(), 1);
}

TEST(PrinterLayerTest, PendingChangesReachTheDeviceOnlyThroughApply)
{
    FakePrinterLayer layer({ FakePrinter::standard("A") });
    // The A4 metrics are kept here so the next checks can show that pending changes do not touch
    // them.
    const PrinterMetrics a4 = layer.metrics();

    layer.setPaperSizeCode(kPaperA3);
    layer.setOrientation(Orientation::Landscape);
    layer.setBinIndex(1);
    EXPECT_TRUE(layer.hasPendingChanges());
    // Getters report pending values before apply, so paper and orientation already read as
    // changed.
    EXPECT_EQ(layer.paperSizeCode(), kPaperA3);
    EXPECT_EQ(layer.orientation(), Orientation::Landscape);
    // setBinIndex(1) reads back as code 4, so the second listed bin of the standard printer
    // carries code 4.
    EXPECT_EQ(layer.binCode(), 4);
    EXPECT_EQ(layer.metrics().pageWidthPx, a4.pageWidthPx) << "pending changes leaked into metrics";

    layer.apply();
    EXPECT_FALSE(layer.hasPendingChanges());
    EXPECT_EQ(layer.paperSizeCode(), kPaperA3);
    // A3 is the second entry of the standard printer's paper list, and A5 (index 2, below) is the
    // third.
    EXPECT_EQ(layer.paperSizeIndex(), 1);
    EXPECT_TRUE(layer.landscape());
    EXPECT_EQ(layer.metrics().pageWidth, 41998); // A3 landscape, 9921 px at 600 dpi
    // A3 landscape height: 297 mm is 7016 px at 600 dpi, and 7016 * 2540 / 600 = 29701.07,
    // truncated to 29701.
    EXPECT_EQ(layer.metrics().pageHeight, 29701);

    // Discard returns to what was applied, not to the printer's defaults.
    layer.setPaperSizeIndex(2);
    layer.setOrientation(Orientation::Portrait);
    EXPECT_EQ(layer.paperSizeCode(), kPaperA5);
    layer.discard();
    EXPECT_EQ(layer.paperSizeCode(), kPaperA3);
    EXPECT_TRUE(layer.landscape());
    EXPECT_EQ(layer.binCode(), 4);

    // Selecting a printer forgets pending changes and loads its default device mode.
    layer.setPaperSizeCode(kPaperLetter);
    // Reselecting even the current printer drops pending changes and reloads the printer's default
    // A4 portrait device mode.
    layer.setPrinterIndex(0);
    EXPECT_FALSE(layer.hasPendingChanges());
    EXPECT_EQ(layer.paperSizeCode(), kPaperA4);
    EXPECT_FALSE(layer.landscape());
}

TEST(PrinterLayerTest, ErrorsOfSettingsOperations)
{
    FakePrinter noSource = FakePrinter::standard("no source");
    noSource.capabilities.paperSource = false;
    noSource.capabilities.orientation = false;
    noSource.bins.clear();
    FakePrinter oddPaper = FakePrinter::standard("odd paper");
    // Printer 2 starts with a paper and a bin its lists lack, so index lookups on it fail even
    // though the codes are set.
    oddPaper.defaults = { 70, 9, Orientation::Portrait }; // code and bin the printer does not list
    FakePrinterLayer layer({ FakePrinter::standard("A"), noSource, oddPaper, unusable("broken") });

    struct Case
    {
        const char *what;
        int printer;
        std::function<void(PrinterLayer &)> call;
        PrinterErrorKind expected;
    };
    // Printers by index: 0 standard, 1 without paper source or orientation support, 2 with
    // unlisted defaults, 3 without a device mode.
    const Case cases[] = {
        { "paper index past the end", 0, [](PrinterLayer &l) { l.setPaperSizeIndex(7); },
          PrinterErrorKind::Range },
        { "negative paper index", 0, [](PrinterLayer &l) { l.setPaperSizeIndex(-1); },
          PrinterErrorKind::Range },
        { "unlisted paper code", 0, [](PrinterLayer &l) { l.setPaperSizeCode(70); },
          PrinterErrorKind::PaperSize },
        { "user size not offered", 0, [](PrinterLayer &l) { l.setPaperSizeCode(kPaperUser); },
          PrinterErrorKind::PaperSize },
        { "bin index past the end", 0, [](PrinterLayer &l) { l.setBinIndex(2); },
          PrinterErrorKind::Range },
        { "unlisted bin code", 0, [](PrinterLayer &l) { l.setBinCode(7); },
          PrinterErrorKind::Bin },
        { "bin without paper sources", 1, [](PrinterLayer &l) { l.setBinCode(1); },
          PrinterErrorKind::NotSupported },
        { "orientation not settable", 1,
          [](PrinterLayer &l) { l.setOrientation(Orientation::Landscape); },
          PrinterErrorKind::NotSupported },
        { "bin index with no bins", 1, [](PrinterLayer &l) { (void)l.binIndex(); },
          PrinterErrorKind::Bin },
        { "current paper not listed", 2, [](PrinterLayer &l) { (void)l.paperSizeIndex(); },
          PrinterErrorKind::PaperSize },
        { "current bin not listed", 2, [](PrinterLayer &l) { (void)l.binIndex(); },
          PrinterErrorKind::Bin },
        { "no device mode: paper", 3, [](PrinterLayer &l) { (void)l.paperSizeCode(); },
          PrinterErrorKind::NoInfo },
        { "no device mode: metrics", 3, [](PrinterLayer &l) { (void)l.metrics(); },
          PrinterErrorKind::NoInfo },
    };
    for (const Case &c : cases) {
        // Switching printers also clears whatever the previous case left pending.
        layer.setPrinterIndex(c.printer);
        EXPECT_EQ(errorOf([&] { c.call(layer); }), c.expected) << c.what;
        // A refused setter must not leave its value pending.
        EXPECT_FALSE(layer.hasPendingChanges()) << c.what << ": a refused change stayed pending";
    }
}

TEST(PrinterLayerTest, UsableNeedsDeviceModePaperChoiceAndAListedPaper)
{
    FakePrinter noPaperChoice = FakePrinter::standard("no paper choice");
    noPaperChoice.capabilities.paperSize = false;
    FakePrinter oddPaper = FakePrinter::standard("odd paper");
    oddPaper.defaults.paperCode = 70;
    // Each of the first three lacks one requirement: a device mode, paper size support, or a
    // current paper on its own list.
    FakePrinterLayer layer({ unusable("broken"), noPaperChoice, oddPaper,
                             FakePrinter::standard("good") });

    const bool expected[] = { false, false, false, true };
    for (int i = 0; i < 4; ++i) {
        layer.setPrinterIndex(i);
        EXPECT_EQ(layer.printerUsable(), expected[i]) << layer.printerNames()[std::size_t(i)];
    }

    layer.setPrinterIndex(0);
    // Starting from an unusable printer, the search moves to the first usable one, index 3.
    EXPECT_TRUE(layer.findUsablePrinter());
    EXPECT_EQ(layer.printerIndex(), 3);

    // A usable current printer is kept even when an earlier one is usable too.
    FakePrinterLayer two({ FakePrinter::standard("first"), FakePrinter::standard("second") });
    two.setPrinterIndex(1);
    // The pending A3 must survive the search, so findUsablePrinter must not reselect a printer
    // that is already usable.
    two.setPaperSizeCode(kPaperA3);
    EXPECT_TRUE(two.findUsablePrinter());
    EXPECT_EQ(two.printerIndex(), 1);
    EXPECT_EQ(two.paperSizeCode(), kPaperA3) << "keeping the printer must keep pending changes";
}

TEST(PrinterLayerTest, FindUsableWithNoneUsableKeepsTheCurrentPrinter)
{
    FakePrinterLayer layer({ unusable("a"), unusable("b"), unusable("c") });
    layer.setPrinterIndex(1);
    // With no usable printer the search returns false and leaves the selection where it was.
    EXPECT_FALSE(layer.findUsablePrinter());
    EXPECT_EQ(layer.printerIndex(), 1);
}

TEST(PrinterLayerTest, MetricsFollowResolutionOrientationAndMargins)
{
    FakePrinter p = FakePrinter::standard("A");
    p.resolutionX = 600;
    p.resolutionY = 300;
    p.marginPx = 100;
    FakePrinterLayer layer({ p });

    PrinterMetrics m = layer.metrics();
    EXPECT_EQ(m.resolutionX, 600);
    EXPECT_EQ(m.resolutionY, 300);
    EXPECT_EQ(m.pageWidthPx, 4961);
    EXPECT_EQ(m.pageHeightPx, 3508);
    EXPECT_EQ(m.pageWidth, 21001);
    // Margins are the same 100 px on both axes, so offsetX is 100 * 2540 / 600 = 423.3 -> 423 and
    // offsetY is 100 * 2540 / 300 = 846.7 -> 846.
    EXPECT_EQ(m.pageHeight, 29701); // 3508 px at 300 dpi
    EXPECT_EQ(m.offsetXPx, 100);
    EXPECT_EQ(m.offsetX, 423);
    EXPECT_EQ(m.offsetY, 846);
    // Printable size subtracts the margin on both sides: 4961 - 200 = 4761 and 3508 - 200 = 3308.
    EXPECT_EQ(m.printableWidthPx, 4761);
    EXPECT_EQ(m.printableHeightPx, 3308);
    EXPECT_EQ(m.printableWidth, 20154); // 20154.9 truncated

    layer.setOrientation(Orientation::Landscape);
    layer.apply();
    m = layer.metrics();
    // Landscape swaps the physical sides: 297 mm is 7016 px at 600 dpi and 210 mm is 2480 px at
    // 300 dpi, so 7016 * 2540 / 600 = 29701.07 -> 29701.
    EXPECT_EQ(m.pageWidthPx, 7016);
    EXPECT_EQ(m.pageHeightPx, 2480);
    EXPECT_EQ(m.pageWidth, 29701);
    EXPECT_EQ(m.pageHeight, 20997); // the coarser axis rounds differently
}

TEST(PrinterLayerTest, PixelsToLengthTruncatesAndLengthToPixelsRounds)
{
    struct Case
    {
        int value;
        int dpi;
        int hundredthsMm; // pixelsToHundredthsMm(value, dpi)
        int pixels; // hundredthsMmToPixels(value, dpi)
    };
    // Worked pairs: 4961 px at 600 dpi is 21001.57 truncated to 21001; 4961 hundredths mm gives
    // 1171.9, rounded to 1172; -3 px is -12.7, truncated toward zero to -12; 1 px at 5080 dpi is
    // exactly 0.5, which truncates to 0.
    const Case cases[] = {
        { 4961, 600, 21001, 1172 }, { 600, 600, 2540, 142 }, { 3, 600, 12, 1 },
        { 1, 600, 4, 0 },           { -3, 600, -12, -1 },   { 2540, 96, 67204, 96 },
        { 0, 600, 0, 0 },           { 127, 600, 537, 30 },  { 1, 5080, 0, 2 },
        { -1, 5080, 0, -2 },        { 127, 1200, 268, 60 },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(pixelsToHundredthsMm(c.value, c.dpi), c.hundredthsMm) << c.value << "@" << c.dpi;
        EXPECT_EQ(hundredthsMmToPixels(c.value, c.dpi), c.pixels) << c.value << "@" << c.dpi;
    }
    // A zero resolution yields 0 instead of dividing by zero.
    EXPECT_EQ(pixelsToHundredthsMm(100, 0), 0);
}

TEST(PrinterLayerTest, SetupDialogRefreshesPendingSettingsAndRaisesTheChangeEvent)
{
    FakePrinterLayer layer({ FakePrinter::standard("A"), FakePrinter::standard("B") });
    int changes = 0;
    layer.setChangeHandler([&] { ++changes; });

    layer.setPaperSizeCode(kPaperA5);
    // Without an action the dialog counts as cancelled: it returns false, raises no event and
    // keeps the pending A5.
    EXPECT_FALSE(layer.execSetupDialog()); // no action: the user cancels
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(layer.paperSizeCode(), kPaperA5);

    layer.setSetupDialogAction([](FakePrinterLayer &l) {
        // The action writes the device settings the way a driver dialog would, and a true return
        // reloads them.
        l.setDeviceSettings({ kPaperLegal, 1, Orientation::Landscape });
        return true;
    });
    EXPECT_TRUE(layer.execSetupDialog());
    EXPECT_EQ(changes, 1);
    // Both calls are counted, the cancelled one included.
    EXPECT_EQ(layer.setupDialogCount(), 2);
    // Accepting the dialog replaces the pending state with what the device now holds.
    EXPECT_FALSE(layer.hasPendingChanges());
    EXPECT_EQ(layer.paperSizeCode(), kPaperLegal);
    EXPECT_TRUE(layer.landscape());
}

TEST(PrinterLayerTest, PrinterListChangeResetsAVanishedCurrentPrinter)
{
    FakePrinterLayer layer({ FakePrinter::standard("A"), FakePrinter::standard("B") });
    int changes = 0;
    layer.setChangeHandler([&] { ++changes; });
    layer.setPrinterIndex(1);
    layer.setOrientation(Orientation::Landscape);
    layer.apply();

    // B moves but stays: still current, device mode kept, no event.
    layer.setPrinters({ FakePrinter::standard("new"), FakePrinter::standard("A"),
                        FakePrinter::standard("B") });
    // The current printer is tracked by name, so B keeps its applied landscape mode at its new
    // index.
    EXPECT_EQ(layer.printerIndex(), 2);
    EXPECT_TRUE(layer.landscape());
    EXPECT_EQ(changes, 0);

    layer.setPaperSizeCode(kPaperA3);
    layer.setPrinters({ FakePrinter::standard("A") });
    // When the current printer vanishes, index 0 is selected with its default device mode, the
    // pending A3 is dropped and one change event is raised.
    EXPECT_EQ(layer.printerIndex(), 0);
    EXPECT_EQ(layer.paperSizeCode(), kPaperA4);
    EXPECT_FALSE(layer.landscape());
    EXPECT_EQ(changes, 1);

    layer.setPrinters({});
    // An empty list leaves index -1 and raises a second event.
    EXPECT_EQ(layer.printerIndex(), -1);
    EXPECT_FALSE(layer.printerRegistered());
    EXPECT_EQ(changes, 2);
}

TEST(PrinterLayerTest, ApplyReadsBackWhatTheDriverWrote)
{
    FakePrinter p = FakePrinter::standard("A");
    // The fake driver replaces any requested paper with Letter, and apply must report the device's
    // value, not the requested one.
    p.substitutePaperCode = kPaperLetter;
    FakePrinterLayer layer({ p });
    layer.setPaperSizeCode(kPaperA3);
    layer.apply();
    EXPECT_EQ(layer.paperSizeCode(), kPaperLetter);
}

TEST(PaperSizesTest, StandardTableHoldsTheSevenSizesWithUniqueCodes)
{
    const int codes[] = { kPaperA4,     kPaperA3,     kPaperA5,   kPaperB4Jis,
                          kPaperB5Jis,  kPaperLetter, kPaperLegal };
    ASSERT_EQ(standardPapers().size(), std::size(codes));
    for (int code : codes) {
        const StandardPaper *paper = findStandardPaper(code);
        ASSERT_NE(paper, nullptr) << code;
        EXPECT_EQ(paper->code, code);
        // Every standard entry is portrait, width below height, in hundredths of a millimetre.
        EXPECT_LT(paper->width, paper->height) << code;
    }
    EXPECT_EQ(findStandardPaper(kPaperUser), nullptr);
    EXPECT_EQ(findStandardPaper(kPaperB4Jis)->width, 25700);
    // Legal's 14 inches is 14 * 2540 = 35560 hundredths of a millimetre.
    EXPECT_EQ(findStandardPaper(kPaperLegal)->height, 35560);
}

} // namespace
} // namespace kesta::print
