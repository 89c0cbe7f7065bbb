// The recording canvas: one stable text line per drawing call, for tests.
#include "base/canvas.hpp"

#include "base/cp932.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kesta::base {

namespace {

std::string colorText(Color color)
{
    // Plain colours as six digits; values with a high byte (system colours) keep all eight.
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Index 0 keeps the '#'; digits fill indices digits down to 1, lowest nibble last. For
    // example, 0x00FF00 gives "#00FF00", and 0x80000005 has a high byte, so it keeps eight digits
    // as "#80000005".
    const std::size_t digits = color <= 0xFFFFFF ? 6 : 8;
    std::string out(digits + 1, '#');
    for (std::size_t i = digits; i >= 1; --i, color >>= 4)
        out[i] = kHex[color & 0xF];
    return out;
}

std::string_view penStyleName(PenStyle style)
{
    switch (style) {
    case PenStyle::Solid:
        return "solid";
    case PenStyle::Dash:
        return "dash";
    case PenStyle::Dot:
        return "dot";
    case PenStyle::DashDot:
        return "dashdot";
    case PenStyle::DashDotDot:
        return "dashdotdot";
    }
    // Reached only for a value outside the enumerators; the other name functions below do the
    // same.
    return "?";
}

std::string_view alignName(HAlign align)
{
    switch (align) {
    case HAlign::Left:
        return "left";
    case HAlign::Center:
        return "center";
    case HAlign::Right:
        return "right";
    }
    return "?";
}

std::string_view alignName(VAlign align)
{
    switch (align) {
    case VAlign::Top:
        return "top";
    case VAlign::Center:
        return "center";
    case VAlign::Bottom:
        return "bottom";
    }
    return "?";
}

void appendByteEscape(std::string &out, unsigned char c)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
    out += buffer;
}

bool needsEscape(std::string_view utf8)
{
    for (char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        // Multi-byte UTF-8 bytes are all 0x80 or above, so only ASCII controls, DEL, '"' and '\'
        // trigger the slow path.
        if (u < 0x20 || u == 0x7F || c == '"' || c == '\\')
            return true;
    }
    return false;
}

// A CP932 text as a quoted UTF-8 string, converted character by character so that one bad
// byte does not hide the rest; bytes that do not convert, and control bytes, appear as \xNN,
// and '"' and '\' are escaped so that every text reads back unambiguously from the line.
std::string quoted(std::string_view cp932)
{
    // Most texts convert whole and need no escape: one conversion instead of one per character.
    if (auto whole = cp932ToUtf8(cp932); whole && !needsEscape(*whole))
        return "\"" + *whole + "\"";
    std::string out = "\"";
    // The checks run in order per character. The single byte '"' becomes \", a control byte
    // becomes \xNN, a character that converts is copied as UTF-8, and a character that does not
    // convert writes every one of its bytes as \xNN.
    for (std::size_t pos = 0; pos < cp932.size(); pos = nextChar(cp932, pos)) {
        const std::string_view ch = cp932.substr(pos, charLength(cp932, pos));
        const auto c0 = static_cast<unsigned char>(ch[0]);
        if (ch.size() == 1 && (c0 == '"' || c0 == '\\')) {
            out += '\\';
            out += ch;
        } else if (ch.size() == 1 && (c0 < 0x20 || c0 == 0x7F)) {
            appendByteEscape(out, c0);
        } else if (const auto utf8 = cp932ToUtf8(ch)) {
            out += *utf8;
        } else {
            for (char c : ch)
                appendByteEscape(out, static_cast<unsigned char>(c));
        }
    }
    out += '"';
    return out;
}

std::string rectText(const Rect &r)
{
    // The space-separated form of the older fill and text lines.
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right)
            + " " + std::to_string(r.bottom);
}

