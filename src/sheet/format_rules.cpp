// Format rules outside the text itself: the colour a format gives a value, the date-format
// and general-format tests, the short date, and what a cell shows before it is drawn.
#include "sheet/number_format.hpp"

#include "sheet/format_detail.hpp"

#include "base/cp932.hpp"

#include <array>
#include <string>

namespace kesta::sheet {

namespace {

// The CP932 spelling of the general format name, compared byte for byte by isGeneralFormat.
constexpr std::string_view kGeneralJa = "\x95\x57\x8f\x80"; // 標準
constexpr std::size_t kNone = std::string_view::npos;

// One bracketed colour name a format section may carry; rgb is written as 0xRRGGBB.
struct NamedColour
{
    std::string_view japanese; // CP932
    std::string_view english;
    std::uint32_t rgb;
};

// Searched in order by formatColour; a name matches either its CP932 spelling byte for byte or its
// English spelling ignoring ASCII case.
constexpr NamedColour kColours[] = {
        {"\x8d\x95", "Black", 0x000000}, // 黒
        {"\x94\x92", "White", 0xFFFFFF}, // 白
        {"\x90\xd4", "Red", 0xFF0000}, // 赤
        {"\x89\xa9\x97\xce", "Lime", 0x00FF00}, // 黄緑
        {"\x90\xc2", "Blue", 0x0000FF}, // 青
        {"\x89\xa9", "Yellow", 0xFFFF00}, // 黄
        {"\x90\xd4\x8e\x87", "Fuchsia", 0xFF00FF}, // 赤紫
        {"\x90\x85", "Aqua", 0x00FFFF}, // 水
        {"\x92\x83", "Maroon", 0x800000}, // 茶
        {"\x97\xce", "Green", 0x008000}, // 緑
        {"\x8d\xae", "Navy", 0x000080}, // 紺
        {"\xb5\xd8\xb0\xcc\xde", "Olive", 0x808000}, // ｵﾘｰﾌﾞ
        {"\x8e\x87", "Purple", 0x800080}, // 紫
        {"\x90\xc2\x97\xce", "Teal", 0x008080}, // 青緑
        {"\x8b\xe2", "Silver", 0xC0C0C0}, // 銀
        {"\x8a\x44", "Gray", 0x808080}, // 灰
};

// Only 'A' to 'Z' are folded to lower case and every other byte is compared exactly; strings of
// different length never match, so "RED" equals "Red" but "Red " does not.
bool equalsAsciiNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

std::optional<std::uint32_t> formatColour(std::string_view format, long double value)
{
    // Sections of the raw format: ";" outside quotes and double-byte characters.
    std::array<std::string_view, 3> sections;
    int count = 0;
    std::size_t start = 0;
    bool quoted = false;
    // Splits the format into at most three sections; i == format.size() closes the last one, so a
    // format without ';' gives one section and "0;-0;" gives three with an empty third.
    for (std::size_t i = 0; i <= format.size() && count < 3;) {
        if (i == format.size() || (!quoted && format[i] == ';')) {
            sections[static_cast<std::size_t>(count++)] = format.substr(start, i - start);
            start = i + 1;
            ++i;
            continue;
        }
        if (format[i] == '"')
            quoted = !quoted;
        i = base::nextChar(format, i);
    }
    // Negative values use the second section and zero uses the third, each only when present and
    // non-empty; otherwise the first applies. For "[Blue]0;[Red]-0" and -5, count is 2 and k is 1.
    std::size_t k = 0;
    if (value < 0 && count >= 2 && !sections[1].empty())
        k = 1;
    else if (value == 0 && count >= 3 && !sections[2].empty())
        k = 2;
    const std::string_view section = sections[k];

    quoted = false;
    // Only the first '[' outside quotes decides: a known name returns its colour, while unknown
    // bracketed text or a '[' with no closing ']' gives nullopt.
    for (std::size_t i = 0; i < section.size(); i = base::nextChar(section, i)) {
        if (section[i] == '"')
            quoted = !quoted;
        if (quoted || section[i] != '[')
            continue;
        std::size_t end = i + 1;
        while (end < section.size() && section[end] != ']')
            end = base::nextChar(section, end);
        if (end >= section.size())
            return std::nullopt;
        const std::string_view name = section.substr(i + 1, end - i - 1);
        for (const NamedColour &c : kColours) {
            if (name == c.japanese || equalsAsciiNoCase(name, c.english))
                return ((c.rgb & 0xFFu) << 16) | (c.rgb & 0xFF00u) | ((c.rgb >> 16) & 0xFFu);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

bool isDateFormat(std::string_view format)
{
    // Look only at single-byte characters outside quotes, without regard to case.
    std::string buf(format.size(), ' ');
    char *c = buf.data();
    bool quoted = false;
    for (std::size_t i = 0; i < format.size();) {
        const std::size_t len = base::charLength(format, i);
        char ch = format[i];
        if (ch == '"')
            quoted = !quoted;
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
        for (std::size_t k = 0; k < len; ++k)
            c[i + k] = (len == 2 || quoted || ch == '"') ? ' ' : ch;
        i += len;
    }
    const std::string_view copy(c, format.size());
    // Any one marker is enough; "h:m" and "m:s" catch times written with single letters, such as
    // "h:m:s".
    for (std::string_view marker : {"dd", "mm", "yy", "ss", "hh", "am", "pm", "h:m", "m:s"})
        if (copy.find(marker) != kNone)
            return true;
    return false;
}

bool isGeneralFormat(std::string_view format)
{
    // An empty format, the CP932 general name, "@" and "General" in any ASCII case all count as
    // general.
    return format.empty() || format == kGeneralJa || format == "@"
            || equalsAsciiNoCase(format, "General");
}

std::optional<std::string> shortDateText(long double serial)
{
    std::string out;
    if (!detail::appendShortDate(serial, out))
        return std::nullopt;
    return out;
}

ShownText shownCellText(const ShownInput &in)
{
    // Kinds 6 to 9 and 13 are the ones this function treats as formulas.
    const bool formula = (in.kind >= 6 && in.kind <= 9) || in.kind == 13;
    // The order of the tests sets precedence: with formulas displayed, a formula cell shows its
    // formula text even when hidden; a hidden cell shows nothing unless formulas are displayed; a
    // zero of kind 2 or 6 is blanked by either zero setting; only then does handler text replace
    // the display text.
    if (in.displayFormulas && formula)
        return {in.formulaText, true};
    if (in.hidden && !in.displayFormulas)
        return {};
    if ((in.kind == 2 || in.kind == 6) && in.value == 0 && (!in.showZeroValues || in.hideZero))
        return {};
    if (in.handlerText)
        return {*in.handlerText, false};
    return {in.displayText, false};
}

} // namespace kesta::sheet
