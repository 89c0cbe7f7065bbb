// The canvas over a QPainter.
#include "ui/qt_canvas.hpp"

#include "base/cp932.hpp"

#include <QBrush>
#include <QPainter>
#include <QPen>
#include <QStaticText>

#include <algorithm>
#include <array>
#include <cstdint>

namespace kesta::ui {

namespace {

// Light-theme values of the system colours 0 .. 30, as 0xRRGGBB.
constexpr std::array<std::uint32_t, 31> kSystemColors = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x0078D7, 0xF0F0F0,
};

// A value outside the enum falls back to a solid line.
Qt::PenStyle toQtPenStyle(base::PenStyle style)
{
    switch (style) {
    case base::PenStyle::Solid:
        return Qt::SolidLine;
    case base::PenStyle::Dash:
        return Qt::DashLine;
    case base::PenStyle::Dot:
        return Qt::DotLine;
    case base::PenStyle::DashDot:
        return Qt::DashDotLine;
    case base::PenStyle::DashDotDot:
        return Qt::DashDotDotLine;
    }
    return Qt::SolidLine;
}

// Joins one horizontal and one vertical Qt alignment flag into the int that QPainter::drawText
// takes.
int alignmentFlags(base::HAlign halign, base::VAlign valign)
{
    int flags = 0;
    switch (halign) {
    case base::HAlign::Left:
        flags |= Qt::AlignLeft;
        break;
    case base::HAlign::Center:
        flags |= Qt::AlignHCenter;
        break;
    case base::HAlign::Right:
        flags |= Qt::AlignRight;
        break;
    }
    switch (valign) {
    case base::VAlign::Top:
        flags |= Qt::AlignTop;
        break;
    case base::VAlign::Center:
        flags |= Qt::AlignVCenter;
        break;
    case base::VAlign::Bottom:
        flags |= Qt::AlignBottom;
        break;
    }
    return flags;
}

QRect toQRect(const base::Rect &rect)
{
    return QRect(rect.left, rect.top, rect.width(), rect.height());
}

} // namespace

