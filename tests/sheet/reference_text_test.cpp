// Reference texts, column letters and reference shifting of formula texts.
#include "sheet/reference_text.hpp"

#include "sheet/formula_lexer.hpp"
#include "sheet/sheet.hpp"

#include <gtest/gtest.h>

namespace kesta::sheet {
namespace {

// Column letters count in base 26 with no zero digit: 27 is "AA", 60 is "BH" (2 × 26 + 8) and 702
// is "ZZ" (26 × 26 + 26). Inputs below 1 come back as "ZZ", the same text as the last column.
TEST(ColumnLettersTest, OneAndTwoLetters)
{
    EXPECT_EQ(columnLetters(1), "A");
    EXPECT_EQ(columnLetters(26), "Z");
    EXPECT_EQ(columnLetters(27), "AA");
    EXPECT_EQ(columnLetters(60), "BH");
    EXPECT_EQ(columnLetters(702), "ZZ");
    EXPECT_EQ(columnLetters(0), "ZZ");
    EXPECT_EQ(columnLetters(-5), "ZZ");
    // Every column from 1 to 702 is written as letters with row 1 appended, and must parse back to
    // the same column number in first.letters. This ties columnLetters to parseReferenceName
    // across the whole range.
    for (int n = 1; n <= 702; ++n) {
        const std::optional<ReferenceName> back = parseReferenceName(columnLetters(n) + "1");
        ASSERT_TRUE(back.has_value()) << n;
        EXPECT_EQ(back->first.letters, n);
    }
}

// The arguments are grid coordinates: with a title sheet, row 3 and column 3 write as A1, column
// 62 as BH and column 704 as ZZ. Row 2 writes as row 0, and row 50001 as 49999.
TEST(ReferenceTextTest, WritesEachKind)
{
    Sheet sheet;
    configureTitleSheet(sheet);
    EXPECT_EQ(baseReferenceText(sheet, 3, 3, RefKind::Plain, 7), "A1");
    EXPECT_EQ(baseReferenceText(sheet, 2, 62, RefKind::Plain, 7), "BH0");
    // A Tab reference on row 2 writes the column alone; on row 9 it gets row 7.
    EXPECT_EQ(baseReferenceText(sheet, 2, 4, RefKind::Tab, 7), "!B");
    EXPECT_EQ(baseReferenceText(sheet, 9, 4, RefKind::Tab, 7), "!B7");
    EXPECT_EQ(baseReferenceText(sheet, 9, 4, RefKind::ChildTotal, 7), "!B0");
    EXPECT_EQ(baseReferenceText(sheet, 9, 704, RefKind::Plain, 7), "ZZ7");
    EXPECT_EQ(baseReferenceText(sheet, 50001, 2, RefKind::Plain, 7), "ZZ49999");
    // With only-column references switched on, a plain reference on row 9 is written as row 0,
    // while row 50001 still writes as 49999.
    sheet.setOnlyColRefer(true);
    EXPECT_EQ(baseReferenceText(sheet, 9, 4, RefKind::Plain, 7), "B0");
    EXPECT_EQ(baseReferenceText(sheet, 50001, 4, RefKind::Plain, 7), "B49999");
    sheet.setOnlyColRefer(false);
    // With the swap switched on, the letter comes from the first coordinate: 5 writes as C. The
    // row part is 0.
    sheet.setRcGuideSwap(true);
    EXPECT_EQ(baseReferenceText(sheet, 5, 9, RefKind::Plain, 7), "C0");
}

// cols and rows are the offsets applied. In the cases below, status 1 means a reference moved, 0
// means nothing moved, and -1 means the move would leave the area, so the result is the input with
// a leading quote. Status 2 appears where a !-reference stays in place beside a plain one that
// moved.
struct ShiftCase
{
    const char *input;
    long long cols;
    long long rows;
    const char *result;
    int status;
};

// Cases include the int limits as offsets, a move of the last column BH, and texts where A1
// appears inside a string, an exponent or a longer name. None of these may be taken as a
// reference.
TEST(ShiftFormulaTextTest, MovesPlainReferences)
{
    const ShiftCase cases[] = {
            {"=A1+!B2", 0, 3, "=A4+!B2", 2},
            {"=A999", 0, 5, "'=A999", -1},
            {"=SUM(A1:B2)", 2, 0, "=SUM(C1:D2)", 1},
            {"=A0+B3", 0, 1, "=A0+B4", 1},
            {"=\"A1\"&B2", 1, 0, "=\"A1\"&C2", 1},
            {"=BH1", 1, 0, "'=BH1", -1},
            {"12,345", 4, 4, "12,345", 0},
            {"=A1*1E3", 0, 1, "=A2*1E3", 1},
            {"=2.5E-3+A1", 0, 1, "=2.5E-3+A2", 1},
            {"=sum(a1)", 1, 1, "=sum(B2)", 1},
            {"=A0", 0, 7, "=A0", 0},
            {"=B2", -1, -1, "=A1", 1},
            {"=B2", -2, 0, "'=B2", -1},
            {"=A1", 2147483647LL, 0, "'=A1", -1},
            {"=A1", 0, -2147483648LL, "'=A1", -1},
            {"=ABC1+A1B2+1", 0, 1, "=ABC1+A1B2+1", 0},
            {"=\x82\x60" "1+A1", 0, 1, "=\x82\x60" "1+A2", 1},
    };
    for (const ShiftCase &c : cases) {
        SCOPED_TRACE(c.input);
        const ShiftResult r = shiftFormulaText(c.input, ShiftBounds{}, false, c.cols, c.rows);
        EXPECT_EQ(r.text, c.result);
        EXPECT_EQ(r.status, c.status);
    }
    // Bounds are clipped to the data area and then enforced.
    const ShiftResult inside = shiftFormulaText("=C3", ShiftBounds{2, 2, 4, 4}, false, 1, 1);
    EXPECT_EQ(inside.text, "=D4");
    const ShiftResult outside = shiftFormulaText("=C3", ShiftBounds{2, 2, 4, 4}, false, 2, 0);
    EXPECT_EQ(outside.status, -1);
}

} // namespace
} // namespace kesta::sheet
