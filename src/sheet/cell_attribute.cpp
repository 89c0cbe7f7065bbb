// The default attribute record and the in-memory attribute table; see cell_attribute.hpp.
#include "sheet/cell_attribute.hpp"

#include "sheet/number_format.hpp"

namespace kesta::sheet {

namespace {

// Slots beyond this are refused by set(): a table is a few hundred records, not millions.
constexpr std::int32_t kMaxSlot = 1 << 20;

} // namespace

// The function-local static is built on the first call, and every caller then gets the same
// default-initialised record.
const CellAttribute &defaultCellAttribute()
{
    static const CellAttribute record;
    return record;
}

std::string_view defaultFontName()
{
    return "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e"; // ＭＳ Ｐゴシック
}

// Record 0 is the default record, so adding a default record later returns 0. The font list and
// the format list start with one entry and the built-in formats.
AttributeTable::AttributeTable()
    : m_records { CellAttribute {} }, m_fonts { std::string(defaultFontName()) },
      m_formats(builtInFormats())
{
}

// This is a linear search, so equal records share one number, and adding the same record twice
// returns the first slot. Empty slots left by set() never match.
std::int32_t AttributeTable::add(const CellAttribute &attribute)
{
    for (std::size_t i = 0; i < m_records.size(); ++i)
        if (m_records[i] && *m_records[i] == attribute)
            return static_cast<std::int32_t>(i);
    m_records.emplace_back(attribute);
    return static_cast<std::int32_t>(m_records.size() - 1);
}

void AttributeTable::set(std::int32_t index, const CellAttribute &attribute)
{
    // Negative numbers and numbers from kMaxSlot on are ignored, and the table stays unchanged.
    if (index < 0 || index >= kMaxSlot)
        return;
    // Growing fills the gap with empty slots, which attribute() answers with nullptr. For example,
    // set(5, a) on a one-record table leaves slots 1-4 empty and count() at 6.
    if (static_cast<std::size_t>(index) >= m_records.size())
        m_records.resize(static_cast<std::size_t>(index) + 1);
    m_records[static_cast<std::size_t>(index)] = attribute;
}

int AttributeTable::addFont(std::string_view name)
{
    for (std::size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i] == name)
            return static_cast<int>(i);
    m_fonts.emplace_back(name);
    return static_cast<int>(m_fonts.size() - 1);
}

int AttributeTable::addFormat(std::string_view format)
{
    for (std::size_t i = 0; i < m_formats.size(); ++i)
        if (m_formats[i] == format)
            return static_cast<int>(i);
    m_formats.emplace_back(format);
    return static_cast<int>(m_formats.size() - 1);
}

const CellAttribute *AttributeTable::attribute(std::int32_t index) const
{
    // Out-of-range numbers and the empty slots made by set() both give nullptr, and the caller
    // falls back to the default record.
    if (index < 0 || static_cast<std::size_t>(index) >= m_records.size()
            || !m_records[static_cast<std::size_t>(index)])
        return nullptr;
    return &*m_records[static_cast<std::size_t>(index)];
}

std::string_view AttributeTable::fontName(int index) const
{
    if (m_fonts.empty())
        return {};
    // An unknown line falls back to the first font, not to "", so the painter always has a font
    // name while the list is non-empty.
    if (index < 0 || static_cast<std::size_t>(index) >= m_fonts.size())
        return m_fonts.front();
    return m_fonts[static_cast<std::size_t>(index)];
}

std::string_view AttributeTable::formatString(int index) const
{
    // Line 0 is general display whatever it holds.
    if (index <= 0 || static_cast<std::size_t>(index) >= m_formats.size())
        return {};
    // This view stays valid only until the format list grows, because addFormat may reallocate the
    // strings.
    return m_formats[static_cast<std::size_t>(index)];
}

// The sheet's formatting reads the same records as the painter, and an unknown number formats like
// the default record. Its format 0 gives an empty format string, which means general display.
CellFormat AttributeTable::cellFormat(std::int32_t index) const
{
    const CellAttribute *record = attribute(index);
    const CellAttribute &a = record ? *record : defaultCellAttribute();
    CellFormat f;
    f.formatIndex = a.format;
    f.format = formatString(a.format);
    // Hidden and hide-zero come from the display-option bits, so the sheet and the painter agree
    // on which values show nothing.
    f.hidden = (a.displayOptions & DisplayHidden) != 0;
    f.hideZero = (a.displayOptions & DisplayHideZero) != 0;
    return f;
}

std::optional<std::int32_t> AttributeTable::firstDateFormat() const
{
    for (std::size_t i = 0; i < m_formats.size(); ++i)
        if (isDateFormat(m_formats[i]))
            return static_cast<std::int32_t>(i);
    return std::nullopt;
}

std::int32_t AttributeTable::attributeWithFormat(std::int32_t index, std::int32_t formatIndex)
{
    // A format line outside the int16 field of the record cannot be stored, so the attribute is
    // returned unchanged.
    if (formatIndex < 0 || formatIndex > INT16_MAX)
        return index;
    const CellAttribute *record = attribute(index);
    // This copies the record, changes only its format and goes through add(), so repeated calls
    // with the same pair reuse one record instead of growing the table.
    CellAttribute changed = record ? *record : defaultCellAttribute();
    changed.format = static_cast<std::int16_t>(formatIndex);
    return add(changed);
}

} // namespace kesta::sheet
