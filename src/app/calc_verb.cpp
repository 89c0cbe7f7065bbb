// kesta calc: checking the lines, entering them, recalculating and printing the cells.
#include "app/calc_verb.hpp"

#include "base/clock.hpp"
#include "base/cp932.hpp"
#include "sheet/batch_entry.hpp"
#include "sheet/sheet.hpp"
#include "sheet/sheet_messages.hpp"

#include <charconv>
#include <iostream>
#include <iterator>
#include <optional>

namespace kesta::app {
namespace {

constexpr int kExitRefused = 1;
constexpr int kExitMisuse = 2;
// The limit applies to a line's bytes after a trailing carriage return is removed; a longer line
// is misuse, so nothing is entered.
constexpr std::size_t kMaxLineBytes = 1024 * 1024;
// Skipped once at the very start of the input; a mark anywhere else stays part of its line.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// One checked input line.
struct CalcLine
{
    // Views into the whole input text that runCalc holds until it returns.
    std::string_view ref;
    sheet::CellAddress address;
    std::string_view input; // UTF-8 as given
    std::string format;     // CP932
    // 0 when the line has no fourth field.
    int roundCode = 0;
};

class Misuse
{
public:
    explicit Misuse(std::ostream &err) : m_err(err) { }
    // Returning exit status 2 lets each check end with return misuse(...).
    int operator()(std::string_view reason) const
    {
        m_err << "kesta calc: " << reason << '\n';
        return kExitMisuse;
    }
    int line(std::size_t number, std::string_view reason) const
    {
        m_err << "kesta calc: line " << number << ": " << reason << '\n';
        return kExitMisuse;
    }

private:
    std::ostream &m_err;
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool isUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        unsigned char lo = 0x80;
        unsigned char hi = 0xBF;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            n = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            n = 2;
            // The narrowed ranges apply only to the first continuation byte: after E0 it must be
            // A0-BF so no three-byte form encodes what two bytes could, after ED at most 9F to
            // keep out the surrogates, after F0 at least 90, after F4 at most 8F so nothing passes
            // U+10FFFF.
            lo = b == 0xE0 ? 0xA0 : 0x80;
            hi = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 3;
            lo = b == 0xF0 ? 0x90 : 0x80;
            hi = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            // 80-C1 and F5-FF never start a character: continuation bytes, overlong two-byte leads
            // and leads beyond U+10FFFF.
            return false;
        }
        for (std::size_t k = 1; k <= n; ++k) {
            // A sequence cut off by the end of the text is refused, e.g. a lone C3.
            if (i + k >= s.size())
                return false;
            const auto c = static_cast<unsigned char>(s[i + k]);
            if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF))
                return false;
        }
        i += n + 1;
    }
    return true;
}

// YYYY-MM-DD of a day that exists, years 1-9999.
std::optional<base::DateTime> parseDay(std::string_view text)
{
    // The shape is checked first, so number() only ever sees digits.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!isDigit(text[i]))
            return std::nullopt;
    }
    const auto number = [&](std::size_t from, std::size_t count) {
        int v = 0;
        for (std::size_t i = from; i < from + count; ++i)
            v = v * 10 + (text[i] - '0');
        return v;
    };
    base::DateTime day;
    day.year = number(0, 4);
    day.month = number(5, 2);
    day.day = number(8, 2);
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (day.year % 4 == 0 && day.year % 100 != 0) || day.year % 400 == 0;
    if (day.year < 1 || day.month < 1 || day.month > 12 || day.day < 1)
        return std::nullopt;
    // February gets 29 days in leap years: 2024-02-29 and 2000-02-29 pass, 2023-02-29 and
    // 1900-02-29 are refused.
    const int last = kDays[day.month - 1] + (day.month == 2 && leap ? 1 : 0);
    if (day.day > last)
        return std::nullopt;
    return day;
}

