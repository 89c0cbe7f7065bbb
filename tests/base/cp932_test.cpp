// CP932 lead bytes, cutting, case-blind comparison and iconv conversion.
#include "base/cp932.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kesta::base {
namespace {

TEST(Cp932, LeadBytesAreExactlyTheTwoRanges)
{
    for (unsigned char c : {0x81, 0x9F, 0xE0, 0xFC})
        EXPECT_TRUE(isLeadByte(c)) << std::hex << int(c);
    for (unsigned char c : {0x00, 0x40, 0x7F, 0x80, 0xA0, 0xA1, 0xDF, 0xFD, 0xFF})
        EXPECT_FALSE(isLeadByte(c)) << std::hex << int(c);
}

TEST(Cp932, CutBytesNeverSplitsACharacter)
{
    const std::string aiu = "\x82\xA0\x82\xA2\x82\xA4"; // あいう
    struct Case
    {
        std::string text;
        std::size_t n;
        std::string expected;
    };
    const Case cases[] = {
        {aiu, 3, "\x82\xA0"},
        {aiu, 4, "\x82\xA0\x82\xA2"},
        {aiu, 1, ""},
        {aiu, 0, ""},
        {aiu, 99, aiu},
        {"a\x82\xA0" "b", 2, "a"},
        {"a\x82\xA0" "b", 3, "a\x82\xA0"},
        {"\xB1\xB2\xB3", 2, "\xB1\xB2"}, // half-width katakana are single bytes
        {"ab\x82", 3, "ab\x82"}, // a lone lead byte at the end is one character
        // 0x5C as a trail byte (ソ = 83 5C) is part of its character, not a backslash
        {"\x83\x5C\x83\x5C", 3, "\x83\x5C"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cutBytes(c.text, c.n), c.expected) << c.text << " / " << c.n;
}

TEST(Cp932, IterationCountsCharacters)
{
    EXPECT_EQ(charCount(""), 0u);
    EXPECT_EQ(charCount("a\x82\xA0\xB1"), 3u);
    EXPECT_EQ(charCount("a\x82"), 2u);
    EXPECT_EQ(charLength("a\x82\xA0", 1), 2u);
    EXPECT_EQ(charLength("a", 1), 0u);
}

TEST(Cp932, CaseBlindComparisonFoldsWholeCharactersOnly)
{
    struct Case
    {
        std::string a;
        std::string b;
        int sign;
    };
    const Case cases[] = {
        {"abc", "ABC", 0},
        {"\x82\x81\x82\x82\x82\x9A", "\x82\x60\x82\x61\x82\x79", 0}, // ａｂｚ = ＡＢＺ
        {"\x82\x60", "A", 1}, // full-width Ａ is not half-width A
        {"\x83\x61", "\x83\x41", 1}, // trail bytes 'a' and 'A' of ヂ and ア stay apart
        {"x\x83\x61", "X\x83\x41", 1},
        {"abc", "ABD", -1},
        {"ab", "ABC", -1},
        {"", "", 0},
        {"\x82\x9B", "\x82\x7A", 1}, // beyond ｚ and Ｚ: no folding
        {"_", "a", 1}, // letters fold to upper case, which sorts before "_"
    };
    for (const Case &c : cases) {
        const int r = compareCaseBlind(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
        const int back = compareCaseBlind(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
    }
    EXPECT_TRUE(equalsCaseBlind("Total", "TOTAL"));
}

TEST(Cp932, ToUtf8UsesTheCp932Table)
{
    struct Case
    {
        std::string cp932;
        std::string utf8;
    };
    const Case cases[] = {
        {"\x81\x7C", "\xEF\xBC\x8D"}, // U+FF0D, not U+2212 as Shift_JIS would give
        {"\x81\x60", "\xEF\xBD\x9E"}, // U+FF5E
        {"\x5C", "\x5C"}, // a backslash, not a yen sign
        {"\x7E", "~"},
        {"\x87\x40", "\xE2\x91\xA0"}, // U+2460 (NEC special row)
        {"\xFB\xFC", "\xE9\xAB\x99"}, // U+9AD9 (IBM extension)
        {"\xB1", "\xEF\xBD\xB1"}, // half-width ｱ
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(cp932ToUtf8(c.cp932), c.utf8) << c.cp932;
    }
}

TEST(Cp932, ToUtf8RefusesRatherThanReplaces)
{
    for (const std::string bad : {"\x80", "\x81", "a\x81", "\x81\x7F", "\x85\x40", "\xA0", "\xFD",
                                  "ok\x82\xA0\x80"})
        EXPECT_EQ(cp932ToUtf8(bad), std::nullopt) << bad;
}

TEST(Cp932, FromUtf8)
{
    EXPECT_EQ(utf8ToCp932("\xE2\x88\x92"), "\x81\x7C"); // U+2212
    EXPECT_EQ(utf8ToCp932("\xE3\x81\x82"), "\x82\xA0"); // あ
    EXPECT_EQ(utf8ToCp932("plain"), "plain");
    EXPECT_EQ(utf8ToCp932("\xC3\xA9"), std::nullopt); // é
    EXPECT_EQ(utf8ToCp932("\xF0\x9F\x98\x80"), std::nullopt); // U+1F600
    EXPECT_EQ(utf8ToCp932("\xE3\x81"), std::nullopt); // cut-off sequence
    EXPECT_EQ(utf8ToCp932("\xFF"), std::nullopt);
}

TEST(Cp932, ConversionGrowsItsBufferForLongTexts)
{
    // Half-width katakana triple in size from CP932 to UTF-8.
    const std::string cp932(20000, '\xB1');
    const auto utf8 = cp932ToUtf8(cp932);
    ASSERT_TRUE(utf8);
    EXPECT_EQ(utf8->size(), 60000u);
    EXPECT_EQ(utf8->substr(utf8->size() - 3), "\xEF\xBD\xB1");
    EXPECT_EQ(utf8ToCp932(*utf8), cp932);
}

} // namespace
} // namespace kesta::base
