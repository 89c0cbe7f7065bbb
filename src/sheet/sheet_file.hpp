// The sheet file (.KSV): column widths, row heights, column defaults, merges, row records,
// cells and page settings of a free-form sheet as a tagged-item stream. Writing and reading
// work on bytes in memory; Sheet::saveSheetFile and Sheet::loadSheetFile wrap them for paths.
// Invariants: a save either replaces the file whole or leaves it as it was; a load leaves the
// sheet either holding what the file says or, for a damaged file, empty.
#pragma once

#include "sheet/sheet.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kesta::base {
class FileSystem;
}

namespace kesta::sheet {

// Item tags of the sheet file and their data. Rows and columns are grid indexes (16 bits);
// rounding codes are 16 bits, sign-extended from 8.
//   554 column, width (32 bits)          555 row, height (32 bits)
//   561 column, default attribute        562 column, default rounding code
//   570 row, record id, kind, marks, rate (18 bytes, declared 16)
//   571 row, kind, link id               577 row, column, attribute (32 bits)
//   578 row, column, rounding code       580 row, column, kind, n (16 bits), n bytes of text
//   586 merge: left, top, right, bottom  673 margins: left, top, right, bottom
//   674 print range: left, top, right, bottom
//   678 paper code (32 bits), paper option (8 bits)
inline constexpr std::uint16_t kTagColumnWidth = 554;
inline constexpr std::uint16_t kTagRowHeight = 555;
inline constexpr std::uint16_t kTagColumnAttribute = 561;
inline constexpr std::uint16_t kTagColumnRound = 562;
inline constexpr std::uint16_t kTagRowRecord = 570;
inline constexpr std::uint16_t kTagRowLink = 571;
inline constexpr std::uint16_t kTagCellAttribute = 577;
inline constexpr std::uint16_t kTagCellRound = 578;
inline constexpr std::uint16_t kTagCellText = 580;
inline constexpr std::uint16_t kTagMerge = 586;
inline constexpr std::uint16_t kTagMargins = 673;
inline constexpr std::uint16_t kTagPrintRange = 674;
inline constexpr std::uint16_t kTagPaper = 678;

// Item 570 declares 16 data bytes but carries 18.
inline constexpr std::uint16_t kRowRecordDeclared = 16;
inline constexpr std::uint16_t kRowRecordSize = 18;
// Longest cell text a load takes; longer ones are skipped unread.
inline constexpr std::size_t kMaxLoadedText = 2047;
// Larger files are not read at all (they count as damaged): the largest sheet with every cell
// holding a full text stays far below.
inline constexpr std::size_t kMaxSheetFileBytes = 256u << 20;

// The file's bytes. A cell text too long for an item (over 65,528 bytes) is left out rather
// than failing the whole file.
std::string writeSheetFile(const Sheet &sheet);

// Loads a file's bytes into the sheet: empties it, reads the items, recomputes the geometry,
// recalculates everything, turns change tracking on and clears modified(). Damaged bytes
// (Damaged) leave the sheet empty. Raises onWaitCursor around the work.
SheetLoadResult readSheetFile(Sheet &sheet, std::string_view bytes);

// Replaces the file at `path` through `fs` with the sheet's bytes. On success clears
// modified(); on failure returns false, leaves the old file and the flag as they were.
bool replaceSheetFile(Sheet &sheet, const std::filesystem::path &path, base::FileSystem &fs);

} // namespace kesta::sheet
