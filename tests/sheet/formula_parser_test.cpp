// Formula parser: canonical texts, refusals and their last-error codes, record-bound scopes,
// the range veto and the postfix code.
#include "sheet/formula_parser.hpp"

#include "sheet/function_table.hpp"
#include "sheet/sheet.hpp"
#include "sheet_test_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kesta::sheet {
namespace {

using test::gridCol;
using test::gridRow;

constexpr int kRow = gridRow(5); // E5, the formula cell of the fixture
constexpr int kCol = gridCol(5);

// Each test gets a title sheet set up with a partner sheet, so "!" references have a sheet to
// name.
class TitleSheetTest : public ::testing::Test
{
protected:
    TitleSheetTest()
    {
        configureTitleSheet(sheet, &partner);
    }

    // The partner is declared first so it is destroyed after the sheet that was given its address.
    Sheet partner;
    Sheet sheet;
};

struct StoredCase
{
    const char *input;
    const char *stored;
};

TEST_F(TitleSheetTest, StoresTheCanonicalText)
{
    // Names are uppercased and spaces dropped, and "()" is added to zero-argument functions. Row 0
    // and a bare column stand for the formula's own row, so A0 and B become A5 and B5. A reversed
    // range is put in order. Number text such as 1.50 and 1e5 is kept as typed.
    const StoredCase cases[] = {
            {"=sum( a1 , b2 )", "=SUM(A1,B2)"},
            {"=pi", "=PI()"},
            {"=pi()", "=PI()"},
            {"=today", "=TODAY()"},
            {"=A0*2", "=A5*2"},
            {"=B+1", "=B5+1"},
            {"=BH1000", "=BH1000"},
            {"=PMT(0.01,12,1000,,1)", "=PMT(0.01,12,1000,,1)"},
            {"=2*(-3)", "=2*(-3)"},
            {"=(A1:A3)", "=(A1:A3)"},
            {"=\"a b\"&A1", "=\"a b\"&A1"},
            {"=1e5*A1", "=1e5*A1"},
            {"=SUM(C3:A1)", "=SUM(A1:C3)"},
            {"=!A", "=!A"},
            {"=!A0", "=!A5"},
            {"=true", "=TRUE"},
            {"=if(a1>=0,\"x\",1.50)", "=IF(A1>=0,\"x\",1.50)"},
    };
    for (const StoredCase &c : cases) {
        SCOPED_TRACE(c.input);
        // Only a refusal is ruled out here; which non-refused StoreResult comes back is not
        // checked.
        EXPECT_NE(sheet.setFormula(kRow, kCol, c.input), StoreResult::Refused);
        EXPECT_EQ(sheet.lastError(), 0);
        EXPECT_EQ(sheet.cellInputText(kRow, kCol), c.stored);
    }
}

TEST_F(TitleSheetTest, PartnerTotalsAndOwnRowsResolve)
{
    // "!A" with no row stores row 2, while "!B0" and "A0" take the formula's own row. Both "!"
    // forms are Tab references and A0 is Plain.
    ASSERT_NE(sheet.setFormula(kRow, kCol, "=!A+!B0+A0"), StoreResult::Refused);
    const Formula &f = *sheet.cellAt(kRow, kCol).formula;
    ASSERT_EQ(f.refs().size(), 3u);
    EXPECT_EQ(f.refs()[0], (RefItem{2, 3, 2, 3, RefKind::Tab}));
    EXPECT_EQ(f.refs()[1], (RefItem{kRow, 4, kRow, 4, RefKind::Tab}));
    EXPECT_EQ(f.refs()[2], (RefItem{kRow, 3, kRow, 3, RefKind::Plain}));
    EXPECT_EQ(f.text(), "=!A+!B5+A5");
}

TEST_F(TitleSheetTest, RefusesMalformedFormulas)
{
    const char *refused[] = {
            "=1,2", "=SUM()", "=2*-3", "=A1:A3+1", "=TRUE()", "==A1", "=A1 B1", "=ABC1",
            "=BI1", "=A1001", "=SUM(A1,,A2)", "=MAX()", "=TRIM(\"a\")", "=1.2.3", "=\"abc",
            "=SUM (A1)", "=ROUND(2;0)", "=TTL(A0)", "=1E99999", "=1)+(2", "=A1$", "=50%",
            "=SUM(A1))", "=CHS(1)", "=A1!B", "=A1:", "=\tA1", "=1+\x82\xA0",
    };
    // The cell holds "keep" before the refusals, so each one can be seen to leave the old text and
    // no formula behind.
    sheet.setCellText(kRow, kCol, "keep");
    for (const char *input : refused) {
        SCOPED_TRACE(input);
        EXPECT_EQ(sheet.setFormula(kRow, kCol, input), StoreResult::Refused);
        EXPECT_EQ(sheet.lastError(), -1);
        EXPECT_EQ(sheet.cellInputText(kRow, kCol), "keep");
        EXPECT_EQ(sheet.cellAt(kRow, kCol).formula, nullptr);
    }
}

TEST_F(TitleSheetTest, IncompleteFormulasSetLastErrorOne)
{
    // Input that ends right after an operator, an open parenthesis or a comma (a trailing space
    // included) gives last error 1.
    for (const char *input : {"=SUM(", "=1+", "=A1>", "=SUM(A1,", "=-", "=(", "=1+ "}) {
        SCOPED_TRACE(input);
        EXPECT_EQ(sheet.setFormula(kRow, kCol, input), StoreResult::Refused);
        EXPECT_EQ(sheet.lastError(), 1);
    }
    // Stopping elsewhere is an ordinary refusal.
    for (const char *input : {"=SUM(1", "=\"a+", "=1+)"}) {
        SCOPED_TRACE(input);
        EXPECT_EQ(sheet.setFormula(kRow, kCol, input), StoreResult::Refused);
        EXPECT_EQ(sheet.lastError(), -1);
    }
}

TEST_F(TitleSheetTest, ReferenceSettingsRestrictNames)
{
    // Setting 0 refuses every cell name but still takes a formula of plain numbers. Setting 1
    // refuses "!" references but takes plain ones.
    sheet.setSheetReference(0);
    EXPECT_EQ(sheet.setFormula(kRow, kCol, "=A1"), StoreResult::Refused);
    EXPECT_EQ(sheet.lastError(), -1);
    EXPECT_NE(sheet.setFormula(kRow, kCol, "=1+2"), StoreResult::Refused);

    sheet.setSheetReference(1);
    EXPECT_EQ(sheet.setFormula(kRow, kCol, "=!A"), StoreResult::Refused);
    EXPECT_NE(sheet.setFormula(kRow, kCol, "=A1"), StoreResult::Refused);
}

TEST_F(TitleSheetTest, RangeVetoSeesEveryReference)
{
    std::vector<FormulaRange> seen;
    // The callback is asked once per reference, with the formula's own cell. A single cell comes
    // with right and bottom at -1. Returning 0 accepts and -1 refuses, so here only single cells
    // pass.
    sheet.onFormulaRange = [&](const Sheet &, int row, int col, const FormulaRange &r) {
        EXPECT_EQ(row, kRow);
        EXPECT_EQ(col, kCol);
        seen.push_back(r);
        return r.right == -1 ? 0 : -1; // ranges are refused
    };
    EXPECT_NE(sheet.setFormula(kRow, kCol, "=A1+B2"), StoreResult::Refused);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].left, 4);
    EXPECT_EQ(seen[1].top, 4);
    EXPECT_EQ(seen[1].bottom, -1);
    seen.clear();
    // A refused range refuses the whole formula, and the cell keeps the formula stored before.
    EXPECT_EQ(sheet.setFormula(kRow, kCol, "=SUM(A1:B2)"), StoreResult::Refused);
    EXPECT_EQ(sheet.lastError(), -1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].right, 4);
    EXPECT_EQ(seen[0].bottom, 4);
    EXPECT_EQ(sheet.cellInputText(kRow, kCol), "=A1+B2");
}

