// The canvas: drawing primitives shared by screen, printer and tests. Coordinates are device
// pixels; texts are CP932. QtCanvas (ui) draws with a QPainter, RecordingCanvas writes one
// stable line per call for tests. The cell painter uses the pixel-exact primitives (rules,
// hatches, text runs at a baseline, clipping); the aligned drawText serves page furniture.
#pragma once

#include <algorithm>
#include <cmath>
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

// Font style bits, as attribute records store them.
enum FontStyleBit : std::uint8_t {
    FontBold = 1,
    FontItalic = 2,
    FontUnderline = 4,
    FontStrikeOut = 8,
};

// A font as a document asks for it: the document's font name, the size in points already
// multiplied by the zoom or print scale, and the vertical resolution the size is meant for.
// The canvas (and the measurer) resolve the name to an installed family; requests name what
// was asked, never what was found. The name is borrowed for the duration of a call.
struct FontRequest
{
    std::string_view name; // CP932 ("ＭＳ Ｐゴシック")
    double pointSize = 10;
    int ppi = 96;
    std::uint8_t style = 0; // FontStyleBit values

    // The character height in device pixels: points x ppi / 72, at least 1.
    int pixelSize() const
    {
        const double px = pointSize * ppi / 72.0;
        return std::isfinite(px) ? std::max(1, static_cast<int>(std::lround(std::min(px, 1e6))))
                                 : 1;
    }
    bool operator==(const FontRequest &) const = default;
};

// Hatching styles of cell backgrounds (the attribute's background style 1-6).
enum class Hatch : std::uint8_t {
    Horizontal = 1,
    Vertical = 2,
    ForwardDiagonal = 3, // "\\" : down from left to right
    BackwardDiagonal = 4, // "////"
    Cross = 5,
    DiagonalCross = 6,
};

// A dash pattern in device pixels, starting with `on` pixels at the rule's first pixel.
// Either count zero (or below) means a solid rule.
struct Dash
{
    int on = 0;
    int off = 0;
    bool solid() const { return on <= 0 || off <= 0; }
    bool operator==(const Dash &) const = default;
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

    // Hatch lines in `color` over the rectangle; the pixels between the lines are left alone
    // (the caller fills the background first).
    virtual void fillHatch(const Rect &rect, Hatch style, Color color) = 0;
    // A horizontal rule covering x1 <= x < x2 and a vertical one covering y1 <= y < y2,
    // `width` pixels across: from y - (width - 1) / 2 (x for the vertical one) on, so an odd
    // width is centred on the given pixel row or column. Nothing for an empty span or width.
    virtual void drawHLine(int x1, int x2, int y, int width, Color color, Dash dash) = 0;
    virtual void drawVLine(int x, int y1, int y2, int width, Color color, Dash dash) = 0;
    // A run of CP932 text with its baseline starting at (x, baseline), drawn in one colour and
    // clipped to `clip` (within any clip set by setClip). Bytes that do not convert show as
    // U+FFFD; byte 0x5C shows as the yen sign, as document fonts draw it.
    virtual void drawTextRun(const Rect &clip, int x, int baseline, const FontRequest &font,
                             Color color, std::string_view text) = 0;
    // Clips everything drawn afterwards to the rectangle (replacing an earlier setClip, but
    // never reaching beyond what the device itself clips); clearClip ends it.
    virtual void setClip(const Rect &rect) = 0;
    virtual void clearClip() = 0;
};

// Records one UTF-8 line per call, e.g.
//   fill 0 0 10 10 #00FF00
//   line 0 0 10 0 solid #000000 1
//   text 0 0 100 20 "ＭＳ Ｐゴシック" 12 b--- #000000 left center clip "合計"
//   hatch 0,0-76,23 cross #C0C0C0
//   line 113,20-113,43 w3 #000000 solid          (drawHLine / drawVLine; "dash 1/1" when dashed)
//   text 4,36 "ＭＳ Ｐゴシック" 10pt 96dpi b--- #000000 clip 0,20-228,43 "合計"   (drawTextRun)
//   clip 0,0-1920,1080
//   noclip
// (colours as 0xBBGGRR hex, eight digits when the top byte is set; pen styles solid, dash,
// dot, dashdot, dashdotdot; flags b, i, u, s or "-"; "noclip" without clipping; in the font
// name and the text, unconvertible and control bytes as \xNN, '"' and '\' escaped by '\';
// rectangles of the newer calls as left,top-right,bottom with right and bottom excluded).
class RecordingCanvas : public Canvas
{
public:
    void fillRect(const Rect &rect, Color color) override;
    void drawLine(int x1, int y1, int x2, int y2, PenStyle style, Color color,
                  int width) override;
    void drawText(const Rect &rect, std::string_view text, const Font &font, HAlign halign,
                  VAlign valign, bool clip) override;
    void fillHatch(const Rect &rect, Hatch style, Color color) override;
    void drawHLine(int x1, int x2, int y, int width, Color color, Dash dash) override;
    void drawVLine(int x, int y1, int y2, int width, Color color, Dash dash) override;
    void drawTextRun(const Rect &clip, int x, int baseline, const FontRequest &font, Color color,
                     std::string_view text) override;
    void setClip(const Rect &rect) override;
    void clearClip() override;

    const std::vector<std::string> &lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    void rule(int x1, int y1, int x2, int y2, int width, Color color, Dash dash);

    std::vector<std::string> m_lines;
    std::string m_fontName; // the font of the previous text run, and its quoted form
    std::string m_fontQuoted;
};

} // namespace kesta::base
