// Display text of a cell: format preparation, sections, number and fraction formatting; date
// and time tokens are in date_format.cpp, colours and the other format rules in
// format_rules.cpp. Every number is rounded half
// away from zero on its 18-digit decimal expansion, never on the binary value, so 0.125 shows
// 0.13 and 1.005 shows 1.01. Formatting allocates nothing for ordinary formats: the prepared
// format lives in a stack buffer and digits in small arrays.
#include "sheet/number_format.hpp"

#include "sheet/decimal_digits.hpp"
#include "sheet/format_detail.hpp"
#include "sheet/rounding.hpp"

#include "base/cp932.hpp"

#include <array>
#include <cmath>
#include <memory>

namespace kesta::sheet {

namespace {

// Significant digits taken from a value's decimal expansion; all rounding works on these 18
// digits.
constexpr int kDecimalPrecision = 18;
// A plain result with more integer digits than this fails the section, and the cell falls back to
// plain text.
constexpr int kMaxIntegerDigits = 18;
// Cap on denominator digits, for both "?" counts and fixed denominators; more fails the section.
constexpr int kMaxDenominatorDigits = 9;
// Upper bound on the decimals that ".?" and ".*" expand to.
constexpr int kMaxVariableDecimals = 40;
constexpr std::size_t kNone = std::string_view::npos;

// A byte buffer on the stack for ordinary formats, on the heap for long ones.
class Scratch
{
public:
    // Sizes up to 160 bytes use the inline array; views built on data() point into this object, so
    // it must outlive them.
    explicit Scratch(std::size_t size)
    {
        if (size > sizeof m_inline) {
            m_heap = std::make_unique<char[]>(size);
            m_data = m_heap.get();
        }
    }
    char *data() { return m_data; }

private:
    char m_inline[160];
    std::unique_ptr<char[]> m_heap;
    char *m_data = m_inline;
};

// Character length through the lead-byte helper, without a call for single-byte characters.
inline std::size_t charLen(std::string_view s, std::size_t i)
{
    // A lead byte starts a two-byte character; any other byte is a one-byte character.
    return base::isLeadByte(static_cast<unsigned char>(s[i])) ? base::charLength(s, i) : 1;
}

bool isFormattedKind(int kind)
{
    // Only these kinds go through a format; the others are shown by appendPlainText directly.
    return kind == 2 || kind == 5 || kind == 6 || kind == 9;
}

// The format with "[...]", "_x" and stray "*" removed (text), and the same with double-byte
// characters and quoted contents blanked (copy), so that markers inside literal text are not
// seen. Both have the same length; buf holds 2 x raw.size() bytes.
struct Prepared
{
    std::string_view text;
    std::string_view copy;
};

// text is written into the first raw.size() bytes of buf and copy into the second half; neither
// grows past the input because each branch copies or drops bytes. Example: "#,##0_);[Red](#,##0)"
// becomes "#,##0;(#,##0)".
Prepared prepare(std::string_view raw, char *buf)
{
    char *p = buf;
    char *c = buf + raw.size();
    std::size_t n = 0;
    std::size_t i = 0;
    while (i < raw.size()) {
        const char ch = raw[i];
        const std::size_t len = charLen(raw, i);
        if (len == 2) {
            p[n] = raw[i];
            p[n + 1] = raw[i + 1];
            // Blanking both bytes in copy keeps a trail byte that looks like "0", "#" or ";" from
            // being read as a marker.
            c[n] = c[n + 1] = ' ';
            n += 2;
            i += 2;
        } else if (ch == '"') {
            // The quotes stay in both views and only their contents are blanked in copy, so quoted
            // text is still recognised when text is scanned.
            p[n] = c[n] = '"';
            ++n;
            ++i;
            while (i < raw.size() && raw[i] != '"') {
                const std::size_t l = charLen(raw, i);
                for (std::size_t k = 0; k < l; ++k) {
                    p[n] = raw[i + k];
                    c[n] = ' ';
                    ++n;
                }
                i += l;
            }
            // An unclosed quote runs to the end of the format.
            if (i < raw.size()) {
                p[n] = c[n] = '"';
                ++n;
                ++i;
            }
        } else if (ch == '[') {
            // Bracketed parts are dropped with their contents; an unclosed "[" drops the rest of
            // the format.
            ++i;
            while (i < raw.size() && raw[i] != ']')
                i = base::nextChar(raw, i);
            if (i < raw.size())
                ++i;
        } else if (ch == '_') {
            // "_" and the character after it are both dropped, leaving no padding space.
            ++i;
            if (i < raw.size())
                i = base::nextChar(raw, i);
        } else if (ch == '*' && (i == 0 || raw[i - 1] != '.')) {
            ++i;
        } else {
            p[n] = c[n] = ch;
            ++n;
            ++i;
        }
    }
    return {std::string_view(p, n), std::string_view(c, n)};
}

// Up to three sections split at ";" outside literal text.
struct Sections
{
    std::array<std::string_view, 3> text;
    std::array<std::string_view, 3> copy;
    int count = 0;
};

Sections splitSections(const Prepared &f)
{
    Sections s;
    std::size_t start = 0;
    // Semicolons are sought in copy, so one inside quotes does not split. The loop stops after
    // three sections: "0;-0;;@" gives "0", "-0" and an empty third, and "@" is ignored.
    for (std::size_t i = 0; i <= f.copy.size() && s.count < 3; ++i) {
        if (i == f.copy.size() || f.copy[i] == ';') {
            s.text[static_cast<std::size_t>(s.count)] = f.text.substr(start, i - start);
            s.copy[static_cast<std::size_t>(s.count)] = f.copy.substr(start, i - start);
            ++s.count;
            start = i + 1;
        }
    }
    return s;
}

// Index of the section for value: the second for negative values and the third for zero when
// present and not empty, otherwise the first, which shows negative values with a minus.
int pickSection(const Sections &s, long double value, bool &autoMinus)
{
    autoMinus = false;
    // A negative section supplies its own sign, so autoMinus stays false: "0;(0)" shows -5 as
    // "(5)". Empty second or third sections fall back to the first, so "0;;" shows -5 as "-5".
    if (value < 0 && s.count >= 2 && !s.text[1].empty())
        return 1;
    if (value == 0 && s.count >= 3 && !s.text[2].empty())
        return 2;
    autoMinus = value < 0;
    return 0;
}

// ---- numbers --------------------------------------------------------------------------------

// A rounded number as decimal digits: the integer N = buf[0..len) x 10^tz. len 0 means zero.
struct Digits
{
    char buf[20];
    int len = 0;
    int tz = 0;

