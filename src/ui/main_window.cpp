// The main window: start-up steps, status bar, settings menu and the close sequence.
#include "ui/main_window.hpp"

#include "shell/file_type.hpp"
#include "shell/program_folder.hpp"
#include "ui/document_window.hpp"
#include "ui/name_master_dialog.hpp"
#include "ui/system_settings_dialog.hpp"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>

#include <cstdio>

namespace kesta::ui {
namespace {

constexpr int kHintPanelWidth = 180;

} // namespace

MainWindow::MainWindow(Context context, QWidget *parent)
    : QMainWindow(parent), m_context(std::move(context)), m_workspace(m_context.programFolder)
{
    // Widgets and actions come first, then the program folder is prepared, settings are loaded,
    // and old work folders are cleaned last.
    setWindowTitle(title());
    setWindowIcon(QIcon::fromTheme(QStringLiteral("kestadsk")));
    m_mdiArea = new QMdiArea(this);
    setCentralWidget(m_mdiArea);
    createActions();
    createStatusBar();
    resize(1024, 720);

    // A new program folder is laid out first so that the settings read below can persist.
    shell::prepareProgramFolder(m_context.programFolder);

    // System settings come from the prepared folder; the separate settings file supplies the last
    // folder used.
    m_systemCtrl.setProgramFolder(m_context.programFolder);
    m_systemCtrl.load();

    m_settings = shell::Settings::load(shell::settingsFilePath(m_context.programFolder));
    m_lastFolder = m_settings.lastFolder(m_context.programFolder);

    // File-type registration is skipped when either the executable path or the data home is empty.
    if (!m_context.executablePath.empty() && !m_context.xdgDataHome.empty())
        shell::registerFileType(m_context.executablePath, m_context.xdgDataHome);

    // The printer layer calls readPrinterDefaults after each set-up change; the destructor removes
    // this handler because it captures this.
    if (m_context.printer)
        m_context.printer->setChangeHandler([this] { readPrinterDefaults(); });

    // Dereferences the context clock, so a window cannot be built without one.
    m_workspace.cleanWorkFolders(*m_context.clock);
}

MainWindow::~MainWindow()
{
    // Cleared so the printer layer cannot call into a destroyed window.
    if (m_context.printer)
        m_context.printer->setChangeHandler({});
}

void MainWindow::createActions()
{
    QMenu *fileMenu = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    QAction *exitAction = fileMenu->addAction(QStringLiteral("終了(&X)"));
    exitAction->setStatusTip(QStringLiteral("アプリケーションを終了します"));
    // Exit goes through close(), so the same closeEvent sequence runs as for the window's own
    // close button.
    connect(exitAction, &QAction::triggered, this, &QWidget::close);

    QMenu *settingsMenu = menuBar()->addMenu(QStringLiteral("設定(&S)"));
    QAction *nameAction = settingsMenu->addAction(QStringLiteral("名称マスタ設定(&N)..."));
    nameAction->setStatusTip(QStringLiteral("名称マスタを設定します"));
    connect(nameAction, &QAction::triggered, this, &MainWindow::showNameMaster);
    QAction *envAction = settingsMenu->addAction(QStringLiteral("システム環境設定(&E)..."));
    envAction->setStatusTip(QStringLiteral("システム環境を設定します"));
    connect(envAction, &QAction::triggered, this, &MainWindow::showSystemSettings);
}

void MainWindow::createStatusBar()
{
    // Panel 0 shows hints; the progress bar lies over it while an operation runs.
    auto *panel = new QWidget(this);
    // The panel has no layout: the label and the bar sit at fixed positions in it, the bar 2 px
    // lower and 16 px tall, overlapping the label.
    panel->setFixedWidth(kHintPanelWidth);
    m_hintLabel = new QLabel(panel);
    m_hintLabel->setGeometry(0, 0, kHintPanelWidth, 20);
    m_progressBar = new QProgressBar(panel);
    m_progressBar->setGeometry(0, 2, kHintPanelWidth, 16);
    m_progressBar->setTextVisible(false);
    m_progressBar->setRange(0, m_progress.maximum());
    m_progressBar->hide();
    panel->setMinimumHeight(20);
    statusBar()->addWidget(panel);
    // A stretching empty widget takes the rest of the status bar.
    statusBar()->addWidget(new QWidget(this), 1);
    // m_progress drives the bar only through this callback.
    m_progress.setView([this](int position, bool visible) { showProgressView(position, visible); });
}

void MainWindow::showProgressView(int position, bool visible)
{
    // The maximum is read again on every call, so a changed maximum is shown.
    m_progressBar->setMaximum(m_progress.maximum());
    m_progressBar->setValue(position);
    m_progressBar->setVisible(visible);
    m_hintLabel->setVisible(!visible);
    // repaint() draws the bar immediately instead of scheduling a paint for the event loop.
    if (visible)
        m_progressBar->repaint();
}

bool MainWindow::event(QEvent *event)
{
    // Status tips from the menu actions go to the hint label, not the status bar's own message,
    // and the event is consumed.
    if (event->type() == QEvent::StatusTip) {
        m_hintLabel->setText(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_firstShowDone)
        return;
    // Set before queueing, so a later show (after restoring the window) does not repeat start-up.
    m_firstShowDone = true;
    // The rest of start-up runs once the window is on screen.
    QMetaObject::invokeMethod(this, &MainWindow::startupMessage, Qt::QueuedConnection);
}

void MainWindow::startupMessage()
{
    // With --quit-after-startup, "shown" and "started" are printed around the start-up steps and
    // the window then closes, giving process tests points to wait on.
    if (m_context.quitAfterStartup) {
        std::printf("shown\n");
        std::fflush(stdout);
    }
    readPrinterDefaults();
    if (!m_context.documents.isEmpty())
        openDocument(m_context.documents.first());
    if (m_context.quitAfterStartup) {
        std::printf("started\n");
        std::fflush(stdout);
        // Closing from a zero timer lets startupFinished be emitted first.
        QTimer::singleShot(0, this, &QWidget::close);
    }
    emit startupFinished();
}

void MainWindow::readPrinterDefaults()
{
    if (!m_context.printer)
        return;
    try {
        // Both values are reset together when the printer layer throws, so paper and orientation
        // never come from different set-ups.
        m_defaultPaper = m_context.printer->paperSizeCode();
        m_defaultOrientation = static_cast<int>(m_context.printer->orientation());
    } catch (const print::PrinterError &) {
        // No usable printer: the defaults stay unknown until the set-up changes.
        m_defaultPaper = 0;
        m_defaultOrientation = 0;
    }
}

std::filesystem::path MainWindow::dialogFolder() const
{
    return m_systemCtrl.dialogFolder(m_lastFolder);
}

bool MainWindow::openDocument(const QString &path, const std::filesystem::path &preparedFolder)
{
    // Not yet built: opening documents arrives with the document layer.
    (void)preparedFolder;
    // Requests are only recorded; false tells the caller that nothing opened.
    m_openRequests.append(path);
    return false;
}

void MainWindow::addDocumentWindow(DocumentWindow *window)
{
    m_documents.push_back(window);
    // A window without a widget (tests) is tracked but never shown.
    if (QWidget *widget = window->widget())
        m_mdiArea->addSubWindow(widget)->show();
}

void MainWindow::removeDocumentWindow(DocumentWindow *window)
{
    // Only drops the pointer; neither the window nor its sub-window is deleted here.
    std::erase(m_documents, window);
}

DocumentWindow *MainWindow::activeDocumentWindow() const
{
    const QMdiSubWindow *active = m_mdiArea->activeSubWindow();
    for (DocumentWindow *window : m_documents) {
        if (active && window->widget() == active->widget())
            return window;
    }
    // Falls back to the last added window when no sub-window is active or the active one belongs
    // to no document window; nullptr when there are none.
    return m_documents.empty() ? nullptr : m_documents.back();
}

void MainWindow::endSession()
{
    // Set before close() so closeEvent asks without Cancel; it is never reset.
    m_endingSession = true;
    close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Reset on each attempt, so an earlier refused close does not count.
    m_closeRefused = false;
    // Last in MDI order first; a refusal stops the close unless the session is ending.
    for (std::size_t i = m_documents.size(); i-- > 0;) {
        // Pending events may remove document windows, so the index is checked again after
        // processing them.
        QApplication::processEvents();
        if (i >= m_documents.size())
            continue;
        DocumentWindow *window = m_documents[i];
        if (window->queryClose(m_endingSession)) {
            // A window that may go leaves the list and its MDI sub-window is deleted later; the
            // DocumentWindow object itself is not deleted here.
            m_documents.erase(m_documents.begin() + static_cast<std::ptrdiff_t>(i));
            if (QWidget *widget = window->widget()) {
                if (auto *sub = qobject_cast<QMdiSubWindow *>(widget->parentWidget()))
                    sub->deleteLater();
            }
        } else {
            m_closeRefused = true;
        }
        // Outside a session end, the first refusal ignores the event and leaves the rest open;
        // while ending, every window is still asked and the close goes on.
        if (m_closeRefused && !m_endingSession) {
            event->ignore();
            return;
        }
    }

    // The last folder is saved only when the close goes ahead; a failed save is shown but does not
    // stop the close.
    m_settings.setLastFolder(m_lastFolder);
    const base::Status saved = m_settings.save();
    if (!saved.ok())
        m_context.messages->show(base::MessageKind::Error, base::MessageButtons::Ok,
                                 saved.error().message);
    m_closeAllowed = true;
    event->accept();
}

void MainWindow::showSystemSettings()
{
    // In-place editing in the active document ends, keeping the entry, before the modal dialog
    // opens.
    if (DocumentWindow *active = activeDocumentWindow())
        active->endEditing();
    SystemSettingsDialog dialog(m_systemCtrl.settings(), *m_context.messages, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_systemCtrl.setSettings(dialog.settings());
    // The new settings stay in memory and reach every open window even when saving fails; the
    // error is only shown.
    const base::Status saved = m_systemCtrl.save();
    if (!saved.ok())
        m_context.messages->show(base::MessageKind::Error, base::MessageButtons::Ok,
                                 saved.error().message);
    const shell::SystemSettings &s = m_systemCtrl.settings();
    for (DocumentWindow *window : m_documents)
        window->applySheetSettings(s.cycleCellCursor != 0, s.gridLinesOnLayoutSheets != 0);
}

void MainWindow::showNameMaster()
{
    if (DocumentWindow *active = activeDocumentWindow())
        active->endEditing();
    // The dialog works on m_systemCtrl directly; its changes are written only by saveChanges()
    // after OK.
    NameMasterDialog dialog(m_systemCtrl, *m_context.messages, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.saveChanges();
}

} // namespace kesta::ui
