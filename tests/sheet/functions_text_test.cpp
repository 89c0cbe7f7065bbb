// Text built-in functions on CP932 bytes: byte counts that split characters, character counts,
// ASCII-only case mapping that leaves double-byte characters alone (テ is 83 65), the 255-byte
// cap cut on a character boundary, SUBSTITUTE and SEARCHB, and the hidden TRIM, CODE and
// ISBLANK.
#include "sheet/function_table.hpp"

#include "evaluator_test_support.hpp"

#include <gtest/gtest.h>

namespace kesta::sheet {
namespace {

using test::cp932;
using test::EvalFixture;
using test::FormulaCase;

constexpr auto N = CellKind::NumberFormula;
constexpr auto T = CellKind::TextFormula;
constexpr auto L = CellKind::LogicalFormula;
constexpr auto E = CellKind::ErrorFormula;

using TextFunctionsTest = EvalFixture;

TEST_F(TextFunctionsTest, BytesAndCharacters)
{
    const FormulaCase cases[] = {
            {"=LENB(\"日本\")", N, "4"},       {"=LEN(\"日本a\")", N, "3"},
            {"=LEN(LEFTB(\"日本\",3))", N, "2"}, // a lone lead byte at the end counts one
            {"=LEFTB(\"abc\")", T, "a"},        {"=RIGHTB(\"abc\")", T, "c"},
            {"=LEFTB(\"abc\",10)", T, "abc"},   {"=RIGHTB(\"abc\",0)", T, ""},
            {"=LEFTB(\"abc\",-1E300)", T, ""},  {"=RIGHTB(\"abc\",1E300)", T, "abc"},
            {"=MIDB(\"abcdef\",0,2)", T, "ab"}, {"=MIDB(\"abcdef\",5,10)", T, "ef"},
            {"=MIDB(\"abcdef\",7,1)", T, ""},   {"=MIDB(\"abcdef\",2,0)", T, ""},
            {"=MIDB(\"abcdef\",-1E300,1E300)", T, "abcdef"},
            {"=CHAR(65)", T, "A"},              {"=CHAR(0)", E, "!VALUE"},
            {"=CHAR(256)", E, "!VALUE"},        {"=CHAR(-1E300)", E, "!VALUE"},
            {"=EXACT(\"a\",\"A\")", L, "FALSE"}, {"=EXACT(\"日\",\"日\")", L, "TRUE"},
            {"=LENB(1234.5)", N, "6"},
    };
    expectFormulas(cases);
}

TEST_F(TextFunctionsTest, ByteFunctionsSplitCharacters)
{
    const std::string nihon = cp932("日本"); // 93 FA 96 7B
    struct Case
    {
        const char *formula;
        std::string bytes;
    };
    const Case cases[] = {
            {"=LEFTB(\"日本\",3)", nihon.substr(0, 3)},
            {"=RIGHTB(\"日本\",1)", nihon.substr(3)},
            {"=MIDB(\"日本\",2,2)", nihon.substr(1, 2)},
            {"=CHAR(150)", std::string("\x96")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.formula);
        ASSERT_TRUE(enter("Z100", c.formula));
        EXPECT_EQ(shown("Z100"), c.bytes);
    }
}

TEST_F(TextFunctionsTest, CaseMappingTouchesAsciiOnly)
{
    const FormulaCase cases[] = {
            {"=UPPER(\"abツ\")", T, "ABツ"},
            {"=UPPER(\"テe\")", T, "テE"},       // テ's second byte is "e"
            {"=LOWER(\"ABテＡ\")", T, "abテＡ"},  // full-width letters stay
            {"=PROPER(\"o'neil\")", T, "O'neil"},
            {"=PROPER(\"hello wORLD\")", T, "Hello World"},
            {"=PROPER(\"テa bテ c\")", T, "テa Bテ C"},
            {"=PROPER(\"a　b\")", T, "A　b"}, // a double-byte space is no space here
            {"=PROPER(\" x\")", T, " X"},
    };
    expectFormulas(cases);
}

TEST_F(TextFunctionsTest, TextsAreCutAt255BytesOnCharacterBoundaries)
{
    const FormulaCase cases[] = {
            {"=LENB(REPT(\"ab\",200))", N, "255"},
            {"=LENB(REPT(\"日\",200))", N, "254"},
            {"=LENB(REPT(\"a\",1E300))", N, "255"},
            {"=REPT(\"a\",-1E300)", T, ""},
            {"=REPT(\"\",5)", T, ""},
            {"=LENB(REPT(\"a\",200)&REPT(\"日\",100))", N, "254"},
            {"=LENB(SUBSTITUTE(REPT(\"a\",200),\"a\",\"bb\"))", N, "255"},
            {"=RIGHTB(SUBSTITUTE(REPT(\"a\",200),\"a\",\"日\"),2)", T, "日"},
    };
    expectFormulas(cases);
    // A cell's text is cut as well when it becomes a text value.
    enter("A1", (std::string(254, 'x') + "日日").c_str());
    enter("A2", "=LENB(A1)");
    EXPECT_EQ(shown("A2"), "254");
    enter("A3", std::string(300, 'x').c_str());
    enter("A4", "=LENB(A3)");
    EXPECT_EQ(shown("A4"), "255");
    enter("A5", "=A3");
    EXPECT_EQ(cell("A5").text.size(), 255U);
}

TEST_F(TextFunctionsTest, SubstituteAndSearch)
{
    const FormulaCase cases[] = {
            {"=SUBSTITUTE(\"aaa\",\"a\",\"aa\")", T, "aaaaaa"},
            {"=SUBSTITUTE(\"a-b-c\",\"-\",\"+\",2)", T, "a-b+c"},
            {"=SUBSTITUTE(\"a-b-c\",\"-\",\"+\")", T, "a+b+c"},
            {"=SUBSTITUTE(\"abc\",\"\",\"x\")", T, "abc"},
            {"=SUBSTITUTE(\"abc\",\"b\",\"b\")", T, "abc"},
            {"=SUBSTITUTE(\"abab\",\"ab\",\"x\",0)", T, "abab"},
            {"=SUBSTITUTE(\"abab\",\"ab\",\"x\",3)", T, "abab"},
            {"=SUBSTITUTE(\"aaaa\",\"aa\",\"x\",2)", T, "aax"},
            {"=SUBSTITUTE(\"abc\",\"b\",\"\")", T, "ac"},
            {"=SUBSTITUTE(\"テe\",\"e\",\"E\")", T, "テE"}, // never inside a character
            {"=SEARCHB(\"c\",\"abcabc\",4)", N, "6"},
            {"=SEARCHB(\"c\",\"abcabc\")", N, "3"},
            {"=SEARCHB(\"C\",\"abc\")", E, "!VALUE"},
            {"=SEARCHB(\"a\",\"abc\",0)", E, "!VALUE"},
            {"=SEARCHB(\"a\",\"abc\",4)", E, "!VALUE"},
            {"=SEARCHB(\"\",\"abc\",2)", N, "2"},
            {"=SEARCHB(\"本\",\"日本\")", N, "3"},
    };
    expectFormulas(cases);
}

// TRIM, CODE and ISBLANK are hidden from the parser; their rows are reached through code built
// for a visible function with the same arguments.
TEST_F(TextFunctionsTest, HiddenTextFunctions)
{
    struct Case
    {
        const char *visible; // parsed, then its function index replaced
        int hiddenIndex;
        const char *shown;
    };
    const Case cases[] = {
            {"=LOWER(\"  a   b c  \")", 30, "a b c"},
            {"=LOWER(\"　a \")", 30, "　a"},
            {"=LENB(\"A\")", 35, "65"},
            {"=LENB(\"日\")", 35, "147"},
            {"=LENB(\"\")", 35, "!VALUE"},
            {"=LOWER(\"\")", 38, "TRUE"},
            {"=LOWER(\" \")", 38, "FALSE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.visible);
        const test::Address a = test::at("Z100");
        const std::string text = cp932(c.visible);
        const ParsedFormula parsed = parseFormula(sheet, a.row, a.col, text.substr(1));
        ASSERT_TRUE(parsed.ok());
        ExprArray code = compileFormula(parsed.tokens);
        for (ExprItem &t : code) {
            if (t.kind == TokenKind::Function)
                t.value = c.hiddenIndex;
        }
        const auto formula = Formula::create(parsed.refs, code, parsed.strings, text);
        EXPECT_EQ(test::resultText(engine->evaluator.evaluate(sheet, *formula, a.row, a.col)),
                  cp932(c.shown));
    }
}

} // namespace
} // namespace kesta::sheet
