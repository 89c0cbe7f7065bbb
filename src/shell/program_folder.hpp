// The program folder and the folders below it. The program folder is chosen once at start-up
// from the environment and the executable's path; everything the program keeps on disk lives
// below it (settings, system settings, name lists, templates, work folders).
#pragma once

#include <filesystem>
#include <string>

namespace kesta::shell {

// Folder names below the program folder.
inline constexpr const char *kBinFolder = "BIN";
inline constexpr const char *kMasterFolder = "MASTER";
inline constexpr const char *kTemplateFolder = "TEMPLATE";
inline constexpr const char *kExtractFolder = "EXTRACT";
inline constexpr const char *kSendToFolder = "SENDTO";
inline constexpr const char *kLogFolder = "LOG";
inline constexpr const char *kRecoverFolder = "RECOVER";
inline constexpr const char *kSettingsFileName = "KestaDsk.ini";

// The environment variables that decide the program folder; an empty string means unset.
struct Environment
{
    std::string kestaHome; // $KESTA_HOME
    std::string xdgDataHome; // $XDG_DATA_HOME
    std::string home; // $HOME

    // Reads the variables of this process.
    static Environment fromProcess();
};

// $KESTA_HOME when set; else the parent of the executable's folder when that parent already
// holds MASTER (a portable installation such as ~/Kesta/BIN/KestaDsk); else
// $XDG_DATA_HOME/kesta ($XDG_DATA_HOME defaults to ~/.local/share; a relative value is
// ignored, as the XDG rules say). The result is absolute and lexically normal.
std::filesystem::path findProgramFolder(
        const Environment &env, const std::filesystem::path &executablePath);

// $XDG_DATA_HOME, or ~/.local/share when unset or relative.
std::filesystem::path xdgDataHome(const Environment &env);

// programFolder/BIN/KestaDsk.ini, wherever the executable lives.
std::filesystem::path settingsFilePath(const std::filesystem::path &programFolder);

// programFolder/<name> for one of the folder names above.
inline std::filesystem::path subFolder(const std::filesystem::path &programFolder, const char *name)
{
    return programFolder / name;
}

// Start-up work on the folders, silent on every failure: a program folder holding neither BIN
// nor MASTER is new and gets BIN with an empty KestaDsk.ini, MASTER and TEMPLATE (so that
// settings can persist); then EXTRACT, SENDTO, LOG and RECOVER are created when missing.
void prepareProgramFolder(const std::filesystem::path &programFolder);

} // namespace kesta::shell
