// Formula text to compiled code. FormulaParser scans a formula (without its "=") for the
// cell that will own it and yields a status, the canonical text, the reference list and the
// infix tokens; compile() turns the tokens into postfix code (unary minus, then precedence).
// A parser keeps its buffers between calls, so parsing many formulas allocates only while the
// buffers grow.
#pragma once

#include "sheet/formula_code.hpp"
#include "sheet/formula_lexer.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesta::sheet {

class Sheet;

struct ParsedFormula
{
    // 0 on success; otherwise the 1-based position in "(" + source + ")" where scanning stopped.
    int status = 0;
    // Why a parse failed, as the sheet's last error: 1 when the text stops right after "(",
    // a separator, an operator or a comparison (the formula is still incomplete), else -1.
    int lastError = 0;
    std::string text;  // "=" + canonical text
    RefList refs;
    ExprArray tokens;    // infix, with the enclosing brackets
    std::string strings; // texts of the string tokens

    bool ok() const { return status == 0; }
};

// Postfix conversion with reusable buffers.
class FormulaCompiler
{
public:
    void compile(const ExprArray &infix, ExprArray &code);

private:
    struct Stacked
    {
        int code;
        int precedence;
    };
    std::vector<int> m_seq;
    std::vector<Stacked> m_stack;
    std::vector<int> m_pendingClose;
};

class FormulaParser
{
public:
    explicit FormulaParser(const Sheet &sheet) : m_sheet(sheet) { }

    // Parses `source` for the cell at grid (row, col). The result stays valid until the next
    // call. Any bytes of any length are accepted; a source over the sheet's text cap fails
    // before scanning.
    const ParsedFormula &parse(int row, int col, std::string_view source);
    const ParsedFormula &result() const { return m_result; }
    // Compiles the tokens of the last successful parse.
    void compile(ExprArray &code) { m_compiler.compile(m_result.tokens, code); }

private:
    bool parseList(std::size_t &i, int minArgs, int maxArgs, bool variadic, int &count);
    bool parseName(std::size_t &i);
    bool parseReference(std::size_t &i, std::string_view run, std::size_t runEnd);
    bool pushToken(TokenKind kind, std::int32_t value = 0);
    bool fail(std::size_t i);
    // The bracketed text "(" + source + ")" at position i.
    char at(std::size_t i) const
    {
        return i == 0 ? '(' : (i <= m_src.size() ? m_src[i - 1] : ')');
    }
    bool inSource(std::size_t i) const { return i >= 1 && i <= m_src.size(); }
    bool onlyClosingAfter(std::size_t srcPos) const;
    bool onlyWhiteAfter(std::size_t srcPos) const;

    const Sheet &m_sheet;
    int m_row = 0;
    int m_col = 0;
    std::string_view m_src;
    std::size_t m_end = 0;
    TokenKind m_prev = TokenKind::Open;
    int m_restrictedDepth = 0; // inside a function of scope 10 or more
    int m_ttlDepth = 0;
    int m_titleDepth = 0;
    std::string m_upper;
    ParsedFormula m_result;
    FormulaCompiler m_compiler;
};

// One-shot forms of the parser and the compiler.
ParsedFormula parseFormula(const Sheet &sheet, int row, int col, std::string_view source);
ExprArray compileFormula(const ExprArray &infix);

// The reference a written name denotes for a formula at grid (row, col), by the sheet's
// settings; nullopt when it lies beyond BH1000 or is malformed. With `invalidated` the limits
// are lifted so that texts of invalidated references ("ZZ1", "A49999") read back to rows 50001
// and columns 704. Subtotal placeholders and the range veto are not part of this.
std::optional<RefItem> resolveReference(const Sheet &sheet, int row, int col,
                                        const ReferenceName &name, bool invalidated = false);

// The formula text with every reference whose resolution (at the old position) is oldRefs[i]
// written as newRefs[i] for a formula now in row newRow. Texts not starting with "=" and
// names that match nothing are kept as they are.
std::string rewriteReferences(const Sheet &sheet, int oldRow, int oldCol, int newRow,
                              std::string_view text, RefSpan oldRefs,
                              RefSpan newRefs);

// The canonical text of a reference (both ends of a range) for a formula in formulaRow.
void appendReference(const Sheet &sheet, const RefItem &ref, bool range, int formulaRow,
                     std::string &out);

} // namespace kesta::sheet
