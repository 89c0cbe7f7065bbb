// Cell attributes as painting reads them: the attribute record (colours, font, alignment,
// format line, indent, display options, borders), where records come from, and a small
// in-memory table that serves both the painter and the sheet's display formats until the
// document's attribute master takes over. Colours are 0x00BBGGRR.
#pragma once

#include "sheet/format_source.hpp"

#include "base/canvas.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesta::sheet {

// Display option bits of an attribute.
enum DisplayOption : std::uint8_t {
    DisplayHidden = 1, // the cell shows nothing (unless formulas are displayed)
    DisplayHideZero = 2, // a number cell holding 0 shows nothing
    DisplayInsideCell = 4, // the text is clipped to its cell and never runs on
    DisplayWordBreak = 8, // with DisplayInsideCell: the text wraps onto further lines
    DisplayProtected = 16,
    DisplayNoCheck = 32,
};

// Border style codes. Any code not named here draws a solid line of one unit.
enum BorderCode : std::uint8_t {
    BorderNone = 0,
    BorderDotted = 11,
    BorderDashed = 12,
    BorderThin = 18,
    BorderThick = 38,
    BorderHeavy = 58,
    BorderDouble = 138,
    BorderBlank240 = 240, // draws nothing, yet wins shared edges as a high code
    BorderBlank254 = 254,
    BorderUnset = 255, // yields every shared edge
};

struct BorderLine
{
    std::uint8_t style = BorderNone;
    base::Color color = 0;
    bool operator==(const BorderLine &) const = default;
};

struct CellBorders
{
    BorderLine left;
    BorderLine top;
    BorderLine right;
    BorderLine bottom;
    bool operator==(const CellBorders &) const = default;
};

// One attribute record with the defaults of a new record.
struct CellAttribute
{
    base::Color textColor = 0;
    base::Color backColor = 0xFFFFFF;
    std::uint8_t backStyle = 0; // 0 plain, 1-6 hatching (base::Hatch), others plain
    base::Color styleColor = 0xC0C0C0; // colour of the hatching
    std::int16_t font = 0; // line of the font list
    std::uint8_t fontSize = 10; // points; 0 paints at 10
    std::uint8_t fontStyle = 0; // base::FontStyleBit values
    std::uint8_t alignment = 32; // low 4 bits horizontal, high 4 bits vertical
    std::int16_t format = 0; // line of the format list; 0 is general display
    std::int16_t indent = 0; // hundredths of a millimetre
    std::uint8_t displayOptions = 0; // DisplayOption bits
    CellBorders borders;
    bool operator==(const CellAttribute &) const = default;
};

// The record every unknown attribute number stands for.
const CellAttribute &defaultCellAttribute();

// "ＭＳ Ｐゴシック" (CP932): the font of a document without a font list, and of guide texts.
std::string_view defaultFontName();

// Where the painter gets attribute records, font names and format strings.
class CellAttributeSource
{
public:
    virtual ~CellAttributeSource() = default;
    // The record of an attribute number, or nullptr when there is none (the caller then uses
    // the default record). The pointer stays valid until the source changes.
    virtual const CellAttribute *attribute(std::int32_t index) const = 0;
    // A line of the font list: the first line for an unknown index, "" for an empty list.
    virtual std::string_view fontName(int index) const = 0;
    // A line of the format list: "" for line 0 (general) and for unknown lines.
    virtual std::string_view formatString(int index) const = 0;
};

// Attribute records, a font list and a format list kept in memory. Attribute 0 is the default
// record; the font list starts as "ＭＳ Ｐゴシック" and the format list as the 34 built-in
// formats. As a FormatSource it answers the sheet from the same records, so that the text a
// sheet formats and the cell the painter draws agree.
class AttributeTable : public CellAttributeSource, public FormatSource
{
public:
    AttributeTable();

    // The number of an equal record, appended when there is none.
    std::int32_t add(const CellAttribute &attribute);
    // Puts a record at a number (slots in between stay empty); for sources with gaps.
    void set(std::int32_t index, const CellAttribute &attribute);
    // The line of an equal font name, appended when there is none.
    int addFont(std::string_view name);
    // The line of an equal format, appended when there is none.
    int addFormat(std::string_view format);

    int count() const { return static_cast<int>(m_records.size()); }

    const CellAttribute *attribute(std::int32_t index) const override;
    std::string_view fontName(int index) const override;
    std::string_view formatString(int index) const override;

    CellFormat cellFormat(std::int32_t attribute) const override;
    std::optional<std::int32_t> firstDateFormat() const override;
    std::int32_t attributeWithFormat(std::int32_t attribute, std::int32_t formatIndex) override;

private:
    std::vector<std::optional<CellAttribute>> m_records;
    std::vector<std::string> m_fonts;
    std::vector<std::string> m_formats;
};

} // namespace kesta::sheet
