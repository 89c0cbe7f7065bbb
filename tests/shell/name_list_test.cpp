// Name-list files and the entries of the name-list dialog.
#include "shell/name_list.hpp"

#include <gtest/gtest.h>

namespace kesta::shell {
namespace {

using Names = std::vector<std::string>;

TEST(NameList, FileNamesOfKinds)
{
    // Each kind is paired with its file name, or with nullopt when the kind has no list. From 12
    // upward the file number is kind minus 10, so kind 15 gives NAME05.TXT. The values -1, 20 and
    // 255 check the edges.
    const struct
    {
        int kind;
        std::optional<std::string> file;
    } cases[] = { { 0, "NAME00.TXT" }, { 1, std::nullopt }, { 2, "NAME01.TXT" },
        { 3, std::nullopt }, { 11, std::nullopt }, { 12, "NAME02.TXT" }, { 15, "NAME05.TXT" },
        { 19, "NAME09.TXT" }, { 20, std::nullopt }, { -1, std::nullopt }, { 255, std::nullopt } };
    for (const auto &c : cases)
        EXPECT_EQ(nameListFileName(c.kind), c.file) << c.kind;
    // Every kind in kNameListKinds must map to a file.
    for (const int kind : kNameListKinds)
        EXPECT_TRUE(nameListFileName(kind)) << kind;
}

TEST(NameList, ParseAcceptsLfAndCrlfAndSkipsBadLines)
{
    // tooLong is one byte past the limit and is dropped; longest is exactly at the limit and is
    // kept.
    const std::string tooLong(kMaxNameBytes + 1, 'x');
    const std::string longest(kMaxNameBytes, 'y');
    // A line that fails to decode is dropped whole, while empty lines inside the file are kept.
    // Only the final LF or CRLF is stripped, so "a\r\r\n" keeps one CR.
    const struct
    {
        const char *name;
        std::string bytes;
        Names expected;
    } cases[] = {
        { "CRLF", "\x8A\x62\r\n\x89\xB3\r\n", { "\x8A\x62", "\x89\xB3" } },
        { "LF, no final line end", "a\nb", { "a", "b" } },
        { "empty line kept inside", "a\r\n\r\nb\r\n", { "a", "", "b" } },
        { "empty file", "", {} },
        { "invalid CP932 skipped", "a\r\n\x81\r\n\xA0\r\nb\r\n", { "a", "b" } },
        { "cut double-byte character skipped", "a\r\n\x8A\r\n", { "a" } },
        { "length limit", tooLong + "\r\n" + longest + "\r\n", { longest } },
        { "only the line end is stripped", "a\r\r\n", { "a\r" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseNameList(c.bytes), c.expected);
    }
}

TEST(NameList, ParseStopsAfterMaximumCount)
{
    std::string bytes;
    // Writes lines "0" up to kMaxNames+9, ten more than the parser keeps.
    for (std::size_t i = 0; i < kMaxNames + 10; ++i)
        bytes += std::to_string(i) + "\n";
    const Names names = parseNameList(bytes);
    ASSERT_EQ(names.size(), kMaxNames);
    // The last kept name is kMaxNames-1, so parsing keeps the first kMaxNames lines in order and
    // stops.
    EXPECT_EQ(names.back(), std::to_string(kMaxNames - 1));
}

TEST(NameList, FormatWritesCrlfAndReadsBack)
{
    const Names names { "abc", "\x8A\x62", "" };
    // Every name ends in CRLF, the empty last one included, so an empty list formats to an empty
    // string.
    EXPECT_EQ(formatNameList(names), "abc\r\n\x8A\x62\r\n\r\n");
    EXPECT_EQ(parseNameList(formatNameList(names)), names);
    EXPECT_EQ(formatNameList({}), "");
}

TEST(NameList, CleanEntry)
{
    // Tab, CR and LF become spaces, and "\r\n" becomes a single space. "." alone or with a
    // trailing CR is refused, while ".." and the empty string are stored.
    const struct
    {
        std::string_view text;
        std::optional<std::string> stored;
    } cases[] = {
        { "a\tb\nc\r", "a b c" }, { "\r\n", " " }, { ".", std::nullopt }, { ".\r", std::nullopt },
        { "..", ".." }, { "", "" },
        { "\x95\x5C\t\x8A\x62", "\x95\x5C \x8A\x62" }, // 表: trail byte 0x5C is no separator
    };
    for (const auto &c : cases)
        EXPECT_EQ(cleanNameEntry(c.text), c.stored) << c.text;
}

TEST(NameList, CollectDropsEmptyAndCaseBlindDuplicates)
{
    // "ABC" and the second "abc" fold onto the first "abc", and the empty entry is dropped. The
    // first spelling and the first order are kept.
    EXPECT_EQ(formatNameList(collectNames({ "abc", "", "ABC", "def", "abc" })), "abc\r\ndef\r\n");
    // Full-width Latin letters fold too; other double-byte characters stay apart.
    EXPECT_EQ(collectNames({ "\x82\x60", "\x82\x81", "\x8A\x62", "\x89\xB3" }),
            (Names { "\x82\x60", "\x8A\x62", "\x89\xB3" }));
}

} // namespace
} // namespace kesta::shell
