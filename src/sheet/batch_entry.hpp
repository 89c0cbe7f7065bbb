// Batch entry into one free-form sheet, for the command line and for scripted tests: cell
// addresses such as "B7", entry by address with an optional format string and rounding code,
// and what a cell reports afterwards (kind, shown text, entered text).
#pragma once

#include "sheet/format_source.hpp"
#include "sheet/sheet.hpp"

#include "base/clock.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesta::sheet {

struct CellAddress
{
    int row = 0; // grid indexes
    int col = 0;
    friend bool operator==(const CellAddress &, const CellAddress &) = default;
};

// "B7" (letters and a data row, any letter case) to grid indexes; nullopt for anything outside
// A1 … BH1000 or outside the sheet.
std::optional<CellAddress> parseCellAddress(const Sheet &sheet, std::string_view text);

// The address text of a grid position ("B7").
std::string cellAddressText(const Sheet &sheet, CellAddress address);

// The name of a cell kind in batch reports: "empty", "number", "formula-date", "invalid", ...
std::string_view cellKindName(CellKind kind);

// Format strings given to single cells of a sheet without a format list: attribute 0 is
// general display, attribute n shows the n-th format string given.
class CellFormats : public FormatSource
{
public:
    // The attribute that shows `format` ("" is general display).
    std::int32_t attributeFor(std::string_view format);

    CellFormat cellFormat(std::int32_t attribute) const override;
    std::optional<std::int32_t> firstDateFormat() const override { return std::nullopt; }
    std::int32_t attributeWithFormat(std::int32_t attribute, std::int32_t) override
    {
        return attribute;
    }

private:
    std::vector<std::string> m_formats;
};

// One cell as the batch prints it.
struct CellReport
{
    int kind = 0;
    std::string shown;   // what the cell shows
    std::string entered; // the input text (formula text for formulas)
};

// The outcome of entering one line.
struct EntryResult
{
    bool accepted = false;
    std::string message; // the refusal message (CP932) when not accepted
};

// A free-form title sheet (no partner) with per-cell formats.
class BatchSheet
{
public:
    explicit BatchSheet(const base::Clock *clock = nullptr);

    Sheet &sheet() { return m_sheet; }
    const Sheet &sheet() const { return m_sheet; }

    // Applies the format and the rounding code (when given), then enters the input as typed.
    // A bad address, format position or code is refused like a bad input.
    EntryResult enter(std::string_view address, std::string_view input,
                      std::optional<std::string_view> format = std::nullopt,
                      std::optional<int> roundCode = std::nullopt);
    bool setFormat(CellAddress address, std::string_view format);
    bool setRoundCode(CellAddress address, int roundCode);
    CellReport report(CellAddress address) const;

private:
    Sheet m_sheet;
    CellFormats m_formats;
};

} // namespace kesta::sheet