// The newer calls build their line in one string: a screen of cells is thousands of lines.
void appendInt(std::string &out, long long value)
{
    // 24 characters hold any long long; to_chars writes no terminator, so only up to its end
    // pointer is appended.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

void appendPoint(std::string &out, int x, int y)
{
    appendInt(out, x);
    out += ',';
    appendInt(out, y);
}

// left,top-right,bottom: the form of the newer calls.
void appendSpan(std::string &out, const Rect &r)
{
    appendPoint(out, r.left, r.top);
    out += '-';
    appendPoint(out, r.right, r.bottom);
}

void appendDash(std::string &out, Dash dash)
{
    // Either count at zero or below is solid: Dash{1,1} gives "dash 1/1", but Dash{3,0} gives
    // "solid".
    if (dash.solid()) {
        out += "solid";
        return;
    }
    out += "dash ";
    appendInt(out, dash.on);
    out += '/';
    appendInt(out, dash.off);
}

std::string_view hatchName(Hatch style)
{
    switch (style) {
    case Hatch::Horizontal:
        return "horizontal";
    case Hatch::Vertical:
        return "vertical";
    case Hatch::ForwardDiagonal:
        return "fdiagonal";
    case Hatch::BackwardDiagonal:
        return "bdiagonal";
    case Hatch::Cross:
        return "cross";
    case Hatch::DiagonalCross:
        return "diagcross";
    }
    return "?";
}

std::string styleFlags(bool bold, bool italic, bool underline, bool strikeOut)
{
    // Each flag keeps a fixed position, so bold with underline gives "b-u-".
    std::string flags = "----";
    if (bold)
        flags[0] = 'b';
    if (italic)
        flags[1] = 'i';
    if (underline)
        flags[2] = 'u';
    if (strikeOut)
        flags[3] = 's';
    return flags;
}

// Point sizes as the shortest exact-enough decimal: 10pt, 13.5pt, 9.75pt.
void appendPointSize(std::string &out, double size)
{
    // Whole values below 1e9 print as integers, so 10.0 gives "10". Others use %.6g, so 13.5 gives
    // "13.5". NaN fails the floor test and infinity fails the bound, so both take the %.6g path.
    if (size == std::floor(size) && std::abs(size) < 1e9) {
        appendInt(out, static_cast<long long>(size));
        return;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", size);
    out += buffer;
}

} // namespace

void RecordingCanvas::fillRect(const Rect &rect, Color color)
{
    m_lines.push_back("fill " + rectText(rect) + " " + colorText(color));
}

void RecordingCanvas::drawLine(int x1, int y1, int x2, int y2, PenStyle style, Color color,
                               int width)
{
    m_lines.push_back("line " + std::to_string(x1) + " " + std::to_string(y1) + " "
                      + std::to_string(x2) + " " + std::to_string(y2) + " "
                      + std::string(penStyleName(style)) + " " + colorText(color) + " "
                      + std::to_string(width));
}

void RecordingCanvas::drawText(const Rect &rect, std::string_view text, const Font &font,
                               HAlign halign, VAlign valign, bool clip)
{
    const std::string flags = styleFlags(font.bold, font.italic, font.underline, font.strikeOut);
    m_lines.push_back("text " + rectText(rect) + " " + quoted(font.name) + " "
                      + std::to_string(font.heightPx) + " " + flags + " " + colorText(font.color)
                      + " " + std::string(alignName(halign)) + " " + std::string(alignName(valign))
                      + " " + (clip ? "clip" : "noclip") + " " + quoted(text));
}

void RecordingCanvas::fillHatch(const Rect &rect, Hatch style, Color color)
{
    std::string line = "hatch ";
    appendSpan(line, rect);
    line += ' ';
    line += hatchName(style);
    line += ' ';
    line += colorText(color);
    m_lines.push_back(std::move(line));
}

void RecordingCanvas::drawHLine(int x1, int x2, int y, int width, Color color, Dash dash)
{
    // Both rule directions go through rule. The line records the endpoints as given, not the
    // pixels the width covers.
    rule(x1, y, x2, y, width, color, dash);
}

void RecordingCanvas::drawVLine(int x, int y1, int y2, int width, Color color, Dash dash)
{
    rule(x, y1, x, y2, width, color, dash);
}

void RecordingCanvas::rule(int x1, int y1, int x2, int y2, int width, Color color, Dash dash)
{
    std::string line = "line ";
    line.reserve(48);
    appendPoint(line, x1, y1);
    line += '-';
    appendPoint(line, x2, y2);
    line += " w";
    appendInt(line, width);
    line += ' ';
    line += colorText(color);
    line += ' ';
    appendDash(line, dash);
    m_lines.push_back(std::move(line));
}

void RecordingCanvas::drawTextRun(const Rect &clip, int x, int baseline, const FontRequest &font,
                                  Color color, std::string_view text)
{
    // Runs mostly share one font: its quoted name is kept from the previous run.
    if (font.name != m_fontName || m_fontQuoted.empty()) {
        m_fontName.assign(font.name);
        m_fontQuoted = quoted(font.name);
    }
    std::string line = "text ";
    // The reserve is an estimate; escaped bytes take four characters each, and the string grows
    // past it if needed.
    line.reserve(96 + text.size() * 2);
    appendPoint(line, x, baseline);
    line += ' ';
    line += m_fontQuoted;
    line += ' ';
    appendPointSize(line, font.pointSize);
    line += "pt ";
    appendInt(line, font.ppi);
    line += "dpi ";
    // Each masked style bit converts to bool for styleFlags.
    line += styleFlags(font.style & FontBold, font.style & FontItalic, font.style & FontUnderline,
                       font.style & FontStrikeOut);
    line += ' ';
    line += colorText(color);
    line += " clip ";
    appendSpan(line, clip);
    line += ' ';
    line += quoted(text);
    m_lines.push_back(std::move(line));
}

void RecordingCanvas::setClip(const Rect &rect)
{
    std::string line = "clip ";
    appendSpan(line, rect);
    m_lines.push_back(std::move(line));
}

void RecordingCanvas::clearClip()
{
    // Recorded as a bare word, since clearing takes no rectangle.
    m_lines.push_back("noclip");
}

} // namespace kesta::base
