// Member names: CP932 with "\" between components in the archive, UTF-8 components on disk.
// Both directions refuse anything that could leave the target folder or that does not survive
// the trip unchanged: empty, ".", ".." components, ":", "/", NUL, and text CP932 cannot hold.
#pragma once

#include "archive/archive_error.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace kesta::archive {

// Converts the whole stored name to UTF-8 (a trail byte may be 0x5C, so splitting first would
// cut characters), then splits it at "\". An empty-folder entry's last "." component is
// dropped, so "." gives no components (the extraction folder itself).
ArchiveResult<std::vector<std::string>> decodeMemberName(std::string_view cp932, bool emptyFolder);

// The stored name of a member given by its UTF-8 components relative to the packed folder; an
// empty-folder entry gets "\." appended ("." alone at the top). Each component must convert to
// CP932 and back to exactly itself ("¥" would become "\").
ArchiveResult<std::string> encodeMemberName(
        const std::vector<std::string> &components, bool emptyFolder);

// A stored name for messages: UTF-8 where it converts, other bytes and control characters as
// \xNN.
std::string displayName(std::string_view cp932);

// UTF-8 text for messages with invalid bytes and control characters as \xNN.
std::string displayUtf8(std::string_view utf8);

} // namespace kesta::archive
