// Message texts of the application shell (UTF-8), shown through base::MessageService.
// Kept in one table so that every caller shows the same bytes.
#pragma once

#include <string_view>

namespace kesta::shell::messages {

// Information, OK: a second start of the program for the same program folder.
inline constexpr std::string_view kAlreadyRunning = "既にKestaプログラムが起動しています。";
// Information, OK: the data converter holds its lock.
inline constexpr std::string_view kConverterRunning =
        "Kesta データコンバータが起動しています。\r\n\r\nプログラムを終了してください。";
// Warning, OK: system settings dialog, data folder ticked but left empty.
inline constexpr std::string_view kNoFolderName = "フォルダ名が入力されていません。";
// Warning, OK: system settings dialog, the data folder does not exist.
inline constexpr std::string_view kFolderMissing = "指定されたフォルダは存在しません。";
// Warning, OK: a name-list entry that is refused ("." or text CP932 cannot hold).
inline constexpr std::string_view kInvalidInput = "入力値に誤りがあります。";

} // namespace kesta::shell::messages
