// Name lists NAME00.TXT ... NAME09.TXT in MASTER: one CP932 name per line. Read with LF or
// CRLF line ends, written with CRLF. The list kind is the column attribute code of the
// columns that offer the list in their drop-down.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesta::shell {

inline constexpr std::size_t kMaxNameBytes = 2047; // longer lines are skipped on reading
inline constexpr std::size_t kMaxNames = 65535; // reading stops after this many names
inline constexpr std::size_t kMaxNameListFileBytes = 16 * 1024 * 1024;

// The kinds that have a file, in the order of the name-list dialog's tabs.
inline constexpr int kNameListKinds[] = { 0, 2, 12, 13, 14, 15, 16, 17, 18, 19 };

// 0 -> "NAME00.TXT", 2 -> "NAME01.TXT", 12..19 -> "NAME02.TXT".."NAME09.TXT"; nullopt for
// every other kind.
std::optional<std::string> nameListFileName(int kind);

// The names of a file's bytes. A line that is not valid CP932 or longer than kMaxNameBytes is
// skipped; a final line end adds no empty name; reading stops after kMaxNames names.
std::vector<std::string> parseNameList(std::string_view bytes);

// The file bytes of a list: each name followed by CRLF.
std::string formatNameList(const std::vector<std::string> &names);

// A cell entry of the name-list dialog as stored: CR removed, TAB and LF turned into spaces.
// nullopt for the entry "." (which elsewhere stands for a column's formula).
std::optional<std::string> cleanNameEntry(std::string_view text);

// The list to save from the texts of a sheet column: empty texts dropped, and a text equal to
// one already collected (letter case ignored) dropped, keeping the first spelling.
std::vector<std::string> collectNames(const std::vector<std::string> &texts);

} // namespace kesta::shell
