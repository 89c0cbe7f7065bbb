// The table store's message texts, byte for byte as the user sees them (UTF-8; "\r\n" is a
// line break in a message box).
#pragma once

#include <string_view>

namespace kesta::store::messages {

// A table file that is not one of ours, or one whose contents the engine found broken.
inline constexpr std::string_view damagedData =
        "データファイルに異常があります。\r\n\r\n当データはロードできません。";

} // namespace kesta::store::messages
