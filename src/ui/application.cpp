// Process start of KestaDsk. Order: make the document argument absolute (nothing may change
// its meaning later), create the application, refuse to run beside the data converter or a
// second copy for the same program folder (handing the document to the running copy), then
// run the main window until it closes. The instance lock is held until the loop ends.
#include "ui/application.hpp"

#include "base/clock.hpp"
#include "base/paths.hpp"
#include "shell/instance_lock.hpp"
#include "shell/messages.hpp"
#include "shell/program_folder.hpp"
#include "ui/instance_channel.hpp"
#include "ui/main_window.hpp"
#include "ui/qt_message_service.hpp"
#include "ui/qt_printer_layer.hpp"
#include "ui/temporary_title_sheet_window.hpp"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSocketNotifier>
#include <QTranslator>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/socket.h>
#include <unistd.h>

namespace kesta::ui {
namespace {

// SIGTERM and SIGHUP end the session through a self-pipe, so the main window closes in the
// event loop like at a desktop logout.
int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

// Installed first thing, so a signal during start-up waits in the pipe until the main window
// can act on it.
void installSignalHandlers()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

void connectSignalsTo(MainWindow &window)
{
    if (g_signalPipe[0] < 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &byte, 1);
        window.endSession();
    });
}

} // namespace

StartArguments parseStartArguments(int argc, char **argv)
{
    StartArguments args;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--")) {
            if (arg == "--quit-after-startup")
                args.quitAfterStartup = true;
            continue;
        }
        if (!args.documents.isEmpty() || arg.empty())
            continue;
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(arg, ec);
        if (!ec)
            args.documents.append(QString::fromStdString(absolute.lexically_normal().string()));
    }
    return args;
}

int runApplication(int argc, char **argv)
{
    const StartArguments args = parseStartArguments(argc, argv);
    installSignalHandlers();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kesta Dsk"));
    QApplication::setApplicationVersion(QStringLiteral(KESTA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("kestadsk"));

    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    QtMessageService messages;
    const shell::Environment env = shell::Environment::fromProcess();
    const std::filesystem::path executable = base::executablePath();
    const std::filesystem::path programFolder = shell::findProgramFolder(env, executable);

    if (shell::converterRunning(programFolder)) {
        messages.show(base::MessageKind::Information, base::MessageButtons::Ok,
                      shell::messages::kConverterRunning);
        return 0;
    }
    std::optional<shell::InstanceLock> lock = shell::InstanceLock::acquire(programFolder);
    if (!lock) {
        if (!args.documents.isEmpty())
            sendToRunningInstance(programFolder, args.documents.first());
        messages.show(base::MessageKind::Information, base::MessageButtons::Ok,
                      shell::messages::kAlreadyRunning);
        return 0;
    }

    QtPrinterLayer printer;
    base::SystemClock clock;
    MainWindow::Context context;
    context.programFolder = programFolder;
    context.executablePath = executable;
    context.xdgDataHome = shell::xdgDataHome(env);
    context.documents = args.documents;
    context.messages = &messages;
    context.printer = &printer;
    context.clock = &clock;
    context.quitAfterStartup = args.quitAfterStartup;

    MainWindow window(std::move(context));
    messages.setParent(&window);
    // Until documents open in their own windows, a title sheet to try the grid with.
    TemporaryTitleSheetWindow::openIn(window, messages);

    InstanceServer server(programFolder);
    server.listen();
    QObject::connect(&server, &InstanceServer::documentRequested, &window,
                     [&window](const QString &path) {
                         window.setWindowState((window.windowState() & ~Qt::WindowMinimized)
                                               | Qt::WindowActive);
                         window.raise();
                         window.activateWindow();
                         window.openDocument(path);
                     });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager &) { window.endSession(); });
    connectSignalsTo(window);

    window.show();
    const int status = QApplication::exec();
    messages.setParent(nullptr);
    return status;
}

} // namespace kesta::ui
