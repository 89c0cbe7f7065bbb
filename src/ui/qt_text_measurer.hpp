// Text measurement with real fonts: how wide a CP932 text is in a document font request, and
// the font's vertical metrics, in device pixels. Fonts, converted texts and widths are cached,
// since a grid repaint asks for the same few fonts and mostly the same texts again; QtCanvas
// borrows the same caches so that what is measured is what is drawn.
#pragma once

#include "base/text_measurer.hpp"

#include <QFont>
#include <QFontMetricsF>
#include <QStaticText>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kesta::ui {

// The text a document's CP932 bytes show: bytes that do not convert as U+FFFD, byte 0x5C as
// the yen sign (as the document fonts draw it); stored bytes are never changed.
QString documentText(std::string_view cp932);

// The QFont of a font request: families from the font table, the request's pixel size, bold,
// italic, underline and strike-out from its style bits.
QFont requestedFont(const base::FontRequest &request);

class QtTextMeasurer : public base::TextMeasurer
{
public:
    QtTextMeasurer();
    ~QtTextMeasurer() override;
    QtTextMeasurer(const QtTextMeasurer &) = delete;
    QtTextMeasurer &operator=(const QtTextMeasurer &) = delete;

    // The advance of the text, rounded up to whole pixels.
    int textWidth(const base::FontRequest &font, std::string_view cp932) override;
    // Ascent and descent of the font as whole pixels; height = ascent + descent.
    base::FontMetrics fontMetrics(const base::FontRequest &font) override;

    // The cached QFont of a request; the reference stays valid until clear().
    const QFont &font(const base::FontRequest &request);
    // The cached display text of CP932 bytes; valid until the next call or clear().
    const QString &text(std::string_view cp932);
    // The text laid out once in the request's font, for drawing it again without shaping;
    // valid until the next call or clear(). topToBaseline is the distance from the top of the
    // laid-out text, where it is drawn from, to its baseline.
    const QStaticText &staticText(const base::FontRequest &font, std::string_view cp932,
                                  double &topToBaseline);
    // Forgets every cached font, text and width.
    void clear();

private:
    struct FontKey
    {
        std::string name;
        double pointSize = 0;
        int ppi = 0;
        std::uint8_t style = 0;
        bool operator==(const FontKey &) const = default;
    };
    struct FontKeyHash
    {
        std::size_t operator()(const FontKey &key) const;
    };
    struct StringHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    struct FontEntry;

    FontEntry &entry(const base::FontRequest &request);

    std::unordered_map<FontKey, std::unique_ptr<FontEntry>, FontKeyHash> m_fonts;
    FontEntry *m_last = nullptr; // the entry of the previous request: usually asked again
    std::unordered_map<std::string, QString, StringHash, std::equal_to<>> m_texts;
};

} // namespace kesta::ui