// Upper-case letters A..BH, then a row 1..1000 without sign or leading zero.
std::optional<sheet::CellAddress> parseRef(const sheet::Sheet &sheet, std::string_view ref)
{
    std::size_t letters = 0;
    while (letters < ref.size() && ref[letters] >= 'A' && ref[letters] <= 'Z')
        ++letters;
    // Needs at least one letter, at least one digit after the letters and no leading zero;
    // lower-case letters end the letter run and then fail the digit check. The column and row
    // limits are left to parseCellAddress.
    if (letters == 0 || letters == ref.size() || ref[letters] == '0')
        return std::nullopt;
    for (std::size_t i = letters; i < ref.size(); ++i) {
        if (!isDigit(ref[i]))
            return std::nullopt;
    }
    return sheet::parseCellAddress(sheet, ref);
}

// Empty: 0. Otherwise an integer -128..127 whose last digit is 0-3.
std::optional<int> parseRoundCode(std::string_view text)
{
    if (text.empty())
        return 0;
    const std::size_t digits = text[0] == '-' ? 1 : 0;
    // Up to three digits after an optional minus; a plus sign fails the digit check.
    if (text.size() == digits || text.size() - digits > 3)
        return std::nullopt;
    for (std::size_t i = digits; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return std::nullopt;
    }
    int code = 0;
    std::from_chars(text.data(), text.data() + text.size(), code);
    // The last character is a digit here. 123 and -3 pass, while 127 and -128 fail on their last
    // digit, so accepted values run from -123 to 123.
    if (code < -128 || code > 127 || (text.back() - '0') > 3)
        return std::nullopt;
    return code;
}

void appendHex(std::string &out, unsigned char b)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    // Upper-case hex, one pair per byte: 0x1B gives \x1B.
    out += kHex[b >> 4];
    out += kHex[b & 15];
}

} // namespace

std::string escapedUtf8(std::string_view cp932)
{
    std::string out;
    out.reserve(cp932.size() + cp932.size() / 2);
    std::size_t i = 0;
    while (i < cp932.size()) {
        const auto b = static_cast<unsigned char>(cp932[i]);
        if (b < 0x20 || b == 0x7F) {
            appendHex(out, b);
            ++i;
        } else if (b == '\\') {
            out += "\\\\";
            ++i;
        } else if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
        } else {
            const std::size_t n = base::charLength(cp932, i);
            if (const std::optional<std::string> utf8 = base::cp932ToUtf8(cp932.substr(i, n))) {
                out += *utf8;
                i += n;
            } else {
                appendHex(out, b);
                ++i;
            }
        }
    }
    return out;
}

