// The stored form of a compiled formula: one block holding references, compact tokens, the
// number and string pools and the text must give back exactly what the parser compiled.
#include "sheet/formula_code.hpp"
#include "sheet/formula_parser.hpp"
#include "sheet/sheet.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kesta::sheet {
namespace {

struct Compiled
{
    ParsedFormula parsed;
    ExprArray code;
};

// Parses the text after its leading "=" as if it stood at row 5, column 5. A failed parse only
// records a non-fatal expectation, so the code is still compiled from whatever tokens came back.
Compiled compile(const Sheet &sheet, std::string_view text)
{
    Compiled c;
    c.parsed = parseFormula(sheet, 5, 5, text.substr(1));
    EXPECT_TRUE(c.parsed.ok()) << text;
    c.code = compileFormula(c.parsed.tokens);
    return c;
}

TEST(FormulaBlock, GivesBackWhatTheParserCompiled)
{
    Sheet sheet;
    configureTitleSheet(sheet);
    const char *formulas[] = {
            "=A1*B1",
            "=ROUND(A1*1.08,0)",
            "=IF(A1>B1,\"up\",\"\")&\"x\"&LEFTB(C1,2)",
            "=SUM(A1:C3)+MAX(1,2.5,-3)+TRUE",
            "=\"a\"&\"\"&\"b\"&A1",
            "=YEAR(DATEVALUE(\"2024/02/29\")+0.25)+TODAY",
    };
    for (const char *text : formulas) {
        SCOPED_TRACE(text);
        const Compiled c = compile(sheet, text);
        // The block is checked three ways: its own dump must equal the dump of the loose code with
        // the parser's string pool, and its text and references must come back unchanged.
        const auto f = Formula::create(c.parsed.refs, c.code, c.parsed.strings, text);
        ASSERT_TRUE(f);
        EXPECT_EQ(dumpCode(*f), dumpCode(c.code, c.parsed.strings));
        EXPECT_EQ(f->text(), text);
        EXPECT_EQ(RefList(f->refs().begin(), f->refs().end()), c.parsed.refs);
    }
}

TEST(FormulaBlock, NewReferencesKeepTheCode)
{
    Sheet sheet;
    configureTitleSheet(sheet);
    const Compiled c = compile(sheet, "=A1+\"s\"&2");
    const auto f = Formula::create(c.parsed.refs, c.code, c.parsed.strings, "=A1+\"s\"&2");
    ASSERT_TRUE(f && f->refs().size() == 1);
    RefList moved(f->refs().begin(), f->refs().end());
    moved[0].row1 = moved[0].row2 = 40;
    // With the same count of references, only the references and the text are replaced. The text
    // need not match the code, as this longer text shows, and the dump stays the same.
    const auto g = f->withReferences(moved, "=A37+\"s\"&2 and a longer text");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->refs()[0].row1, 40);
    EXPECT_EQ(g->text(), "=A37+\"s\"&2 and a longer text");
    EXPECT_EQ(dumpCode(*g), dumpCode(*f));
    // A different number of references is not a move.
    EXPECT_FALSE(f->withReferences({}, "=1"));
}

TEST(FormulaBlock, RefusesWhatItCannotHold)
{
    // An array of 70000 items and an item with a negative argument count are both refused.
    // Formula::create gives back a false value instead of a block.
    ExprArray many(70000, ExprItem{TokenKind::Add, 0, 0, {}});
    EXPECT_FALSE(Formula::create({}, many, {}, "=x"));
    ExprArray negative{ExprItem{TokenKind::ArgCount, 0, -2, {}}};
    EXPECT_FALSE(Formula::create({}, negative, {}, "=x"));
}

} // namespace
} // namespace kesta::sheet
