// A printer layer over configured, imaginary printers, for tests.
#include "print/fake_printer_layer.hpp"

#include "print/paper_sizes.hpp"

#include <algorithm>
#include <utility>

namespace kesta::print {

// Carries every standard paper, two bins and the defaults {A4 code, 1, portrait}.
FakePrinter FakePrinter::standard(std::string name, std::string port)
{
    FakePrinter printer;
    printer.name = std::move(name);
    printer.port = std::move(port);
    for (const StandardPaper &paper : standardPapers())
        printer.papers.push_back({ paper.code, std::string(paper.name), paper.width, paper.height });
    printer.bins = { { 1, "上段トレイ" }, { 4, "手差し" } };
    printer.defaults = { kPaperA4, 1, Orientation::Portrait };
    return printer;
}

FakePrinterLayer::FakePrinterLayer(std::vector<FakePrinter> printers)
    : m_printers(std::move(printers))
{
    // Only visible printers count, so index 0 is the first printer that is not hidden.
    if (!visiblePrinters().empty())
        selectPrinter(0);
}

void FakePrinterLayer::setPrinters(std::vector<FakePrinter> printers)
{
    // The selection is kept by name because m_current indexes the visible printers of the old
    // list.
    const std::string currentName = m_current >= 0 ? current().name : std::string();
    m_printers = std::move(printers);
    const auto names = printerNames();
    const auto it = std::find(names.begin(), names.end(), currentName);
    // When the name is still visible, only the index moves: device settings and an open document
    // are kept and no change is notified. With duplicate names the first match wins.
    if (m_current >= 0 && it != names.end()) {
        m_current = static_cast<int>(it - names.begin());
        return;
    }
    // Otherwise the selection falls to the first visible printer with its defaults, or to none
    // (-1), and listeners are notified.
    discard();
    m_current = -1;
    if (!names.empty())
        selectPrinter(0);
    notifyChanged();
}

std::vector<std::string> FakePrinterLayer::printerNames() const
{
    std::vector<std::string> names;
    for (const FakePrinter *printer : visiblePrinters())
        names.push_back(printer->name);
    return names;
}

std::string FakePrinterLayer::portName() const
{
    requirePrinter();
    return current().port;
}

PrinterCapabilities FakePrinterLayer::capabilities() const
{
    requirePrinter();
    return current().capabilities;
}

std::vector<PaperEntry> FakePrinterLayer::paperSizes() const
{
    requirePrinter();
    std::vector<PaperEntry> entries;
    for (const FakePaper &paper : current().papers)
        entries.push_back({ paper.code, paper.name });
    return entries;
}

std::vector<PaperEntry> FakePrinterLayer::bins() const
{
    requirePrinter();
    return current().bins;
}

PrinterMetrics FakePrinterLayer::metrics() const
{
    // current() throws when no printer is selected, and deviceSettings() throws NoInfo when the
    // printer is not usable.
    const FakePrinter &printer = current();
    const PaperSettings device = deviceSettings();
    // Sizes are in hundredths of a millimetre. The printer's own paper list is searched first,
    // then the standard table, and 210 x 297 mm is the last resort.
    int width = 21000;
    int height = 29700;
    const auto it = std::find_if(printer.papers.begin(), printer.papers.end(),
                                 [&](const FakePaper &p) { return p.code == device.paperCode; });
    if (it != printer.papers.end()) {
        width = it->width;
        height = it->height;
    } else if (const StandardPaper *standard = findStandardPaper(device.paperCode)) {
        width = standard->width;
        height = standard->height;
    }
    // The swap comes before conversion, so each resolution applies to the rotated axis.
    if (device.orientation == Orientation::Landscape)
        std::swap(width, height);
    const int widthPx = hundredthsMmToPixels(width, printer.resolutionX);
    const int heightPx = hundredthsMmToPixels(height, printer.resolutionY);
    // One margin applies on every side; the printable size is clamped at 0, e.g. a 100 px width
    // with a 60 px margin gives 0 rather than -20.
    const int margin = printer.marginPx;
    return makePrinterMetrics(printer.resolutionX, printer.resolutionY, widthPx, heightPx, margin,
                              margin, std::max(0, widthPx - 2 * margin),
                              std::max(0, heightPx - 2 * margin));
}

void FakePrinterLayer::beginDocument(std::string_view title)
{
    requirePrinter();
    // Only one document at a time. The job keeps the device settings from this moment, and later
    // writes do not change it.
    if (m_printing)
        throw PrinterError(PrinterErrorKind::General, "a document is already open");
    FakeJob job;
    job.title = std::string(title);
    job.settings = deviceSettings();
    m_jobs.push_back(std::move(job));
    m_canvas.clear();
    m_printing = true;
}

void FakePrinterLayer::newPage()
{
    requirePrinting();
    // Each call stores the canvas as a page; endDocument stores the last one too, so n newPage
    // calls give n + 1 pages even when the last is blank.
    finishPage();
}

void FakePrinterLayer::endDocument()
{
    requirePrinting();
    finishPage();
    m_jobs.back().state = FakeJob::State::Ended;
    m_printing = false;
}

void FakePrinterLayer::abortDocument()
{
    // Does nothing when no document is open; pages already finished stay in the job, only the
    // unfinished canvas is dropped.
    if (!m_printing)
        return;
    m_canvas.clear();
    m_jobs.back().state = FakeJob::State::Aborted;
    m_printing = false;
}

base::Canvas &FakePrinterLayer::canvas()
{
    requirePrinting();
    return m_canvas;
}

bool FakePrinterLayer::hasDeviceMode() const
{
    return m_current >= 0 && current().usable;
}

void FakePrinterLayer::selectPrinter(int index)
{
    m_current = index;
    // Selecting a printer resets the device settings to that printer's defaults.
    m_device = current().defaults;
}

PaperSettings FakePrinterLayer::deviceSettings() const
{
    if (!hasDeviceMode())
        throw PrinterError(PrinterErrorKind::NoInfo, "the printer yields no device mode");
    return m_device;
}

void FakePrinterLayer::writeDeviceSettings(const PaperSettings &settings)
{
    if (!hasDeviceMode())
        throw PrinterError(PrinterErrorKind::NoInfo, "the printer yields no device mode");
    m_device = settings;
    // A non-zero substitute replaces the requested paper, so deviceSettings() can read back a code
    // other than the one written.
    if (current().substitutePaperCode != 0)
        m_device.paperCode = current().substitutePaperCode;
}

bool FakePrinterLayer::showSetupDialog()
{
    ++m_dialogCount;
    // Every call is counted; with no action set the dialog counts as cancelled and returns false.
    return m_dialogAction && m_dialogAction(*this);
}

const FakePrinter &FakePrinterLayer::current() const
{
    requirePrinter();
    // m_current indexes the visible printers, not m_printers; the visible list is rebuilt on each
    // call.
    return *visiblePrinters()[static_cast<std::size_t>(m_current)];
}

std::vector<const FakePrinter *> FakePrinterLayer::visiblePrinters() const
{
    std::vector<const FakePrinter *> visible;
    for (const FakePrinter &printer : m_printers) {
        if (!printer.hidden)
            visible.push_back(&printer);
    }
    return visible;
}

void FakePrinterLayer::requirePrinting() const
{
    if (!m_printing)
        throw PrinterError(PrinterErrorKind::General, "no document is open");
}

void FakePrinterLayer::finishPage()
{
    // A job is always at the back here, because finishPage is only reached while printing, after
    // beginDocument has pushed one.
    m_jobs.back().pages.push_back(m_canvas.lines());
    m_canvas.clear();
}

} // namespace kesta::print