int runCalc(const std::vector<std::string> &args, std::istream &in, std::ostream &out,
            std::ostream &err)
{
    const Misuse misuse(err);
    std::optional<base::DateTime> today;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view value;
        // Both --today DATE and --today=DATE are accepted; given more than once, each date is
        // checked and the last one wins.
        if (args[i] == "--today" && i + 1 < args.size())
            value = args[++i];
        else if (args[i].rfind("--today=", 0) == 0)
            value = std::string_view(args[i]).substr(8);
        else if (args[i] == "--today")
            return misuse("--today needs a date YYYY-MM-DD");
        else
            return misuse("unknown option '" + args[i] + "' (usage: kesta calc [--today YYYY-MM-DD])");
        today = parseDay(value);
        if (!today)
            return misuse("bad --today '" + std::string(value) + "': expected YYYY-MM-DD");
    }

    // All of standard input is read before any check, so a misuse found on any line leaves stdout
    // empty.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string_view rest(text);
    if (rest.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        rest.remove_prefix(kByteOrderMark.size());

    const base::FixedClock fixed(today.value_or(base::DateTime{}));
    // Without --today a null clock goes to the batch sheet; fixed is built either way but is used
    // only when a date was given.
    sheet::BatchSheet batch(today ? &fixed : nullptr);
    sheet::Sheet &sheet = batch.sheet();

    // Every line is checked before the first is entered.
    std::vector<CalcLine> lines;
    // Numbers count every line, empty ones included, so messages match the input's line numbers; a
    // last line without a newline is still read.
    for (std::size_t number = 1; !rest.empty(); ++number) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() > kMaxLineBytes)
            return misuse.line(number, "line longer than 1 MiB");
        if (line.empty())
            continue;
        std::vector<std::string_view> fields;
        // Splitting stops once a fifth field exists, so a line with many tabs is refused without
        // being cut up entirely; A1<TAB>=1+2 gives two fields.
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab == std::string_view::npos ? tab : tab - from));
            if (tab == std::string_view::npos || fields.size() > 4)
                break;
            from = tab + 1;
        }
        if (fields.size() < 2 || fields.size() > 4)
            return misuse.line(number, "expected REF<TAB>INPUT[<TAB>FORMAT[<TAB>ROUNDCODE]]");
        CalcLine entry;
        entry.ref = fields[0];
        entry.input = fields[1];
        const std::optional<sheet::CellAddress> address = parseRef(sheet, entry.ref);
        if (!address)
            return misuse.line(number, "bad cell reference (A1 ... BH1000)");
        entry.address = *address;
        if (fields.size() > 2) {
            // The format is converted while checking, so a bad format is misuse and nothing is
            // entered; the input is converted only when entering, and a failure there refuses that
            // line alone.
            if (!isUtf8(fields[2]))
                return misuse.line(number, "the format is not UTF-8");
            const std::optional<std::string> format = base::utf8ToCp932(fields[2]);
            if (!format)
                return misuse.line(number, "the format has characters CP932 cannot hold");
            entry.format = *format;
        }
        const std::optional<int> roundCode = parseRoundCode(fields.size() > 3 ? fields[3] : "");
        if (!roundCode)
            return misuse.line(number, "bad rounding code (-128 ... 127, last digit 0-3)");
        entry.roundCode = *roundCode;
        lines.push_back(std::move(entry));
    }

    // Entering, as the in-place editor does.
    std::vector<std::optional<std::string>> refusals(lines.size());
    // Lines are entered in order; a later line for the same cell replaces what an earlier one
    // entered.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const CalcLine &l = lines[i];
        const std::optional<std::string> input
                = isUtf8(l.input) ? base::utf8ToCp932(l.input) : std::nullopt;
        if (!input) {
            refusals[i] = sheet::refusalMessage(-1);
            continue;
        }
        if (!sheet.setCellText(l.address.row, l.address.col, *input, true,
                               sheet::EntryOrigin::Editor)) {
            refusals[i] = sheet::refusalMessage(sheet.lastError());
            continue;
        }
        // Format and rounding code are set only after the sheet accepted the text.
        batch.setFormat(l.address, l.format);
        batch.setRoundCode(l.address, l.roundCode);
    }
    // One recalculation runs after all lines, so a formula that refers to a cell entered by a
    // later line still shows the final value.
    sheet.recalcAll();

    bool refused = false;
    std::string buffer;
    // Output follows input order; a cell named on two lines is printed twice, each time with its
    // final state unless that line was refused.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const CalcLine &l = lines[i];
        buffer.assign(l.ref);
        if (refusals[i]) {
            refused = true;
            buffer += "\trefused\t";
            buffer += escapedUtf8(*refusals[i]);
        } else {
            const sheet::Cell &cell = sheet.cellAt(l.address.row, l.address.col);
            buffer += '\t';
            buffer += sheet::cellKindName(cell.kind);
            buffer += '\t';
            buffer += escapedUtf8(cell.shownText());
            buffer += '\t';
            buffer += escapedUtf8(cell.inputText());
        }
        buffer += '\n';
        out << buffer;
    }
    // Every line is printed even when some were refused; any refusal makes the status 1.
    return refused ? kExitRefused : 0;
}

int runCalcVerb(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    return runCalc(args, std::cin, out, err);
}

} // namespace kesta::app
