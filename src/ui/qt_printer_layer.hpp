// The printer layer over Qt's printing: the CUPS queues in system order, then the built-in PDF
// printer "PDFファイルへ出力", which is always listed so that printing works on a machine without
// printers. The device mode of the current printer is our own QPrinter: settings never reach
// the queue's CUPS defaults, only the jobs we send.
//
// The PDF printer prints at 600 dpi on the whole page (no margins) in the seven standard sizes,
// either orientation, with no paper sources, into the file set with setOutputFileName().
// CUPS queues offer the paper sizes they report; Qt lists no paper sources for them.
#pragma once

#include "print/printer_layer.hpp"
#include "ui/qt_canvas.hpp"

#include <QPageSize>
#include <QPointer>
#include <QPrinterInfo>
#include <QString>
#include <QWidget>

#include <memory>
#include <string_view>
#include <vector>

class QPainter;
class QPrinter;

namespace kesta::ui {

// The name of the built-in PDF printer (UTF-8).
inline constexpr std::string_view kPdfPrinterName = "PDFファイルへ出力";

class QtPrinterLayer : public print::PrinterLayer
{
public:
    // Reads the printer list; the system's default queue is current, else the first queue,
    // else the PDF printer.
    QtPrinterLayer();
    ~QtPrinterLayer() override;

    // Re-reads the system's printer list. When the current printer is gone, the default one
    // becomes current and the change event is raised. Ignored while a document is open.
    void refresh();
    // The parent of the set-up dialog.
    void setDialogParent(QWidget *parent) { m_dialogParent = parent; }
    // Where the PDF printer writes; beginDocument() on the PDF printer refuses an empty path.
    void setOutputFileName(const QString &path);
    QString outputFileName() const { return m_pdfPath; }
    // True when the current printer is the built-in PDF printer.
    bool isPdfPrinter() const;

    std::vector<std::string> printerNames() const override;
    int printerIndex() const override { return m_current; }
    std::string portName() const override;
    print::PrinterCapabilities capabilities() const override;
    std::vector<print::PaperEntry> paperSizes() const override;
    std::vector<print::PaperEntry> bins() const override;
    print::PrinterMetrics metrics() const override;

    void beginDocument(std::string_view title) override;
    void newPage() override;
    void endDocument() override;
    void abortDocument() override;
    bool isPrinting() const override;
    base::Canvas &canvas() override;

protected:
    bool hasDeviceMode() const override;
    void selectPrinter(int index) override;
    print::PaperSettings deviceSettings() const override;
    void writeDeviceSettings(const print::PaperSettings &settings) override;
    bool showSetupDialog() override;

private:
    struct Entry
    {
        QString name;
        bool pdf = false;
        QPrinterInfo info; // null for the PDF printer
    };
    struct Paper
    {
        int code;
        QString name;
        QPageSize size;
    };

    static std::vector<Entry> readEntries();
    int defaultIndex() const;
    int pdfIndex() const { return static_cast<int>(m_entries.size()) - 1; }
    const Entry &currentEntry() const;
    // The sizes the current printer offers, one per paper code.
    std::vector<Paper> papers() const;
    void requirePrinting() const;
    void closePainter();

    std::vector<Entry> m_entries;
    int m_current = -1;
    std::unique_ptr<QPrinter> m_printer; // the device mode of the current printer
    std::unique_ptr<QPainter> m_painter; // while a document is open
    std::unique_ptr<QtCanvas> m_canvas;
    QString m_pdfPath;
    QPointer<QWidget> m_dialogParent;
};

} // namespace kesta::ui
