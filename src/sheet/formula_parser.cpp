// The formula scanner and the postfix compiler. The scanner follows the language's token
// adjacency rules rather than a grammar: every token is checked against the one before it,
// argument lists of calls are parsed recursively (plain brackets only count depth), and the
// whole text is read as the single argument of an implicit "(" … ")".
#include "sheet/formula_parser.hpp"

#include "sheet/function_table.hpp"
#include "sheet/reference_text.hpp"
#include "sheet/sheet.hpp"
#include "sheet/typed_input.hpp"

#include "base/cp932.hpp"
#include "base/number_text.hpp"

#include <algorithm>

namespace kesta::sheet {

namespace {

// Highest row number a written reference may carry unless `invalidated` lifts the limit; for
// example "A1001" does not resolve.
constexpr int kMaxDataRow = 1000;
// Highest letter number a reference may carry (60 is "BH"); with rcGuideSwap the same limit
// applies to letters that name rows.
constexpr int kMaxDataColumn = 60;
// Grid row a Tab reference takes when one of its ends has no digits.
constexpr int kPartnerTotalRow = 2;
// Added to the formula's own row to form the row of a Subtotal placeholder inside TTL.
constexpr int kSubtotalPlaceholderOffset = 30000;
// Longest string literal accepted, counted in bytes between the quotes.
constexpr std::size_t kMaxStringLiteral = 255;
// Only resolveReference with `invalidated` can meet this value, because any other letter number
// above kMaxDataColumn is rejected first.
constexpr int kZzLetters = 702; // "ZZ", the column text of invalidated references

// The six kinds parseList creates by casting the operator character itself, so this set and
// isOperatorChar must name the same six characters.
bool isOperatorKind(TokenKind k)
{
    switch (k) {
    case TokenKind::Concat:
    case TokenKind::Multiply:
    case TokenKind::Add:
    case TokenKind::Subtract:
    case TokenKind::Divide:
    case TokenKind::Power:
        return true;
    default:
        return false;
    }
}

// The adjacency table: may `next` follow `prev`?
bool mayFollow(TokenKind prev, TokenKind next)
{
    using K = TokenKind;
    // Operands end a term, and operators and comparisons need an operand next. A minus directly
    // after an operator is not allowed, so "1+-2" fails at the "-". A Range may only end an
    // argument, never feed an operator. Function must be followed by ArgCount and then "(", which
    // parseName pushes in that order.
    switch (prev) {
    case K::Open:
    case K::Separator:
        return next == K::Open || next == K::Subtract || next == K::Cell || next == K::Date
                || next == K::Function || next == K::Number || next == K::Range
                || next == K::String || next == K::Word;
    case K::Close:
    case K::Cell:
    case K::Date:
    case K::Number:
    case K::String:
    case K::Word:
        return isOperatorKind(next) || next == K::Compare || next == K::Close
                || next == K::Separator;
    case K::Range:
        return next == K::Close || next == K::Separator;
    case K::Function:
        return next == K::ArgCount;
    case K::ArgCount:
        return next == K::Open;
    case K::Placeholder:
        return next == K::Separator;
    default:
        if (isOperatorKind(prev) || prev == K::Compare)
            return next == K::Open || next == K::Cell || next == K::Date || next == K::Function
                    || next == K::Number || next == K::String || next == K::Word;
        return false;
    }
}

// The index becomes the Compare token's value. A whole run of comparison characters is matched, so
// "=<" or "=>" gives -1 and fails.
int comparisonIndex(std::string_view run)
{
    static constexpr std::string_view kTexts[] = {">", "<", ">=", "<=", "=", "<>"};
    for (int i = 0; i < 6; ++i) {
        if (run == kTexts[i])
            return i;
    }
    return -1;
}

// Used only after a failure at the final bracket, to tell an unfinished formula from a wrong one.
bool isIncompleteEnding(char c)
{
    return c == '(' || c == kListSeparator || isOperatorChar(c) || isComparisonChar(c);
}

// Resolves the row of one end of a plain reference; nullopt beyond the last data row.
std::optional<int> plainRow(const Sheet &sheet, int formulaRow, const ReferenceEnd &end,
                            bool invalidated)
{
    // A missing row or row 0 means the formula's own row. Otherwise the 1-based number is shifted
    // by the fixed rows; for example, with 2 fixed rows "A3" gives grid row 2 + 3 - 1 = 4.
    if (!end.hasDigits || end.number == 0)
        return formulaRow;
    if (end.number > (invalidated ? kInvalidRow : kMaxDataRow))
        return std::nullopt;
    return sheet.fixedRows() + static_cast<int>(end.number) - 1;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// References

std::optional<RefItem> resolveReference(const Sheet &sheet, int row, int col,
                                        const ReferenceName &name, bool invalidated)
{
    // A single name uses its first end twice, so both ends coincide.
    const ReferenceEnd *ends[2] = {&name.first, name.range ? &name.second : &name.first};
    RefItem ref;
    // A "!" on either end gives the whole reference its kind: ChildTotal when gridDrawMode is 1,
    // else Tab.
    const bool bang = name.first.bang || (name.range && name.second.bang);
    ref.kind = !bang ? RefKind::Plain
                     : (sheet.gridDrawMode() == 1 ? RefKind::ChildTotal : RefKind::Tab);
    // Coordinates start at the formula's own cell, so an end that does not set a coordinate keeps
    // it.
    int rows[2] = {row, row};
    int cols[2] = {col, col};
    // The letter limit is checked before anything else, whichever axis the letters end up naming.
    for (int e = 0; e < 2; ++e) {
        if (ends[e]->letters > kMaxDataColumn && !invalidated)
            return std::nullopt;
    }
    // With the guides swapped, the letters give the row (with 1 fixed row, "C" is row 3), any
    // digits are ignored and the columns stay the formula's own.
    if (sheet.rcGuideSwap()) {
        for (int e = 0; e < 2; ++e)
            rows[e] = sheet.fixedRows() + ends[e]->letters - 1;
    } else {
        for (int e = 0; e < 2; ++e) {
            // Example: with 1 fixed column, "BH" (60) gives column 60.
            cols[e] = ends[e]->letters == kZzLetters ? kInvalidColumn
                                                     : sheet.fixedCols() + ends[e]->letters - 1;
        }
        // A Tab range needs both ends to agree on having digits. Ends without digits refer to the
        // partner total row, and ends with digits are read like plain rows.
        if (ref.kind == RefKind::Tab) {
            if (name.range && name.first.hasDigits != name.second.hasDigits)
                return std::nullopt;
            for (int e = 0; e < 2; ++e) {
                if (!ends[e]->hasDigits) {
                    rows[e] = kPartnerTotalRow;
                } else {
                    const std::optional<int> r = plainRow(sheet, row, *ends[e], invalidated);
                    if (!r)
                        return std::nullopt;
                    rows[e] = *r;
                }
            }
        } else if (ref.kind == RefKind::Plain) {
            for (int e = 0; e < 2; ++e) {
                const std::optional<int> r = plainRow(sheet, row, *ends[e], invalidated);
                if (!r)
                    return std::nullopt;
                rows[e] = *r;
            }
        }
        // ChildTotal: the rows are ignored and always mean the own row.
    }
    // Ends are normalized, so "B5:A2" and "A2:B5" resolve to the same item. This is what lets
    // rewriteReferences match items by equality.
    ref.row1 = std::min(rows[0], rows[1]);
    ref.row2 = std::max(rows[0], rows[1]);
    ref.col1 = std::min(cols[0], cols[1]);
    ref.col2 = std::max(cols[0], cols[1]);
    return ref;
}

void appendReference(const Sheet &sheet, const RefItem &ref, bool range, int formulaRow,
                     std::string &out)
{
    // A single reference writes only its first corner; the second corner is written only for a
    // range.
    out += sheet.referenceText(ref.row1, ref.col1, ref.kind, formulaRow);
    if (range) {
        out += ':';
        out += sheet.referenceText(ref.row2, ref.col2, ref.kind, formulaRow);
    }
}

std::string rewriteReferences(const Sheet &sheet, int oldRow, int oldCol, int newRow,
                              std::string_view text, RefSpan oldRefs,
                              RefSpan newRefs)
{
    // Only formulas are rewritten. Any other cell text, and an empty one, comes back unchanged.
    if (text.empty() || text[0] != '=')
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    std::string upper;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // Quoted text is copied whole, so names inside strings are never rewritten.
        if (c == '"') {
            const std::size_t j = quotedTextEnd(text, i);
            out.append(text.substr(i, j - i));
            i = j;
        } else if (base::isLeadByte(static_cast<unsigned char>(c))) {
            const std::size_t j = base::nextChar(text, i);
            out.append(text.substr(i, j - i));
            i = j;
        } else if (isDigitChar(c) || c == kDecimalChar) {
            const std::size_t j = numberRunEnd(text, i);
            out.append(text.substr(i, j - i));
            i = j;
        } else if (isLetterChar(c) || c == '!') {
            const std::size_t j = nameRunEnd(text, i);
            const std::string_view run = text.substr(i, j - i);
            upper.assign(run);
            for (char &u : upper)
                u = upperChar(u);
            bool written = false;
            if (findFunction(upper) < 0) {
                const std::optional<ReferenceName> name = parseReferenceName(run);
                // Resolved at the old position with the limits lifted, so texts such as "ZZ1"
                // written for invalidated references still match.
                const std::optional<RefItem> ref
                        = name ? resolveReference(sheet, oldRow, oldCol, *name, true)
                               : std::nullopt;
                if (ref) {
                    // The first equal item in oldRefs picks the replacement. When newRefs is
                    // shorter than that index, the run is kept as written.
                    const auto it = std::find(oldRefs.begin(), oldRefs.end(), *ref);
                    const std::size_t index = static_cast<std::size_t>(it - oldRefs.begin());
                    if (it != oldRefs.end() && index < newRefs.size()) {
                        // The replacement is written in canonical form, so case and end order may
                        // differ from the old text; "b5:a2" comes out as the text of the
                        // normalized range.
                        appendReference(sheet, newRefs[index], name->range, newRow, out);
                        written = true;
                    }
                }
            }
            if (!written)
                out.append(run);
            i = j;
        } else {
            // Operators, brackets, separators and whitespace are copied one byte at a time.
            out += c;
            ++i;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Scanner

bool FormulaParser::fail(std::size_t i)
{
    // The status is the 1-based position in the bracketed text "(" + source + ")", clamped to fit
    // an int.
    m_result.status = static_cast<int>(std::min<std::size_t>(i + 1, 0x7fffffff));
    return false;
}

bool FormulaParser::pushToken(TokenKind kind, std::int32_t value)
{
    // A refused token leaves m_prev and the token list untouched. The caller reports the position
    // through fail.
    if (!mayFollow(m_prev, kind))
        return false;
    ExprItem &item = m_result.tokens.emplace_back();
    item.kind = kind;
    item.value = value;
    m_prev = kind;
    return true;
}

// srcPos is an index into the source itself, not a bracketed position. A position at or past the
// end gives true.
bool FormulaParser::onlyClosingAfter(std::size_t srcPos) const
{
    for (std::size_t k = srcPos; k < m_src.size(); ++k) {
        if (m_src[k] != ')' && !isWhiteChar(m_src[k]))
            return false;
    }
    return true;
}

bool FormulaParser::onlyWhiteAfter(std::size_t srcPos) const
{
    for (std::size_t k = srcPos; k < m_src.size(); ++k) {
        if (!isWhiteChar(m_src[k]))
            return false;
    }
    return true;
}

const ParsedFormula &FormulaParser::parse(int row, int col, std::string_view source)
{
    m_result.status = 0;
    m_result.lastError = 0;
    // The canonical text is rebuilt as the scan goes, starting from "=".
    m_result.text.assign(1, '=');
    m_result.refs.clear();
    m_result.tokens.clear();
    m_result.strings.clear();
    m_row = row;
    m_col = col;
    m_src = source;
    // The length of the bracketed text. A successful parse stops exactly here, after the implicit
    // ")".
    m_end = source.size() + 2;
    m_prev = TokenKind::Open;
    m_restrictedDepth = 0;
    m_ttlDepth = 0;
    m_titleDepth = 0;

    bool ok = false;
    // A source that does not fit the sheet's text cap fails with status 1 before any token is
    // read.
    if (source.size() + 1 > m_sheet.textCap()) {
        m_result.status = 1;
    } else {
        std::size_t i = 0;
        int count = 0;
        // The whole text is the single argument of the implicit brackets, so a top-level ","
        // fails. For example, "1,2" fails at the comma because count 2 exceeds the maximum of 1.
        ok = parseList(i, 1, 1, false, count);
        // A stray ")" closes the implicit list early. For "1)+2", the bracketed text is "(1)+2)",
        // parseList stops at i = 3, and the status becomes 4.
        if (ok && i != m_end)
            ok = fail(i);
        // A failure that recorded no position falls back to the stop position.
        if (!ok && m_result.status == 0)
            m_result.status = static_cast<int>(i + 1);
    }
    if (ok) {
        m_result.status = 0;
        return m_result;
    }
    m_result.lastError = -1;
    // A status equal to m_end means the scan failed at the implicit ")", so the text ran out. For
    // "1+", the bracketed text "(1+)" fails at position 4 = m_end, and the trailing "+" sets
    // lastError to 1.
    if (static_cast<std::size_t>(m_result.status) == m_end) {
        std::size_t k = source.size();
        while (k > 0 && isWhiteChar(source[k - 1]))
            --k;
        if (k > 0 && isIncompleteEnding(source[k - 1]))
            m_result.lastError = 1;
    }
    return m_result;
}

// Parses the argument list whose "(" is at bracketed position i, up to its ")".
bool FormulaParser::parseList(std::size_t &i, int minArgs, int maxArgs, bool variadic,
                              int &count)
{
    // The "(" at i is either the implicit one at position 0 or a written one after a function's
    // ArgCount. Only written brackets enter the canonical text.
    if (!pushToken(TokenKind::Open))
        return fail(i);
    if (inSource(i))
        m_result.text += '(';
    ++i;
    // Depth counts the plain brackets nested inside this list. The count starts at one argument,
    // and an empty "()" fails because Close may not follow Open.
    int depth = 1;
    count = 1;
    while (i < m_end) {
        const char c = at(i);
        const bool src = inSource(i);
        if (src && isWhiteChar(c)) {
            ++i;
        } else if (src && base::isLeadByte(static_cast<unsigned char>(c))) {
            // A double-byte character adds no token; it passes only where "(" may repeat.
            if (!mayFollow(m_prev, m_prev))
                return fail(i);
            i += base::charLength(m_src, i - 1);
        } else if (src && (isDigitChar(c) || c == kDecimalChar)) {
            const std::size_t s = i - 1;
            const std::size_t e = numberRunEnd(m_src, s);
            const std::string_view run = m_src.substr(s, e - s);
            const std::optional<long double> value = base::parseNumber(run);
            if (!value || !pushToken(TokenKind::Number, kLiteral))
                return fail(i);
            m_result.tokens.back().operand = *value;
            m_result.text.append(run);
            i = e + 1;
        } else if (src && (isLetterChar(c) || c == '!')) {
            if (!parseName(i))
                return false;
        } else if (src && isComparisonChar(c)) {
            // The whole comparison run is read, e.g. "<>" gives index 5.
            const std::size_t s = i - 1;
            std::size_t e = s;
            while (e < m_src.size() && isComparisonChar(m_src[e]))
                ++e;
            const std::string_view run = m_src.substr(s, e - s);
            const int index = comparisonIndex(run);
            if (index < 0 || !pushToken(TokenKind::Compare, index))
                return fail(i);
            m_result.text.append(run);
            i = e + 1;
        } else if (src && c == '"') {
            // The scan steps by character so a trail byte equal to '"' does not end the string. An
            // unterminated or over-long string fails.
            const std::size_t s = i - 1;
            std::size_t e = s + 1;
            while (e < m_src.size() && m_src[e] != '"')
                e = base::nextChar(m_src, e);
            if (e >= m_src.size() || e - s - 1 > kMaxStringLiteral
                || !pushToken(TokenKind::String))
                return fail(i);
            TextSpan span;
            span.offset = static_cast<std::uint32_t>(m_result.strings.size());
            span.size = static_cast<std::uint32_t>(e - s - 1);
            // The string body is appended to one shared buffer, and the token records its offset
            // and size there. The canonical text keeps the quotes, and i = e + 2 lands just past
            // the closing quote.
            m_result.strings.append(m_src.substr(s + 1, e - s - 1));
            m_result.tokens.back().operand = span;
            m_result.text.append(m_src.substr(s, e - s + 1));
            i = e + 2;
        } else if (src && c == kListSeparator) {
            // Two separators in a row insert a Placeholder directly, since the adjacency table
            // lets nothing but a separator follow it. Example: with a minimum of 2, "f(a,b,,d)"
            // passes because the omitted third argument has count 3 > 2, while "f(a,,c)" fails.
            if (m_prev == TokenKind::Separator) {
                // An omitted argument: only above the minimum of a fixed-count function.
                if (variadic || count <= minArgs)
                    return fail(i);
                ExprItem p;
                p.kind = TokenKind::Placeholder;
                m_result.tokens.push_back(std::move(p));
                m_prev = TokenKind::Placeholder;
            }
            ++count;
            // An argument beyond the maximum fails at its separator; variadic functions have no
            // upper limit here.
            if ((!variadic && count > maxArgs) || !pushToken(TokenKind::Separator))
                return fail(i);
            m_result.text += c;
            ++i;
        } else if (c == '(') {
            if (!pushToken(TokenKind::Open))
                return fail(i);
            if (src)
                m_result.text += c;
            ++depth;
            ++i;
        } else if (c == ')') {
            if (!pushToken(TokenKind::Close))
                return fail(i);
            if (src)
                m_result.text += c;
            ++i;
            if (--depth == 0) {
                // Argument counts are checked at the closing ")", and a mismatch is reported at
                // that ")".
                if (!variadic && (count < minArgs || count > maxArgs))
                    return fail(i - 1);
                return true;
            }
        } else if (src && isOperatorChar(c)) {
            // The operator character doubles as its token kind.
            if (!pushToken(static_cast<TokenKind>(c)))
                return fail(i);
            m_result.text += c;
            ++i;
        } else {
            return fail(i);
        }
    }
    // The text ended with a bracket still open. For example, "(1" fails one past m_end, so
    // lastError stays -1.
    return fail(i);
}

// A name at bracketed position i: a function, a zero-argument function or a reference.
bool FormulaParser::parseName(std::size_t &i)
{
    // The run is read from the source index, not the bracketed position.
    const std::size_t s = i - 1;
    const std::size_t e = nameRunEnd(m_src, s);
    const std::string_view run = m_src.substr(s, e - s);
    // Function names are letters only; references carry digits, ":" or "!".
    bool bang = false;
    bool plainWord = true;
    m_upper.assign(run);
    for (char &u : m_upper) {
        bang |= u == '!';
        plainWord &= !(isDigitChar(u) || u == ':' || u == '!');
        u = upperChar(u);
    }
    // "!" is allowed only when sheetReference() is 2 or gridDrawMode is 1.
    if (bang && !(m_sheet.sheetReference() == 2 || m_sheet.gridDrawMode() == 1))
        return fail(i);
    // Runs with digits, ":" or "!" and letter runs that name no function are all read as
    // references. A three-letter unknown word therefore fails there.
    const int fn = plainWord ? findFunction(m_upper) : -1;
    if (fn < 0)
        return parseReference(i, run, e);

    const FunctionInfo &f = functionTable[static_cast<std::size_t>(fn)];
    const int scope = f.scopeValue();
    bool wholeFormula = false;
    // Scopes 20 to 29 need gridDrawMode 1 and scopes 40 to 49 need gridDrawMode 3. Both make the
    // call the whole formula.
    if (scope >= 20 && scope <= 29) {
        if (m_sheet.gridDrawMode() != 1)
            return fail(i);
        wholeFormula = true;
    } else if (scope >= 40 && scope <= 49) {
        if (m_sheet.gridDrawMode() != 3)
            return fail(i);
        wholeFormula = true;
    }
    // The only token before a whole-formula call is the enclosing "(".
    if (wholeFormula && m_result.tokens.size() != 1)
        return fail(i);
    // TTL is accepted only in rows of kind 8 to 13 and in aggregated columns.
    if (f.name == "TTL") {
        const int kind = m_sheet.rowKind(m_row);
        if (kind < 8 || kind > 13 || m_sheet.columnAttributeCode(m_col) != kColumnCodeAggregated)
            return fail(i);
    }

    // Functions without arguments become a single Word token. For a scope ending in 1, the
    // canonical text gets "()", and a written "()" directly after the name is consumed.
    if (f.maxArgs == 0) {
        if (!pushToken(TokenKind::Word, fn))
            return fail(i);
        m_result.text.append(f.name);
        std::size_t next = e;
        if (scope % 10 == 1) {
            m_result.text.append("()");
            if (next + 1 < m_src.size() && m_src[next] == '(' && m_src[next + 1] == ')')
                next += 2;
        }
        // The check starts at source index next; a failure is reported at its bracketed position.
        if (wholeFormula && !onlyWhiteAfter(next))
            return fail(next + 1);
        i = next + 1;
        return true;
    }

    // ArgCount first carries the maximum and is patched below once the real count is known.
    if (!pushToken(TokenKind::Function, fn) || !pushToken(TokenKind::ArgCount, f.maxArgs))
        return fail(i);
    const std::size_t countToken = m_result.tokens.size() - 1;
    m_result.text.append(f.name);
    i = e + 1;
    // The "(" must follow the name directly; whitespace between them fails.
    if (!inSource(i) || at(i) != '(')
        return fail(i);
    const bool restricted = scope >= 10;
    const bool ttl = f.name == "TTL";
    const bool title = f.name == "TITLE";
    // The depth counters stay raised during the nested list, so references anywhere inside see the
    // enclosing TITLE, TTL or restricted call.
    m_restrictedDepth += restricted;
    m_ttlDepth += ttl;
    m_titleDepth += title;
    int count = 0;
    const bool ok = parseList(i, f.minArgs, f.maxArgs, f.variadic(), count);
    m_restrictedDepth -= restricted;
    m_ttlDepth -= ttl;
    m_titleDepth -= title;
    if (!ok)
        return false;
    if (count != f.maxArgs)
        m_result.tokens[countToken].value = count;
    // Bracketed i - 1 is source index i - 1's predecessor plus one, so the check starts right
    // after the call's ")".
    if (wholeFormula && !onlyWhiteAfter(i - 1))
        return fail(i);
    return true;
}

bool FormulaParser::parseReference(std::size_t &i, std::string_view run, std::size_t runEnd)
{
    // With sheetReference() at 0 no reference is allowed at all.
    if (m_sheet.sheetReference() == 0)
        return fail(i);
    // Inside TITLE, TTL and RSUM a reference is the last thing in the formula.
    if (m_restrictedDepth > 0 && !onlyClosingAfter(runEnd))
        return fail(i);

    RefItem ref;
    bool range = false;
    // Inside TTL, any run is accepted. Its text is kept in upper case and its reference stands on
    // the row offset by kSubtotalPlaceholderOffset in the formula's column.
    if (m_ttlDepth > 0) {
        // Not read at all: a placeholder for the rows the row-kind owner assigns.
        ref.kind = RefKind::Subtotal;
        ref.row1 = ref.row2 = m_row + kSubtotalPlaceholderOffset;
        ref.col1 = ref.col2 = m_col;
        const int index = addReference(m_result.refs, ref);
        if (!pushToken(TokenKind::Range, index))
            return fail(i);
        m_result.text.append(m_upper);
        i = runEnd + 1;
        return true;
    }

    const std::optional<ReferenceName> name = parseReferenceName(run);
    if (!name)
        return fail(i);
    const std::optional<RefItem> resolved = resolveReference(m_sheet, m_row, m_col, *name);
    if (!resolved)
        return fail(i);
    ref = *resolved;
    range = name->range;
    // TITLE accepts only Tab references.
    if (m_titleDepth > 0 && ref.kind != RefKind::Tab)
        return fail(i);
    // The optional callback may veto a reference by returning a negative value. A single cell is
    // passed with right and bottom at -1.
    if (m_sheet.onFormulaRange) {
        FormulaRange r;
        r.left = ref.col1;
        r.top = ref.row1;
        r.right = range ? ref.col2 : -1;
        r.bottom = range ? ref.row2 : -1;
        r.kind = ref.kind;
        if (m_sheet.onFormulaRange(m_sheet, m_row, m_col, r) < 0)
            return fail(i);
    }
    const int index = addReference(m_result.refs, ref);
    if (!pushToken(range ? TokenKind::Range : TokenKind::Cell, index))
        return fail(i);
    // The text is written canonically, not as typed.
    appendReference(m_sheet, ref, range, m_row, m_result.text);
    i = runEnd + 1;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Compiler

namespace {

// Codes of the working sequence: an index into the infix tokens, the same index with the
// number negated (a folded unary minus), or one of the tokens the unary-minus rewrite adds.
constexpr int kNegated = 1 << 30;
// Negative codes stand for tokens the unary-minus rewrite adds: the CHS head, its count of 1, and
// an added bracket pair.
constexpr int kChsHead = -1;
constexpr int kChsCount = -2;
constexpr int kAddedOpen = -3;
constexpr int kAddedClose = -4;

TokenKind kindOf(const ExprArray &infix, int code)
{
    switch (code) {
    case kChsHead:
        return TokenKind::Function;
    case kChsCount:
        return TokenKind::ArgCount;
    case kAddedOpen:
        return TokenKind::Open;
    case kAddedClose:
        return TokenKind::Close;
    default:
        // Index codes may carry kNegated, which is masked off before the lookup.
        return infix[static_cast<std::size_t>(code & ~kNegated)].kind;
    }
}

// Zero marks operands and function heads, which go out at once. ArgCount ranks highest, so a call
// is closed before any operator around it. Open ranks lowest and acts as a barrier on the stack.
int precedence(TokenKind k)
{
    switch (k) {
    case TokenKind::ArgCount:
        return 8;
    case TokenKind::Power:
        return 7;
    case TokenKind::Multiply:
    case TokenKind::Divide:
        return 6;
    case TokenKind::Add:
    case TokenKind::Subtract:
    case TokenKind::Concat:
        return 5;
    case TokenKind::Compare:
        return 4;
    case TokenKind::Separator:
        return 3;
    case TokenKind::Close:
        return 2;
    case TokenKind::Open:
        return 1;
    default:
        return 0;
    }
}

// Appends a token to the postfix code. A ")" directly before "#" only closed an argument
// list and is dropped.
void output(const ExprArray &infix, int code, ExprArray &out)
{
    if (code >= 0) {
        const ExprItem &from = infix[static_cast<std::size_t>(code & ~kNegated)];
        // For example, the infix tokens of f(a,b) come out as "f a b #": the ")" of the argument
        // list is overwritten by ArgCount. A ")" of plain brackets stays in the code.
        if (from.kind == TokenKind::ArgCount && !out.empty()
            && out.back().kind == TokenKind::Close)
            out.back() = from;
        else
            out.push_back(from);
        // A folded unary minus copies the literal and negates its operand.
        if (code & kNegated)
            out.back().operand = -from.number();
        return;
    }
    ExprItem item;
    switch (code) {
    case kChsHead:
        item.kind = TokenKind::Function;
        item.value = kFunctionChs;
        break;
    case kChsCount:
        item.kind = TokenKind::ArgCount;
        item.value = 1;
        // The same drop applies to the added CHS count when it follows the bracket closing its
        // operand.
        if (!out.empty() && out.back().kind == TokenKind::Close) {
            out.back() = item;
            return;
        }
        break;
    case kAddedOpen:
        item.kind = TokenKind::Open;
        break;
    default:
        item.kind = TokenKind::Close;
        break;
    }
    out.push_back(item);
}

} // namespace

void FormulaCompiler::compile(const ExprArray &infix, ExprArray &code)
{
    code.clear();
    m_seq.clear();
    m_stack.clear();
    m_pendingClose.clear();
    const int n = static_cast<int>(infix.size());

    // Unary minus: fold it into a literal, or call CHS with the operand bracketed.
    auto pushIndex = [this](int k) {
        m_seq.push_back(k);
        while (!m_pendingClose.empty() && m_pendingClose.back() == (k & ~kNegated)) {
            m_seq.push_back(kAddedClose);
            m_pendingClose.pop_back();
        }
    };
    for (int k = 0; k < n; ++k) {
        const ExprItem &t = infix[static_cast<std::size_t>(k)];
        // A minus is unary only at the start or after "(" or a separator, the only places the
        // adjacency table allows it.
        const bool unary = t.kind == TokenKind::Subtract
                && (k == 0 || infix[k - 1].kind == TokenKind::Open
                    || infix[k - 1].kind == TokenKind::Separator);
        if (!unary || k + 1 >= n) {
            pushIndex(k);
            continue;
        }
        const ExprItem &next = infix[static_cast<std::size_t>(k + 1)];
        // Example: in "-2*3" the minus and the literal become one code, and the code reads "-2 3
        // *".
        if (next.kind == TokenKind::Number && next.value == kLiteral) {
            pushIndex((k + 1) | kNegated);
            ++k;
            continue;
        }
        // For "-A1+1" the sequence is CHS # ( A1 ) + 1. The ")" is then replaced by the count, and
        // the code reads "CHS A1 #1 1 +".
        m_seq.push_back(kChsHead);
        m_seq.push_back(kChsCount);
        if (next.kind == TokenKind::Cell || next.kind == TokenKind::Word) {
            m_seq.push_back(kAddedOpen);
            m_seq.push_back(k + 1);
            m_seq.push_back(kAddedClose);
            ++k;
            // A pending close may wait right after the operand.
            while (!m_pendingClose.empty() && m_pendingClose.back() == k) {
                m_seq.push_back(kAddedClose);
                m_pendingClose.pop_back();
            }
        } else if (next.kind == TokenKind::Function) {
            // Bracket the whole call: f # ( ... matching ).
            int depth = 0;
            // Scanning starts at the call's "(" (minus, name and count come first) and finds its
            // matching ")". pushIndex inserts the added ")" right after that index. An unmatched
            // call is closed at the last token.
            int j = k + 3;
            for (; j < n; ++j) {
                const TokenKind kj = infix[static_cast<std::size_t>(j)].kind;
                if (kj == TokenKind::Open)
                    ++depth;
                else if (kj == TokenKind::Close && --depth == 0)
                    break;
            }
            m_seq.push_back(kAddedOpen);
            m_pendingClose.push_back(std::min(j, n - 1));
        }
    }
    // Closes still pending are emitted at the end.
    while (!m_pendingClose.empty()) {
        m_seq.push_back(kAddedClose);
        m_pendingClose.pop_back();
    }

    // Precedence conversion; the stack keeps each entry's precedence beside its code.
    const std::size_t last = m_seq.size() - 1;
    for (std::size_t s = 0; s < m_seq.size(); ++s) {
        const int c = m_seq[s];
        const TokenKind kind = kindOf(infix, c);
        const int prec = precedence(kind);
        if (prec == 0) {
            output(infix, c, code);
            continue;
        }
        if (kind == TokenKind::Open) {
            m_stack.push_back({c, prec});
            continue;
        }
        // Equal precedence pops too, so operators are left-associative: "2^3^2" computes (2^3)^2.
        while (!m_stack.empty() && m_stack.back().precedence >= prec) {
            output(infix, m_stack.back().code, code);
            m_stack.pop_back();
        }
        // A ")" pops its "(" and is written unless it is the last token, the implicit closing
        // bracket.
        if (kind == TokenKind::Close) {
            if (!m_stack.empty())
                m_stack.pop_back();
            if (s != last)
                output(infix, c, code);
        } else if (kind != TokenKind::Separator) {
            m_stack.push_back({c, prec});
        }
    }
    while (!m_stack.empty()) {
        // Leftover "(" entries, at precedence 1, are discarded; everything else is written.
        if (m_stack.back().precedence != 1)
            output(infix, m_stack.back().code, code);
        m_stack.pop_back();
    }
}

ParsedFormula parseFormula(const Sheet &sheet, int row, int col, std::string_view source)
{
    FormulaParser parser(sheet);
    // The result is copied out of the short-lived parser.
    return parser.parse(row, col, source);
}

ExprArray compileFormula(const ExprArray &infix)
{
    FormulaCompiler compiler;
    ExprArray code;
    // Empty infix gives empty code.
    if (!infix.empty())
        compiler.compile(infix, code);
    return code;
}

} // namespace kesta::sheet
