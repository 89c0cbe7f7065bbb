// The sheet engine's messages to the user, as CP932 bytes.
#pragma once

#include <string>

namespace kesta::sheet {

// The message of a refused input: "循環参照しています。" for a circular reference (last
// error 2), "入力値に誤りがあります。" for every other refusal.
const std::string &refusalMessage(int lastError);

} // namespace kesta::sheet
