// The canvas: drawing primitives shared by screen, printer and tests. Coordinates are device
// pixels; texts are CP932. QtCanvas (ui) draws with a QPainter, RecordingCanvas writes one
// stable line per call for tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kesta::base {

using Color = std::uint32_t; // 0x00BBGGRR

struct Rect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Rect &) const = default;
};

enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

struct Font
{
    std::string name; // CP932, as documents name it ("ＭＳ Ｐゴシック")
    int heightPx = 12; // character height in device pixels
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    Color color = 0;
};

class Canvas
{
public:
    virtual ~Canvas() = default;
    virtual void fillRect(const Rect &rect, Color color) = 0;
    virtual void drawLine(int x1, int y1, int x2, int y2, PenStyle style, Color color,
                          int width) = 0;
    // Draws CP932 text aligned inside rect; when clip is set nothing leaves the rectangle.
    virtual void drawText(const Rect &rect, std::string_view text, const Font &font,
                          HAlign halign, VAlign valign, bool clip) = 0;
};

// Records one UTF-8 line per call, e.g.
//   fill 0 0 10 10 #00FF00
//   line 0 0 10 0 solid #000000 1
//   text 0 0 100 20 "ＭＳ Ｐゴシック" 12 b--- #000000 left center clip "合計"
// (colours as 0xBBGGRR hex, eight digits when the top byte is set; pen styles solid, dash,
// dot, dashdot, dashdotdot; flags b, i, u, s or "-"; "noclip" without clipping; in the font
// name and the text, unconvertible and control bytes as \xNN, '"' and '\' escaped by '\').
class RecordingCanvas : public Canvas
{
public:
    void fillRect(const Rect &rect, Color color) override;
    void drawLine(int x1, int y1, int x2, int y2, PenStyle style, Color color,
                  int width) override;
    void drawText(const Rect &rect, std::string_view text, const Font &font, HAlign halign,
                  VAlign valign, bool clip) override;

    const std::vector<std::string> &lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    std::vector<std::string> m_lines;
};

} // namespace kesta::base
