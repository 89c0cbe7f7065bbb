// The printer layer over Qt's printing (CUPS queues and the built-in PDF printer).
#include "ui/qt_printer_layer.hpp"

#include "print/paper_sizes.hpp"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kesta::ui {

namespace {

using print::PrinterError;
using print::PrinterErrorKind;

// selectPrinter gives the PDF printer this resolution, and metrics() turn its page size into
// pixels with it.
constexpr int kPdfResolution = 600;

QString pdfName()
{
    // This is the QString form of the UTF-8 name. It is stored as the PDF entry's name in
    // readEntries().
    return QString::fromUtf8(kPdfPrinterName.data(), qsizetype(kPdfPrinterName.size()));
}

// Paper source code as stored (the platform's bin numbers) for Qt's paper source.
int binCodeOf(QPrinter::PaperSource source)
{
    // Cassette and FormSource get the fixed codes 14 and 15. CustomSource and MaxPageSource give
    // 0. Every other source is its enum value plus one, so Upper/OnlyOne (0) becomes 1 and Lower
    // (1) becomes 2.
    switch (source) {
    case QPrinter::Cassette:
        return 14;
    case QPrinter::FormSource:
        return 15;
    case QPrinter::CustomSource:
    case QPrinter::MaxPageSource:
        return 0;
    default:
        return int(source) + 1;
    }
}

// A length in the page size's own units as device pixels, rounded.
int toPixels(qreal value, QPageSize::Unit unit, int dpi)
{
    // Every unit is converted to inches and then scaled by dpi. A didot point is taken as 0.376 mm
    // and a cicero as 4.512 mm. For example, 210 mm at 600 dpi is 210 / 25.4 * 600 = 4960.6, which
    // rounds to 4961.
    qreal inches = value;
    switch (unit) {
    case QPageSize::Millimeter:
        inches = value / 25.4;
        break;
    case QPageSize::Point:
        inches = value / 72.0;
        break;
    case QPageSize::Inch:
        break;
    case QPageSize::Pica:
        inches = value / 6.0;
        break;
    case QPageSize::Didot:
        inches = value * 0.376 / 25.4;
        break;
    case QPageSize::Cicero:
        inches = value * 4.512 / 25.4;
        break;
    }
    return int(std::lround(inches * dpi));
}

} // namespace

// The entry list is built in the initializer, before the body runs, because defaultIndex() and
// selectPrinter() index into it.
QtPrinterLayer::QtPrinterLayer() : m_entries(readEntries())
{
    selectPrinter(defaultIndex());
}

QtPrinterLayer::~QtPrinterLayer()
{
    // A job still open when the program ends is not printed.
    abortDocument();
}

void QtPrinterLayer::refresh()
{
    // The QPrinter being painted on must not be replaced in the middle of a job.
    if (isPrinting())
        return;
    // This takes a copy, not a reference, because m_entries is replaced on the next line. Entries
    // are matched by both the PDF flag and the name, so a queue that happens to share the PDF
    // printer's name is not taken for it. When the printer is found, only its index moves and
    // m_printer keeps its settings.
    const Entry previous = currentEntry();
    m_entries = readEntries();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].pdf == previous.pdf && m_entries[i].name == previous.name) {
            m_current = int(i);
            return;
        }
    }
    // Only when the current printer has vanished is its state discarded and the default selected.
    discard();
    selectPrinter(defaultIndex());
    notifyChanged();
}

void QtPrinterLayer::setOutputFileName(const QString &path)
{
    // The path is kept even while a queue is current. selectPrinter() applies it when the PDF
    // printer is chosen later.
    m_pdfPath = path;
    if (isPdfPrinter())
        m_printer->setOutputFileName(path);
}

bool QtPrinterLayer::isPdfPrinter() const
{
    return currentEntry().pdf;
}

std::vector<std::string> QtPrinterLayer::printerNames() const
{
    std::vector<std::string> names;
    names.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        names.push_back(entry.name.toStdString());
    return names;
}

