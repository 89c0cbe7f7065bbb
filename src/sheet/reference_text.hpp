// Writing references: the canonical text of one reference end as a plain sheet writes it, and
// reference shifting of formula texts copied or moved to another place.
#pragma once

#include "sheet/formula_code.hpp"

#include <string>
#include <string_view>

namespace kesta::sheet {

class Sheet;

// The plain sheet's text of one reference end for a formula in formulaRow (grid indexes):
// letters + data row, letters + "0" for a fixed row; "!" + letters + data row for a partner
// reference, and "!" + letters alone for one at a fixed row (the partner's totals), so that the
// text reads back to the same row; "!" + letters + "0" for a child total; letters of the row +
// "0" with swapped guides; letters + "0" with column-only references (rows past 1002 keep their
// number). Column letters outside the sheet are "ZZ".
std::string baseReferenceText(const Sheet &sheet, int row, int col, RefKind kind,
                              int formulaRow);

// Where a string literal of a formula text that opens at `open` (a '"') ends: just after its
// closing quote, or at the end of the text. Double-byte characters are skipped whole, so a
// trail byte that looks like a quote does not end it.
std::size_t quotedTextEnd(std::string_view text, std::size_t open);

// Bounds of reference shifting, in data coordinates.
struct ShiftBounds
{
    long long left = 1;
    long long top = 1;
    long long right = 60;
    long long bottom = 1000;
};

struct ShiftResult
{
    // 0 nothing moved (or not a formula), 1 a reference moved, 2 a partner or child-total
    // reference was left as it was (wins over 1), -1 a reference left the bounds.
    int status = 0;
    std::string text; // on -1: "'" + the unchanged input
};

// Moves every plain reference of a formula text by the offsets. A reference candidate has the
// reference form (optional "!", one or two letters, digits, optionally ":" and a second such
// end) and does not start with a digit, so number literals such as 1E3 are copied unchanged.
// Row 0 (the own row) is not shifted. Strings are copied unchanged. `recordBound` is accepted
// for the callers of record-bound sheets; the rules are the same.
ShiftResult shiftFormulaText(std::string_view text, ShiftBounds bounds, bool recordBound,
                             long long colOffset, long long rowOffset);

} // namespace kesta::sheet
