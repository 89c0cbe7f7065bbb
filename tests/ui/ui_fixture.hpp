// Shared pieces of the Qt tests: a temporary program folder, a fake document window, and a
// main window wired to scripted messages, a fake printer and a fixed clock.
#pragma once

#include "base/clock.hpp"
#include "base/messages.hpp"
#include "print/fake_printer_layer.hpp"
#include "ui/document_window.hpp"
#include "ui/main_window.hpp"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace kesta::ui::test {

inline std::filesystem::path toPath(const QString &path)
{
    return std::filesystem::path(path.toStdString());
}

inline void writeBytes(const std::filesystem::path &path, const std::string &bytes)
{
    std::filesystem::create_directories(path.parent_path());
    // The output is binary so that bytes are written unchanged. Parent folders are created first
    // and any existing file is truncated.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string readBytes(const std::filesystem::path &path)
{
    // A missing or unreadable file gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FakeDocumentWindow : public DocumentWindow
{
public:
    explicit FakeDocumentWindow(QString caption, bool agreeToClose = true)
        : m_caption(std::move(caption)), agree(agreeToClose)
    {
    }

    void endEditing() override { ++endEditingCalls; }
    // Records each call and, when a log is attached, appends the caption. A log shared by several
    // windows therefore shows the order in which they were asked. The answer is the fixed agree
    // value.
    bool queryClose(bool endingSession) override
    {
        asked.push_back(endingSession);
        if (log)
            log->push_back(m_caption);
        return agree;
    }
    void applySheetSettings(bool cycle, bool gridLines) override
    {
        applied.emplace_back(cycle, gridLines);
    }
    QString caption() const override { return m_caption; }
    std::filesystem::path workFolder() const override { return {}; }
    OpenMode openMode() const override { return OpenMode::Normal; }
    QWidget *widget() override { return nullptr; }

    QString m_caption;
    bool agree;
    int endEditingCalls = 0;
    std::vector<bool> asked;
    std::vector<std::pair<bool, bool>> applied;
    // This pointer is not owned. The vector must outlive every call to queryClose.
    std::vector<QString> *log = nullptr;
};

// A main window on a fresh program folder (or a given one).
struct MainWindowFixture
{
    explicit MainWindowFixture(std::filesystem::path folder = {})
        : printer({print::FakePrinter::standard("Office")}),
          clock(base::DateTime { 2025, 3, 1, 9, 15, 0, 0 })
    {
        // Without a given folder, the program folder is a "Kesta" subfolder of the temporary
        // directory. It is not created here.
        programFolder = folder.empty() ? toPath(temp.path()) / "Kesta" : folder;
    }

    // Replaces any earlier window. The context points into this fixture, so the fixture must
    // outlive the window. Declaring window last makes it the first member destroyed.
    MainWindow &create(QStringList documents = {})
    {
        MainWindow::Context context;
        context.programFolder = programFolder;
        context.documents = std::move(documents);
        context.messages = &messages;
        context.printer = &printer;
        context.clock = &clock;
        window = std::make_unique<MainWindow>(std::move(context));
        return *window;
    }

    QTemporaryDir temp;
    std::filesystem::path programFolder;
    base::ScriptedMessages messages;
    print::FakePrinterLayer printer;
    base::FixedClock clock;
    std::unique_ptr<MainWindow> window;
};

// Runs `action` on the active modal dialog once it is shown (for code that calls exec()).
inline void whenModalShown(std::function<void(QWidget *)> action)
{
    // The timer has no parent and polls every 10 ms. It is deleted only after a modal widget has
    // appeared.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            // The timer is stopped before action runs. A nested event loop inside the action then
            // cannot fire the timer again and repeat the action.
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}

} // namespace kesta::ui::test
