// Display formats: the text a cell shows for its kind, value and the format string of its
// attribute, the colour a format gives a number, and the rules that blank a cell. All functions
// are pure; texts and format strings are CP932 bytes. The format language is the usual
// spreadsheet one: sections split by ";" (positive;negative;zero), "0" "#" "?" digits, ","
// grouping, "." point, "E+"/"E-" exponents, quoted literals, "[colour]", fractions ("# ?/?",
// "# ?/8"), variable decimals (".?", ".*") and date/time tokens incl. AM/PM and Japanese eras.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kesta::sheet {

// What a cell's display text depends on. `kind` uses the cell kind numbers: 0 empty,
// 1 attributes only, 2 number, 3 text, 4 logical, 5 date, 6-9 formula with a number, text,
// logical or date result, 13 formula with an error result, 14 invalid formula kept as text,
// 15 reference error kept as text.
struct FormatInput
{
    int kind = 0;
    long double value = 0;
    std::string_view text; // the cell's stored text ("'" prefix kept)
    std::string_view format; // the attribute's format string; "" means general
    bool percentView = false; // a section with "%" shows the value times 100
    bool entryDrawing = false; // texts keep a leading "'"
};

// The text the cell shows. Any format string gives a text; where a value cannot be shown by
// the format (integer part over 18 digits, fraction denominators over 9 digits, dates outside
// the years 1-9999, non-finite values) the cell shows its plain text instead.
std::string formatCellText(const FormatInput &in);

// The same, written into out (its content is replaced, its capacity reused).
void formatCellText(const FormatInput &in, std::string &out);

// The colour (0x00BBGGRR) named by the "[...]" of the section that applies to value, or nullopt
// when that section names none of the 16 colours. Japanese names match exactly, English ones
// without regard to case.
std::optional<std::uint32_t> formatColour(std::string_view format, long double value);

// True for a format that shows dates or times (contains "dd", "mm", "yy", "ss", "hh", "AM",
// "PM", "h:m" or "m:s" outside quoted text): the list's first such line is what a date typed
// into a general cell takes on.
bool isDateFormat(std::string_view format);

// True for the formats meaning general display: "", "標準", "General" (any case) and "@".
bool isGeneralFormat(std::string_view format);

// The day of a date serial as "yyyy/mm/dd" (the short date), nullopt outside the years 1-9999.
std::optional<std::string> shortDateText(long double serial);

// What the painter needs to decide what a cell shows before drawing (before the "*" overflow
// and indent, which need font metrics).
struct ShownInput
{
    int kind = 0;
    long double value = 0;
    std::string_view displayText; // the cell's display text (its text when it has none)
    std::optional<std::string_view> handlerText; // what an OnDisplayText handler gave, if any
    std::string_view formulaText; // the formula's text, for formula cells
    bool displayFormulas = false;
    bool showZeroValues = true;
    bool hidden = false; // the attribute's hidden flag
    bool hideZero = false; // the attribute's hide-zero flag
};

struct ShownText
{
    std::string_view text; // a view into the input's texts; empty when the cell shows nothing
    bool leftAligned = false; // formula texts are always drawn left-aligned
};

// Formula cells show their formula text when formulas are displayed; a hidden attribute shows
// nothing otherwise; a number cell holding 0 shows nothing when zeros are off or its attribute
// hides them; else the handler's text when it gave one, else the display text.
ShownText shownCellText(const ShownInput &in);

} // namespace kesta::sheet
