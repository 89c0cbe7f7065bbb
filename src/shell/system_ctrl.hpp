// System settings of the installation (MASTER/SYSENV.KSV) and the cache of the name lists.
// One SystemCtrl lives as long as the main window; it is loaded once at start-up and changed
// and saved only by the system settings and name-list dialogs.
//
// SYSENV.KSV is a tagged-item file (item 9 ... items ... item 10):
//   737  use data folder (u8), n (u16), data folder (n bytes, UTF-8; read only for n 1..1023)
//   738  allow column width change (u8), allow row height change (u8)
//   739  inch input (u8)
//   740  use tree-display column (u8)
//   741  cycle cell cursor (u8), grid lines on layout sheets (u8)
//   742  always-calculate flag (u8)
// Reading never reports anything: damage keeps the defaults and whatever was read before it.
#pragma once

#include "base/result.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kesta::shell {

inline constexpr const char *kSystemSettingsFileName = "SYSENV.KSV";
inline constexpr std::size_t kMaxDataFolderBytes = 1023;
inline constexpr std::size_t kMaxSystemSettingsFileBytes = 1024 * 1024;

// The fields as stored; flags are bytes, 1 meaning on.
struct SystemSettings
{
    std::uint8_t useDataFolder = 0; // file dialogs start in dataFolder
    std::string dataFolder; // UTF-8, may be set while useDataFolder is 0
    std::uint8_t allowColumnWidthChange = 1; // on sheets shown with a layout
    std::uint8_t allowRowHeightChange = 1;
    std::uint8_t cycleCellCursor = 1; // level sheets move the cursor cyclically
    std::uint8_t gridLinesOnLayoutSheets = 1;
    std::uint8_t alwaysCalculate = 1; // stored and edited only
    std::uint8_t inchInput = 0; // lengths in inches instead of millimetres
    std::uint8_t useTreeDisplayColumn = 0; // edited in the name-list dialog

    bool operator==(const SystemSettings &) const = default;
};

// The settings read from SYSENV.KSV bytes (defaults for anything missing or damaged).
SystemSettings decodeSystemSettings(std::string_view bytes);
// The SYSENV.KSV bytes of the settings. A data folder over kMaxDataFolderBytes is written
// empty, since no reader would take it.
std::string encodeSystemSettings(const SystemSettings &settings);

class SystemCtrl
{
public:
    static constexpr int kNoList = 255;

    // The program folder that holds MASTER; empty until set, and then the name lists are
    // unavailable and load/save do nothing but report.
    void setProgramFolder(const std::filesystem::path &folder) { m_programFolder = folder; }
    const std::filesystem::path &programFolder() const { return m_programFolder; }
    std::filesystem::path settingsFilePath() const; // MASTER/SYSENV.KSV

    const SystemSettings &settings() const { return m_settings; }
    void setSettings(const SystemSettings &settings) { m_settings = settings; }

    // Resets to the defaults, then reads MASTER/SYSENV.KSV; a missing or damaged file keeps
    // the defaults (or what was read before the damage). Never reports.
    void load();
    // The same from bytes already read.
    void loadFromBytes(std::string_view bytes) { m_settings = decodeSystemSettings(bytes); }
    // Creates or replaces MASTER/SYSENV.KSV atomically; on failure returns the error text to
    // show, and the holder keeps its values.
    base::Status save() const;

    // The folder the open and save dialogs start in: the data folder when it is enabled and
    // set, otherwise lastFolder.
    std::filesystem::path dialogFolder(const std::filesystem::path &lastFolder) const;

    // Makes `kind` the cached list (reading its file when the kind changes; a missing or
    // unreadable file gives an empty list), then replaces *box by the cached names when box is
    // given. Without a program folder only clears *box; a kind without a file leaves cache
    // and box alone.
    void fillNameList(int kind, std::vector<std::string> *box = nullptr);
    int cachedKind() const { return m_cachedKind; }
    const std::vector<std::string> &cachedNames() const { return m_cachedNames; }

    // Replaces the kind's file by the names, one per line (CRLF); other kinds do nothing.
    // A failed write returns the error text to show.
    base::Status saveNameList(int kind, const std::vector<std::string> &names) const;
    // Drops the cache so the next fillNameList reads the file again.
    void forgetNameList();

private:
    std::filesystem::path m_programFolder;
    SystemSettings m_settings;
    int m_cachedKind = kNoList;
    std::vector<std::string> m_cachedNames;
};

} // namespace kesta::shell