// Red is the low byte: 0x0000FF gives red 255 and blue 0. Only a high byte of exactly 0x80 selects
// kSystemColors, whose entries are 0xRRGGBB; 0x80000005 reads entry 5, and an index of 31 or more
// gives black. Any other high byte is ignored.
QColor toQColor(base::Color color)
{
    if ((color & 0xFF000000u) == 0x80000000u) {
        const std::uint32_t index = color & 0xFFu;
        const std::uint32_t rgb = index < kSystemColors.size() ? kSystemColors[index] : 0;
        return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
    }
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

QString displayText(std::string_view cp932)
{
    // Fast path: the whole text converts at once.
    if (const auto utf8 = base::cp932ToUtf8(cp932))
        return QString::fromStdString(*utf8);
    // Convert what converts: one bad byte must not blank a whole cell.
    QString text;
    // Steps by CP932 character length so a two-byte character converts as a unit; each character
    // that fails becomes one U+FFFD.
    for (std::size_t pos = 0; pos < cp932.size(); pos = base::nextChar(cp932, pos)) {
        const auto ch = base::cp932ToUtf8(cp932.substr(pos, base::charLength(cp932, pos)));
        if (ch)
            text += QString::fromStdString(*ch);
        else
            text += QChar(0xFFFD);
    }
    return text;
}

QFont toQFont(const base::Font &font)
{
    QFont qfont;
    qfont.setFamilies(fontFamiliesFor(font.name));
    // Clamped to at least 1, because QFont ignores pixel sizes below 1.
    qfont.setPixelSize(std::max(1, font.heightPx));
    qfont.setBold(font.bold);
    qfont.setItalic(font.italic);
    qfont.setUnderline(font.underline);
    qfont.setStrikeOut(font.strikeOut);
    return qfont;
}

// The caller's measurer supplies the fonts and cached layouts that the layout was measured with;
// without one, the canvas creates and owns its own.
QtCanvas::QtCanvas(QPainter &painter, QtTextMeasurer *fonts) : m_painter(painter), m_fonts(fonts)
{
    if (!m_fonts) {
        m_ownFonts = std::make_unique<QtTextMeasurer>();
        m_fonts = m_ownFonts.get();
    }
}

QtCanvas::~QtCanvas()
{
    // Restores any state that setClip saved, so the painter gets its own clip back.
    clearClip();
}

void QtCanvas::fillRect(const base::Rect &rect, base::Color color)
{
    m_painter.fillRect(toQRect(rect), toQColor(color));
}

void QtCanvas::drawLine(int x1, int y1, int x2, int y2, base::PenStyle style, base::Color color,
                        int width)
{
    QPen pen(toQColor(color));
    pen.setStyle(toQtPenStyle(style));
    pen.setWidth(std::max(1, width));
    // Flat ends: a rule ends where the caller says, so adjoining borders do not overlap.
    pen.setCapStyle(Qt::FlatCap);
    // save/restore keeps the pen and the antialiasing change from leaking into later drawing on
    // the shared painter.
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setPen(pen);
    m_painter.drawLine(x1, y1, x2, y2);
    m_painter.restore();
}

void QtCanvas::drawText(const base::Rect &rect, std::string_view text, const base::Font &font,
                        base::HAlign halign, base::VAlign valign, bool clip)
{
    int flags = alignmentFlags(halign, valign);
    if (!clip)
        flags |= Qt::TextDontClip;
    m_painter.save();
    m_painter.setFont(toQFont(font));
    m_painter.setPen(toQColor(font.color));
    m_painter.drawText(toQRect(rect), flags, displayText(text));
    m_painter.restore();
}

void QtCanvas::fillHatch(const base::Rect &rect, base::Hatch style, base::Color color)
{
    Qt::BrushStyle pattern = Qt::NoBrush;
    switch (style) {
    case base::Hatch::Horizontal:
        pattern = Qt::HorPattern;
        break;
    case base::Hatch::Vertical:
        pattern = Qt::VerPattern;
        break;
    case base::Hatch::ForwardDiagonal:
        pattern = Qt::FDiagPattern;
        break;
    case base::Hatch::BackwardDiagonal:
        pattern = Qt::BDiagPattern;
        break;
    case base::Hatch::Cross:
        pattern = Qt::CrossPattern;
        break;
    case base::Hatch::DiagonalCross:
        pattern = Qt::DiagCrossPattern;
        break;
    }
    // A hatch style outside the switch draws nothing.
    if (pattern != Qt::NoBrush)
        m_painter.fillRect(toQRect(rect), QBrush(toQColor(color), pattern));
}

void QtCanvas::fillRule(bool vertical, int at, int from, int to, int width, base::Color color,
                        base::Dash dash)
{
    // Empty or reversed spans and zero or negative widths draw nothing.
    if (to <= from || width <= 0)
        return;
    // Centres the width on at, with the extra pixel going up or left: width 3 at 10 covers 9..11,
    // and width 4 covers 9..12.
    const int across = at - (width - 1) / 2;
    const QColor qcolor = toQColor(color);
    const auto piece = [&](int a, int b) {
        if (vertical)
            m_painter.fillRect(QRect(across, a, width, b - a), qcolor);
        else
            m_painter.fillRect(QRect(a, across, b - a, width), qcolor);
    };
    if (dash.solid()) {
        piece(from, to);
        return;
    }
    // Each period draws on pixels, then skips off pixels, and the last dash is cut at to. With on
    // 3, off 2, from 0 to 9, it draws 0..2 and 5..7.
    for (int pos = from; pos < to; pos += dash.on + dash.off)
        piece(pos, std::min(to, pos + dash.on));
}

void QtCanvas::drawHLine(int x1, int x2, int y, int width, base::Color color, base::Dash dash)
{
    // The rule spans x1 up to, but not including, x2.
    fillRule(false, y, x1, x2, width, color, dash);
}

void QtCanvas::drawVLine(int x, int y1, int y2, int width, base::Color color, base::Dash dash)
{
    fillRule(true, x, y1, y2, width, color, dash);
}

void QtCanvas::drawTextRun(const base::Rect &clip, int x, int baseline,
                           const base::FontRequest &font, base::Color color,
                           std::string_view text)
{
    // Nothing is drawn for empty text or an empty clip.
    if (text.empty() || clip.width() <= 0 || clip.height() <= 0)
        return;
    const QFont &qfont = m_fonts->font(font);
    const base::FontMetrics metrics = m_fonts->fontMetrics(font);
    const int width = m_fonts->textWidth(font, text);
    // Clipping costs a state save per run; most runs lie inside their clip anyway.
    const bool inside = x >= clip.left && x + width <= clip.right
            && baseline - metrics.ascent >= clip.top && baseline - metrics.ascent
                    + metrics.height <= clip.bottom;
    // Inside means the measured width and the ascent-to-height box fit the clip. Otherwise the
    // clip is set inside a save, so it is dropped again afterwards.
    if (!inside) {
        m_painter.save();
        m_painter.setClipRect(toQRect(clip), Qt::IntersectClip);
    }
    // A laid-out text from the cache: repaints draw the same texts again without shaping them.
    double topToBaseline = 0;
    const QStaticText &layout = m_fonts->staticText(font, text, topToBaseline);
    m_painter.setFont(qfont);
    m_painter.setPen(toQColor(color));
    // QStaticText draws from its top-left, so the point is raised by the layout's own
    // top-to-baseline distance that the cache reports.
    m_painter.drawStaticText(QPointF(x, baseline - topToBaseline), layout);
    if (!inside)
        m_painter.restore();
}

void QtCanvas::setClip(const base::Rect &rect)
{
    // Our own clip replaces the previous one of ours but never widens the painter's own.
    clearClip();
    // The matching restore comes from clearClip, which the next setClip or the destructor calls;
    // IntersectClip keeps the painter's clip as the outer bound.
    m_painter.save();
    m_clipped = true;
    m_painter.setClipRect(toQRect(rect), Qt::IntersectClip);
}

void QtCanvas::clearClip()
{
    // Without a saved state there is nothing to restore; restoring here would pop a state this
    // canvas did not push.
    if (!m_clipped)
        return;
    m_painter.restore();
    m_clipped = false;
}

} // namespace kesta::ui
