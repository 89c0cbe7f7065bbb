// Sheet files: the exact bytes the writer produces, what the reader makes of well-formed,
// odd and damaged files, round trips of every cell kind and of record-bound rows, the golden
// files in tests/fixtures/sheet, and saves that fail part-way.
#include "sheet/sheet_file.hpp"

#include "sheet/sheet.hpp"
#include "sheet_test_support.hpp"

#include "base/clock.hpp"
#include "base/file_system.hpp"
#include "base/tagged_stream.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesta::sheet {
namespace {

using test::cp932;

// Bytes from "09 00 0A ..." (spaces ignored).
std::string hex(std::string_view text)
{
    std::string out;
    int nibbles = 0;
    unsigned value = 0;
    for (char ch : text) {
        if (ch == ' ')
            continue;
        // Digits map directly. Setting bit 0x20 lowercases A–F, so both letter cases give 10–15.
        // Spaces are skipped above.
        const unsigned digit = ch <= '9' ? unsigned(ch - '0') : unsigned((ch | 0x20) - 'a' + 10);
        value = value * 16 + digit;
        // Two nibbles make one byte, high nibble first; an odd final nibble is never written.
        if (++nibbles == 2) {
            out.push_back(static_cast<char>(value));
            nibbles = 0;
            value = 0;
        }
    }
    return out;
}

// Writes bytes as uppercase hex pairs separated by spaces, so failed byte comparisons print
// readably and match the layout used in hex().
std::string dump(std::string_view bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// One item with its header; `declared` overrides the length field.
std::string item(std::uint16_t tag, std::string_view data, int declared = -1)
{
    // The header holds the tag and then the length, each as 16 little-endian bits. A declared
    // length above 0xFFFF keeps only its low 16 bits, and a declared value lets a test write a
    // length that disagrees with the data.
    const std::size_t length = declared < 0 ? data.size() : static_cast<std::size_t>(declared);
    std::string out;
    out += static_cast<char>(tag & 0xFF);
    out += static_cast<char>(tag >> 8);
    out += static_cast<char>(length & 0xFF);
    out += static_cast<char>((length >> 8) & 0xFF);
    out.append(data);
    return out;
}
std::string item(std::uint16_t tag, const base::ItemData &data)
{
    return item(tag, data.data());
}

// The start item has tag 9 and the end item tag 10, both with length 0. file() puts them around
// the given items.
const std::string kStart = hex("09 00 00 00");
const std::string kEnd = hex("0A 00 00 00");

std::string file(const std::vector<std::string> &items)
{
    std::string out = kStart;
    for (const std::string &i : items)
        out += i;
    return out + kEnd;
}

std::string cellText(int row, int col, std::string_view text, std::uint8_t kind = 3)
{
    // Layout of item 580: row and column as u16, then a kind byte and the text with a 16-bit
    // length. The default kind 3 is the byte the writer uses for text.
    return item(kTagCellText, base::ItemData().u16(row).u16(col).u8(kind).text16(text));
}

std::string cellAttribute(int row, int col, std::int32_t attribute)
{
    // Item 577 carries row, column and a 32-bit attribute index: 8 data bytes.
    return item(kTagCellAttribute, base::ItemData().u16(row).u16(col).i32(attribute));
}

class SheetFileTest : public ::testing::Test
{
protected:
    // A fixed clock keeps anything the sheet takes from the clock the same on every run.
    SheetFileTest() : clock(base::DateTime { 2024, 6, 1 }) { prepare(sheet); }

    void prepare(Sheet &s) const
    {
        configureTitleSheet(s);
        s.setClock(&clock);
    }

    // Everything a load must have emptied: no rows, columns, merges, extents or page settings.
    static void expectEmpty(const Sheet &s)
    {
        // An empty sheet writes only the start and end items. Matching those bytes shows that
        // nothing the writer would emit survived the load.
        EXPECT_EQ(dump(writeSheetFile(s)), dump(kStart + kEnd));
        for (int r = 1; r < s.rowCount(); ++r)
            ASSERT_EQ(s.rowOf(r), nullptr) << "row " << r;
        EXPECT_EQ(s.merges().count(), 0);
        EXPECT_TRUE(s.colExtents().entries().empty());
        EXPECT_TRUE(s.rowExtents().entries().empty());
    }

    // Loads into the fixture's own sheet. The damaged-file test relies on this to see what a
    // failed load clears.
    SheetLoadResult load(std::string_view bytes) { return readSheetFile(sheet, bytes); }

    base::FixedClock clock;
    Sheet sheet;
};

struct CellState
{
    int kind;
    std::string input;
    std::string shown;
    long double value;
    int attr;
    int round;
    friend bool operator==(const CellState &, const CellState &) = default;
};

CellState stateOf(const Sheet &s, int row, int col)
{
    const Cell &c = s.cellAt(row, col);
    // kindNumber turns the kind into a plain int, so two CellStates compare with the defaulted ==
    // over kind, input, shown text, value, attribute and rounding code.
    return { kindNumber(c.kind), std::string(c.inputText()), s.cellShownText(row, col), c.value,
        c.attrIndex, c.roundCode };
}

// ---- Writing: exact bytes ----

struct WriteCase
{
    const char *name;
    std::function<void(Sheet &)> setup;
    std::string expected; // hex
};

TEST_F(SheetFileTest, WritesTheExactBytes)
{
    // In "1234 at (3,3)", item 577 (41 02) with attribute 0 comes before 580 (44 02): length 11,
    // row 3, column 3, kind 2 for a number and a 4-byte text. Margins go in item 673 (A1 02) only
    // when one differs from 500 (F4 01). 1000 is E8 03.
    const WriteCase cases[] = {
        { "empty sheet", [](Sheet &) {}, "09 00 00 00 0A 00 00 00" },
        { "1234 at (3,3)", [](Sheet &s) { s.setCellText(3, 3, "1234"); },
                "09 00 00 00 41 02 08 00 03 00 03 00 00 00 00 00 "
                "44 02 0B 00 03 00 03 00 02 04 00 31 32 33 34 0A 00 00 00" },
        { "left margin 1000", [](Sheet &s) { s.printSettings().marginLeft = 1000; },
                "09 00 00 00 A1 02 08 00 E8 03 F4 01 F4 01 F4 01 0A 00 00 00" },
        { "all margins 500",
                [](Sheet &s) {
                    s.printSettings().marginLeft = 500;
                    s.printSettings().marginBottom = 500;
                },
                "09 00 00 00 0A 00 00 00" },
        { "column default rounding -21 after its 561",
                [](Sheet &s) {
                    // Column defaults go out as 561 (31 02), with a 32-bit attribute, and 562 (32
                    // 02), with a 16-bit code; -21 becomes EB FF.
                    s.ensureColumn(5).defaultAttr = 7;
                    s.ensureColumn(5).defaultRound = -21;
                },
                "09 00 00 00 31 02 06 00 05 00 07 00 00 00 32 02 04 00 05 00 EB FF 0A 00 00 00" },
        { "cell rounding code -21 sign-extended after its 577",
                [](Sheet &s) { s.setRoundCode(3, 4, -21); },
                "09 00 00 00 41 02 08 00 03 00 04 00 00 00 00 00 42 02 06 00 03 00 04 00 EB FF "
                "0A 00 00 00" },
        { "print range needs right and bottom",
                [](Sheet &s) {
                    // Item 674 (A2 02) is written only once right and bottom are both set. Item
                    // 678 (A6 02) carries a 32-bit paper code and an option byte; as the bytes
                    // show, it appears here with option 1, and paperCode 8 alone writes nothing.
                    s.printSettings().rangeLeft = 3;
                    s.printSettings().rangeRight = 9;
                },
                "09 00 00 00 0A 00 00 00" },
        { "print range and paper option",
                [](Sheet &s) {
                    PrintSettings &p = s.printSettings();
                    p.rangeLeft = 3;
                    p.rangeTop = 4;
                    p.rangeRight = 9;
                    p.rangeBottom = 300;
                    p.paperOption = 1;
                },
                "09 00 00 00 A2 02 08 00 03 00 04 00 09 00 2C 01 "
                "A6 02 05 00 09 00 00 00 01 0A 00 00 00" },
        { "paper code alone is not written", [](Sheet &s) { s.printSettings().paperCode = 8; },
                "09 00 00 00 0A 00 00 00" },
        { "width and height from the fixed ones on; fixed ones left out",
                [](Sheet &s) {
                    // Item 554 (2A 02) carries column widths and 555 (2B 02) row heights as 32-bit
                    // values: 3000 is B8 0B 00 00 and -800 is E0 FC FF FF. The width set on column
                    // 2 is not written.
                    s.setColWidth(2, 1500);
                    s.setColWidth(4, 3000);
                    s.setRowHeight(5, -800);
                },
                "09 00 00 00 2A 02 06 00 04 00 B8 0B 00 00 2B 02 06 00 05 00 E0 FC FF FF "
                "0A 00 00 00" },
        { "merge",
                [](Sheet &s) {
                    // Item 586 (4A 02) gives left, top, right and bottom as u16.
                    s.merges().add({ 3, 10, 4, 11 });
                },
                "09 00 00 00 4A 02 08 00 03 00 0A 00 04 00 0B 00 0A 00 00 00" },
        { "invalid formula loses its quote",
                [](Sheet &s) { s.setErrorText(3, 3, CellKind::InvalidFormula, "=SUM("); },
                "09 00 00 00 41 02 08 00 03 00 03 00 00 00 00 00 "
                "44 02 0C 00 03 00 03 00 0E 05 00 3D 53 55 4D 28 0A 00 00 00" },
        { "row records only in a record-bound sheet",
                [](Sheet &s) {
                    // The next test sets grid draw mode 1 on the sheet that writes and reads row
                    // records; this sheet writes neither recordId nor marks.
                    s.ensureRow(4).recordId = 12;
                    s.ensureRow(4).marks = MarkPageBreak;
                },
                "09 00 00 00 0A 00 00 00" },
    };
    for (const WriteCase &c : cases) {
        SCOPED_TRACE(c.name);
        Sheet s;
        prepare(s);
        c.setup(s);
        EXPECT_EQ(dump(writeSheetFile(s)), dump(hex(c.expected)));
    }
}

TEST_F(SheetFileTest, RecordBoundRowsWriteTheirRecordsAroundTheirCells)
{
    sheet.setGridDrawMode(1);
    Row &row = sheet.ensureRow(3);
    // These fields fill item 570: row, 32-bit record id, kind byte, marks byte and the rate as a
    // 10-byte extended value. Item 571 carries row, kind and a 32-bit link.
    row.recordId = 0x0102;
    row.rowKind = 6;
    row.marks = MarkAggregationStart;
    row.rate = 1.0L;
    row.linkId = 0x42;
    sheet.setCellText(3, 3, "x");
    // The typed store recomputes kinds below 3 only; a linked row keeps its kind.
    ASSERT_EQ(sheet.rowOf(3)->rowKind, 6);

    const std::string expected = hex("09 00 00 00 "
                                     // 570, declared 16, 18 bytes: row, id, kind, marks, 1.0
                                     "3A 02 10 00 03 00 02 01 00 00 06 01 "
                                     "00 00 00 00 00 00 00 80 FF 3F "
                                     "41 02 08 00 03 00 03 00 00 00 00 00 "
                                     "44 02 08 00 03 00 03 00 03 01 00 78 "
                                     // 571: row, kind, link
                                     "3B 02 07 00 03 00 06 42 00 00 00 "
                                     "0A 00 00 00");
    const std::string bytes = writeSheetFile(sheet);
    EXPECT_EQ(dump(bytes), dump(expected));

    Sheet loaded;
    configureTitleSheet(loaded);
    loaded.setGridDrawMode(1);
    // The reading sheet needs the same draw mode. Writing the loaded sheet must give back the
    // exact bytes, including the 18-byte 570 and the order of 571 after the cell's items.
    ASSERT_EQ(readSheetFile(loaded, bytes), SheetLoadResult::Loaded);
    const Row *back = loaded.rowOf(3);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->recordId, 0x0102);
    EXPECT_EQ(back->rowKind, 6);
    EXPECT_EQ(back->marks, MarkAggregationStart);
    EXPECT_EQ(back->rate, 1.0L);
    EXPECT_EQ(back->linkId, 0x42);
    EXPECT_EQ(loaded.cellInputText(3, 3), "x");
    EXPECT_EQ(dump(writeSheetFile(loaded)), dump(expected));
}

struct OversizeCase
{
    std::size_t length;
    bool written;
};

TEST_F(SheetFileTest, TextsTooLongForAnItemAreLeftOutAndTheRestStaysReadable)
{
    // The cap is raised above 65535, so the sheet can hold texts longer than an item's 16-bit
    // length can describe.
    sheet.setTextCap(70000);
    const OversizeCase cases[] = { { 2047, true }, { 2048, true }, { 65528, true },
        { 65529, false }, { 70000, false } };
    for (const OversizeCase &c : cases) {
        SCOPED_TRACE(c.length);
        ASSERT_TRUE(sheet.setCellText(3, 3, std::string(c.length, 'a')));
        sheet.setCellText(4, 3, "after");
        const std::string bytes = writeSheetFile(sheet);
        // 577 is always there; 580 only when its text fits the 16-bit length.
        const std::size_t textItem = 4 + 7 + c.length;
        const std::size_t rest = 12 + 4 + 7 + 5 + 4; // A1's 577, A2's 577 and 580, end item
        EXPECT_EQ(bytes.size(), 4 + 12 + (c.written ? textItem : 0) + rest);

        Sheet loaded;
        prepare(loaded);
        loaded.setTextCap(70000);
        ASSERT_EQ(readSheetFile(loaded, bytes), SheetLoadResult::Loaded);
        EXPECT_EQ(loaded.cellInputText(4, 3), "after");
        // Texts over 2047 bytes are skipped on reading, whatever the sheet would take.
        EXPECT_EQ(loaded.cellInputText(3, 3),
                c.written && c.length <= kMaxLoadedText ? std::string(c.length, 'a') : "");
    }
}

// ---- Reading ----

struct ReadCase
{
    const char *name;
    std::string bytes;
    std::function<void(Sheet &)> check;
};

TEST_F(SheetFileTest, ReadsWhatTheItemsSay)
{
    // kRowRecordDeclared puts the declared length in the header. The data is 2 + 4 + 1 + 1 + 10 =
    // 18 bytes: row, record id, kind, marks and rate.
    const std::string rowRecord = item(kTagRowRecord,
            base::ItemData().u16(3).i32(77).u8(6).u8(MarkNotAdded).ext80(0.5L).data(),
            kRowRecordDeclared);
    const ReadCase cases[] = {
        { "570 carries 18 bytes although it declares 16",
                file({ rowRecord, cellAttribute(3, 3, 5) }),
                [](Sheet &s) {
                    const Row *row = s.rowOf(3);
                    ASSERT_NE(row, nullptr);
                    EXPECT_EQ(row->recordId, 77);
                    // Kind 6 is kept as 2 until a 571 confirms the link; the attribute cell
                    // then makes the content status "attributes only".
                    EXPECT_EQ(row->rowKind, 1);
                    EXPECT_EQ(row->marks, MarkNotAdded);
                    EXPECT_EQ(row->rate, 0.5L);
                    EXPECT_EQ(s.cellAt(3, 3).attrIndex, 5);
                    EXPECT_EQ(s.cellKind(3, 3), CellKind::AttributesOnly);
                } },
        { "570 alone stores a linked kind as 2", file({ rowRecord }),
                [](Sheet &s) {
                    // Without a 571 the linked kind stays at 2, and linkId keeps -1.
                    ASSERT_NE(s.rowOf(3), nullptr);
                    EXPECT_EQ(s.rowOf(3)->rowKind, 2);
                    EXPECT_EQ(s.rowOf(3)->linkId, -1);
                } },
        { "571 restores a linked kind",
                file({ rowRecord, cellText(3, 3, "x"),
                        item(kTagRowLink, base::ItemData().u16(3).u8(6).i32(9)) }),
                [](Sheet &s) {
                    // Once the row has content, the 571 sets kind 6 and link 9.
                    EXPECT_EQ(s.rowOf(3)->rowKind, 6);
                    EXPECT_EQ(s.rowOf(3)->linkId, 9);
                } },
        { "571 on a row without content is ignored",
                file({ item(kTagRowLink, base::ItemData().u16(3).u8(6).i32(9)) }),
                [](Sheet &s) { EXPECT_EQ(s.rowOf(3), nullptr); } },
        { "unknown tag 999 of length 12 is skipped",
                file({ item(999, std::string(12, '\x44')), cellText(3, 3, "abc") }),
                [](Sheet &s) { EXPECT_EQ(s.cellInputText(3, 3), "abc"); } },
        { "3000-byte text skipped, its 577 applies",
                file({ cellAttribute(3, 3, 5), cellText(3, 3, std::string(3000, '9')) }),
                [](Sheet &s) {
                    // The 3000-byte text is over the read limit and is skipped, yet the attribute
                    // read before it stays on the cell.
                    EXPECT_EQ(s.cellAt(3, 3).attrIndex, 5);
                    EXPECT_EQ(s.cellInputText(3, 3), "");
                } },
        { "attribute and rounding code stay with their own cell",
                file({ cellAttribute(3, 3, 5),
                        item(kTagCellRound, base::ItemData().u16(3).u16(3).i16(21)),
                        cellText(3, 4, "2.555", 2), cellAttribute(4, 4, 6), cellText(4, 4, "x") }),
                [](Sheet &s) {
                    // The attribute and the rounding code 21 read for (3,3) do not leak into the
                    // number at (3,4). That cell keeps attribute 0 and code 0, so 2.555 stays
                    // unrounded.
                    EXPECT_EQ(stateOf(s, 3, 3).attr, 5);
                    EXPECT_EQ(stateOf(s, 3, 3).round, 21);
                    EXPECT_EQ(s.cellKind(3, 3), CellKind::AttributesOnly);
                    EXPECT_EQ(stateOf(s, 3, 4).attr, 0);
                    EXPECT_EQ(stateOf(s, 3, 4).round, 0);
                    EXPECT_EQ(s.cellValue(3, 4), 2.555L);
                    EXPECT_EQ(stateOf(s, 4, 4).attr, 6);
                    EXPECT_EQ(s.cellInputText(4, 4), "x");
                } },
        { "a 2047-byte text is read", file({ cellText(3, 3, std::string(2047, 'x')) }),
                [](Sheet &s) { EXPECT_EQ(s.cellInputText(3, 3).size(), 2047u); } },
        { "formula before the cell it reads",
                file({ cellText(3, 3, "=B1*2", 6), cellText(3, 4, "5", 2) }),
                [](Sheet &s) {
                    // B1 is grid (3,4), read after the formula. The shown 10 (5 × 2) shows that
                    // formulas are evaluated after every cell has been read.
                    EXPECT_EQ(s.cellShownText(3, 3), "10");
                    EXPECT_EQ(s.cellKind(3, 3), CellKind::NumberFormula);
                } },
        { "formula that no longer parses", file({ cellText(3, 3, "=SUM(", 6) }),
                [](Sheet &s) {
                    // Kind byte 6 claims a formula, but "=SUM(" does not parse. The cell becomes
                    // an invalid formula, shows !ERROR and gets the leading quote back in its
                    // text.
                    EXPECT_EQ(s.cellKind(3, 3), CellKind::InvalidFormula);
                    EXPECT_EQ(s.cellShownText(3, 3), "!ERROR");
                    EXPECT_EQ(s.cellText(3, 3), "'=SUM(");
                } },
        { "kind byte 15 stays a reference error with exactly its text",
                file({ cellText(3, 3, "'=A1+#", 15) }),
                [](Sheet &s) {
                    EXPECT_EQ(s.cellKind(3, 3), CellKind::ReferenceError);
                    EXPECT_EQ(s.cellText(3, 3), "'=A1+#");
                    EXPECT_EQ(s.cellShownText(3, 3), "!REF");
                } },
        { "other kind bytes are only information",
                file({ cellText(3, 3, "12", 3), cellText(3, 4, "abc", 2) }),
                [](Sheet &s) {
                    // Byte 3, which the writer uses for text, is on a number, and byte 2 is on a
                    // text. The kinds still come from the texts.
                    EXPECT_EQ(s.cellKind(3, 3), CellKind::Number);
                    EXPECT_EQ(s.cellKind(3, 4), CellKind::Text);
                } },
        { "positions outside the sheet are ignored",
                file({ cellText(0, 3, "a"), cellText(3, 0, "b"), cellText(1003, 3, "c"),
                        cellText(3, 63, "d"), cellAttribute(1003, 3, 5),
                        item(kTagColumnWidth, base::ItemData().u16(63).i32(3000)),
                        item(kTagRowHeight, base::ItemData().u16(0).i32(3000)),
                        item(kTagColumnAttribute, base::ItemData().u16(63).i32(5)),
                        cellText(1002, 62, "in") }),
                [](Sheet &s) {
                    // Rows 0 and 1003 and columns 0 and 63 are all dropped. Only (1002, 62) is
                    // kept, so writing back gives a zero-attribute 577 and a 580 for it alone.
                    EXPECT_EQ(s.cellInputText(1002, 62), "in");
                    EXPECT_EQ(s.lastUsedRow(), 1002);
                    EXPECT_EQ(s.columnOf(63), nullptr);
                    EXPECT_TRUE(s.colExtents().entries().empty());
                    EXPECT_TRUE(s.rowExtents().entries().empty());
                    const std::string expected =
                            file({ cellAttribute(1002, 62, 0), cellText(1002, 62, "in") });
                    EXPECT_EQ(dump(writeSheetFile(s)), dump(expected));
                } },
        { "column defaults reach new cells; only differing attributes make cells",
                file({ item(kTagColumnAttribute, base::ItemData().u16(4).i32(7)),
                        item(kTagColumnRound, base::ItemData().u16(4).i16(-21)),
                        cellAttribute(3, 4, 7), cellAttribute(3, 5, 0), cellText(4, 4, "1234") }),
                [](Sheet &s) {
                    // A 577 equal to the column default (7 in column 4, 0 in column 5) creates no
                    // row. The number stored in (4,4) takes the column's code -21 and is stored as
                    // 1200.
                    ASSERT_NE(s.columnOf(4), nullptr);
                    EXPECT_EQ(s.columnOf(4)->defaultAttr, 7);
                    EXPECT_EQ(s.columnOf(4)->defaultRound, -21);
                    EXPECT_EQ(s.rowOf(3), nullptr);
                    EXPECT_EQ(s.cellAt(4, 4).roundCode, -21);
                    EXPECT_EQ(s.cellValue(4, 4), 1200);
                } },
        { "a rounding code re-rounds the number that follows",
                file({ item(kTagCellRound, base::ItemData().u16(3).u16(3).i16(21)),
                        cellText(3, 3, "3.14159", 2) }),
                [](Sheet &s) {
                    // The code read first rounds the value to 3.14, while the input text keeps
                    // every digit.
                    EXPECT_EQ(s.cellAt(3, 3).roundCode, 21);
                    EXPECT_EQ(s.cellValue(3, 3), 3.14L);
                    EXPECT_EQ(s.cellInputText(3, 3), "3.14159");
                } },
        { "page settings",
                file({ item(kTagMargins, base::ItemData().i16(1000).i16(600).i16(500).i16(400)),
                        item(kTagPrintRange, base::ItemData().i16(3).i16(4).i16(9).i16(300)),
                        item(kTagPaper, base::ItemData().i32(8).u8(1)) }),
                [](Sheet &s) {
                    // Margins are read as left, top, right and bottom; the print range in the same
                    // order; the paper item as a 32-bit code and an option byte.
                    const PrintSettings &p = s.printSettings();
                    EXPECT_EQ(p.marginLeft, 1000);
                    EXPECT_EQ(p.marginTop, 600);
                    EXPECT_EQ(p.marginRight, 500);
                    EXPECT_EQ(p.marginBottom, 400);
                    EXPECT_EQ(p.rangeTop, 4);
                    EXPECT_EQ(p.rangeBottom, 300);
                    EXPECT_EQ(p.paperCode, 8);
                    EXPECT_EQ(p.paperOption, 1);
                } },
        { "bytes after the end item are not read",
                file({ cellText(3, 3, "a") }) + cellText(3, 4, "b"),
                [](Sheet &s) {
                    // Reading stops at the first end item.
                    EXPECT_EQ(s.cellInputText(3, 3), "a");
                    EXPECT_EQ(s.cellInputText(3, 4), "");
                } },
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        Sheet s;
        prepare(s);
        ASSERT_EQ(readSheetFile(s, c.bytes), SheetLoadResult::Loaded);
        c.check(s);
    }
}

struct MergeCase
{
    const char *name;
    MergeItem first;
    bool firstKept;
};

TEST_F(SheetFileTest, KeepsOnlyMergesThatFitTheSheetAndEachOther)
{
    const MergeItem valid { 5, 10, 6, 12 };
    const MergeCase cases[] = {
        { "bottom = row count", { 3, 1000, 4, 1003 }, false },
        { "right = column count", { 62, 3, 63, 4 }, false },
        { "left 0", { 0, 3, 4, 4 }, false },
        { "top 0", { 3, 0, 4, 4 }, false },
        { "left > right", { 4, 3, 3, 4 }, false },
        { "top > bottom", { 3, 4, 4, 3 }, false },
        { "bottom row and right column of the sheet", { 61, 1001, 62, 1002 }, true },
        { "one cell", { 3, 3, 3, 3 }, true },
    };
    for (const MergeCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto merge = [](const MergeItem &m) {
            return item(
                    kTagMerge, base::ItemData().u16(m.left).u16(m.top).u16(m.right).u16(m.bottom));
        };
        Sheet s;
        prepare(s);
        // The tested merge is loaded before a valid one, so the valid one shows that the reader
        // went on after dropping a merge.
        ASSERT_EQ(
                readSheetFile(s, file({ merge(c.first), merge(valid) })), SheetLoadResult::Loaded);
        std::vector<MergeItem> expected;
        if (c.firstKept)
            expected.push_back(c.first);
        expected.push_back(valid);
        EXPECT_EQ(s.merges().items(), expected);
    }

    // A merge overlapping an earlier one is dropped; one beside it is kept.
    const auto merge = [](int l, int t, int r, int b) {
        return item(kTagMerge, base::ItemData().u16(l).u16(t).u16(r).u16(b));
    };
    // The second merge shares cell column 6, row 12 with the first and is dropped. The third
    // touches neither kept merge.
    ASSERT_EQ(load(file({ merge(5, 10, 6, 12), merge(6, 12, 8, 14), merge(7, 10, 8, 11) })),
            SheetLoadResult::Loaded);
    EXPECT_EQ(sheet.merges().items(),
            (std::vector<MergeItem> { { 5, 10, 6, 12 }, { 7, 10, 8, 11 } }));
}

struct ExtentCase
{
    std::int32_t stored;
    int read;
};

TEST_F(SheetFileTest, ClampsExtentsToWhatTheGridHolds)
{
    // Stored values are clamped to ±32766, so 32767 reads as 32766, -32767 and INT32_MIN as
    // -32766, and 100000 as 32766. Negative values inside the range are kept.
    const ExtentCase cases[] = { { 3000, 3000 }, { -800, -800 }, { 32766, 32766 }, { 32767, 32766 },
        { -32767, -32766 }, { 100000, 32766 }, { INT32_MIN, -32766 }, { 0, 0 } };
    for (const ExtentCase &c : cases) {
        SCOPED_TRACE(c.stored);
        // Each load starts from an emptied sheet, so the previous case's extents cannot carry
        // over.
        ASSERT_EQ(load(file({ item(kTagColumnWidth, base::ItemData().u16(4).i32(c.stored)),
                          item(kTagRowHeight, base::ItemData().u16(5).i32(c.stored)) })),
                SheetLoadResult::Loaded);
        EXPECT_EQ(sheet.colExtents().extent(4), c.read);
        EXPECT_EQ(sheet.rowExtents().extent(5), c.read);
        EXPECT_EQ(sheet.colMmm(4), c.read); // the geometry follows
    }
}

struct DamageCase
{
    const char *name;
    std::string bytes;
};

TEST_F(SheetFileTest, DamagedFilesLeaveAnEmptySheet)
{
    const std::string good = file({ item(kTagColumnWidth, base::ItemData().u16(4).i32(3000)),
            item(kTagMerge, base::ItemData().u16(3).u16(3).u16(4).u16(4)),
            item(kTagColumnAttribute, base::ItemData().u16(4).i32(7)), cellText(3, 3, "1234", 2),
            item(kTagMargins, base::ItemData().i16(1).i16(2).i16(3).i16(4)) });
    ASSERT_EQ(load(good), SheetLoadResult::Loaded);
    // body is the good file without its 4-byte end item, so each damaged case can append an item
    // and then close the file.
    const std::string body = good.substr(0, good.size() - 4);
    const DamageCase cases[] = {
        { "nothing", "" },
        { "three bytes", hex("09 00 00") },
        { "cut by 4 bytes (no end item)", good.substr(0, good.size() - 4) },
        { "cut inside an item", good.substr(0, good.size() - 9) },
        { "first item not 9", hex("0A 00 00 00") + good.substr(4) },
        { "first item 9 with a length", hex("09 00 02 00 00 00") + good.substr(4) },
        { "577 of length 12", body + item(kTagCellAttribute, std::string(12, '\0')) + kEnd },
        { "673 of length 6", body + item(kTagMargins, std::string(6, '\0')) + kEnd },
        { "580 shorter than its header", body + item(kTagCellText, std::string(6, '\0')) + kEnd },
        { "580 whose text is longer than the item",
                body + item(kTagCellText, hex("03 00 03 00 03 05 00 61 62 63 64")) + kEnd },
        { "580 whose text is shorter than the item",
                body + item(kTagCellText, hex("03 00 03 00 03 02 00 61 62 63")) + kEnd },
        // 18 bytes are read: the end item's first two end the rate, two bytes are left.
        { "570 running past the end although it declares 16",
                body + item(kTagRowRecord, hex("03 00 01 00 00 00 00 00 00 00 00 00 00 00 00 80"))
                        + kEnd },
        { "570 with a rate that is no number",
                body
                        + item(kTagRowRecord,
                                hex("03 00 01 00 00 00 00 00 00 00 00 00 00 00 00 C0 FF 7F"), 16)
                        + kEnd },
        { "an end item with data", body + hex("0A 00 02 00 00 00") },
        { "an item header cut short", body + hex("41 02") },
    };
    for (const DamageCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first loads the good file and dirties the sheet: a new cell, the modified mark
        // on and tracking off. The damaged load must then undo all of it.
        ASSERT_EQ(load(good), SheetLoadResult::Loaded);
        ASSERT_EQ(sheet.cellInputText(3, 3), "1234");
        sheet.setCellText(4, 4, "5");
        sheet.setModified(true);
        sheet.setTrackingChanges(false);

        // A damaged load leaves an empty sheet with default column width and a left margin of 500.
        // Tracking is switched on and the modified mark cleared, as after a good load.
        EXPECT_EQ(load(c.bytes), SheetLoadResult::Damaged);
        expectEmpty(sheet);
        EXPECT_EQ(sheet.colMmm(4), sheet.defaultMmmWidth());
        EXPECT_EQ(sheet.printSettings().marginLeft, 500);
        EXPECT_TRUE(sheet.trackingChanges());
        EXPECT_FALSE(sheet.modified());
    }
}

TEST_F(SheetFileTest, LoadingSwitchesTrackingOnWithoutCollectingChanges)
{
    std::vector<bool> cursor;
    // The wait cursor is raised once and lowered once around the load.
    sheet.onWaitCursor = [&](Sheet &, bool busy) { cursor.push_back(busy); };
    sheet.setTrackingChanges(true);
    sheet.setModified(true);
    ASSERT_EQ(
            load(file({ cellText(3, 3, "1"), cellText(3, 4, "=A1+1") })), SheetLoadResult::Loaded);
    EXPECT_EQ(cursor, (std::vector<bool> { true, false }));
    EXPECT_TRUE(sheet.trackingChanges());
    EXPECT_FALSE(sheet.modified());
    EXPECT_EQ(sheet.cellAt(3, 3).changeFlags, 0);
    EXPECT_EQ(sheet.cellAt(3, 4).changeFlags, 0);
    // A1 is grid (3,3), holding 1, so =A1+1 shows 2. The loaded cells carry no change flags,
    // although tracking ends up on.
    EXPECT_EQ(sheet.cellShownText(3, 4), "2");
}

// ---- Round trips ----

// A title sheet with every cell kind, defaults, merges, extents and page settings: the content
// of tests/fixtures/sheet/title.ksv.
void fillTitleSheet(Sheet &s)
{
    // One column width and two row heights are set, one of them negative, so items 554 and 555
    // both appear in the golden file.
    s.setColWidth(4, 3000);
    s.setRowHeight(5, 800);
    s.setRowHeight(6, -600);
    s.ensureColumn(7).defaultAttr = 2;
    s.ensureColumn(7).defaultRound = -21;
    s.merges().add({ 3, 10, 4, 11 });
    s.setCellText(3, 3, "1234"); // number
    s.setCellText(3, 4, "'0012"); // text with its quote
    s.setCellText(3, 5, "=A1*2"); // number formula
    s.setCellText(3, 6, cp932("=\"見積\"&B1")); // text formula
    s.setCellText(4, 3, "TRUE"); // logical
    s.setCellText(4, 4, "2024/03/01"); // date
    s.setCellText(4, 5, "=A1>1"); // logical formula
    s.setCellText(4, 6, "=A1/0"); // error formula
    s.setErrorText(5, 3, CellKind::InvalidFormula, "=SUM("); // invalid formula
    s.setErrorText(5, 4, CellKind::ReferenceError, "=A1+#"); // reference error
    s.setCellText(5, 7, "1234.5"); // column rounding -21: 1200
    // The code is set before the text, so the number is rounded when it is stored.
    s.setRoundCode(6, 3, 21);
    s.setCellText(6, 3, "3.14159"); // own rounding: 3.14
    s.setAttribute(6, 4, 9); // attributes only
    s.setCellText(7, 3, cp932("日本語のテキスト"));
    PrintSettings &p = s.printSettings();
    p.marginLeft = 1000;
    p.marginTop = 600;
    p.rangeLeft = 3;
    p.rangeTop = 3;
    p.rangeRight = 10;
    p.rangeBottom = 20;
    p.paperCode = 8;
    p.paperOption = 1;
}

// These are exactly the cells fillTitleSheet fills. The round-trip and golden tests compare each
// one.
const std::vector<std::pair<int, int>> kFilledCells = { { 3, 3 }, { 3, 4 }, { 3, 5 }, { 3, 6 },
    { 4, 3 }, { 4, 4 }, { 4, 5 }, { 4, 6 }, { 5, 3 }, { 5, 4 }, { 5, 7 }, { 6, 3 }, { 6, 4 },
    { 7, 3 } };

TEST_F(SheetFileTest, EveryCellKindSurvivesASaveAndALoad)
{
    fillTitleSheet(sheet);
    // Recalculating before writing means the original's shown texts and values are current when
    // the per-cell states are compared.
    sheet.recalcAll();
    const std::string bytes = writeSheetFile(sheet);

    Sheet loaded;
    prepare(loaded);
    ASSERT_EQ(readSheetFile(loaded, bytes), SheetLoadResult::Loaded);
    for (const auto &[row, col] : kFilledCells) {
        SCOPED_TRACE(std::to_string(row) + "," + std::to_string(col));
        EXPECT_EQ(stateOf(loaded, row, col), stateOf(sheet, row, col));
    }
    // Spot checks that the states compared are the ones meant.
    EXPECT_EQ(loaded.cellKind(4, 6), CellKind::ErrorFormula);
    EXPECT_EQ(loaded.cellShownText(5, 3), "!ERROR");
    EXPECT_EQ(loaded.cellShownText(5, 4), "!REF");
    EXPECT_EQ(loaded.cellValue(5, 7), 1200);
    EXPECT_EQ(loaded.cellValue(6, 3), 3.14L);
    EXPECT_EQ(loaded.cellKind(6, 4), CellKind::AttributesOnly);
    EXPECT_EQ(loaded.merges().items(), sheet.merges().items());
    EXPECT_EQ(loaded.colExtents().entries(), sheet.colExtents().entries());
    EXPECT_EQ(loaded.rowExtents().entries(), sheet.rowExtents().entries());
    EXPECT_EQ(loaded.columnOf(7)->defaultRound, -21);
    // Writing the loaded sheet must reproduce the saved bytes exactly.
    EXPECT_EQ(dump(writeSheetFile(loaded)), dump(bytes));
}

TEST_F(SheetFileTest, AReferenceErrorStaysOneAndDependentsSeeAnError)
{
    // A1 holds the reference error, and (3,4) reads it, so after loading that formula must be an
    // error formula.
    sheet.setErrorText(3, 3, CellKind::ReferenceError, "=Z9+1");
    sheet.setCellText(3, 4, "=A1+1");
    Sheet loaded;
    prepare(loaded);
    ASSERT_EQ(readSheetFile(loaded, writeSheetFile(sheet)), SheetLoadResult::Loaded);
    EXPECT_EQ(loaded.cellKind(3, 3), CellKind::ReferenceError);
    EXPECT_EQ(loaded.cellText(3, 3), sheet.cellText(3, 3));
    EXPECT_EQ(loaded.cellShownText(3, 3), "!REF");
    EXPECT_EQ(loaded.cellKind(3, 4), CellKind::ErrorFormula);
}

// ---- Golden files ----

std::string fixture(const char *name)
{
    // KESTA_FIXTURES is the fixture folder given at build time.
    return kesta::test::readFile(std::filesystem::path(KESTA_FIXTURES) / "sheet" / name);
}

TEST_F(SheetFileTest, TitleSheetMatchesItsGoldenFile)
{
    fillTitleSheet(sheet);
    const std::string golden = fixture("title.ksv");
    EXPECT_EQ(dump(writeSheetFile(sheet)), dump(golden));

    Sheet loaded;
    prepare(loaded);
    ASSERT_EQ(loaded.loadSheetFile(std::filesystem::path(KESTA_FIXTURES) / "sheet" / "title.ksv"),
            SheetLoadResult::Loaded);
    for (const auto &[row, col] : kFilledCells)
        EXPECT_EQ(stateOf(loaded, row, col), stateOf(sheet, row, col)) << row << "," << col;
    // (3,6) joins its literal with B1, which holds the quoted text 0012, so the shown text ends in
    // 0012.
    EXPECT_EQ(loaded.cellShownText(3, 6), cp932("見積0012"));
    EXPECT_EQ(dump(writeSheetFile(loaded)), dump(golden));
}

// ---- Paths ----

TEST_F(SheetFileTest, AMissingFileLeavesTheSheetAsItWas)
{
    kesta::test::TempFolder dir;
    sheet.setCellText(3, 3, "keep");
    sheet.setModified(true);
    // A missing file leaves content and the modified mark unchanged. Tracking stays off, because a
    // loaded or damaged load is what switches it on.
    EXPECT_EQ(sheet.loadSheetFile(dir / "MITTITLE.KSV"), SheetLoadResult::Missing);
    EXPECT_EQ(sheet.cellInputText(3, 3), "keep");
    EXPECT_TRUE(sheet.modified());
    EXPECT_FALSE(sheet.trackingChanges());
}

TEST_F(SheetFileTest, SavesAndLoadsThroughAPath)
{
    kesta::test::TempFolder dir;
    const auto path = dir / "MITTITLE.KSV";
    fillTitleSheet(sheet);
    sheet.setModified(true);
    // A successful save clears the modified mark, and the file holds exactly writeSheetFile's
    // bytes.
    ASSERT_TRUE(sheet.saveSheetFile(path));
    EXPECT_FALSE(sheet.modified());
    EXPECT_EQ(kesta::test::readFile(path), writeSheetFile(sheet));

    Sheet loaded;
    prepare(loaded);
    EXPECT_EQ(loaded.loadSheetFile(path), SheetLoadResult::Loaded);
    EXPECT_EQ(loaded.cellInputText(3, 5), "=A1*2");

    // A folder where the file should be cannot be read: damaged, and the sheet emptied.
    EXPECT_EQ(loaded.loadSheetFile(dir.path()), SheetLoadResult::Damaged);
    EXPECT_EQ(loaded.cellInputText(3, 5), "");
    // Nor written.
    sheet.setModified(true);
    EXPECT_FALSE(sheet.saveSheetFile(dir / "missing folder" / "MITTITLE.KSV"));
    EXPECT_TRUE(sheet.modified());
}

TEST_F(SheetFileTest, ASaveFailingPartWayKeepsTheOldFileAndTheModifiedMark)
{
    fillTitleSheet(sheet);
    const std::string newBytes = writeSheetFile(sheet);
    const std::string oldBytes = file({ cellText(3, 3, "old") });
    bool completed = false;
    // Run n makes the n-th file-system call fail. The loop ends at the first run in which no
    // failure was injected, that is, once n passes the number of calls a save makes.
    for (int n = 1; n < 50 && !completed; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n));
        kesta::test::TempFolder dir;
        const auto path = dir / "MITTITLE.KSV";
        kesta::test::writeFile(path, oldBytes);
        sheet.setModified(true);

        base::FaultyFileSystem fs;
        fs.failCall(n);
        const bool saved = replaceSheetFile(sheet, path, fs);
        completed = !fs.injected();
        EXPECT_EQ(saved, completed);
        EXPECT_EQ(sheet.modified(), !saved);
        // The folder holds only the target file after every run, success or failure.
        EXPECT_EQ(dir.entries(), std::vector<std::string> { "MITTITLE.KSV" });
        const std::string now = kesta::test::readFile(path);
        if (completed) {
            EXPECT_EQ(now, newBytes);
        } else if (now != oldBytes) {
            // Only a failed folder sync comes after the rename: the new bytes are whole but
            // may not be durable, so the save still counts as failed.
            EXPECT_EQ(now, newBytes);
            // failCall(0) with the counting probe gives a full save's call count. n equal to that
            // count means the failed call was the last one the save makes.
            base::FaultyFileSystem probe;
            probe.failCall(0);
            kesta::test::TempFolder other;
            ASSERT_TRUE(replaceSheetFile(sheet, other / "X.KSV", probe));
            EXPECT_EQ(n, probe.calls());
        }
    }
    // A complete save must be reached within 49 calls.
    EXPECT_TRUE(completed);
}

} // namespace
} // namespace kesta::sheet
