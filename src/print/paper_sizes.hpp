// Paper size codes and the standard paper table. Codes are the platform's integers that
// documents store with a sheet or a print form (9 is A4); sizes are in hundredths of a
// millimetre, portrait.
#pragma once

#include <span>
#include <string_view>

namespace kesta::print {

inline constexpr int kPaperLetter = 1;
inline constexpr int kPaperLegal = 5;
inline constexpr int kPaperA3 = 8;
inline constexpr int kPaperA4 = 9;
inline constexpr int kPaperA5 = 11;
inline constexpr int kPaperB4Jis = 12;
inline constexpr int kPaperB5Jis = 13;
// The printer's user-defined size: it has no fixed dimensions and cannot be saved with a sheet.
inline constexpr int kPaperUser = 256;

struct StandardPaper
{
    int code;
    std::string_view name; // UTF-8, as paper lists show it
    int width; // hundredths of a millimetre, portrait
    int height;
};

// A4, A3, A5, B4 (JIS), B5 (JIS), Letter, Legal: the sizes every printer of the system offers
// when it cannot tell its own.
std::span<const StandardPaper> standardPapers();

// The entry for a code, or nullptr when the code is not one of the standard sizes.
const StandardPaper *findStandardPaper(int code);

} // namespace kesta::print
