// Fuzz target: name-list file bytes through the name-list parser; every name read must be
// written and read back unchanged.
#include "shell/name_list.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kesta::shell;
    const std::vector<std::string> names =
            parseNameList(std::string_view(reinterpret_cast<const char *>(data), size));
    if (names.size() > kMaxNames)
        std::abort();
    for (const std::string &name : names) {
        if (name.size() > kMaxNameBytes || name.find('\n') != std::string::npos)
            std::abort();
    }
    if (parseNameList(formatNameList(names)) != names)
        std::abort();
    return 0;
}
