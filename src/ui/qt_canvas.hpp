// The canvas over a QPainter: how the core's drawing (cells, page headers, layouts) reaches
// widgets, images and printers. Texts arrive as CP932 and document font names ("ＭＳ Ｐゴシック",
// "ＭＳ 明朝") are mapped to the installed Noto CJK fonts through the font table.
#pragma once

#include "ui/font_table.hpp"
#include "ui/qt_text_measurer.hpp"

#include "base/canvas.hpp"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <memory>
#include <string_view>

class QPainter;

namespace kesta::ui {

// 0x00BBGGRR as a QColor. Values with the high byte 0x80 are system colours (low byte: the
// system colour index) and map to fixed light-theme colours.
QColor toQColor(base::Color color);

// CP932 text for display; bytes that do not convert show as U+FFFD, the rest is kept.
QString displayText(std::string_view cp932);

// The QFont of a canvas font: mapped families, pixel size heightPx, bold, italic, underline,
// strike-out.
QFont toQFont(const base::Font &font);

// Draws on a painter that stays active for the canvas's lifetime. Coordinates are the
// painter's (device pixels unless the caller transformed it). Rules and fills are exact pixel
// rectangles, never antialiased. Text runs take their fonts and texts from a QtTextMeasurer:
// pass the one the layout was measured with (a view keeps one across repaints); without one
// the canvas keeps its own for its lifetime.
class QtCanvas : public base::Canvas
{
public:
    explicit QtCanvas(QPainter &painter, QtTextMeasurer *fonts = nullptr);
    ~QtCanvas() override;
    QtCanvas(const QtCanvas &) = delete;
    QtCanvas &operator=(const QtCanvas &) = delete;

    void fillRect(const base::Rect &rect, base::Color color) override;
    void drawLine(int x1, int y1, int x2, int y2, base::PenStyle style, base::Color color,
                  int width) override;
    void drawText(const base::Rect &rect, std::string_view text, const base::Font &font,
                  base::HAlign halign, base::VAlign valign, bool clip) override;
    void fillHatch(const base::Rect &rect, base::Hatch style, base::Color color) override;
    void drawHLine(int x1, int x2, int y, int width, base::Color color,
                   base::Dash dash) override;
    void drawVLine(int x, int y1, int y2, int width, base::Color color,
                   base::Dash dash) override;
    void drawTextRun(const base::Rect &clip, int x, int baseline, const base::FontRequest &font,
                     base::Color color, std::string_view text) override;
    void setClip(const base::Rect &rect) override;
    void clearClip() override;

private:
    // A rule as pixel rectangles: one for a solid rule, one per dash otherwise.
    void fillRule(bool vertical, int at, int from, int to, int width, base::Color color,
                  base::Dash dash);

    QPainter &m_painter;
    QtTextMeasurer *m_fonts;
    std::unique_ptr<QtTextMeasurer> m_ownFonts;
    bool m_clipped = false; // setClip saved the painter's state
};

} // namespace kesta::ui
