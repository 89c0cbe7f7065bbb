// Reference lists and the printable form of compiled code.
#include "sheet/formula_code.hpp"

#include "sheet/function_table.hpp"
#include "sheet/rounding.hpp"

#include <algorithm>
#include <charconv>

namespace kesta::sheet {

namespace {

void appendInt(long long v, std::string &out)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void appendFunctionName(std::int32_t index, std::string &out)
{
    if (index >= 0 && index < kFunctionCount)
        out.append(functionTable[static_cast<std::size_t>(index)].name);
    else
        appendInt(index, out);
}

} // namespace

std::string_view comparisonText(int index)
{
    static constexpr std::string_view kTexts[] = {">", "<", ">=", "<=", "=", "<>"};
    return index >= 0 && index < 6 ? kTexts[index] : std::string_view("?");
}

int addReference(RefList &refs, const RefItem &ref)
{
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
        default:
            out += static_cast<char>(t.kind);
            break;
        }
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
        case TokenKind::Open:
        case TokenKind::Separator:
            break;
        case TokenKind::ArgCount:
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
