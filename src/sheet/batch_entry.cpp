// Batch entry: addresses, per-cell formats and line entry.
#include "sheet/batch_entry.hpp"

#include "sheet/formula_lexer.hpp"
#include "sheet/sheet_messages.hpp"

#include <algorithm>
#include <charconv>

namespace kesta::sheet {

namespace {

// Data rows run from 1 to 1000 and columns from 1 to 60, A to BH.
constexpr int kMaxDataRow = 1000;
constexpr int kMaxDataColumn = 60;

} // namespace

// Ranges, names with a bang and names without a row number are refused. The accepted data position
// is shifted past the fixed rows and columns: with one fixed row and one fixed column, "B7"
// becomes row 7, column 2.
std::optional<CellAddress> parseCellAddress(const Sheet &sheet, std::string_view text)
{
    const std::optional<ReferenceName> name = parseReferenceName(text);
    if (!name || name->range || name->first.bang || !name->first.hasDigits)
        return std::nullopt;
    // Leading zeros or a row 0 are not addresses.
    const std::size_t digits = text.find_first_of("0123456789");
    // The first digit of the text decides: a '0' there refuses both "A0" and "A07".
    if (text[digits] == '0')
        return std::nullopt;
    const int column = name->first.letters;
    const long long row = name->first.number;
    if (column < 1 || column > kMaxDataColumn || row < 1 || row > kMaxDataRow)
        return std::nullopt;
    CellAddress address;
    address.row = sheet.fixedRows() + static_cast<int>(row) - 1;
    address.col = sheet.fixedCols() + column - 1;
    // Within the limits but not storable in this sheet is refused as well.
    if (!sheet.isStorable(address.row, address.col))
        return std::nullopt;
    return address;
}

std::string cellAddressText(const Sheet &sheet, CellAddress address)
{
    // The inverse of parseCellAddress: fixed rows and columns are subtracted again. The 16-byte
    // buffer holds any int.
    std::string out = columnLetters(address.col - sheet.fixedCols() + 1);
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, address.row - sheet.fixedRows() + 1);
    out.append(buf, r.ptr);
    return out;
}

// "" is attribute 0. Every other distinct string gets a 1-based attribute in order of first use
// and keeps it: "0.00" gives 1, "#,##0" gives 2, "0.00" again gives 1. The list only grows.
std::int32_t CellFormats::attributeFor(std::string_view format)
{
    if (format.empty())
        return 0;
    const auto it = std::find(m_formats.begin(), m_formats.end(), format);
    if (it != m_formats.end())
        return static_cast<std::int32_t>(it - m_formats.begin()) + 1;
    m_formats.emplace_back(format);
    return static_cast<std::int32_t>(m_formats.size());
}

// 0, negative or unknown attributes give the default format, that is general display.
CellFormat CellFormats::cellFormat(std::int32_t attribute) const
{
    CellFormat f;
    if (attribute >= 1 && static_cast<std::size_t>(attribute) <= m_formats.size()) {
        f.formatIndex = attribute;
        f.format = m_formats[static_cast<std::size_t>(attribute) - 1];
    }
    return f;
}

// The sheet is set up as a title sheet reading its formats from the member list, with the given
// clock and with change tracking on.
BatchSheet::BatchSheet(const base::Clock *clock)
{
    configureTitleSheet(m_sheet);
    m_sheet.setFormatSource(&m_formats);
    m_sheet.setClock(clock);
    m_sheet.setTrackingChanges(true);
}

bool BatchSheet::setFormat(CellAddress address, std::string_view format)
{
    // The format is added to the list even when the sheet refuses it; only Refused counts as
    // failure.
    return m_sheet.setAttribute(address.row, address.col, m_formats.attributeFor(format))
            != StoreResult::Refused;
}

bool BatchSheet::setRoundCode(CellAddress address, int roundCode)
{
    return m_sheet.setRoundCode(address.row, address.col, roundCode) != StoreResult::Refused;
}

// Format, rounding code and text are applied in that order, and the first failure stops the rest.
// Steps already done stay applied, so a refused input can leave a new format on the cell.
EntryResult BatchSheet::enter(std::string_view addressText, std::string_view input,
                              std::optional<std::string_view> format,
                              std::optional<int> roundCode)
{
    EntryResult result;
    const std::optional<CellAddress> address = parseCellAddress(m_sheet, addressText);
    bool ok = address.has_value();
    if (ok && format)
        ok = setFormat(*address, *format);
    if (ok && roundCode)
        ok = setRoundCode(*address, *roundCode);
    if (ok)
        ok = m_sheet.setCellText(address->row, address->col, input);
    result.accepted = ok;
    if (!ok)
        result.message = refusalMessage(address ? m_sheet.lastError() : -1);
    return result;
}

CellReport BatchSheet::report(CellAddress address) const
{
    CellReport r;
    const Cell &cell = m_sheet.cellAt(address.row, address.col);
    r.kind = kindNumber(cell.kind);
    r.entered = cell.inputText();
    r.shown = m_sheet.cellShownText(address.row, address.col);
    return r;
}

// Empty and AttributesOnly both report "empty". InvalidFormula, ReferenceError and any value
// outside the enum fall through to "invalid".
std::string_view cellKindName(CellKind kind)
{
    switch (kind) {
    case CellKind::Empty:
    case CellKind::AttributesOnly:
        return "empty";
    case CellKind::Number:
        return "number";
    case CellKind::Text:
        return "text";
    case CellKind::Logical:
        return "logical";
    case CellKind::Date:
        return "date";
    case CellKind::NumberFormula:
        return "formula-number";
    case CellKind::TextFormula:
        return "formula-text";
    case CellKind::LogicalFormula:
        return "formula-logical";
    case CellKind::DateFormula:
        return "formula-date";
    case CellKind::ErrorFormula:
        return "formula-error";
    case CellKind::InvalidFormula:
    case CellKind::ReferenceError:
        break;
    }
    return "invalid";
}

} // namespace kesta::sheet
