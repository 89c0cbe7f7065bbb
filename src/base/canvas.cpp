// The recording canvas: one stable text line per drawing call, for tests.
#include "base/canvas.hpp"

#include "base/cp932.hpp"

#include <cstdio>

namespace kesta::base {

namespace {

std::string colorText(Color color)
{
    char buffer[16];
    // Plain colours as six digits; values with a high byte (system colours) keep all eight.
    if (color <= 0xFFFFFF)
        std::snprintf(buffer, sizeof buffer, "#%06X", static_cast<unsigned>(color));
    else
        std::snprintf(buffer, sizeof buffer, "#%08X", static_cast<unsigned>(color));
    return buffer;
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

// A CP932 text as a quoted UTF-8 string, converted character by character so that one bad
// byte does not hide the rest; bytes that do not convert, and control bytes, appear as \xNN,
// and '"' and '\' are escaped so that every text reads back unambiguously from the line.
std::string quoted(std::string_view cp932)
{
    std::string out = "\"";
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
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right)
            + " " + std::to_string(r.bottom);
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
    std::string flags = "----";
    if (font.bold)
        flags[0] = 'b';
    if (font.italic)
        flags[1] = 'i';
    if (font.underline)
        flags[2] = 'u';
    if (font.strikeOut)
        flags[3] = 's';
    m_lines.push_back("text " + rectText(rect) + " " + quoted(font.name) + " "
                      + std::to_string(font.heightPx) + " " + flags + " " + colorText(font.color)
                      + " " + std::string(alignName(halign)) + " " + std::string(alignName(valign))
                      + " " + (clip ? "clip" : "noclip") + " " + quoted(text));
}

} // namespace kesta::base
