// The settings file BIN/KestaDsk.ini (UTF-8): the last dialog folder and the recent files.
// The program never creates it: without the file at start-up every read gives its default and
// nothing is written. It is read once at start-up and written once at close, atomically, and
// only when it still exists then. A file the program could not read (missing rights, over
// IniFile::kMaxBytes) is never written back, so nothing of it is lost.
#pragma once

#include "base/ini_file.hpp"
#include "base/result.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace kesta::shell {

class Settings
{
public:
    // Settings without a file: reads give defaults, writes and save do nothing.
    Settings() = default;
    // Reads the file; a missing or unreadable file gives settings without a file.
    static Settings load(const std::filesystem::path &file);

    const std::filesystem::path &file() const { return m_file; }
    // True when the file was read at start-up (and so will be written at close).
    bool hasFile() const { return m_ini.loaded(); }

    // The value, or the default when the file, section or key is missing.
    std::string readSetting(
            std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // Does nothing without a file.
    void writeSetting(std::string_view section, std::string_view key, std::string_view value);

    // Writes the file back atomically when it was read at start-up and still exists. A failed
    // write returns a text naming the path and the system's error, for the caller to show
    // (error, OK); the old file is left whole.
    base::Status save() const;

    // CURRENT/Dialog: the folder of the last document opened or saved; the program folder
    // when the key is missing or empty.
    std::filesystem::path lastFolder(const std::filesystem::path &programFolder) const;
    void setLastFolder(const std::filesystem::path &folder);

private:
    std::filesystem::path m_file;
    base::IniFile m_ini;
};

} // namespace kesta::shell
