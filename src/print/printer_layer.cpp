// The printer layer: the settings logic shared by every printer backend (pending changes,
// list lookups, the errors of each operation).
#include "print/printer_layer.hpp"

#include <algorithm>
#include <cstdint>

namespace kesta::print {

namespace {

// Multiplies in 64 bits so value × mul cannot overflow an int, then rounds halves away from zero
// by adding half the divisor to a positive product (or subtracting it from a negative one) before
// the truncating division. Example: 21000 × 600 = 12600000, plus 1270 is 12601270, divided by 2540
// gives 4961; −12600000 gives −4961.
int roundedMulDiv(std::int64_t value, std::int64_t mul, std::int64_t div)
{
    const std::int64_t product = value * mul;
    const std::int64_t half = div / 2;
    return static_cast<int>(product >= 0 ? (product + half) / div : (product - half) / div);
}

// The position of the first entry with the code, so a duplicated code always resolves to its first
// entry; −1 when no entry has it.
int indexOfCode(const std::vector<PaperEntry> &entries, int code)
{
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [code](const PaperEntry &e) { return e.code == code; });
    return it == entries.end() ? -1 : static_cast<int>(it - entries.begin());
}

std::string codeText(int code)
{
    return std::to_string(code);
}

} // namespace

// The 64-bit product keeps large pixel counts from overflowing, and a resolution of 0 or below
// gives 0 instead of dividing by zero. Example: 2480 px at 300 dpi is 6299200 / 300 = 20997.
int pixelsToHundredthsMm(int px, int dpi)
{
    // Truncated, as the printer's page sizes have always been reported (A4 at 600 dpi: 21001).
    return dpi > 0 ? static_cast<int>(std::int64_t(px) * 2540 / dpi) : 0;
}

int hundredthsMmToPixels(int length, int dpi)
{
    return roundedMulDiv(length, dpi, 2540);
}

// Widths and the horizontal offset convert with the X resolution, heights and the vertical offset
// with the Y resolution; the pixel values are stored unchanged.
PrinterMetrics makePrinterMetrics(int dpiX, int dpiY, int pageWidthPx, int pageHeightPx,
                                  int offsetXPx, int offsetYPx, int printableWidthPx,
                                  int printableHeightPx)
{
    PrinterMetrics m;
    m.resolutionX = dpiX;
    m.resolutionY = dpiY;
    m.pageWidthPx = pageWidthPx;
    m.pageHeightPx = pageHeightPx;
    m.pageWidth = pixelsToHundredthsMm(pageWidthPx, dpiX);
    m.pageHeight = pixelsToHundredthsMm(pageHeightPx, dpiY);
    m.offsetXPx = offsetXPx;
    m.offsetYPx = offsetYPx;
    m.offsetX = pixelsToHundredthsMm(offsetXPx, dpiX);
    m.offsetY = pixelsToHundredthsMm(offsetYPx, dpiY);
    m.printableWidthPx = printableWidthPx;
    m.printableHeightPx = printableHeightPx;
    m.printableWidth = pixelsToHundredthsMm(printableWidthPx, dpiX);
    m.printableHeight = pixelsToHundredthsMm(printableHeightPx, dpiY);
    return m;
}

// The empty list is checked first so that it reports NoPrinter rather than IllegalIndex. Pending
// values are cleared before selecting because they were checked against the old printer's lists.
void PrinterLayer::setPrinterIndex(int index)
{
    const int count = static_cast<int>(printerNames().size());
    if (count == 0)
        throw PrinterError(PrinterErrorKind::NoPrinter, "no printer is installed");
    if (index < 0 || index >= count)
        throw PrinterError(PrinterErrorKind::IllegalIndex,
                           "printer index " + std::to_string(index) + " out of range");
    m_pending = {};
    selectPrinter(index);
}

// The order matters: the paper list and the paper code are only asked for once a printer is
// current and has a device mode. A pending paper code counts as the current paper.
bool PrinterLayer::printerUsable() const
{
    if (printerIndex() < 0 || !hasDeviceMode() || !capabilities().paperSize)
        return false;
    return indexOfCode(paperSizes(), paperSizeCode()) >= 0;
}

// The current printer is kept untouched when usable. Each other printer is tried through
// setPrinterIndex, which drops pending changes and loads that printer's default device mode.
// Failing all of them, the first printer comes back with its default device mode, not the one it
// had before.
bool PrinterLayer::findUsablePrinter()
{
    const int count = static_cast<int>(printerNames().size());
    const int current = printerIndex();
    if (current >= 0 && printerUsable())
        return true;
    for (int i = 0; i < count; ++i) {
        if (i == current)
            continue;
        setPrinterIndex(i);
        if (printerUsable())
            return true;
    }
    // With no current printer (−1) there is nothing to restore.
    if (current >= 0 && current < count)
        setPrinterIndex(current);
    return false;
}