    int total() const { return len + tz; }
    // Indexes past len fall on the tz trailing zeros and negative ones lie before the number, so
    // both read as '0'.
    char at(int index) const { return index >= 0 && index < len ? buf[index] : '0'; }
    bool zero() const { return len == 0; }
};

// Rounds the 18 significant digits d to `keep` digits, half away from zero.
void roundDigitsTo(const detail::DecimalDigits &d, int keep, Digits &out)
{
    out.len = 0;
    out.tz = 0;
    // keep counts significant digits from the first; keep 0 can still round up to a single 1 at
    // the next higher place, and keep below 0 always gives zero.
    if (d.digits == 0 || keep < 0)
        return;
    if (keep >= kDecimalPrecision) {
        out.len = detail::writeDigits(d.digits, out.buf);
        out.tz = keep - kDecimalPrecision;
        return;
    }
    std::uint64_t r = 0;
    if (keep == 0) {
        r = d.digits >= 5 * detail::pow10u(kDecimalPrecision - 1) ? 1 : 0;
    } else {
        // Example: 0.125 with two decimals keeps 2 digits of 125000000000000000: r = 12 and rem =
        // 5E15 equals unit - rem, so r becomes 13 and the text is 0.13. Comparing rem with unit -
        // rem avoids doubling rem.
        const std::uint64_t unit = detail::pow10u(kDecimalPrecision - keep);
        r = d.digits / unit;
        const std::uint64_t rem = d.digits % unit;
        if (rem >= unit - rem)
            ++r;
    }
    // r can gain a digit, as 999 kept to 2 digits gives 100; callers detect that through total().
    if (r != 0)
        out.len = detail::writeDigits(r, out.buf);
}

enum class Part { Int, Dec, Exp };
enum class Tok { Literal, Digit, Point, Group, Exponent };

// Walks a number section token by token. Quoted text and double-byte characters are literals;
// "," groups only after a digit of the integer part; "E+"/"E-" start the exponent after a digit.
template<class F>
void scanNumberSection(std::string_view s, F &&f)
{
    Part part = Part::Int;
    bool seenDigit = false;
    std::size_t i = 0;
    while (i < s.size()) {
        const char ch = s[i];
        // A double-byte character is emitted whole as a literal, so its trail byte never matches a
        // placeholder.
        if (charLen(s, i) == 2) {
            f(Tok::Literal, s.substr(i, 2), part);
            i += 2;
        } else if (ch == '"') {
            const std::size_t close = s.find('"', i + 1);
            const std::size_t end = close == kNone ? s.size() : close;
            f(Tok::Literal, s.substr(i + 1, end - i - 1), part);
            i = close == kNone ? s.size() : close + 1;
        } else if (ch == '0' || ch == '#' || ch == '?') {
            f(Tok::Digit, s.substr(i, 1), part);
            seenDigit = true;
            ++i;
        } else if (ch == '.' && part == Part::Int) {
            f(Tok::Point, s.substr(i, 1), part);
            part = Part::Dec;
            ++i;
        } else if (ch == ',' && part == Part::Int && seenDigit) {
            f(Tok::Group, s.substr(i, 1), part);
            ++i;
        } else if ((ch == 'E' || ch == 'e') && part != Part::Exp && seenDigit && i + 1 < s.size()
                && (s[i + 1] == '+' || s[i + 1] == '-')) {
            f(Tok::Exponent, s.substr(i, 2), part);
            part = Part::Exp;
            i += 2;
        } else {
            f(Tok::Literal, s.substr(i, 1), part);
            ++i;
        }
    }
}

struct Layout
{
    int intDigits = 0;
    bool intHash = false;
    bool grouping = false;
    bool hasPoint = false;
    int decDigits = 0;
    // Index of the last "0" decimal place, or -1; decimal places up to it are always printed.
    int lastDecZero = -1;
    bool decQuestion = false;
    bool scientific = false;
    int expDigits = 0;
};

Layout layoutOf(std::string_view s)
{
    Layout l;
    scanNumberSection(s, [&l](Tok tok, std::string_view text, Part part) {
        switch (tok) {
        case Tok::Digit:
            if (part == Part::Int) {
                ++l.intDigits;
                l.intHash = l.intHash || text[0] == '#';
            } else if (part == Part::Dec) {
                if (text[0] == '0')
                    l.lastDecZero = l.decDigits;
                l.decQuestion = l.decQuestion || text[0] == '?';
                ++l.decDigits;
            } else {
                ++l.expDigits;
            }
            break;
        case Tok::Point:
            l.hasPoint = true;
            break;
        case Tok::Group:
            l.grouping = true;
            break;
        case Tok::Exponent:
            l.scientific = true;
            break;
        case Tok::Literal:
            break;
        }
    });
    return l;
}

struct Emitted
{
    bool ok = true;
    bool nonZero = false;
    std::size_t firstDigit = kNone; // offset in out of the first digit written
};

int floorDiv(int a, int b)
{
    // Floor division for b > 0: floorDiv(-4, 3) is -2 where -4 / 3 gives -1.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Writes a >= 0 through one number section; a minus goes in front when asked and the shown
// number is not zero.
Emitted emitNumber(std::string_view section, long double a, bool minus, std::string &out)
{
    Emitted result;
    const Layout l = layoutOf(section);
    const int nDec = l.decDigits;
    const detail::DecimalDigits d = detail::toDecimalDigits(a, kDecimalPrecision);
    Digits n;
    int intLen = 0; // integer digits of n
    int exponent = 0;
    if (l.scientific) {
        int e10 = d.exponent;
        detail::DecimalDigits dd = d;
        // A section with no digit placeholders on either side of the point still gets one integer
        // place.
        const int intPlaces = l.intDigits == 0 && nDec == 0 ? 1 : l.intDigits;
        for (int attempt = 0; attempt < 2 && d.digits != 0; ++attempt) {
            // Example: "##0.0E+0" with 12345 has e10 = 4, so exponent = 3 and intLen = 2; rounding
            // keeps 123 and the text is "12.3E+3".
            if (l.intHash && intPlaces > 1) { // engineering: exponent a multiple of the places
                exponent = floorDiv(e10, intPlaces) * intPlaces;
                intLen = e10 - exponent + 1;
            } else {
                exponent = e10 - intPlaces + 1;
                intLen = intPlaces;
            }
            roundDigitsTo(dd, intLen + nDec, n);
            if (n.total() <= intLen + nDec)
                break;
            // The rounded value is now exactly 10^e10, so the digits become 1 followed by zeros;
            // "0.0E+0" with 9.99 first rounds to 100, three digits for two places, and the second
            // attempt gives "1.0E+1".
            ++e10; // 9.99 became 10.0: one more place before the point
            dd.digits = detail::pow10u(kDecimalPrecision - 1);
            dd.exponent = e10;
        }
        if (n.zero()) {
            exponent = 0;
            intLen = 0;
        }
    } else {
        // keep is the count of digits down to the last decimal place: 1234.5 with "0.0" keeps 5
        // digits.
        roundDigitsTo(d, d.exponent + 1 + nDec, n);
        intLen = n.total() - nDec;
        if (intLen < 0)
            intLen = 0;
        if (intLen > kMaxIntegerDigits) {
            result.ok = false;
            return result;
        }
    }
    result.nonZero = !n.zero();
    // The minus is written only when the rounded number is nonzero, so -0.001 in "0.00" shows
    // "0.00".
    if (minus && result.nonZero)
        out += '-';

    // Decimal places up to lastShown show digits; later "#" vanish and "?" become spaces.
    int lastShown = l.lastDecZero;
    // Beyond the last "0" place a decimal shows only up to its last nonzero digit: "0.0#" shows
    // 1.5 as "1.5" and 1.25 as "1.25".
    for (int j = nDec - 1; j > lastShown; --j) {
        if (n.at(n.total() - nDec + j) != '0') {
            lastShown = j;
            break;
        }
    }
    // The point is dropped when no decimal is shown and no "?" place needs padding: "0.#" shows 2
    // as "2".
    const bool showPoint = l.hasPoint && (lastShown >= 0 || l.decQuestion);

    int intIndex = 0;
    int decIndex = 0;
    bool intWritten = false;
    bool expWritten = false;
    auto digit = [&](char ch, int pos) {
        if (result.firstDigit == kNone)
            result.firstDigit = out.size();
        out += ch;
        // pos is the digit's place counted from the units; a separator follows each digit whose
        // place is a nonzero multiple of 3, and decimal digits pass 0, so they are never grouped.
        if (l.grouping && pos > 0 && pos % 3 == 0)
            out += ',';
    };
    auto writeExponent = [&]() {
        char buf[16];
        const int len = detail::writeDigits(
                static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent), buf);
        // Pads with zeros to the number of exponent placeholders: "E+00" with exponent 3 writes
        // "03".
        for (int k = len; k < l.expDigits; ++k)
            out += '0';
        out.append(buf, static_cast<std::size_t>(len));
        expWritten = true;
    };
    scanNumberSection(section, [&](Tok tok, std::string_view text, Part part) {
        switch (tok) {
        case Tok::Literal:
            out.append(text);
            break;
        case Tok::Group:
            break;
        case Tok::Point:
            // A section without integer placeholders, like ".00", prints the integer digits at the
            // point: 3.5 becomes "3.50", while 0.5 with intLen 0 becomes ".50".
            if (l.intDigits == 0 && !intWritten)
                for (int k = 0; k < intLen; ++k)
                    digit(n.at(k), intLen - 1 - k);
            intWritten = true;
            if (showPoint)
                out += '.';
            break;
        case Tok::Exponent:
            // After the E comes "-" for a negative exponent, "+" only for "E+", and nothing for a
            // positive exponent after "E-".
            out += text[0];
            if (exponent < 0)
                out += '-';
            else if (text[1] == '+')
                out += '+';
            if (l.expDigits == 0)
                writeExponent();
            break;
        case Tok::Digit:
            if (part == Part::Int) {
                const int pos = l.intDigits - 1 - intIndex;
                // The first integer placeholder also prints every digit the format has no place
                // for, so "0" shows 12345 whole.
                if (intIndex == 0)
                    for (int k = 0; k < intLen - l.intDigits; ++k)
                        digit(n.at(k), intLen - 1 - k);
                // When this place has no digit, "0" prints a zero, "?" a space and "#" nothing.
                if (pos < intLen)
                    digit(n.at(intLen - 1 - pos), pos);
                else if (text[0] == '0')
                    digit('0', pos);
                else if (text[0] == '?')
                    out += ' ';
                ++intIndex;
                intWritten = true;
            } else if (part == Part::Dec) {
                const int j = decIndex++;
                if (j <= lastShown)
                    digit(n.at(n.total() - nDec + j), 0);
                else if (text[0] == '?')
                    out += ' ';
            } else if (!expWritten) {
                writeExponent();
            }
            break;
        }
    });
    return result;
}

// Rewrites ".?" and ".*" for a value with `decimals` decimals in its general text: ".?" keeps
// its point (two spaces when there are no decimals) and its "?"s become "0" for each decimal
// and spaces for the rest; ".*" becomes the point and one "0" per decimal, or nothing.
std::string_view rewriteVariableDecimals(std::string_view text, std::string_view copy,
        int decimals, Scratch &scratch, std::size_t capacity)
{
    char *out = scratch.data();
    std::size_t n = 0;
    std::size_t i = 0;
    while (i < text.size() && n < capacity) {
        if (copy[i] == '.' && i + 1 < copy.size() && copy[i + 1] == '?') {
            out[n++] = decimals > 0 ? '.' : ' ';
            int k = 0;
            for (++i; i < copy.size() && copy[i] == '?'; ++i, ++k)
                out[n++] = k < decimals ? '0' : ' ';
        } else if (copy[i] == '.' && i + 1 < copy.size() && copy[i + 1] == '*') {
            if (decimals > 0) {
                out[n++] = '.';
                for (int k = 0; k < decimals; ++k)
                    out[n++] = '0';
            }
            i += 2;
        } else {
            out[n++] = text[i++];
        }
    }
    return std::string_view(out, n);
}

// Number of decimals in the general number text of a.
int generalDecimals(long double a)
{
    // Takes 15 significant digits and strips trailing zeros: 0.125 keeps 3 digits with exponent
    // -1, giving 3 - 1 + 1 = 3 decimals.
    const detail::DecimalDigits d = detail::toDecimalDigits(a, 15);
    if (d.digits == 0)
        return 0;
    std::uint64_t v = d.digits;
    int digits = 15;
    while (digits > 1 && v % 10 == 0) {
        v /= 10;
        --digits;
    }
    const int decimals = digits - 1 - d.exponent;
    return decimals < 0 ? 0 : (decimals > kMaxVariableDecimals ? kMaxVariableDecimals : decimals);
}

bool formatNumberSection(std::string_view text, std::string_view copy, long double value,
        bool autoMinus, bool percentView, std::string &out)
{
    bool percent = false;
    bool question = false;
    std::size_t stars = 0;
    // Markers are looked for in copy, so a quoted "%" does not scale the value.
    for (std::size_t i = 0; i < copy.size(); ++i) {
        if (copy[i] == '%')
            percent = true;
        else if (copy[i] == '.' && i + 1 < copy.size()) {
            question = question || copy[i + 1] == '?';
            stars += copy[i + 1] == '*' ? 1 : 0;
        }
    }
    long double a = std::fabs(value);
    // Scaling needs both a "%" in the section and percentView from the caller; the "%" itself is
    // printed as a literal.
    if (percentView && percent)
        a *= 100;
    // A value that is infinite after scaling fails the section, which sends the cell to plain
    // text.
    if (!std::isfinite(a))
        return false;
    if (!question && stars == 0)
        return emitNumber(text, a, autoMinus && value < 0, out).ok;
    const int decimals = generalDecimals(a);
    // Each ".*" grows from 2 bytes to 1 + decimals and ".?" keeps its length, so this bounds the
    // rewritten text.
    const std::size_t capacity = text.size() + stars * static_cast<std::size_t>(decimals) + 1;
    Scratch scratch(capacity);
    const std::string_view rewritten =
            rewriteVariableDecimals(text, copy, decimals, scratch, capacity);
    return emitNumber(rewritten, a, autoMinus && value < 0, out).ok;
}

// ---- fractions ------------------------------------------------------------------------------

__extension__ typedef unsigned __int128 U128;

struct Fraction
{
    std::uint64_t n = 0;
    std::uint64_t d = 1;
};

// The fraction closest to f (0 < f < 1, f >= 1E-9) with a denominator up to maxDen, from the
// exact continued fraction of the binary value: the last convergent or the best semiconvergent,
// whichever is closer. Stops early at a convergent within 1E-10.
Fraction closestFraction(long double f, std::uint64_t maxDen)
{
    int e2 = 0;
    const long double fr = std::frexp(f, &e2);
    // frexp gives fr in [0.5, 1), so m holds the value's bits as an integer with f = m / 2^s;
    // stripping trailing zero bits keeps num and den small.
    auto m = static_cast<std::uint64_t>(std::ldexp(fr, 64));
    int s = 64 - e2; // f = m / 2^s
    while (s > 0 && (m & 1) == 0) {
        m >>= 1;
        --s;
    }
    // The denominator 2^s fits the 128-bit type only for s <= 127; beyond that the result is 0/1.
    if (s > 127)
        return {0, 1};
    U128 num = m;
    U128 den = static_cast<U128>(1) << s;
    std::uint64_t p0 = 0, q0 = 1, p1 = 1, q1 = 0;
    auto error = [f](std::uint64_t p, std::uint64_t q) {
        return std::fabs(static_cast<long double>(p) / static_cast<long double>(q) - f);
    };
    // Convergents follow p2 = a*p1 + p0 and q2 = a*q1 + q0, run on the exact numerator and
    // denominator.
    while (den != 0) {
        const U128 a = num / den;
        // When the next term would push the denominator past maxDen, t is the largest coefficient
        // still allowed, and that semiconvergent is compared with the last convergent. For 0.7 and
        // maxDen 9 the result is 5/7, closer than 2/3.
        if (q1 != 0 && a > static_cast<U128>((maxDen - q0) / q1)) {
            const std::uint64_t t = (maxDen - q0) / q1;
            const std::uint64_t ps = p0 + t * p1;
            const std::uint64_t qs = q0 + t * q1;
            if (error(ps, qs) < error(p1, q1))
                return {ps, qs};
            return {p1, q1};
        }
        const auto a64 = static_cast<std::uint64_t>(a);
        const std::uint64_t p2 = a64 * p1 + p0;
        const std::uint64_t q2 = a64 * q1 + q0;
        p0 = p1;
        q0 = q1;
        p1 = p2;
        q1 = q2;
        // For f < 1 the first term is 0 and gives 0/1, whose error f is at least 1E-9, so the
        // early stop never fires on it.
        if (q1 != 0 && error(p1, q1) < 1e-10L)
            break;
        const U128 r = num - a * den;
        num = den;
        den = r;
    }
    // Reached when the expansion ends exactly.
    return {p1, q1 == 0 ? 1 : q1};
}

void appendUnsigned(std::uint64_t v, std::string &out)
{
    char buf[24];
    const int len = detail::writeDigits(v, buf);
    out.append(buf, static_cast<std::size_t>(len));
}

bool hasDigitPlaceholder(std::string_view s)
{
    bool found = false;
    scanNumberSection(s, [&found](Tok tok, std::string_view, Part) {
        found = found || tok == Tok::Digit;
    });
    return found;
}

void appendLiterals(std::string_view s, std::string &out)
{
    scanNumberSection(s, [&out](Tok, std::string_view text, Part) { out.append(text); });
}

// "# ?/?" (closest fraction below 10^k), "# ?/8" (fixed denominator), "# ?/" (whole value).
// The integer format is the text before the first "?"; a negative value shown with a minus
// gets it directly before its first digit: " -1/2", "-0 1/2".
bool formatFractionSection(std::string_view text, std::string_view copy, long double value,
        bool autoMinus, std::string &out)
{
    const std::size_t start = out.size();
    const long double a = std::fabs(value);
    // Values of 1E18 or more fail and fall back to plain text.
    if (a >= 1e18L)
        return false;
    const std::size_t question = copy.find('?');
    // This section is chosen only when copy holds "?/", so slash is the position of its "/"; copy
    // and text have equal lengths, so offsets found in copy also cut text.
    const std::size_t slash = copy.find("?/") + 1;
    const std::string_view intFormat = text.substr(0, question);
    std::size_t specEnd = slash + 1;
    int questions = 0;
    std::uint64_t fixedDen = 0;
    int fixedDigits = 0;
    // After the slash, "?" marks give the denominator's digit count; only when there are none are
    // literal digits read as a fixed denominator, as in "?/16".
    while (specEnd < copy.size() && copy[specEnd] == '?') {
        ++questions;
        ++specEnd;
    }
    if (questions == 0) {
        while (specEnd < copy.size() && copy[specEnd] >= '0' && copy[specEnd] <= '9') {
            if (++fixedDigits > kMaxDenominatorDigits)
                return false;
            fixedDen = fixedDen * 10 + static_cast<std::uint64_t>(copy[specEnd] - '0');
            ++specEnd;
        }
    }
    if (questions > kMaxDenominatorDigits)
        return false;
    // Whatever follows the denominator spec is printed as literals after the fraction.
    const std::string_view suffix = text.substr(specEnd);

    const long double whole = std::trunc(a);
    const long double f = a - whole;
    const auto ip = static_cast<std::uint64_t>(whole);
    // An integer format with no digit placeholders, as in "?/?" alone, makes an improper fraction:
    // the whole part joins the numerator, so 1.5 shows "3/2".
    const bool improper = !hasDigitPlaceholder(intFormat);

    bool nonZero = false;
    std::size_t firstDigit = kNone;
    auto wholeValue = [&](long double v) {
        const Emitted e = emitNumber(intFormat, v, false, out);
        nonZero = e.nonZero;
        firstDigit = e.firstDigit;
        return e.ok;
    };
    auto withFraction = [&](std::uint64_t n, std::uint64_t d) {
        if (improper) {
            // Improper numerators are allowed only for whole parts up to 1E9; larger ones fail the
            // section.
            if (ip > 1000000000ULL)
                return false;
            appendLiterals(intFormat, out);
            n += ip * d;
        } else {
            const Emitted e = emitNumber(intFormat, whole, false, out);
            if (!e.ok)
                return false;
            firstDigit = e.firstDigit;
        }
        if (firstDigit == kNone)
            firstDigit = out.size();
        nonZero = nonZero || n != 0;
        appendUnsigned(n, out);
        out += '/';
        appendUnsigned(d, out);
        return true;
    };

    bool ok = true;
    // "?/" with no denominator at all shows the value rounded through the integer format alone.
    if (questions == 0 && fixedDigits == 0) {
        ok = wholeValue(a);
    } else if (questions == 0) {
        const auto n = fixedDen == 0 ? 0 : static_cast<std::uint64_t>(std::round(f * fixedDen));
        // A fraction that rounds up to a whole, as 2.99 in "# ?/8" giving 8/8, shows the whole
        // value instead, rounded by the integer format to "3"; an improper format keeps 24/8.
        if (fixedDen != 0 && n >= fixedDen)
            ok = improper ? withFraction(n, fixedDen) : wholeValue(a);
        else if (n != 0 || improper)
            ok = withFraction(n, fixedDen == 0 ? 1 : fixedDen);
        else
            ok = wholeValue(whole);
    } else {
        const std::uint64_t limit = detail::pow10u(questions);
        Fraction fr;
        // A fraction below 1/limit is left as 0/1; the largest denominator allowed is limit - 1,
        // so 9 for "?/?".
        if (f * static_cast<long double>(limit) >= 1)
            fr = closestFraction(f, limit - 1);
        // n >= d means f rounded up to a whole, so the value is shown whole through the integer
        // format.
        if (fr.n != 0 && fr.n >= fr.d && !improper) {
            ok = wholeValue(a);
        } else if (fr.n != 0 || improper) {
            ok = withFraction(fr.n, fr.d);
        } else {
            ok = wholeValue(a);
            // When the whole part prints as a single space, as "# " does with 0.0001, the space
            // becomes "0" so a nonzero value is not shown blank.
            if (ok && out.size() == start + 1 && out[start] == ' ' && value != 0)
                out[start] = '0';
        }
    }
    if (!ok)
        return false;
    appendLiterals(suffix, out);
    if (autoMinus && value < 0 && nonZero)
        out.insert(firstDigit == kNone ? start : firstDigit, 1, '-');
    return true;
}

// ---- plain text --------------------------------------------------------------------

void appendPlainText(const FormatInput &in, std::string &out)
{
    switch (in.kind) {
    case 0:
    case 1:
        return;
    case 2:
    case 6:
        appendGeneralNumberText(in.value, out);
        return;
    case 4:
    case 8:
        out += in.value != 0 ? "TRUE" : "FALSE";
        return;
    case 5:
    case 9:
        if (!detail::appendShortDate(in.value, out))
            appendGeneralNumberText(in.value, out);
        return;
    case 14:
        out += "!ERROR";
        return;
    case 15:
        out += "!REF";
        return;
    default:
        break;
    }
    std::string_view text = in.text;
    // Unless entryDrawing is set, one leading apostrophe is removed from the shown text.
    if (!in.entryDrawing && !text.empty() && text.front() == '\'')
        text.remove_prefix(1);
    out.append(text);
}

} // namespace

void formatCellText(const FormatInput &in, std::string &out)
{
    out.clear();
    // out is cleared first, so a caller can reuse one string across calls.
    if (in.kind == 0 || in.kind == 1)
        return;
    // Non-finite values never reach a format and show their plain text.
    if (!isFormattedKind(in.kind) || isGeneralFormat(in.format) || !std::isfinite(in.value)) {
        appendPlainText(in, out);
        return;
    }
    // Twice the format's size holds both halves written by prepare; f points into buf, so buf must
    // stay alive for the rest of the function.
    Scratch buf(2 * in.format.size());
    const Prepared f = prepare(in.format, buf.data());
    if (f.text.empty()) { // nothing but colours or padding: general display
        appendPlainText(in, out);
        return;
    }
    bool numeric = false;
    // A ";", "0", "#" or "?/" outside quotes marks a number or fraction format; anything else goes
    // to the date and time formatter.
    for (std::size_t i = 0; i < f.copy.size() && !numeric; ++i) {
        const char ch = f.copy[i];
        numeric = ch == ';' || ch == '0' || ch == '#'
                || (ch == '?' && i + 1 < f.copy.size() && f.copy[i + 1] == '/');
    }
    bool ok = true;
    if (numeric) {
        const Sections s = splitSections(f);
        bool autoMinus = false;
        const auto k = static_cast<std::size_t>(pickSection(s, in.value, autoMinus));
        // A fraction marker in the chosen section decides which of the two section formatters
        // runs.
        if (s.copy[k].find("?/") != kNone)
            ok = formatFractionSection(s.text[k], s.copy[k], in.value, autoMinus, out);
        else
            ok = formatNumberSection(s.text[k], s.copy[k], in.value, autoMinus, in.percentView,
                    out);
    } else {
        ok = detail::appendDateText(f.text, in.value, out);
    }
    // Any failure discards the partial output and shows plain text, so a cell never shows half a
    // format.
    if (!ok) {
        out.clear();
        appendPlainText(in, out);
    }
}

std::string formatCellText(const FormatInput &in)
{
    std::string out;
    formatCellText(in, out);
    return out;
}

} // namespace kesta::sheet
