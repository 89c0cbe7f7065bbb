// The printer layer: the one printer object through which every print, preview and page set-up
// goes. It lists the installed printers, holds the current one, keeps pending paper, paper source
// and orientation changes apart from the printer's device mode until apply(), reports the
// metrics of the device mode and runs print documents on a canvas.
//
// Settings: reads of paper, bin and orientation return the pending value when one is set, else
// the device mode's. apply() writes the pending values into the device mode and clears them;
// discard() and selecting a printer clear them. Metrics and documents use the device mode only.
//
// Documents: beginDocument() -> [newPage()]* -> endDocument() or abortDocument(); canvas() is
// valid while isPrinting().
//
// Printer names, port names, paper and bin names and document titles are UTF-8 (they come from
// and go to the system, not from documents).
#pragma once

#include "base/canvas.hpp"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kesta::print {

enum class PrinterErrorKind {
    General, // the device failed (a document could not be begun, written or ended)
    Range, // a paper or bin index outside its list
    PaperSize, // a paper code the printer does not list
    Bin, // a paper source code the printer does not list
    NoPrinter, // no printer is installed or selected
    NotSupported, // the printer cannot set this (orientation, paper size, paper source)
    NoInfo, // the printer yields no device mode
    IllegalIndex, // a printer index outside the printer list
};

class PrinterError : public std::runtime_error
{
public:
    PrinterError(PrinterErrorKind kind, const std::string &what)
        : std::runtime_error(what), m_kind(kind)
    {
    }
    PrinterErrorKind kind() const { return m_kind; }

private:
    PrinterErrorKind m_kind;
};

// Stored values: 1 portrait, 2 landscape.
enum class Orientation { Portrait = 1, Landscape = 2 };

// One entry of a paper-size or paper-source list.
struct PaperEntry
{
    int code = 0;
    std::string name;
    bool operator==(const PaperEntry &) const = default;
};

struct PrinterCapabilities
{
    bool orientation = false;
    bool paperSize = false;
    bool paperSource = false;
};

// What a device mode holds of the paper.
struct PaperSettings
{
    int paperCode = 0;
    int binCode = 0;
    Orientation orientation = Orientation::Portrait;
    bool operator==(const PaperSettings &) const = default;
};

// Device metrics in the orientation of the device mode. Lengths in hundredths of a millimetre
// are the pixel values × 2540 / resolution of their axis, truncated.
struct PrinterMetrics
{
    int resolutionX = 0; // pixels per inch
    int resolutionY = 0;
    int printableWidthPx = 0;
    int printableHeightPx = 0;
    int printableWidth = 0;
    int printableHeight = 0;
    int pageWidthPx = 0; // the physical page
    int pageHeightPx = 0;
    int pageWidth = 0;
    int pageHeight = 0;
    int offsetXPx = 0; // top-left of the printable area on the physical page
    int offsetYPx = 0;
    int offsetX = 0;
    int offsetY = 0;
};

// px × 2540 / dpi truncated toward zero (0 for a resolution of 0), and
// round(length × dpi / 2540) with halves away from zero.
int pixelsToHundredthsMm(int px, int dpi);
int hundredthsMmToPixels(int length, int dpi);

// Fills the lengths in hundredths of a millimetre from the pixel values.
PrinterMetrics makePrinterMetrics(int dpiX, int dpiY, int pageWidthPx, int pageHeightPx,
                                  int offsetXPx, int offsetYPx, int printableWidthPx,
                                  int printableHeightPx);

class PrinterLayer
{
public:
    virtual ~PrinterLayer() = default;

    // --- printers
    // Names of the non-hidden printers in system order.
    virtual std::vector<std::string> printerNames() const = 0;
    // Index of the current printer in printerNames(), -1 when there is none.
    virtual int printerIndex() const = 0;
    // Makes another printer current with its own default device mode; pending changes are
    // forgotten. IllegalIndex outside the list.
    void setPrinterIndex(int index);
    // True when at least one non-hidden printer is installed.
    bool printerRegistered() const { return !printerNames().empty(); }
    // True when the current printer yields a device mode, lets the paper size be chosen and its
    // current paper is one of its listed sizes. Never throws.
    bool printerUsable() const;
    // Keeps the current printer when usable, else selects the first usable other printer in
    // list order. False when none is usable (the current printer is then selected again).
    bool findUsablePrinter();
    // Where the current printer prints (a queue location or an output file).
    virtual std::string portName() const = 0;
    virtual PrinterCapabilities capabilities() const = 0;

    // --- paper size, paper source, orientation (pending values first)
    virtual std::vector<PaperEntry> paperSizes() const = 0;
    int paperSizeCode() const;
    // PaperSizeError when the current code is not listed.
    int paperSizeIndex() const;
    // Range outside the list.
    void setPaperSizeIndex(int index);
    // PaperSizeError for a code the printer does not list; NotSupported when the paper size
    // cannot be set.
    void setPaperSizeCode(int code);

    virtual std::vector<PaperEntry> bins() const = 0;
    int binCode() const;
    int binIndex() const; // BinError when the current code is not listed
    void setBinIndex(int index);
    void setBinCode(int code);

    Orientation orientation() const;
    bool landscape() const { return orientation() == Orientation::Landscape; }
    void setOrientation(Orientation orientation);

    // Writes pending changes to the device mode (nothing to do when there are none).
    void apply();
    // Forgets pending changes; called when a dialog closes.
    void discard() { m_pending = {}; }
    bool hasPendingChanges() const;

    // --- metrics of the device mode
    virtual PrinterMetrics metrics() const = 0;

    // --- documents
    // General when the device refuses the document; the job prints with the device mode.
    virtual void beginDocument(std::string_view title) = 0;
    virtual void newPage() = 0;
    virtual void endDocument() = 0;
    // Ends the job without printing it, as far as the device allows.
    virtual void abortDocument() = 0;
    virtual bool isPrinting() const = 0;
    // The canvas of the current page, in device pixels with the origin at the top-left of the
    // printable area. Only while printing.
    virtual base::Canvas &canvas() = 0;

    // --- set-up
    // Shows the platform's printer set-up dialog for the current printer. On OK the pending
    // settings are refreshed from the (possibly changed) device mode and the change event is
    // raised.
    bool execSetupDialog();
    // The change event, raised after the printer set-up has changed (set-up dialog, or the
    // system's printer list lost the current printer).
    void setChangeHandler(std::function<void()> handler) { m_onChange = std::move(handler); }

protected:
    // False when the current printer yields no device mode (the printer is broken or offline).
    virtual bool hasDeviceMode() const = 0;
    // Called with a valid index; loads that printer's default device mode.
    virtual void selectPrinter(int index) = 0;
    // NoInfo when there is no device mode.
    virtual PaperSettings deviceSettings() const = 0;
    virtual void writeDeviceSettings(const PaperSettings &settings) = 0;
    // Shows the dialog; true on OK.
    virtual bool showSetupDialog() = 0;

    // NoPrinter when no printer is current.
    void requirePrinter() const;
    void notifyChanged();

private:
    struct Pending
    {
        std::optional<int> paperCode;
        std::optional<int> binCode;
        std::optional<Orientation> orientation;
    };

    Pending m_pending;
    std::function<void()> m_onChange;
};

} // namespace kesta::print