std::string QtPrinterLayer::portName() const
{
    const Entry &entry = currentEntry();
    // The PDF printer reports its file, or "FILE:" while no path is set. A queue reports the
    // location its QPrinterInfo gives.
    if (entry.pdf)
        return m_pdfPath.isEmpty() ? std::string("FILE:") : m_pdfPath.toStdString();
    return entry.info.location().toStdString();
}

print::PrinterCapabilities QtPrinterLayer::capabilities() const
{
    const Entry &entry = currentEntry();
    // For a queue, the second value holds only when papers() finds at least one size that has a
    // code.
    if (entry.pdf)
        return { true, true, false };
    return { true, !papers().empty(), false };
}

std::vector<print::PaperEntry> QtPrinterLayer::paperSizes() const
{
    std::vector<print::PaperEntry> entries;
    for (const Paper &paper : papers())
        entries.push_back({ paper.code, paper.name.toStdString() });
    return entries;
}

std::vector<print::PaperEntry> QtPrinterLayer::bins() const
{
    // This is called only for its check that a printer is current. The list is empty because no
    // paper sources are listed.
    currentEntry();
    return {};
}

print::PrinterMetrics QtPrinterLayer::metrics() const
{
    // This is called only for its check that a printer is current, before m_printer is used.
    currentEntry();
    const QPageLayout layout = m_printer->pageLayout();
    const int dpi = m_printer->resolution();
    // From the size as defined (210 x 297 mm), not Qt's whole-point size, so that A4 at 600 dpi
    // is 4961 x 7016 pixels as on other systems. Qt's PDF page is the whole-point size (595 x
    // 842), up to 3 pixels smaller; that sliver lies inside every sheet's margins.
    const QPageSize size = layout.pageSize();
    const QSizeF defined = size.definitionSize();
    int width = toPixels(defined.width(), size.definitionUnits(), dpi);
    int height = toPixels(defined.height(), size.definitionUnits(), dpi);
    // The defined size is portrait, so landscape swaps it. For example, A4 at 600 dpi becomes 7016
    // x 4961.
    if (layout.orientation() == QPageLayout::Landscape)
        std::swap(width, height);
    QMargins margins;
    // In full-page mode (the PDF printer always sets it) the margins stay zero, so the printable
    // area is the whole sheet. Otherwise each side's margin is taken off, and a negative printable
    // size is clamped to 0.
    if (layout.mode() != QPageLayout::FullPageMode && !m_printer->fullPage())
        margins = layout.marginsPixels(dpi);
    return print::makePrinterMetrics(dpi, dpi, width, height, margins.left(), margins.top(),
                                     std::max(0, width - margins.left() - margins.right()),
                                     std::max(0, height - margins.top() - margins.bottom()));
}

void QtPrinterLayer::beginDocument(std::string_view title)
{
    // Asking for the entry first means a missing printer fails before any state is touched.
    const Entry &entry = currentEntry();
    if (isPrinting())
        throw PrinterError(PrinterErrorKind::General, "a document is already open");
    if (entry.pdf) {
        if (m_pdfPath.isEmpty())
            throw PrinterError(PrinterErrorKind::General, "no output file is set for PDF");
        // This sets the current path again, whatever the dialog or earlier calls left on
        // m_printer.
        m_printer->setOutputFileName(m_pdfPath);
    }
    m_printer->setDocName(QString::fromUtf8(title.data(), qsizetype(title.size())));
    // The painter stays local until begin() succeeds. If the printer refuses, m_painter stays
    // empty and isPrinting() stays false.
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(m_printer.get()))
        throw PrinterError(PrinterErrorKind::General,
                           "the printer refused the document: " + entry.name.toStdString());
    m_painter = std::move(painter);
    // The canvas wraps the painter. endDocument() and closePainter() therefore destroy it before
    // the painter.
    m_canvas = std::make_unique<QtCanvas>(*m_painter);
}

void QtPrinterLayer::newPage()
{
    requirePrinting();
    if (!m_printer->newPage())
        throw PrinterError(PrinterErrorKind::General, "the printer refused a new page");
}

