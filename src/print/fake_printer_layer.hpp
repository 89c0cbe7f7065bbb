// A printer layer over configured, imaginary printers, for tests of page set-up and printing:
// printers with names, ports, papers, paper sources, resolution and margins, usable or not.
// Every document is recorded as a job whose pages hold the lines of a RecordingCanvas.
#pragma once

#include "print/printer_layer.hpp"

#include <functional>
#include <string>
#include <vector>

namespace kesta::print {

struct FakePaper
{
    int code = 0;
    std::string name;
    int width = 0; // hundredths of a millimetre, portrait
    int height = 0;
};

struct FakePrinter
{
    std::string name;
    std::string port;
    std::vector<FakePaper> papers;
    std::vector<PaperEntry> bins;
    PrinterCapabilities capabilities { true, true, true };
    PaperSettings defaults { 9, 0, Orientation::Portrait }; // the default device mode
    int resolutionX = 600;
    int resolutionY = 600;
    int marginPx = 0; // unprintable border on every side
    bool hidden = false; // left out of the printer list
    bool usable = true; // false: the printer yields no device mode
    // When not 0, writing the device mode replaces the paper by this code, as some drivers do.
    int substitutePaperCode = 0;

    // A printer offering the standard papers, two paper sources (1 and 4), A4 portrait.
    static FakePrinter standard(std::string name, std::string port = "LPT1:");
};

struct FakeJob
{
    enum class State { Open, Ended, Aborted };
    std::string title;
    PaperSettings settings; // the device mode the job printed with
    std::vector<std::vector<std::string>> pages; // RecordingCanvas lines of each finished page
    State state = State::Open;
};

class FakePrinterLayer : public PrinterLayer
{
public:
    // The current printer is the first listed one (none when the list is empty).
    explicit FakePrinterLayer(std::vector<FakePrinter> printers = {});

    // Replaces the installed printers, as a change of the system's printer list does: the
    // current printer stays current when it is still listed (keeping its device mode), else the
    // first listed printer becomes current and the change event is raised.
    void setPrinters(std::vector<FakePrinter> printers);
    // What the set-up dialog does: the function may change the layer (as a user would) and
    // returns true for OK. Without one the dialog is cancelled.
    void setSetupDialogAction(std::function<bool(FakePrinterLayer &)> action)
    {
        m_dialogAction = std::move(action);
    }
    // Sets the device mode directly, as the platform dialog would.
    void setDeviceSettings(const PaperSettings &settings) { m_device = settings; }

    const std::vector<FakeJob> &jobs() const { return m_jobs; }
    int setupDialogCount() const { return m_dialogCount; }

    std::vector<std::string> printerNames() const override;
    int printerIndex() const override { return m_current; }
    std::string portName() const override;
    PrinterCapabilities capabilities() const override;
    std::vector<PaperEntry> paperSizes() const override;
    std::vector<PaperEntry> bins() const override;
    PrinterMetrics metrics() const override;

    void beginDocument(std::string_view title) override;
    void newPage() override;
    void endDocument() override;
    void abortDocument() override;
    bool isPrinting() const override { return m_printing; }
    base::Canvas &canvas() override;

protected:
    bool hasDeviceMode() const override;
    void selectPrinter(int index) override;
    PaperSettings deviceSettings() const override;
    void writeDeviceSettings(const PaperSettings &settings) override;
    bool showSetupDialog() override;

private:
    const FakePrinter &current() const;
    std::vector<const FakePrinter *> visiblePrinters() const;
    void requirePrinting() const;
    void finishPage();

    std::vector<FakePrinter> m_printers;
    int m_current = -1; // index among the visible printers
    PaperSettings m_device;
    std::function<bool(FakePrinterLayer &)> m_dialogAction;
    int m_dialogCount = 0;
    base::RecordingCanvas m_canvas;
    std::vector<FakeJob> m_jobs;
    bool m_printing = false;
};

} // namespace kesta::print
