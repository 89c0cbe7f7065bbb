// Batch entry: cell addresses, entry with formats and rounding codes, refusal messages and
// what a cell reports.
#include "sheet/batch_entry.hpp"

#include "sheet/sheet_messages.hpp"
#include "sheet_test_support.hpp"

#include "base/clock.hpp"

#include <gtest/gtest.h>

namespace kesta::sheet {
namespace {

using test::cp932;

TEST(BatchEntryTest, ParsesAddressesInsideTheSheet)
{
    Sheet sheet;
    // The title sheet reserves three fixed rows and three fixed columns, so A1 maps to grid (3,
    // 3).
    configureTitleSheet(sheet);
    struct Good
    {
        const char *text;
        CellAddress grid;
    };
    // Grid address is row then column: B7 is data row 7 + 3 - 1 = 9 and column B, 2 + 3 - 1 = 4;
    // BH is 2 * 26 + 8 = 60, giving column 62 and row 1002.
    const Good good[] = {{"B7", {9, 4}}, {"b7", {9, 4}}, {"A1", {3, 3}}, {"BH1000", {1002, 62}}};
    for (const Good &g : good) {
        const std::optional<CellAddress> a = parseCellAddress(sheet, g.text);
        ASSERT_TRUE(a.has_value()) << g.text;
        EXPECT_EQ(*a, g.grid) << g.text;
        // Formatting an address writes the column letters in upper case, so lowercase input comes
        // back as B7.
        EXPECT_EQ(cellAddressText(sheet, *a), std::string(g.text).size() == 2 && g.text[0] == 'b'
                                                       ? "B7"
                                                       : g.text);
    }
    // BI1 lies one column and A1001 one row past the last data cell; leading zeros, absolute
    // marks, ranges, spaces and oversized row numbers are all refused.
    for (const char *bad : {"BI1", "A1001", "A0", "A01", "", "7B", "!A1", "A1:B2", "AAA1", "A",
                            "B7 ", "$A$1", "A99999999999999999999"})
        EXPECT_FALSE(parseCellAddress(sheet, bad).has_value()) << bad;
    // A smaller sheet refuses what lies outside it.
    Sheet small;
    // A default Sheet is narrower, so BH1 lies outside it while AA1 is inside.
    EXPECT_FALSE(parseCellAddress(small, "BH1").has_value());
    EXPECT_TRUE(parseCellAddress(small, "AA1").has_value());
}

TEST(BatchEntryTest, EntersAndReports)
{
    // The fixed clock supplies the year, so the date entry 1/5 is completed to 2024/01/05.
    base::FixedClock clock(base::DateTime{2024, 3, 1});
    BatchSheet batch(&clock);
    const Sheet &sheet = batch.sheet();
    EXPECT_EQ(sheet.gridDrawMode(), 2);
    EXPECT_EQ(sheet.rowCount(), 1003);
    // 1000 data rows and 60 data columns plus three fixed ones of each.
    EXPECT_EQ(sheet.colCount(), 63);
    EXPECT_EQ(sheet.sheetReference(), 1);

    struct Line
    {
        const char *address;
        std::string input;
        std::optional<std::string_view> format;
        std::optional<int> roundCode;
        int kind;
        std::string shown;
        std::string entered;
    };
    // The entered text keeps what was typed, apart from the formula's cell reference being
    // upper-cased; only the shown text follows the format or rounding code.
    const Line lines[] = {
            {"B7", "1,234", "#,##0", std::nullopt, 2, "1,234", "1234"},
            {"C1", "2.345", std::nullopt, 21, 2, "2.35", "2.345"},
            {"C2", "0.125", "0.00%", std::nullopt, 2, "12.50%", "0.125"},
            {"C3", "1/5", std::nullopt, std::nullopt, 5, "2024/01/05", "1/5"},
            {"C4", "=a1+1", std::nullopt, std::nullopt, 6, "1", "=A1+1"},
            {"C5", "'=x", std::nullopt, std::nullopt, 3, "=x", "'=x"},
    };
    for (const Line &l : lines) {
        SCOPED_TRACE(l.address);
        const EntryResult r = batch.enter(l.address, l.input, l.format, l.roundCode);
        ASSERT_TRUE(r.accepted);
        // Dereferencing is valid here because each address in the table lies inside the sheet.
        const CellReport report = batch.report(*parseCellAddress(sheet, l.address));
        EXPECT_EQ(report.kind, l.kind);
        EXPECT_EQ(report.shown, l.shown);
        EXPECT_EQ(report.entered, l.entered);
    }
    const std::string invalid = cp932("入力値に誤りがあります。");
    EXPECT_EQ(refusalMessage(-1), invalid);
    // Codes -1 and 1 share the invalid-input message, while code 2 has its own.
    EXPECT_EQ(refusalMessage(1), invalid);
    EXPECT_EQ(refusalMessage(2), cp932("循環参照しています。"));
    // The three refusals are an unfinished formula, a column outside the sheet and a rounding code
    // the batch refuses.
    for (const auto &[address, input, code] :
         {std::tuple{"A1", "=SUM(", 0}, std::tuple{"ZZ1", "1", 0}, std::tuple{"A1", "1", 15}}) {
        const EntryResult r = batch.enter(address, input, std::nullopt,
                                          code ? std::optional<int>(code) : std::nullopt);
        EXPECT_FALSE(r.accepted) << address << " " << input;
        EXPECT_EQ(r.message, invalid);
    }
    // After the refused entries A1 still reports kind 0, so a refusal leaves the cell untouched.
    EXPECT_EQ(batch.report(*parseCellAddress(sheet, "A1")).kind, 0);
}

} // namespace
} // namespace kesta::sheet
