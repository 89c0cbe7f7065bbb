// Format source defaults and the in-memory format list; see format_source.hpp.
#include "sheet/format_source.hpp"

#include "sheet/number_format.hpp"

#include <array>

namespace kesta::sheet {

namespace {

// CP932 bytes; the Japanese parts are 標準 (0), 赤 (8, 10, 12) and 年/月/日 (26).
constexpr std::array<std::string_view, 34> kBuiltInFormats = {
        "\x95\x57\x8f\x80",
        "0",
        "0.0",
        "0.00",
        "#,##0",
        "#,##0.0",
        "#,##0.00",
        "\"\\\"#,##0;\"\\\"-#,##0",
        "\"\\\"#,##0;[\x90\xd4]\"\\\"-#,##0",
        "\"\\\"#,##0.0;\"\\\"-#,##0.0",
        "\"\\\"#,##0.0;[\x90\xd4]\"\\\"-#,##0.0",
        "\"\\\"#,##0.00;\"\\\"-#,##0.00",
        "\"\\\"#,##0.00;[\x90\xd4]\"\\\"-#,##0.00",
        "#,##0.*",
        "#,##0.?",
        "#,##0.??",
        "0%",
        "0.0%",
        "0.00%",
        "0.00E+00",
        "##0.0E+0",
        "#\" \"?/?",
        "#\" \"?" "?/??", // split so that "??/" is no trigraph
        "yy/mm/dd",
        "yyyy/mm/dd",
        "dddddd",
        "gggee\"\x94\x4e\"mm\"\x8c\x8e\"dd\"\x93\xfa\"",
        "hh:mm AM/PM",
        "hh:mm:ss AM/PM",
        "hh:mm",
        "hh:mm:ss",
        "yy/mm/dd hh:mm",
        "mm:ss",
        "\"P \"0",
};

} // namespace

CellFormat FormatSource::cellFormat(std::int32_t) const
{
    return {};
}

std::optional<std::int32_t> FormatSource::firstDateFormat() const
{
    return std::nullopt;
}

std::int32_t FormatSource::attributeWithFormat(std::int32_t attribute, std::int32_t)
{
    return attribute;
}

const std::vector<std::string> &builtInFormats()
{
    static const std::vector<std::string> formats(kBuiltInFormats.begin(), kBuiltInFormats.end());
    return formats;
}

FormatList::FormatList() : m_formats(builtInFormats()) { }

FormatList::FormatList(std::vector<std::string> formats) : m_formats(std::move(formats))
{
    if (m_formats.empty())
        m_formats = builtInFormats();
}

std::int32_t FormatList::addFormat(std::string_view format)
{
    for (std::size_t i = 0; i < m_formats.size(); ++i)
        if (m_formats[i] == format)
            return static_cast<std::int32_t>(i);
    m_formats.emplace_back(format);
    return static_cast<std::int32_t>(m_formats.size() - 1);
}

std::int32_t FormatList::addAttribute(const Attribute &attribute)
{
    const std::int32_t number = m_nextRecord++;
    m_records[number] = attribute;
    return number;
}

FormatList::Attribute FormatList::attributeOf(std::int32_t attribute) const
{
    const auto it = m_records.find(attribute);
    if (it != m_records.end())
        return it->second;
    Attribute plain;
    if (attribute > 0 && static_cast<std::size_t>(attribute) < m_formats.size())
        plain.formatIndex = attribute;
    return plain;
}

CellFormat FormatList::cellFormat(std::int32_t attribute) const
{
    const Attribute a = attributeOf(attribute);
    CellFormat f;
    f.formatIndex = a.formatIndex;
    // Line 0 is general display whatever it holds.
    if (a.formatIndex > 0 && static_cast<std::size_t>(a.formatIndex) < m_formats.size())
        f.format = m_formats[static_cast<std::size_t>(a.formatIndex)];
    f.hidden = a.hidden;
    f.hideZero = a.hideZero;
    return f;
}

std::optional<std::int32_t> FormatList::firstDateFormat() const
{
    for (std::size_t i = 0; i < m_formats.size(); ++i)
        if (isDateFormat(m_formats[i]))
            return static_cast<std::int32_t>(i);
    return std::nullopt;
}

std::int32_t FormatList::attributeWithFormat(std::int32_t attribute, std::int32_t formatIndex)
{
    Attribute wanted = attributeOf(attribute);
    wanted.formatIndex = formatIndex;
    // A plain attribute: the format line's own number serves, unless a record sits there.
    if (!wanted.hidden && !wanted.hideZero && formatIndex >= 0 && m_records.count(formatIndex) == 0)
        return formatIndex;
    for (const auto &[number, a] : m_records)
        if (a.formatIndex == wanted.formatIndex && a.hidden == wanted.hidden
                && a.hideZero == wanted.hideZero)
            return number;
    return addAttribute(wanted);
}

} // namespace kesta::sheet