TEST_F(TitleSheetTest, FormulaOverTheCapIsRefused)
{
    sheet.setTextCap(10);
    // "=PI()+12" is 8 bytes stored, within the cap of 10.
    EXPECT_NE(sheet.setFormula(kRow, kCol, "=PI()+12"), StoreResult::Refused);
    // "=pi+12345" is 9 bytes typed but 11 stored.
    EXPECT_EQ(sheet.setFormula(kRow, kCol, "=pi+12345"), StoreResult::Refused);
    EXPECT_EQ(sheet.lastError(), -1);
    EXPECT_EQ(sheet.cellInputText(kRow, kCol), "=PI()+12");
}

TEST(FormulaParserTest, RecordBoundScopesAndOwnRows)
{
    // On this sheet "A0" is stored as typed rather than turned into the own row. "!A" gains a 0
    // and becomes a ChildTotal reference. TTL(A0) becomes a Subtotal reference at row kRow +
    // 30000.
    test::RecordBoundSheet sheet;
    EXPECT_NE(sheet.setFormula(kRow, kCol, "=A0*2"), StoreResult::Refused);
    EXPECT_EQ(sheet.cellInputText(kRow, kCol), "=A0*2");

    EXPECT_NE(sheet.setFormula(kRow, kCol, "=!A"), StoreResult::Refused);
    EXPECT_EQ(sheet.cellInputText(kRow, kCol), "=!A0");
    ASSERT_EQ(sheet.cellAt(kRow, kCol).formula->refs().size(), 1u);
    EXPECT_EQ(sheet.cellAt(kRow, kCol).formula->refs()[0],
              (RefItem{kRow, 3, kRow, 3, RefKind::ChildTotal}));

    EXPECT_NE(sheet.setFormula(kRow, kCol, "=ttl(a0)"), StoreResult::Refused);
    const Formula &ttl = *sheet.cellAt(kRow, kCol).formula;
    EXPECT_EQ(ttl.text(), "=TTL(A0)");
    ASSERT_EQ(ttl.refs().size(), 1u);
    EXPECT_EQ(ttl.refs()[0], (RefItem{kRow + 30000, kCol, kRow + 30000, kCol, RefKind::Subtotal}));

    // TTL must stand alone in its formula, and RSUM takes one range but not a list of cells.
    EXPECT_EQ(sheet.setFormula(kRow, kCol, "=TTL(A0)+1"), StoreResult::Refused);
    EXPECT_EQ(sheet.setFormula(kRow, kCol, "=1+TTL(A0)"), StoreResult::Refused);
    EXPECT_EQ(sheet.setFormula(kRow, kCol, "=RSUM(A1,A2)"), StoreResult::Refused);
    EXPECT_NE(sheet.setFormula(kRow, kCol, "=RSUM(A1:A4)"), StoreResult::Refused);
    // The sheet's answered row kind and column code take part in deciding TTL(B0); both changed
    // values here refuse it.
    sheet.answeredRowKind = 0;
    EXPECT_EQ(sheet.setFormula(kRow, kCol, "=TTL(B0)"), StoreResult::Refused);
    sheet.answeredRowKind = 10;
    sheet.answeredColumnCode = 1;
    EXPECT_EQ(sheet.setFormula(kRow, kCol, "=TTL(B0)"), StoreResult::Refused);
    EXPECT_EQ(sheet.lastError(), -1);
}

