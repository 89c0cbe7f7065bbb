// The canvas over a QPainter: how the core's drawing (cells, page headers, layouts) reaches
// widgets, images and printers. Texts arrive as CP932 and document font names ("ＭＳ Ｐゴシック",
// "ＭＳ 明朝") are mapped to the installed Noto CJK fonts through one table.
#pragma once

#include "base/canvas.hpp"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <string_view>

class QPainter;

namespace kesta::ui {

// 0x00BBGGRR as a QColor. Values with the high byte 0x80 are system colours (low byte: the
// system colour index) and map to fixed light-theme colours.
QColor toQColor(base::Color color);

// CP932 text for display; bytes that do not convert show as U+FFFD, the rest is kept.
QString displayText(std::string_view cp932);

// The font families to use for a document font name (CP932): Gothic names map to
// "Noto Sans CJK JP", Mincho names to "Noto Serif CJK JP", each with IPA fonts behind; other
// names are kept with "Noto Sans CJK JP" behind them for the Japanese characters.
QStringList fontFamiliesFor(std::string_view cp932Name);

// The QFont of a canvas font: mapped families, pixel size heightPx, bold, italic, underline,
// strike-out.
QFont toQFont(const base::Font &font);

// Draws on a painter that stays active for the canvas's lifetime. Coordinates are the
// painter's (device pixels unless the caller transformed it).
class QtCanvas : public base::Canvas
{
public:
    explicit QtCanvas(QPainter &painter) : m_painter(painter) { }

    void fillRect(const base::Rect &rect, base::Color color) override;
    void drawLine(int x1, int y1, int x2, int y2, base::PenStyle style, base::Color color,
                  int width) override;
    void drawText(const base::Rect &rect, std::string_view text, const base::Font &font,
                  base::HAlign halign, base::VAlign valign, bool clip) override;

private:
    QPainter &m_painter;
};

} // namespace kesta::ui
