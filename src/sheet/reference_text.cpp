// Reference texts and reference shifting.
#include "sheet/reference_text.hpp"

#include "sheet/formula_lexer.hpp"
#include "sheet/sheet.hpp"

#include "base/cp932.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

namespace kesta::sheet {

namespace {

// Largest 0-based column index that gets real letters; indexes 0 to 62 are written as the letters
// of index + 1, anything else as "ZZ".
constexpr int kLastLetterIndex = 62;
// With column-only references, rows up to this grid row are written with "0"; rows past it keep
// their data row number.
constexpr int kOnlyColumnRowLimit = 1002;

void appendLong(long long v, std::string &out)
{
    char buf[24];
    // 24 bytes hold any long long in decimal, sign included, so the conversion cannot run out of
    // room.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Letters of a 0-based index counted from the first data column.
void appendIndexLetters(int index, std::string &out)
{
    if (index < 0 || index > kLastLetterIndex)
        out += "ZZ";
    else
        appendColumnLetters(index + 1, out);
}

// A reference left the bounds: the input is kept as text.
ShiftResult outOfBounds(std::string_view text)
{
    ShiftResult r;
    r.status = -1;
    r.text.reserve(text.size() + 1);
    r.text.push_back('\'');
    r.text.append(text.data(), text.size());
    return r;
}

bool hasDigit(std::string_view run)
{
    return std::any_of(run.begin(), run.end(), isDigitChar);
}

bool hasLetter(std::string_view run)
{
    return std::any_of(run.begin(), run.end(), isLetterChar);
}

} // namespace

std::size_t quotedTextEnd(std::string_view text, std::size_t open)
{
    std::size_t j = open + 1;
    while (j < text.size() && text[j] != '"')
        j = base::nextChar(text, j);
    // An unclosed literal stops at the end of the text: j then equals text.size() and the min
    // keeps the result in range.
    return std::min(j + 1, text.size());
}

std::string baseReferenceText(const Sheet &sheet, int row, int col, RefKind kind,
                              int /*formulaRow*/)
{
    std::string out;
    const int fixedRows = sheet.fixedRows();
    // Grid rows count the fixed rows, data rows start at 1 after them: with 2 fixed rows, grid row
    // 5 is data row 4.
    const long long dataRow = static_cast<long long>(row) - fixedRows + 1;
    // Swapped guides write the row's letters and "0" whatever the column; only partner and
    // child-total kinds get the "!".
    if (sheet.rcGuideSwap()) {
        if (kind == RefKind::Tab || kind == RefKind::ChildTotal)
            out += '!';
        appendIndexLetters(row - fixedRows, out);
        out += '0';
        return out;
    }
    const int index = col - sheet.fixedCols();
    switch (kind) {
    case RefKind::Tab:
        out += '!';
        appendIndexLetters(index, out);
        // A partner reference at a fixed row gets no number, so it reads back as the partner's
        // totals.
        if (row >= fixedRows)
            appendLong(dataRow, out);
        return out;
    case RefKind::ChildTotal:
        out += '!';
        appendIndexLetters(index, out);
        out += '0';
        return out;
    default:
        break;
    }
    appendIndexLetters(index, out);
    if (sheet.onlyColRefer()) {
        if (row > kOnlyColumnRowLimit)
            appendLong(dataRow, out);
        else
            out += '0';
    } else if (row < fixedRows) {
        out += '0';
    } else {
        appendLong(dataRow, out);
    }
    return out;
}

ShiftResult shiftFormulaText(std::string_view text, ShiftBounds bounds, bool /*recordBound*/,
                             long long colOffset, long long rowOffset)
{
    ShiftResult result;
    if (text.empty() || text[0] != '=') {
        result.text.assign(text);
        return result;
    }
    // Caller bounds may only narrow the sheet's 1-60 columns and 1-1000 rows, never widen them.
    bounds.left = std::max<long long>(bounds.left, 1);
    bounds.top = std::max<long long>(bounds.top, 1);
    bounds.right = std::min<long long>(bounds.right, 60);
    bounds.bottom = std::min<long long>(bounds.bottom, 1000);
    // Offsets far beyond every sheet would overflow nothing but land outside anyway.
    colOffset = std::clamp<long long>(colOffset, -(1LL << 40), 1LL << 40);
    rowOffset = std::clamp<long long>(rowOffset, -(1LL << 40), 1LL << 40);

    bool moved = false;
    bool partner = false;
    std::string &out = result.text;
    out.reserve(text.size() + 8);
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            const std::size_t j = quotedTextEnd(text, i);
            out.append(text.substr(i, j - i));
            i = j;
            continue;
        }
        // The whole double-byte character is copied so its trail byte is never taken for a letter,
        // digit, "!" or ":".
        if (base::isLeadByte(static_cast<unsigned char>(c))) {
            const std::size_t j = base::nextChar(text, i);
            out.append(text.substr(i, j - i));
            i = j;
            continue;
        }
        if (!(isLetterChar(c) || isDigitChar(c) || c == '!' || c == ':')) {
            out += c;
            ++i;
            continue;
        }
        const std::size_t j = nameRunEnd(text, i);
        const std::string_view run = text.substr(i, j - i);
        i = j;
        // A run needs both a letter and a digit and must not start with a digit: "1E3" and "SUM"
        // are copied, "B7" is parsed.
        const bool candidate = hasDigit(run) && hasLetter(run) && !isDigitChar(run[0]);
        const std::optional<ReferenceName> name
                = candidate ? parseReferenceName(run) : std::nullopt;
        if (!name || !name->first.hasDigits || (name->range && !name->second.hasDigits)) {
            out.append(run);
            continue;
        }
        // Partner and child-total references are never shifted, but they set status 2.
        if (name->first.bang || (name->range && name->second.bang)) {
            partner = true;
            out.append(run);
            continue;
        }
        const ReferenceEnd *ends[2] = {&name->first, &name->second};
        const int endCount = name->range ? 2 : 1;
        for (int e = 0; e < endCount; ++e) {
            const long long column = ends[e]->letters + colOffset;
            if (column < bounds.left || column > bounds.right) {
                // Returning here drops everything built so far; the caller gets only "'" + the
                // original text.
                return outOfBounds(text);
            }
            long long row = ends[e]->number;
            // Row 0 means the formula's own row and stays 0; for example B3 with offsets +1, +2
            // becomes C5, while B0 becomes C0.
            if (row != 0) {
                row += rowOffset;
                if (row < bounds.top || row > bounds.bottom) {
                    return outOfBounds(text);
                }
            }
            if (column != ends[e]->letters || row != ends[e]->number)
                moved = true;
            if (e == 1)
                out += ':';
            appendColumnLetters(static_cast<int>(column), out);
            appendLong(row, out);
        }
    }
    // Partner precedence means a formula that both moved and kept a partner reference reports 2.
    result.status = partner ? 2 : (moved ? 1 : 0);
    return result;
}

} // namespace kesta::sheet
