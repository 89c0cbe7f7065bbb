// Text built-in functions on CP932 bytes. Character boundaries come from base::charLength, the
// one lead-byte helper. Case mapping touches ASCII letters only and skips both bytes of a
// double-byte character. LEFTB, RIGHTB and MIDB count bytes and may split a character, as their
// names promise; every other result is cut to the 255-byte cap on a character boundary.
#include "sheet/function_call.hpp"
#include "sheet/functions.hpp"

#include "base/cp932.hpp"

#include <algorithm>

namespace kesta::sheet::detail {

namespace {

char toUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char toLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Applies fn to every single-byte character of the text in the scratch buffer.
template<class Fn>
void mapSingleBytes(FunctionCall &call, Fn &&fn)
{
    std::string &out = call.scratch();
    out.assign(call.text(0));
    for (std::size_t i = 0; i < out.size();) {
        const std::size_t len = base::charLength(out, i);
        if (len == 1)
            out[i] = fn(out[i], i);
        i += len;
    }
    call.setText(out);
}

// A byte count argument: nint, clamped; `fallback` when the argument was not written.
long long countArg(const FunctionCall &call, int i, long long fallback)
{
    return call.given(i) ? nintClamped(call.number(i)) : fallback;
}

// Start of the first occurrence of `what` in `text` at or after `from` that begins on a
// character boundary, or npos.
std::size_t findAligned(std::string_view text, std::string_view what, std::size_t from)
{
    for (std::size_t i = from; i + what.size() <= text.size(); i = base::nextChar(text, i)) {
        if (text.compare(i, what.size(), what) == 0)
            return i;
    }
    return std::string_view::npos;
}

} // namespace

void fnTrim(FunctionCall &call)
{
    const std::string_view t = call.text(0);
    std::string &out = call.scratch();
    bool pendingSpace = false;
    for (std::size_t i = 0; i < t.size();) {
        const std::size_t len = base::charLength(t, i);
        if (len == 1 && t[i] == ' ') {
            pendingSpace = !out.empty();
        } else {
            if (pendingSpace)
                out += ' ';
            pendingSpace = false;
            out.append(t.substr(i, len));
        }
        i += len;
    }
    call.setText(out);
}

void fnChar(FunctionCall &call)
{
    const long long code = nintClamped(call.number(0));
    if (code < 1 || code > 255) {
        call.raise(ValueErrorFlag);
        return;
    }
    const char c = static_cast<char>(static_cast<unsigned char>(code));
    call.setText(std::string_view(&c, 1));
}

void fnCode(FunctionCall &call)
{
    const std::string_view t = call.text(0);
    if (t.empty())
        call.raise(ValueErrorFlag);
    else
        call.setNumber(static_cast<unsigned char>(t[0]));
}

void fnExact(FunctionCall &call)
{
    call.setLogical(call.text(0) == call.text(1));
}

void fnIsBlank(FunctionCall &call)
{
    call.setLogical(call.text(0).empty());
}

void fnLeftB(FunctionCall &call)
{
    const std::string_view t = call.text(0);
    const long long n = countArg(call, 1, 1);
    if (n < 1)
        return;
    call.setText(t.substr(0, std::min<std::size_t>(t.size(), static_cast<std::size_t>(n))));
}

void fnRightB(FunctionCall &call)
{
    const std::string_view t = call.text(0);
    const long long n = countArg(call, 1, 1);
    if (n < 1)
        return;
    const std::size_t take = std::min<std::size_t>(t.size(), static_cast<std::size_t>(n));
    call.setText(t.substr(t.size() - take));
}

void fnMidB(FunctionCall &call)
{
    const std::string_view t = call.text(0);
    const long long start = std::max(1LL, nintClamped(call.number(1)));
    const long long n = nintClamped(call.number(2));
    if (n < 1 || static_cast<std::size_t>(start) > t.size())
        return;
    call.setText(t.substr(static_cast<std::size_t>(start) - 1, static_cast<std::size_t>(n)));
}

void fnLenB(FunctionCall &call)
{
    call.setNumber(static_cast<long double>(call.text(0).size()));
}

void fnLen(FunctionCall &call)
{
    call.setNumber(static_cast<long double>(base::charCount(call.text(0))));
}

void fnLower(FunctionCall &call)
{
    mapSingleBytes(call, [](char c, std::size_t) { return toLower(c); });
}

void fnUpper(FunctionCall &call)
{
    mapSingleBytes(call, [](char c, std::size_t) { return toUpper(c); });
}

// Lower case, then a letter at the start or after a single-byte space upper case.
void fnProper(FunctionCall &call)
{
    std::string &out = call.scratch();
    out.assign(call.text(0));
    for (std::size_t i = 0; i < out.size();) {
        const std::size_t len = base::charLength(out, i);
        if (len == 1)
            out[i] = i == 0 || out[i - 1] == ' ' ? toUpper(out[i]) : toLower(out[i]);
        i += len;
    }
    call.setText(out);
}

void fnRept(FunctionCall &call)
{
    const std::string_view t = call.text(0);
    const long long n = nintClamped(call.number(1));
    if (n < 1 || t.empty())
        return;
    // Stops at the cap: at most 256 rounds whatever n says.
    std::string &out = call.scratch();
    for (long long i = 0; i < n && out.size() <= kTextCap; ++i)
        out.append(t);
    call.setText(out);
}

void fnSearchB(FunctionCall &call)
{
    const std::string_view what = call.text(0);
    const std::string_view within = call.text(1);
    const long long start = call.given(2) ? nintClamped(call.number(2)) : 1;
    if (start < 1 || static_cast<std::size_t>(start) > within.size()) {
        call.raise(ValueErrorFlag);
        return;
    }
    if (what.empty()) {
        call.setNumber(static_cast<long double>(start));
        return;
    }
    const std::size_t at = within.find(what, static_cast<std::size_t>(start) - 1);
    if (at == std::string_view::npos)
        call.raise(ValueErrorFlag);
    else
        call.setNumber(static_cast<long double>(at + 1));
}

// Occurrences are matched on character boundaries, left to right, never overlapping and never
// inside a replacement. An empty old text matches nothing.
void fnSubstitute(FunctionCall &call)
{
    const std::string_view t = call.text(0);
    const std::string_view from = call.text(1);
    const std::string_view to = call.text(2);
    if (from.empty() || from == to) {
        call.setText(t);
        return;
    }
    long long nth = 0; // 0: every occurrence
    if (call.given(3)) {
        nth = nintClamped(call.number(3));
        if (nth < 1) {
            call.setText(t);
            return;
        }
    }
    std::string &out = call.scratch();
    std::size_t done = 0;
    long long seen = 0;
    for (std::size_t at = findAligned(t, from, 0); at != std::string_view::npos;
         at = findAligned(t, from, at + from.size())) {
        ++seen;
        if (nth != 0 && seen != nth)
            continue;
        out.append(t.substr(done, at - done));
        out.append(to);
        done = at + from.size();
        if (nth != 0 || out.size() > kTextCap)
            break;
    }
    out.append(t.substr(done));
    call.setText(out);
}

} // namespace kesta::sheet::detail
