// Desktop entry and MIME type of ".ksd" documents in the user's data folder.
#include "shell/file_type.hpp"

#include "base/file_io.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>

extern char **environ;

namespace kesta::shell {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kMaxDesktopFileBytes = 1024 * 1024;

constexpr std::string_view kMimeXml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"application/x-kesta-ksd\">\n"
        "    <comment>Kesta File</comment>\n"
        "    <glob pattern=\"*.ksd\"/>\n"
        "    <magic priority=\"50\">\n"
        "      <match type=\"little32\" value=\"0x1238\" offset=\"0\"/>\n"
        "    </magic>\n"
        "  </mime-type>\n"
        "</mime-info>\n";

// The Exec value of the desktop entry at path, or nullopt when there is none.
std::optional<std::string> readExec(const fs::path &path)
{
    const auto bytes = base::readFileLimited(path, kMaxDesktopFileBytes);
    if (!bytes)
        return std::nullopt;
    const std::string_view text = *bytes;
    bool inMainGroup = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty() && line.front() == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup || line.substr(0, 4) != "Exec")
            continue;
        std::string_view rest = line.substr(4);
        while (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
        if (rest.empty() || rest.front() != '=')
            continue; // another key such as "ExecX"
        rest.remove_prefix(1);
        while (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
        return std::string(rest);
    }
    return std::nullopt;
}

// True when `program` occurs in the Exec value as a whole word (not as the start of a longer
// path such as ".../KestaDsk2").
bool namesProgram(std::string_view exec, std::string_view program)
{
    for (std::size_t at = exec.find(program); at != std::string_view::npos;
            at = exec.find(program, at + 1)) {
        const std::size_t after = at + program.size();
        if (after == exec.size() || exec[after] == ' ' || exec[after] == '"')
            return true;
    }
    return false;
}

bool pathExists(const fs::path &path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

// The program's full path through PATH, found before fork so that the child calls only
// async-signal-safe functions.
std::string findInPath(const std::string &program)
{
    if (program.find('/') != std::string::npos)
        return program;
    const char *path = std::getenv("PATH");
    std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        const std::string candidate =
                (dir.empty() ? std::string(".") : std::string(dir)) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string_view::npos)
            return {};
        dirs.remove_prefix(colon + 1);
    }
}

} // namespace

void launchDetached(const std::vector<std::string> &argv)
{
    if (argv.empty())
        return;
    const std::string program = findInPath(argv[0]);
    if (program.empty())
        return;
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);

    // Double fork: the middle child ends at once and is reaped here, so the program runs on
    // as a child of init and never stays a zombie of ours.
    const pid_t middle = ::fork();
    if (middle < 0)
        return;
    if (middle == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
            if (null >= 0) {
                ::dup2(null, 0);
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
            ::execve(program.c_str(), args.data(), environ);
            ::_exit(127);
        }
        ::_exit(0);
    }
    int status;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) { }
}

std::string desktopExecValue(const fs::path &executablePath)
{
    // Quoting rules of the Exec key, applied first: inside double quotes, ", `, $ and \ take a
    // backslash; a literal % is written %%.
    std::string quoted = "\"";
    for (const char c : executablePath.string()) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // Then the escapes of every string value of a desktop entry.
    std::string value;
    for (const char c : quoted) {
        switch (c) {
        case '\\':
            value += "\\\\";
            break;
        case '\n':
            value += "\\n";
            break;
        case '\t':
            value += "\\t";
            break;
        case '\r':
            value += "\\r";
            break;
        default:
            value += c;
            break;
        }
    }
    return value + " %f";
}

void registerFileType(const fs::path &executablePath, const fs::path &xdgDataHome,
        const std::function<void(const std::vector<std::string> &)> &launch)
{
    if (executablePath.empty() || xdgDataHome.empty())
        return;
    const fs::path applications = xdgDataHome / "applications";
    const fs::path mimeFolder = xdgDataHome / "mime";
    const fs::path desktopFile = applications / kDesktopFileName;
    const fs::path mimeFile = mimeFolder / "packages" / kMimeFileName;

    const std::string execValue = desktopExecValue(executablePath);
    const std::string quotedPath = execValue.substr(0, execValue.size() - 3); // without " %f"
    const std::optional<std::string> exec = readExec(desktopFile);
    const bool current = exec
            && (namesProgram(*exec, quotedPath) || namesProgram(*exec, executablePath.string()));
    if (current && pathExists(mimeFile))
        return;

    std::error_code ec;
    fs::create_directories(applications, ec);
    fs::create_directories(mimeFile.parent_path(), ec);
    const std::string desktop = "[Desktop Entry]\n"
                                "Type=Application\n"
                                "Name=Kesta Dsk\n"
                                "Exec="
            + execValue
            + "\n"
              "Icon=kestadsk\n"
              "MimeType="
            + std::string(kMimeType)
            + ";\n"
              "Categories=Office;Spreadsheet;\n";
    const bool wroteDesktop = base::atomicReplace(desktopFile, desktop).ok();
    const bool wroteMime = base::atomicReplace(mimeFile, kMimeXml).ok();
    if (!launch)
        return;
    if (wroteMime)
        launch({ "update-mime-database", mimeFolder.string() });
    if (wroteDesktop)
        launch({ "update-desktop-database", applications.string() });
}

} // namespace kesta::shell
