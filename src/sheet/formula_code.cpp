// Reference lists and the printable form of compiled code.
#include "sheet/formula_code.hpp"

#include "sheet/function_table.hpp"
#include "sheet/rounding.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>

namespace kesta::sheet {

namespace {

void appendInt(long long v, std::string &out)
{
    // 24 bytes hold any long long in decimal (at most 20 characters with the sign), so to_chars
    // cannot run out of room here.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void appendFunctionName(std::int32_t index, std::string &out)
{
    // Indexes outside the function table print as their number, so a dump never reads past the
    // table.
    if (index >= 0 && index < kFunctionCount)
        out.append(functionTable[static_cast<std::size_t>(index)].name);
    else
        appendInt(index, out);
}

} // namespace

std::string_view comparisonText(int index)
{
    // Order matches the Comparison enum: index 2 gives ">=", and anything outside 0 to 5 gives
    // "?".
    static constexpr std::string_view kTexts[] = {">", "<", ">=", "<=", "=", "<>"};
    return index >= 0 && index < 6 ? kTexts[index] : std::string_view("?");
}

int addReference(RefList &refs, const RefItem &ref)
{
    // A linear search keeps each distinct reference once; the returned position is what "c" and
    // "r" tokens store, so adding A1 twice gives the same index both times.
    const auto it = std::find(refs.begin(), refs.end(), ref);
    if (it != refs.end())
        return static_cast<int>(it - refs.begin());
    refs.push_back(ref);
    return static_cast<int>(refs.size()) - 1;
}

std::string dumpCode(const ExprArray &code, std::string_view strings)
{
    std::string out;
    for (const ExprItem &t : code) {
        // Tokens are separated by single spaces with none leading, and each starts with its kind's
        // character: a number 1, cell reference 0 and "+" print as "n1 c0 +".
        if (!out.empty())
            out += ' ';
        switch (t.kind) {
        case TokenKind::Number:
        case TokenKind::Date:
            out += static_cast<char>(t.kind);
            appendGeneralNumberText(t.number(), out);
            break;
        case TokenKind::String:
            out += "s\"";
            out.append(t.text(strings));
            out += '"';
            break;
        case TokenKind::Logical:
            out += t.logical() ? "lTRUE" : "lFALSE";
            break;
        case TokenKind::Function:
        case TokenKind::Word:
            out += static_cast<char>(t.kind);
            appendFunctionName(t.value, out);
            break;
        case TokenKind::Compare:
            out += 'o';
            out.append(comparisonText(t.value));
            break;
        case TokenKind::Placeholder:
            out += 'p';
            break;
        case TokenKind::Error:
        case TokenKind::Cell:
        case TokenKind::Range:
        case TokenKind::ArgCount:
            out += static_cast<char>(t.kind);
            appendInt(t.value, out);
            break;
        // Open, Close, Separator and the operators carry no value and print as their character
        // alone.
        default:
            out += static_cast<char>(t.kind);
            break;
        }
    }
    return out;
}

std::unique_ptr<Formula> Formula::allocate(std::size_t refs, std::size_t tokens,
                                           std::size_t numbers, std::size_t strings,
                                           std::size_t text)
{
    // Counts and the string pool size are stored in 16 bits and the text size in 32 bits; anything
    // larger returns nullptr before any memory is taken.
    constexpr std::size_t kMax = std::numeric_limits<std::uint16_t>::max();
    if (refs > kMax || tokens > kMax || numbers > kMax || strings > kMax
        || text > std::numeric_limits<std::uint32_t>::max())
        return nullptr;
    // One block: the header, then numbers, references, tokens, the string pool and the text,
    // ordered from strictest alignment to loosest so that each array starts aligned.
    const std::size_t size = sizeof(Formula) + numbers * sizeof(long double)
            + refs * sizeof(RefItem) + tokens * sizeof(CodeToken) + strings + text;
    // Raw storage with only the header constructed by placement new; the class's operator delete
    // releases it through ::operator delete when the unique_ptr is destroyed.
    void *raw = ::operator new(size);
    auto *f = new (raw) Formula;
    f->m_refCount = static_cast<std::uint16_t>(refs);
    f->m_codeCount = static_cast<std::uint16_t>(tokens);
    f->m_numberCount = static_cast<std::uint16_t>(numbers);
    f->m_stringSize = static_cast<std::uint16_t>(strings);
    f->m_textSize = static_cast<std::uint32_t>(text);
    return std::unique_ptr<Formula>(f);
}

std::unique_ptr<Formula> Formula::create(RefSpan refs, const ExprArray &code,
                                         std::string_view strings, std::string_view text)
{
    constexpr std::int32_t kMaxValue = std::numeric_limits<std::uint16_t>::max();
    std::size_t numbers = 0;
    std::size_t pool = 0;
    // The first pass sizes the pools: one number slot per "n" or "d" token, and 2 length bytes
    // plus the text per string token, so the strings "ab" and "" need 4 + 2 = 6 bytes.
    for (const ExprItem &t : code) {
        if (t.kind == TokenKind::Number || t.kind == TokenKind::Date)
            ++numbers;
        else if (t.kind == TokenKind::String)
            pool += 2 + t.text(strings).size();
    }
    std::unique_ptr<Formula> f = allocate(refs.size(), code.size(), numbers, pool, text.size());
    if (!f)
        return nullptr;
    std::byte *base = reinterpret_cast<std::byte *>(f.get());
    auto *numberPool = reinterpret_cast<long double *>(base + numbersOffset());
    auto *tokens = reinterpret_cast<CodeToken *>(base + f->codeOffset());
    char *chars = reinterpret_cast<char *>(base + f->stringsOffset());
    std::uint16_t nextNumber = 0;
    std::size_t nextString = 0;
    // The second pass fills the tokens in order; an early nullptr return frees the half-built
    // block through the unique_ptr.
    for (const ExprItem &t : code) {
        CodeToken &out = *tokens++;
        out.kind = t.kind;
        out.errorFlags = t.errorFlags;
        switch (t.kind) {
        case TokenKind::Number:
        case TokenKind::Date:
            numberPool[nextNumber] = t.number();
            out.value = nextNumber++;
            break;
        case TokenKind::Logical:
            out.value = t.logical() ? 1 : 0;
            break;
        case TokenKind::String: {
            const std::string_view s = t.text(strings);
            // The entry offset fits 16 bits because allocate capped the whole pool at 65,535; the
            // length is written low byte first, the order Formula::text(const CodeToken &) reads
            // back.
            out.value = static_cast<std::uint16_t>(nextString);
            chars[nextString] = static_cast<char>(s.size() & 0xFF);
            chars[nextString + 1] = static_cast<char>(s.size() >> 8);
            if (!s.empty())
                std::memcpy(chars + nextString + 2, s.data(), s.size());
            nextString += 2 + s.size();
            break;
        }
        default:
            // Indexes and counts; code from the parser never holds a negative one.
            if (t.value < 0 || t.value > kMaxValue)
                return nullptr;
            out.value = static_cast<std::uint16_t>(t.value);
            break;
        }
    }
    if (!refs.empty())
        std::memcpy(base + f->refsOffset(), refs.data(), refs.size() * sizeof(RefItem));
    // The formula text sits directly after the string pool, which is where text() looks for it.
    if (!text.empty())
        std::memcpy(chars + pool, text.data(), text.size());
    return f;
}

std::unique_ptr<Formula> Formula::withReferences(RefSpan refs, std::string_view text) const
{
    // Equal counts give the same layout as this formula, which is what lets the single block copy
    // below work.
    if (refs.size() != m_refCount)
        return nullptr;
    std::unique_ptr<Formula> f =
            allocate(m_refCount, m_codeCount, m_numberCount, m_stringSize, text.size());
    if (!f)
        return nullptr;
    std::byte *base = reinterpret_cast<std::byte *>(f.get());
    // Numbers, references and tokens lie in one run; copy it, then put the new parts in.
    std::memcpy(base + numbersOffset(), bytes() + numbersOffset(),
                stringsOffset() - numbersOffset() + m_stringSize);
    // Overwrites the old references that the block copy brought along with the moved ones.
    if (!refs.empty())
        std::memcpy(base + f->refsOffset(), refs.data(), refs.size() * sizeof(RefItem));
    // The text length may differ from the old one; it goes after the string pool, whose size is
    // kept.
    if (!text.empty())
        std::memcpy(base + f->stringsOffset() + m_stringSize, text.data(), text.size());
    return f;
}

ExprArray Formula::expandedCode() const
{
    ExprArray out;
    out.reserve(m_codeCount);
    // Inverts create: numbers and logicals move back into the operand, strings become spans into
    // strings(), and other kinds keep their stored value widened.
    for (const CodeToken &t : code()) {
        ExprItem item;
        item.kind = t.kind;
        item.errorFlags = t.errorFlags;
        item.value = t.value;
        switch (t.kind) {
        case TokenKind::Number:
        case TokenKind::Date:
            item.operand = number(t);
            // Every number token comes back marked kLiteral, whatever value it had before
            // compiling.
            item.value = kLiteral;
            break;
        case TokenKind::Logical:
            item.operand = t.value != 0;
            item.value = 0;
            break;
        case TokenKind::String: {
            const std::string_view s = text(t);
            // The offset is taken past the 2-byte length, so ExprItem::text(strings()) returns the
            // bare text that dumpCode(const Formula &) prints.
            item.operand = TextSpan{static_cast<std::uint32_t>(s.data() - stringData()),
                                    static_cast<std::uint32_t>(s.size())};
            item.value = 0;
            break;
        }
        default:
            break;
        }
        out.push_back(item);
    }
    return out;
}

int codeStackDepth(const ExprArray &code)
{
    long long depth = 0;
    for (const ExprItem &t : code) {
        switch (t.kind) {
        case TokenKind::Function:
        case TokenKind::Close:
        // Call heads, parentheses and argument separators move nothing on the stack.
        case TokenKind::Open:
        case TokenKind::Separator:
            break;
        case TokenKind::ArgCount:
            // A call with n arguments replaces n entries by one: "#2" at depth 3 leaves 2, and
            // "#0" adds one; a negative n or fewer entries than n is underflow.
            if (t.value < 0 || depth < t.value)
                return -1;
            depth -= t.value - 1;
            break;
        case TokenKind::Compare:
        case TokenKind::Concat:
        case TokenKind::Multiply:
        case TokenKind::Add:
        case TokenKind::Subtract:
        case TokenKind::Divide:
        case TokenKind::Power:
            // Binary operators and comparisons need two entries and leave one: "n n +" goes 1, 2,
            // 1.
            if (depth < 2)
                return -1;
            --depth;
            break;
        default:
            ++depth;
            break;
        }
    }
    return static_cast<int>(depth);
}

} // namespace kesta::sheet