int PrinterLayer::paperSizeCode() const
{
    requirePrinter();
    // The pending value wins; the device mode is read only when none is pending.
    return m_pending.paperCode ? *m_pending.paperCode : deviceSettings().paperCode;
}

int PrinterLayer::paperSizeIndex() const
{
    const int code = paperSizeCode();
    const int index = indexOfCode(paperSizes(), code);
    if (index < 0)
        throw PrinterError(PrinterErrorKind::PaperSize, "paper code " + codeText(code)
                                   + " is not listed by the printer");
    return index;
}

// Goes through setPaperSizeCode, so the capability check still applies after the index is in
// range.
void PrinterLayer::setPaperSizeIndex(int index)
{
    requirePrinter();
    const auto papers = paperSizes();
    if (index < 0 || index >= static_cast<int>(papers.size()))
        throw PrinterError(PrinterErrorKind::Range,
                           "paper index " + std::to_string(index) + " out of range");
    setPaperSizeCode(papers[static_cast<std::size_t>(index)].code);
}

void PrinterLayer::setPaperSizeCode(int code)
{
    requirePrinter();
    if (!capabilities().paperSize)
        throw PrinterError(PrinterErrorKind::NotSupported, "the paper size cannot be set");
    if (indexOfCode(paperSizes(), code) < 0)
        throw PrinterError(PrinterErrorKind::PaperSize, "paper code " + codeText(code)
                                   + " is not listed by the printer");
    // Only recorded; the device mode stays as it is until apply().
    m_pending.paperCode = code;
}

int PrinterLayer::binCode() const
{
    requirePrinter();
    return m_pending.binCode ? *m_pending.binCode : deviceSettings().binCode;
}

int PrinterLayer::binIndex() const
{
    const int code = binCode();
    const int index = indexOfCode(bins(), code);
    if (index < 0)
        throw PrinterError(PrinterErrorKind::Bin,
                           "paper source " + codeText(code) + " is not listed by the printer");
    return index;
}

// Same steps as for the paper size, with the bin list and the paper-source capability.
void PrinterLayer::setBinIndex(int index)
{
    requirePrinter();
    const auto list = bins();
    if (index < 0 || index >= static_cast<int>(list.size()))
        throw PrinterError(PrinterErrorKind::Range,
                           "paper source index " + std::to_string(index) + " out of range");
    setBinCode(list[static_cast<std::size_t>(index)].code);
}

void PrinterLayer::setBinCode(int code)
{
    requirePrinter();
    if (!capabilities().paperSource)
        throw PrinterError(PrinterErrorKind::NotSupported, "the paper source cannot be set");
    if (indexOfCode(bins(), code) < 0)
        throw PrinterError(PrinterErrorKind::Bin,
                           "paper source " + codeText(code) + " is not listed by the printer");
    m_pending.binCode = code;
}

Orientation PrinterLayer::orientation() const
{
    requirePrinter();
    return m_pending.orientation ? *m_pending.orientation : deviceSettings().orientation;
}

// Orientation has no list, so only the capability is checked.
void PrinterLayer::setOrientation(Orientation orientation)
{
    requirePrinter();
    if (!capabilities().orientation)
        throw PrinterError(PrinterErrorKind::NotSupported, "the orientation cannot be set");
    m_pending.orientation = orientation;
}

// With nothing pending it returns before requirePrinter, so it cannot throw then. It starts from
// the device mode, so fields without a pending value keep theirs: device {9, 1, Portrait} with a
// pending paper 8 writes {8, 1, Portrait}. Pending values are cleared only after the write
// returns, so a throwing write keeps them.
void PrinterLayer::apply()
{
    if (!hasPendingChanges())
        return;
    requirePrinter();
    PaperSettings settings = deviceSettings();
    if (m_pending.paperCode)
        settings.paperCode = *m_pending.paperCode;
    if (m_pending.binCode)
        settings.binCode = *m_pending.binCode;
    if (m_pending.orientation)
        settings.orientation = *m_pending.orientation;
    writeDeviceSettings(settings);
    m_pending = {};
}

bool PrinterLayer::hasPendingChanges() const
{
    return m_pending.paperCode || m_pending.binCode || m_pending.orientation;
}

// A cancelled dialog leaves pending values in place. On OK they are cleared so that reads show the
// device mode the dialog may have changed, and only then is the event raised.
bool PrinterLayer::execSetupDialog()
{
    requirePrinter();
    if (!showSetupDialog())
        return false;
    m_pending = {};
    notifyChanged();
    return true;
}

void PrinterLayer::requirePrinter() const
{
    if (printerIndex() < 0)
        throw PrinterError(PrinterErrorKind::NoPrinter, "no printer is selected");
}

// Without a handler the event is dropped.
void PrinterLayer::notifyChanged()
{
    if (m_onChange)
        m_onChange();
}

} // namespace kesta::print
