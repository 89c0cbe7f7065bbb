// The main window: an MDI frame holding the document windows, with the menu bar, the status
// bar and its progress bar. It owns the system settings, the settings file, the workspace and
// the list of open documents for the whole run.
//
// Life: constructed (start-up steps, in order) -> first show queues the start-up message ->
// start-up message (printer defaults, command-line document) -> idle -> close requested ->
// every document window asked, last first -> settings written -> closed.
#pragma once

#include "base/clock.hpp"
#include "base/messages.hpp"
#include "print/printer_layer.hpp"
#include "shell/document_registry.hpp"
#include "shell/progress_model.hpp"
#include "shell/settings.hpp"
#include "shell/system_ctrl.hpp"
#include "shell/workspace.hpp"

#include <QMainWindow>
#include <QStringList>

#include <filesystem>
#include <vector>

class QLabel;
class QMdiArea;
class QProgressBar;

namespace kesta::ui {

class DocumentWindow;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    struct Context
    {
        std::filesystem::path programFolder;
        std::filesystem::path executablePath;
        std::filesystem::path xdgDataHome; // where the file type is registered
        QStringList documents; // absolute paths from the command line, first one opened
        base::MessageService *messages = nullptr;
        print::PrinterLayer *printer = nullptr;
        const base::Clock *clock = nullptr;
        bool quitAfterStartup = false; // prints "shown" and "started", then closes
    };

    explicit MainWindow(Context context, QWidget *parent = nullptr);
    ~MainWindow() override;

    static QString title() { return QStringLiteral("Ruvo's Kesta 集計ボックス"); }

    shell::SystemCtrl &systemCtrl() { return m_systemCtrl; }
    shell::Settings &settings() { return m_settings; }
    shell::Workspace &workspace() { return m_workspace; }
    shell::ProgressModel &progress() { return m_progress; }
    shell::DocumentRegistry &documentRegistry() { return m_registry; }
    base::MessageService &messageService() { return *m_context.messages; }

    std::filesystem::path lastFolder() const { return m_lastFolder; }
    void setLastFolder(const std::filesystem::path &folder) { m_lastFolder = folder; }
    // The folder file dialogs start in: the data folder when configured, else lastFolder.
    std::filesystem::path dialogFolder() const;

    // The default printer's paper and orientation, remembered after start-up and whenever the
    // printer set-up changes.
    int defaultPaper() const { return m_defaultPaper; }
    int defaultOrientation() const { return m_defaultOrientation; }

    // Opens a document in a new document window. Not yet built: the document layer arrives
    // later; this records the request and reports failure.
    bool openDocument(const QString &path, const std::filesystem::path &preparedFolder = {});
    const QStringList &openRequests() const { return m_openRequests; }

    // Document windows, in MDI order (first created first). The main window does not own
    // them; a window that agrees to close is removed and its widget deleted.
    void addDocumentWindow(DocumentWindow *window);
    void removeDocumentWindow(DocumentWindow *window);
    const std::vector<DocumentWindow *> &documentWindows() const { return m_documents; }
    DocumentWindow *activeDocumentWindow() const;

    bool endingSession() const { return m_endingSession; }
    // The desktop session or a signal ends the program: document windows ask Yes/No only and
    // cannot stop the close.
    void endSession();

    // The settings dialogs of the settings menu (public so tests can drive them).
    void showSystemSettings();
    void showNameMaster();

signals:
    void startupFinished();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createActions();
    void createStatusBar();
    void startupMessage();
    void readPrinterDefaults();
    void showProgressView(int position, bool visible);

    Context m_context;
    shell::SystemCtrl m_systemCtrl;
    shell::Settings m_settings;
    shell::Workspace m_workspace;
    shell::ProgressModel m_progress;
    shell::DocumentRegistry m_registry;
    std::filesystem::path m_lastFolder;
    std::vector<DocumentWindow *> m_documents;
    QStringList m_openRequests;
    int m_defaultPaper = 0;
    int m_defaultOrientation = 0;
    bool m_firstShowDone = false;
    bool m_endingSession = false;
    bool m_closeRefused = false;
    bool m_closeAllowed = false;

    QMdiArea *m_mdiArea = nullptr;
    QLabel *m_hintLabel = nullptr;
    QProgressBar *m_progressBar = nullptr;
};

} // namespace kesta::ui
