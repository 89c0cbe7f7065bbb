// Text measurement with real fonts; see qt_text_measurer.hpp.
#include "ui/qt_text_measurer.hpp"

#include "ui/font_table.hpp"
#include "ui/qt_canvas.hpp"


#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace kesta::ui {

namespace {

// Caches are dropped wholesale beyond these sizes: a sheet shows a few thousand texts, and a
// cache that grows without end would hold every text ever scrolled past.
constexpr std::size_t kMaxTexts = 50000;
// These per-font limits apply separately to each FontEntry's widths and layouts.
constexpr std::size_t kMaxWidthsPerFont = 50000;
constexpr std::size_t kMaxLayoutsPerFont = 20000;

constexpr char16_t kYenSign = 0x00A5;

bool isAscii(std::string_view text)
{
    // Every byte below 0x80 counts as ASCII, so an empty text also counts.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

QString documentText(std::string_view cp932)
{
    // Pure ASCII maps one to one through Latin-1 and skips displayText(). For example, "C:\a"
    // becomes "C:¥a" after the replacement below.
    QString text = isAscii(cp932)
            ? QString::fromLatin1(cp932.data(), static_cast<qsizetype>(cp932.size()))
            : displayText(cp932);
    // Every 0x5C byte is a single-byte character (never a trail byte after conversion), and
    // CP932 maps it to U+005C alone.
    text.replace(QChar(u'\\'), QChar(kYenSign));
    return text;
}

QFont requestedFont(const base::FontRequest &request)
{
    QFont font;
    font.setFamilies(fontFamiliesFor(request.name));
    // The pixel size comes from the request, so measuring happens in the request's device pixels.
    font.setPixelSize(request.pixelSize());
    font.setBold((request.style & base::FontBold) != 0);
    font.setItalic((request.style & base::FontItalic) != 0);
    font.setUnderline((request.style & base::FontUnderline) != 0);
    font.setStrikeOut((request.style & base::FontStrikeOut) != 0);
    return font;
}

struct QtTextMeasurer::FontEntry
{
    explicit FontEntry(const base::FontRequest &request)
        : key{std::string(request.name), request.pointSize, request.ppi, request.style},
          font(requestedFont(request)), metrics(font)
    {
        // Integer QFontMetrics give whole-pixel values. For example, an ascent of 13 and a descent
        // of 3 give {16, 13}.
        const QFontMetrics whole(font);
        vertical = {whole.ascent() + whole.descent(), whole.ascent()};
    }

    FontKey key;
    QFont font;
    QFontMetricsF metrics;
    base::FontMetrics vertical;
    std::unordered_map<std::string, int, StringHash, std::equal_to<>> widths;
    std::unordered_map<std::string, QStaticText, StringHash, std::equal_to<>> layouts;
};

std::size_t QtTextMeasurer::FontKeyHash::operator()(const FontKey &key) const
{
    // Each field is folded in with the multiplier 31, and style is added as it is. Equal keys
    // compare the same four fields, so they always hash equally.
    std::size_t h = std::hash<std::string>{}(key.name);
    h = h * 31 + std::hash<double>{}(key.pointSize);
    h = h * 31 + std::hash<int>{}(key.ppi);
    return h * 31 + key.style;
}

QtTextMeasurer::QtTextMeasurer() = default;
QtTextMeasurer::~QtTextMeasurer() = default;

QtTextMeasurer::FontEntry &QtTextMeasurer::entry(const base::FontRequest &request)
{
    // The fast path compares the previous entry's fields directly, without building a FontKey and
    // its string. Entries are held through unique_ptr, so m_last and any references handed out
    // stay valid when the map rehashes.
    if (m_last && m_last->key.name == request.name && m_last->key.pointSize == request.pointSize
        && m_last->key.ppi == request.ppi && m_last->key.style == request.style)
        return *m_last;
    FontKey key{std::string(request.name), request.pointSize, request.ppi, request.style};
    auto it = m_fonts.find(key);
    if (it == m_fonts.end())
        it = m_fonts.emplace(std::move(key), std::make_unique<FontEntry>(request)).first;
    m_last = it->second.get();
    return *m_last;
}

const QFont &QtTextMeasurer::font(const base::FontRequest &request)
{
    return entry(request).font;
}

const QString &QtTextMeasurer::text(std::string_view cp932)
{
    // The lookup takes the string_view directly, through the transparent hash and equal_to<>, so a
    // hit builds no std::string.
    if (const auto it = m_texts.find(cp932); it != m_texts.end())
        return it->second;
    // When the cache is full it is cleared before inserting. Every reference returned earlier then
    // dangles, which is why each one is valid only until the next call.
    if (m_texts.size() >= kMaxTexts)
        m_texts.clear();
    return m_texts.emplace(std::string(cp932), documentText(cp932)).first->second;
}

int QtTextMeasurer::textWidth(const base::FontRequest &font, std::string_view cp932)
{
    FontEntry &e = entry(font);
    if (const auto it = e.widths.find(cp932); it != e.widths.end())
        return it->second;
    const double advance = e.metrics.horizontalAdvance(text(cp932));
    // The 1e-6 slack stops float noise from adding a pixel: 12.0000004 gives 12, while 12.3 gives
    // 13. A non-finite advance counts as 0.
    const int width = std::isfinite(advance) ? static_cast<int>(std::ceil(advance - 1e-6)) : 0;
    if (e.widths.size() >= kMaxWidthsPerFont)
        e.widths.clear();
    e.widths.emplace(std::string(cp932), width);
    return width;
}

const QStaticText &QtTextMeasurer::staticText(const base::FontRequest &font,
                                              std::string_view cp932, double &topToBaseline)
{
    FontEntry &e = entry(font);
    // This is set on a cache hit as well, so the caller always gets the baseline.
    topToBaseline = e.metrics.ascent();
    if (const auto it = e.layouts.find(cp932); it != e.layouts.end())
        return it->second;
    if (e.layouts.size() >= kMaxLayoutsPerFont)
        e.layouts.clear();
    QStaticText layout(text(cp932));
    // PlainText keeps markup-like characters literal. prepare() lays the text out now, in this
    // entry's font at the identity transform.
    layout.setTextFormat(Qt::PlainText);
    layout.prepare(QTransform(), e.font);
    return e.layouts.emplace(std::string(cp932), std::move(layout)).first->second;
}

base::FontMetrics QtTextMeasurer::fontMetrics(const base::FontRequest &font)
{
    return entry(font).vertical;
}

void QtTextMeasurer::clear()
{
    // m_last points into m_fonts, so it is reset together with the map.
    m_last = nullptr;
    m_fonts.clear();
    m_texts.clear();
}

} // namespace kesta::ui
