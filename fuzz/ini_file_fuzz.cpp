// Fuzz target of the settings file: parse, look up names found in the input, set a value and
// check that text() reads back to the same answers.
#include "base/ini_file.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using kesta::base::IniFile;

// Section and key names the input itself uses: "[name]" and "name=" at line starts.
std::vector<std::pair<std::string, std::string>> namesIn(std::string_view text)
{
    std::vector<std::string> sections{""};
    std::vector<std::string> keys;
    while (!text.empty() && sections.size() + keys.size() < 40) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line[0] == '[')
            sections.emplace_back(line.substr(1, line.find(']') - 1));
        else if (const auto eq = line.find('='); eq != std::string_view::npos)
            keys.emplace_back(line.substr(0, eq));
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto &s : sections) {
        for (const auto &k : keys)
            pairs.emplace_back(s, k);
    }
    return pairs;
}

// What value() gives back for a value set: line breaks as spaces, outer blanks trimmed.
std::string expectedValue(std::string_view value)
{
    std::string v(value);
    for (char &c : v) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    const auto first = v.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return v.substr(first, v.find_last_not_of(" \t") - first + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    IniFile ini = IniFile::fromText(text);
    const IniFile reread = IniFile::fromText(ini.text());
    for (const auto &[section, key] : namesIn(text)) {
        if (ini.value(section, key) != reread.value(section, key))
            std::abort();
    }

    const std::string_view newValue = text.substr(0, 64);
    ini.setValue("Fuzz", "Key", newValue);
    if (ini.value("fuzz", "KEY") != expectedValue(newValue))
        std::abort();
    if (IniFile::fromText(ini.text()).value("Fuzz", "Key") != expectedValue(newValue))
        std::abort();
    ini.removeKey("FUZZ", "key");
    if (ini.value("Fuzz", "Key"))
        std::abort();
    return 0;
}
