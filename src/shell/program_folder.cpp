// Program folder choice and the start-up work on the folders below it.
#include "shell/program_folder.hpp"

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace kesta::shell {
namespace fs = std::filesystem;
namespace {

std::string envValue(const char *name)
{
    // An unset variable and a variable set to the empty string both give "", which Environment
    // treats as unset.
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

fs::path absoluteNormal(const fs::path &path)
{
    std::error_code ec;
    fs::path result = fs::absolute(path, ec);
    // When absolute() fails the path is kept as given and only normalised, so in that case it can
    // stay relative.
    if (ec)
        result = path;
    result = result.lexically_normal();
    // "a/b/" normalises to "a/b/" with an empty last element; drop it so that parent_path()
    // and comparisons behave.
    if (!result.has_filename() && result.has_relative_path())
        result = result.parent_path();
    return result;
}

bool isFolder(const fs::path &path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool entryExists(const fs::path &path)
{
    std::error_code ec;
    // symlink_status makes a dangling symbolic link count as an existing entry.
    return fs::exists(fs::symlink_status(path, ec));
}

} // namespace

Environment Environment::fromProcess()
{
    return Environment { envValue("KESTA_HOME"), envValue("XDG_DATA_HOME"), envValue("HOME") };
}

fs::path xdgDataHome(const Environment &env)
{
    if (!env.xdgDataHome.empty() && fs::path(env.xdgDataHome).is_absolute())
        return absoluteNormal(env.xdgDataHome);
    return absoluteNormal(fs::path(env.home) / ".local" / "share");
}

fs::path findProgramFolder(const Environment &env, const fs::path &executablePath)
{
    if (!env.kestaHome.empty())
        return absoluteNormal(env.kestaHome);
    if (!executablePath.empty()) {
        // The two parent_path calls climb from the executable to its folder and then to that
        // folder's parent: /home/u/Kesta/BIN/KestaDsk gives /home/u/Kesta.
        const fs::path parent = absoluteNormal(executablePath).parent_path().parent_path();
        if (!parent.empty() && isFolder(parent / kMasterFolder))
            return parent;
    }
    return xdgDataHome(env) / "kesta";
}

fs::path settingsFilePath(const fs::path &programFolder)
{
    return programFolder / kBinFolder / kSettingsFileName;
}

void prepareProgramFolder(const fs::path &programFolder)
{
    std::error_code ec;
    // A folder holding either BIN or MASTER counts as laid out and gets none of BIN, MASTER,
    // TEMPLATE or the settings file here.
    if (!entryExists(programFolder / kBinFolder) && !entryExists(programFolder / kMasterFolder)) {
        // A new program folder: lay it out as an installation would, so settings persist.
        fs::create_directories(programFolder / kBinFolder, ec);
        fs::create_directories(programFolder / kMasterFolder, ec);
        fs::create_directories(programFolder / kTemplateFolder, ec);
        const fs::path ini = settingsFilePath(programFolder);
        if (!entryExists(ini))
            std::ofstream(ini, std::ios::binary | std::ios::app);
    }
    // This runs for every program folder, new or not; create_directories leaves folders that
    // already exist alone.
    for (const char *name : { kExtractFolder, kSendToFolder, kLogFolder, kRecoverFolder })
        fs::create_directories(programFolder / name, ec);
}

} // namespace kesta::shell
