// Paper size codes and the standard paper table.
#include "print/paper_sizes.hpp"

#include <algorithm>
#include <array>

namespace kesta::print {

namespace {

// Inch sizes are exact: 8.5 in = 21590 hundredths of a millimetre.
constexpr std::array<StandardPaper, 7> kStandardPapers = { {
        { kPaperA4, "A4 (210 x 297 mm)", 21000, 29700 },
        { kPaperA3, "A3 (297 x 420 mm)", 29700, 42000 },
        { kPaperA5, "A5 (148 x 210 mm)", 14800, 21000 },
        { kPaperB4Jis, "B4 JIS (257 x 364 mm)", 25700, 36400 },
        { kPaperB5Jis, "B5 JIS (182 x 257 mm)", 18200, 25700 },
        { kPaperLetter, "Letter (8.5 x 11 in)", 21590, 27940 },
        { kPaperLegal, "Legal (8.5 x 14 in)", 21590, 35560 },
} };

} // namespace

std::span<const StandardPaper> standardPapers()
{
    return kStandardPapers;
}

const StandardPaper *findStandardPaper(int code)
{
    const auto it = std::find_if(kStandardPapers.begin(), kStandardPapers.end(),
                                 [code](const StandardPaper &p) { return p.code == code; });
    return it == kStandardPapers.end() ? nullptr : &*it;
}

} // namespace kesta::print
