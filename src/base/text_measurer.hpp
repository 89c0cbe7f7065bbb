// Text measurement for the core's layout decisions (where a cell's text starts, whether a
// number fits, how far a text runs on). The canvas draws; a TextMeasurer answers sizes for the
// same font requests in the same device pixels. QtTextMeasurer (ui) measures real fonts;
// FakeTextMeasurer gives fixed advances so that headless tests and benchmarks are exact.
#pragma once

#include "base/canvas.hpp"
#include "base/cp932.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace kesta::base {

// Vertical metrics of a font in device pixels: height = ascent + descent.
struct FontMetrics
{
    int height = 0;
    int ascent = 0;
};

class TextMeasurer
{
public:
    virtual ~TextMeasurer() = default;
    // The advance width of a CP932 text in device pixels (bytes that do not convert count as
    // U+FFFD, byte 0x5C as the yen sign, as the canvas draws them).
    virtual int textWidth(const FontRequest &font, std::string_view cp932) = 0;
    virtual FontMetrics fontMetrics(const FontRequest &font) = 0;
};

// Fixed advances: a single-byte character 7 px and a double-byte one 14 px at 10 pt and 96 dpi,
// scaled by the point size and the resolution; the text's total is rounded once. The height is
// the request's pixel size, four fifths of it (rounded) above the baseline.
class FakeTextMeasurer : public TextMeasurer
{
public:
    int textWidth(const FontRequest &font, std::string_view cp932) override
    {
        long long halfWidths = 0;
        for (std::size_t pos = 0; pos < cp932.size(); pos = nextChar(cp932, pos))
            halfWidths += static_cast<long long>(charLength(cp932, pos));
        const double width =
                static_cast<double>(halfWidths) * 7.0 * (font.pointSize / 10.0) * (font.ppi / 96.0);
        return std::isfinite(width) ? static_cast<int>(std::lround(std::min(width, 1e9))) : 0;
    }
    FontMetrics fontMetrics(const FontRequest &font) override
    {
        const int height = font.pixelSize();
        return { height, static_cast<int>(std::lround(height * 0.8)) };
    }
};

} // namespace kesta::base
