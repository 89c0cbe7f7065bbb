// The font table; see font_table.hpp.
#include "ui/font_table.hpp"

#include "base/cp932.hpp"

#include <QString>

#include <array>

namespace kesta::ui {

namespace {

enum class Family { Sans, Mono, Serif, SerifProportional };

struct Entry
{
    // Stored in the form folded() produces, because fontFamiliesFor compares the folded key
    // against it with plain equality.
    const char16_t *name; // folded form: ASCII letters and spaces, lower case
    Family family;
};

constexpr std::array<Entry, 9> kTable = {{
        {u"ms pゴシック", Family::Sans},
        {u"ms pgothic", Family::Sans},
        {u"ms ui gothic", Family::Sans},
        {u"ms ゴシック", Family::Mono},
        {u"ms gothic", Family::Mono},
        {u"ms 明朝", Family::Serif},
        {u"ms mincho", Family::Serif},
        {u"ms p明朝", Family::SerifProportional},
        {u"ms pmincho", Family::SerifProportional},
}};

// Best first: each family gives three installed family names, the later ones standing behind the
// first.
QStringList familiesOf(Family family)
{
    switch (family) {
    case Family::Sans:
        return {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAPGothic"),
                QStringLiteral("IPAGothic")};
    case Family::Mono:
        return {QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("IPAGothic"),
                QStringLiteral("Noto Sans CJK JP")};
    case Family::Serif:
        return {QStringLiteral("Noto Serif CJK JP"), QStringLiteral("IPAMincho"),
                QStringLiteral("IPAPMincho")};
    case Family::SerifProportional:
        return {QStringLiteral("Noto Serif CJK JP"), QStringLiteral("IPAPMincho"),
                QStringLiteral("IPAMincho")};
    }
    // Reached only for a value outside the four enumerators; it keeps every path returning a list.
    return {};
}

// The name as the table compares it: full-width letters and spaces folded to ASCII
// (compatibility normalisation), runs of spaces made one, lower case.
QString folded(const QString &name)
{
    return name.normalized(QString::NormalizationForm_KC).simplified().toLower();
}

QString nameText(std::string_view cp932)
{
    if (const auto utf8 = base::cp932ToUtf8(cp932))
        return QString::fromStdString(*utf8);
    // Bytes that do not convert from CP932 are taken one by one as Latin-1, so the lookup still
    // gets a string instead of failing.
    return QString::fromLatin1(cp932.data(), static_cast<qsizetype>(cp932.size()));
}

} // namespace

QStringList fontFamiliesFor(std::string_view cp932Name)
{
    // The trimmed but unfolded name is kept for the last fallback, which returns it in its
    // original spelling; only the key is folded.
    const QString name = nameText(cp932Name).trimmed();
    const QString key = folded(name);
    for (const Entry &entry : kTable)
        if (key == QString::fromUtf16(entry.name))
            return familiesOf(entry.family);
    // Serif is tested before sans, so a name containing both mincho and gothic gets the serif
    // families.
    if (key.contains(QStringLiteral("明朝")) || key.contains(QStringLiteral("mincho")))
        return familiesOf(Family::Serif);
    // An empty or all-space name folds to an empty key and gets the sans families.
    if (key.isEmpty() || key.contains(QStringLiteral("ゴシック"))
        || key.contains(QStringLiteral("gothic")))
        return familiesOf(Family::Sans);
    // An unknown name is tried first as given, with the sans families behind it for the characters
    // it cannot draw.
    QStringList families{name};
    families += familiesOf(Family::Sans);
    return families;
}

} // namespace kesta::ui