TEST(FormulaParserTest, LayoutFunctionsOnlyInLayoutSheets)
{
    Sheet layout;
    // PAGE is accepted only with this draw mode and reference setting. It must stand alone, TITLE
    // needs a "!" reference, and a title sheet refuses PAGE.
    layout.setGridDrawMode(3);
    layout.setSheetReference(2);
    EXPECT_NE(layout.setFormula(5, 5, "=page"), StoreResult::Refused);
    EXPECT_EQ(layout.cellInputText(5, 5), "=PAGE()");
    EXPECT_NE(layout.setFormula(5, 5, "=TITLE(!A1)"), StoreResult::Refused);
    EXPECT_EQ(layout.setFormula(5, 5, "=TITLE(A1)"), StoreResult::Refused);
    EXPECT_EQ(layout.setFormula(5, 5, "=PAGE()+1"), StoreResult::Refused);
    Sheet title;
    configureTitleSheet(title);
    EXPECT_EQ(title.setFormula(5, 5, "=PAGE()"), StoreResult::Refused);
}

// The expected code is written in dumpCode notation; an empty code means the formula must be
// refused.
struct CodeCase
{
    const char *formula;
    const char *code;
    std::vector<RefItem> refs;
};

TEST_F(TitleSheetTest, CompilesToPostfix)
{
    // In the dumps, n is a number, s a string, c or r a cell or range by its index in refs, and
    // ")" marks parentheses. An f call is followed by its arguments and then #count, w is a
    // zero-argument function, and p an omitted argument. Unary minus folds into a literal (-2^2
    // gives n-2) but becomes a CHS call on anything else. ^ groups from the left, and a repeated
    // reference reuses one refs entry (A1+A1 gives c0 c0).
    const CodeCase cases[] = {
            {"=2*(-3)", "n2 n-3 ) *", {}},
            {"=-A1^2", "fCHS c0 #1 n2 ^", {{3, 3, 3, 3, RefKind::Plain}}},
            {"=-2^2", "n-2 n2 ^", {}},
            {"=2^3^2", "n2 n3 ^ n2 ^", {}},
            {"=1+1=2", "n1 n1 + n2 o=", {}},
            {"=(2+3)*4", "n2 n3 + ) n4 *", {}},
            {"=SUM(A1:C1)*2", "fSUM r0 #1 n2 *", {{3, 3, 3, 5, RefKind::Plain}}},
            {"=IF(C2>0,C2*D1,0)",
             "fIF c0 n0 o> c0 c1 * n0 #3",
             {{4, 5, 4, 5, RefKind::Plain}, {3, 6, 3, 6, RefKind::Plain}}},
            {"=PMT(0.01,12,1000,,1)", "fPMT n0.01 n12 n1000 p n1 #5", {}},
            {"=-SUM(A1)", "fCHS fSUM c0 #1 #1", {{3, 3, 3, 3, RefKind::Plain}}},
            {"=pi*2", "wPI n2 *", {}},
            {"=(A1:A3)", "r0 )", {{3, 3, 5, 3, RefKind::Plain}}},
            {"=A1+A1+B2",
             "c0 c0 + c1 +",
             {{3, 3, 3, 3, RefKind::Plain}, {4, 4, 4, 4, RefKind::Plain}}},
            {"=\"a\"&\"b\"<>\"c\"", "s\"a\" s\"b\" & s\"c\" o<>", {}},
            {"=-(1+A1)*-pi", "", {}}, // "-pi" after "*" is refused
            {"=-(1+A1)", "fCHS n1 c0 + #1", {{3, 3, 3, 3, RefKind::Plain}}},
            {"=LOG(8,2)-ROUND(-A1,1)",
             "fLOG n8 n2 #2 fROUND fCHS c0 #1 n1 #2 -",
             {{3, 3, 3, 3, RefKind::Plain}}},
    };
    FormulaParser parser(sheet);
    for (const CodeCase &c : cases) {
        SCOPED_TRACE(c.formula);
        // parse hands back a result held by the parser, and compile builds code from that last
        // parse, so each compile must follow its own parse.
        const ParsedFormula &parsed = parser.parse(kRow, kCol, std::string_view(c.formula).substr(1));
        if (*c.code == '\0') {
            EXPECT_FALSE(parsed.ok());
            continue;
        }
        ASSERT_TRUE(parsed.ok());
        ExprArray code;
        parser.compile(code);
        EXPECT_EQ(dumpCode(code, parsed.strings), c.code);
        // Each compiled expression leaves exactly one value on the evaluation stack.
        EXPECT_EQ(codeStackDepth(code), 1);
        EXPECT_EQ(parsed.refs, c.refs);
    }
}

