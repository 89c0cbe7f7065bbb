// Fuzz target of the archive reader: lists the entries of the input, then extracts it from
// memory into a memory sink with a byte limit.
#include "archive/extract_sink.hpp"
#include "archive/extractor.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kesta::archive;
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    {
        Extractor lister;
        if (lister.openMemory(bytes, "fuzz.ksd")) {
            auto entries = lister.entries();
            (void)entries.ok();
        }
    }
    Extractor reader;
    if (reader.openMemory(bytes, "fuzz.ksd")) {
        MemorySink sink(std::size_t(16) << 20);
        const ArchiveStatus status = reader.extractFiles(sink);
        (void)status.ok();
    }
    return 0;
}
