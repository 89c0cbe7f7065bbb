// Fuzz target: SYSENV.KSV bytes through the system settings reader, and the settings read
// must survive a write and a second read unchanged.
#include "shell/system_ctrl.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kesta::shell;
    SystemCtrl ctrl;
    ctrl.loadFromBytes(std::string_view(reinterpret_cast<const char *>(data), size));
    const SystemSettings &read = ctrl.settings();
    if (read.dataFolder.size() > kMaxDataFolderBytes
            || read.dataFolder.find('\0') != std::string::npos)
        std::abort();
    if (decodeSystemSettings(encodeSystemSettings(read)) != read)
        std::abort();
    return 0;
}