void QtPrinterLayer::endDocument()
{
    requirePrinting();
    // The canvas goes first because it refers to the painter. The painter is released even when
    // end() fails, so a failed end still leaves no document open.
    m_canvas.reset();
    const bool ended = m_painter->end();
    m_painter.reset();
    if (!ended)
        throw PrinterError(PrinterErrorKind::General, "the document could not be finished");
}

void QtPrinterLayer::abortDocument()
{
    if (!isPrinting())
        return;
    // The printer is aborted before the painter is ended. closePainter() ignores end()'s result.
    m_printer->abort();
    closePainter();
    // The PDF engine cannot abort and writes the file on end: an aborted job leaves no output.
    if (currentEntry().pdf)
        QFile::remove(m_pdfPath);
}

bool QtPrinterLayer::isPrinting() const
{
    // A painter that has ended, or failed to begin, counts as not printing.
    return m_painter && m_painter->isActive();
}

base::Canvas &QtPrinterLayer::canvas()
{
    requirePrinting();
    return *m_canvas;
}

bool QtPrinterLayer::hasDeviceMode() const
{
    // A negative index means no printer is current. The answer is false without touching the entry
    // list. A queue has a device mode only when its QPrinterInfo is not null.
    if (m_current < 0)
        return false;
    const Entry &entry = currentEntry();
    return entry.pdf || !entry.info.isNull();
}

void QtPrinterLayer::selectPrinter(int index)
{
    // Any open job is aborted first because the QPrinter it paints on is replaced below.
    abortDocument();
    m_current = index;
    if (index < 0) {
        m_printer.reset();
        return;
    }
    const Entry &entry = currentEntry();
    if (entry.pdf) {
        // The PDF printer is rebuilt with fixed settings each time it is selected: 600 dpi, full
        // page, A4 portrait. Paper chosen earlier is lost, which is why showSetupDialog() copies
        // it over afterwards. A queue starts from a QPrinter built on its QPrinterInfo.
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setResolution(kPdfResolution);
        m_printer->setFullPage(true);
        m_printer->setPageSize(QPageSize(QPageSize::A4));
        m_printer->setPageOrientation(QPageLayout::Portrait);
        m_printer->setOutputFileName(m_pdfPath);
    } else {
        m_printer = std::make_unique<QPrinter>(entry.info, QPrinter::HighResolution);
    }
}

print::PaperSettings QtPrinterLayer::deviceSettings() const
{
    if (!hasDeviceMode())
        throw PrinterError(PrinterErrorKind::NoInfo, "the printer yields no device mode");
    const QPageLayout layout = m_printer->pageLayout();
    print::PaperSettings settings;
    settings.paperCode = layout.pageSize().windowsId();
    settings.binCode = binCodeOf(m_printer->paperSource());
    settings.orientation = layout.orientation() == QPageLayout::Landscape
            ? print::Orientation::Landscape
            : print::Orientation::Portrait;
    return settings;
}

void QtPrinterLayer::writeDeviceSettings(const print::PaperSettings &settings)
{
    if (!hasDeviceMode())
        throw PrinterError(PrinterErrorKind::NoInfo, "the printer yields no device mode");
    // Only codes that papers() offers are accepted. An unknown code, or a size that setPageSize()
    // refuses, throws PaperSize before the orientation is changed.
    const auto list = papers();
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const Paper &p) { return p.code == settings.paperCode; });
    if (it == list.end() || !m_printer->setPageSize(it->size))
        throw PrinterError(PrinterErrorKind::PaperSize,
                           "the printer refused paper code " + std::to_string(settings.paperCode));
    m_printer->setPageOrientation(settings.orientation == print::Orientation::Landscape
                                          ? QPageLayout::Landscape
                                          : QPageLayout::Portrait);
}