// Every accepted text parses back from its canonical text to the same text and references.
TEST_F(TitleSheetTest, CanonicalTextsParseBackUnchanged)
{
    // The record-bound sheet keeps A0 as typed, and the swapped sheet uses the reversed row and
    // column guides. Each kind of sheet must reproduce its own canonical text.
    test::RecordBoundSheet bound;
    Sheet swapped;
    configureTitleSheet(swapped);
    swapped.setRcGuideSwap(true);
    struct Where
    {
        Sheet *sheet;
        const char *formula;
    };
    const Where cases[] = {
            {&sheet, "=sum( a1 , b2 )"}, {&sheet, "=pi*2"}, {&sheet, "=A0*2"},
            {&sheet, "=!A+SUM(!c7:!b3)"}, {&sheet, "=!A0"}, {&sheet, "=SUM(C3:A1)"},
            {&sheet, "=PMT(0.01,12,1000,,1)"}, {&sheet, "=\"x y\"&today"},
            {&bound, "=A0*2+B7"}, {&bound, "=!A+!B9"}, {&bound, "=TTL(A0)"},
            {&swapped, "=A5+C0*2"}, {&swapped, "=SUM(B1:A3)"},
    };
    for (const Where &c : cases) {
        SCOPED_TRACE(c.formula);
        // The first parse skips the "=", and the second takes the canonical text, which begins
        // with "=".
        const ParsedFormula first = parseFormula(*c.sheet, kRow, kCol, c.formula + 1);
        ASSERT_TRUE(first.ok());
        const ParsedFormula again
                = parseFormula(*c.sheet, kRow, kCol, std::string_view(first.text).substr(1));
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(again.text, first.text);
        EXPECT_EQ(again.refs, first.refs);
    }
}

