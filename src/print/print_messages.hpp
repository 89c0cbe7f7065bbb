// Messages of the printing subsystem (UTF-8), shown by the callers of the printer layer when
// no printer is installed or the chosen one cannot print.
#pragma once

#include <string_view>

namespace kesta::print {

// No non-hidden printer is installed.
inline constexpr std::string_view kMsgPrinterNotRegistered = "プリンタが登録されていません。";
// The current printer is not usable (no device mode, no paper sizes, or a paper it does not list).
inline constexpr std::string_view kMsgPrinterNotWorking = "設定されたプリンタは動作していません。";
// Looking for a usable printer found none.
inline constexpr std::string_view kMsgNoUsablePrinter = "有効なプリンタが登録されていません。";

} // namespace kesta::print