bool QtPrinterLayer::showSetupDialog()
{
    // The dialog may switch m_printer's output, so the PDF state is read before it opens.
    const bool wasPdf = isPdfPrinter();
    QPrintDialog dialog(m_printer.get(), m_dialogParent.data());
    // A set-up dialog: the printer and its paper, not what to print. Printing to a file is
    // the PDF printer's business, offered only while it is current.
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintShowPageSize;
    if (wasPdf)
        options |= QAbstractPrintDialog::PrintToFile;
    dialog.setOptions(options);
    if (dialog.exec() != QDialog::Accepted)
        return false;

    // The accepted dialog is mapped back to an entry. PDF output means the last entry. Otherwise
    // the entry is the queue whose name matches the dialog's printer. A name no entry has leaves
    // -1, and the dialog's edits then stay on m_printer as they are.
    const bool pdf = m_printer->outputFormat() == QPrinter::PdfFormat;
    int index = pdf ? pdfIndex() : -1;
    for (std::size_t i = 0; !pdf && i < m_entries.size(); ++i) {
        if (!m_entries[i].pdf && m_entries[i].name == m_printer->printerName())
            index = int(i);
    }
    // A file chosen in the dialog becomes the PDF path. An empty one keeps the old path.
    if (pdf && !m_printer->outputFileName().isEmpty())
        m_pdfPath = m_printer->outputFileName();
    // If the same queue is still current, the dialog has already edited its QPrinter. The PDF
    // printer always goes through selectPrinter() to get its fixed resolution and full page back.
    if (index < 0 || (index == m_current && !pdf))
        return true;

    // Another printer (or the PDF printer, which keeps its fixed resolution and full page):
    // start from its own device mode and carry the chosen paper over when it is offered.
    const QPageLayout chosen = m_printer->pageLayout();
    selectPrinter(index);
    for (const Paper &paper : papers()) {
        if (paper.code == chosen.pageSize().windowsId())
            m_printer->setPageSize(paper.size);
    }
    m_printer->setPageOrientation(chosen.orientation());
    return true;
}

std::vector<QtPrinterLayer::Entry> QtPrinterLayer::readEntries()
{
    std::vector<Entry> entries;
    // Queues come in Qt's order and the PDF printer is appended last, which is the position
    // pdfIndex() relies on.
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    for (const QPrinterInfo &info : printers)
        entries.push_back({ info.printerName(), false, info });
    entries.push_back({ pdfName(), true, QPrinterInfo() });
    return entries;
}

int QtPrinterLayer::defaultIndex() const
{
    // Only queue entries can match the system default. If none matches, index 0 is used.
    const QString name = QPrinterInfo::defaultPrinterName();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (!m_entries[i].pdf && m_entries[i].name == name)
            return int(i);
    }
    return 0; // the first queue, or the PDF printer when there is none
}

const QtPrinterLayer::Entry &QtPrinterLayer::currentEntry() const
{
    requirePrinter();
    // m_current is used as the index only after requirePrinter()'s check.
    return m_entries[std::size_t(m_current)];
}

std::vector<QtPrinterLayer::Paper> QtPrinterLayer::papers() const
{
    const Entry &entry = currentEntry();
    std::vector<Paper> list;
    if (entry.pdf) {
        // The PDF printer offers the standard papers. Each QPageSize is built from the paper's
        // code through QPageSize::id.
        for (const print::StandardPaper &paper : print::standardPapers()) {
            list.push_back({ paper.code,
                             QString::fromUtf8(paper.name.data(), qsizetype(paper.name.size())),
                             QPageSize(QPageSize::id(paper.code)) });
        }
        return list;
    }
    // Sizes without a platform code cannot be stored; of sizes sharing a code the first wins.
    for (const QPageSize &size : entry.info.supportedPageSizes()) {
        const int code = size.windowsId();
        // Codes of zero or below are skipped. For example, if a queue reports two sizes with code
        // 9, only the first is listed.
        if (code <= 0)
            continue;
        const bool seen = std::any_of(list.begin(), list.end(),
                                      [code](const Paper &p) { return p.code == code; });
        if (!seen)
            list.push_back({ code, size.name(), size });
    }
    return list;
}

void QtPrinterLayer::requirePrinting() const
{
    if (!isPrinting())
        throw PrinterError(PrinterErrorKind::General, "no document is open");
}

void QtPrinterLayer::closePainter()
{
    m_canvas.reset();
    // end() is called only on an active painter. abortDocument() reaches here after the printer's
    // abort() and does not look at the result.
    if (m_painter && m_painter->isActive())
        m_painter->end();
    m_painter.reset();
}

} // namespace kesta::ui