TEST(FunctionTableTest, IndexesAndScopesAreFixed)
{
    // The function table has a fixed size and fixed indexes. Names used only inside the code, such
    // as CHS, cannot be found by name.
    EXPECT_EQ(functionTable.size(), 68u);
    EXPECT_EQ(findFunction("SUM"), 28);
    EXPECT_EQ(findFunction("SUBPAGEMAX"), 67);
    EXPECT_EQ(findFunction("ROUNDDOWN"), 60);
    for (const char *hidden : {"CHS", "TRIM", "CODE", "ISBLANK", "NOSUCH", "A1"})
        EXPECT_EQ(findFunction(hidden), -1) << hidden;
    EXPECT_EQ(functionTable[54].minArgs, 3);
    EXPECT_EQ(functionTable[54].maxArgs, 5);
    EXPECT_TRUE(functionTable[28].variadic());
}

TEST(FormulaParserTest, AnyBytesGiveAStatus)
{
    Sheet sheet;
    configureTitleSheet(sheet);
    // The inputs are an embedded NUL, thousands of open parentheses, stray bytes, a 300-letter
    // column name and a 600-digit number. Each must end with a nonzero status and last error.
    const std::string inputs[] = {
            std::string("A1\0B", 4), std::string(10000, '('), std::string(2046, '('),
            "\x82", "1+\x82", "\"\x82\"", std::string(300, 'A') + "1", "SUM(" + std::string(600, '1'),
    };
    for (const std::string &in : inputs) {
        const ParsedFormula p = parseFormula(sheet, 5, 5, in);
        EXPECT_NE(p.status, 0);
        EXPECT_NE(p.lastError, 0);
    }
    // Deep but legal nesting stays within the cap and parses.
    std::string nested;
    // 300 nested ABS calls, closed by 300 parentheses.
    for (int i = 0; i < 300; ++i)
        nested += "ABS(";
    nested += "1" + std::string(300, ')');
    EXPECT_TRUE(parseFormula(sheet, 5, 5, nested).ok());
}

} // namespace
} // namespace kesta::sheet
