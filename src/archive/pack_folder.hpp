// Packing a folder into an archive that replaces its target atomically: the archive is streamed
// into a sibling temporary file, which is fsynced and renamed over the target.
// Invariant: afterwards the target holds either its old bytes or the complete new archive, and
// no temporary file is left behind.
#pragma once

#include "archive/archiver.hpp"

#include <filesystem>

namespace kesta::archive {

// Packs everything below folder (as options.accept allows) into archive, creating missing
// folders on the archive's path. Neither the target nor the temporary is packed.
ArchiveStatus packFolder(const std::filesystem::path &folder, const std::filesystem::path &archive,
        const base::Clock &clock, ArchiverOptions options = {});

} // namespace kesta::archive
