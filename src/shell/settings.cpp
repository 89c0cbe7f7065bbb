// The settings file BIN/KestaDsk.ini over base::IniFile, with the rule that only a file that
// exists (and could be read) is ever written.
#include "shell/settings.hpp"

#include "base/file_io.hpp"

#include <system_error>

namespace kesta::shell {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kCurrentSection = "CURRENT";
constexpr std::string_view kDialogKey = "Dialog";

} // namespace

Settings Settings::load(const fs::path &file)
{
    Settings settings;
    settings.m_file = file;
    settings.m_ini = base::IniFile::load(file);
    return settings;
}

std::string Settings::readSetting(
        std::string_view section, std::string_view key, std::string_view defaultValue) const
{
    if (!m_ini.loaded())
        return std::string(defaultValue);
    std::optional<std::string> value = m_ini.value(section, key);
    return value ? std::move(*value) : std::string(defaultValue);
}

void Settings::writeSetting(std::string_view section, std::string_view key, std::string_view value)
{
    if (m_ini.loaded())
        m_ini.setValue(section, key, value);
}

base::Status Settings::save() const
{
    if (!m_ini.loaded())
        return {};
    std::error_code ec;
    if (!fs::is_regular_file(m_file, ec))
        return {}; // removed while the program ran: the user does not want it any more
    return base::atomicReplace(m_file, m_ini.text());
}

fs::path Settings::lastFolder(const fs::path &programFolder) const
{
    const std::string folder = readSetting(kCurrentSection, kDialogKey, "");
    return folder.empty() ? programFolder : fs::path(folder);
}

void Settings::setLastFolder(const fs::path &folder)
{
    writeSetting(kCurrentSection, kDialogKey, folder.string());
}

} // namespace kesta::shell
