// The settings file: lookups, rewrites that keep what they do not touch, and bad files.
#include "base/ini_file.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kesta::base {
namespace {

using test::readFile;
using test::TempFolder;
using test::writeFile;

// CRLF endings, a key before any section, padding around names and values, comments starting with
// ';' and '#', a line with no '=', a blank line, a header with spaces inside the brackets, an
// empty value, and [window] repeating [Window] in another case.
const std::string kSample = "; KestaDsk settings\r\n"
                            "top = level\r\n"
                            "[Window]\r\n"
                            "  Left = 10  \r\n"
                            "Top=\t20\r\n"
                            "# a comment\r\n"
                            "left=99\r\n"
                            "this line means nothing\r\n"
                            "\r\n"
                            "[ Recent ]\r\n"
                            "File1=/home/u/a.ksd\r\n"
                            "Empty=\r\n"
                            "[window]\r\n"
                            "Width=300\r\n"
                            "Top=77\r\n";

TEST(IniFile, LooksUpCaseBlindTrimmedFirstDuplicateWins)
{
    // fromText parses without a file, and loaded() reports true for it.
    const IniFile ini = IniFile::fromText(kSample);
    EXPECT_TRUE(ini.loaded());
    struct Case
    {
        const char *section;
        const char *key;
        std::optional<std::string> value;
    };
    // Names match without case and after trimming, and the first occurrence wins. A repeated
    // section adds to the first, so Width comes from the second [window] while Top still comes
    // from the first. The empty section name means the lines before the first header.
    const Case cases[] = {
        {"Window", "Left", "10"},
        {"WINDOW", "left", "10"}, // not the later "left=99"
        {"window", "TOP", "20"}, // not the "Top=77" of the second [window]
        {"Window", "Width", "300"}, // a repeated section continues the first
        {"Recent", "File1", "/home/u/a.ksd"},
        {"recent", "Empty", ""},
        {"", "top", "level"},
        {"Window", "top ", "20"},
        {"Window", "File1", std::nullopt},
        {"Missing", "Left", std::nullopt},
        {"Window", "this line means nothing", std::nullopt},
        {"Window", "# a comment", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ini.value(c.section, c.key), c.value) << c.section << "/" << c.key;
}

TEST(IniFile, RewriteChangesOnlyWhatWasSet)
{
    IniFile ini = IniFile::fromText(kSample);
    // The existing "  Left = 10  " line is rewritten in place as Left=12, keeping its spelling.
    // The later left=99 line is not changed by setValue.
    ini.setValue("window", "LEFT", "12");
    // The value is stored trimmed as 240. A new key in an existing section goes right after that
    // section's last key line, here after left=99 and before the line without '='.
    ini.setValue("Window", "Height", " 240 ");
    ini.setValue("Recent", "File2", "/home/u/b.ksd");
    // A section that does not exist yet is appended at the end, after a blank line.
    ini.setValue("Printer", "Name", "PDF");
    // A new key for the empty section lands after "top = level", before the first header.
    ini.setValue("", "second", "2");
    // removeKey deletes every matching line in every block of the section, both Top=\t20 and
    // Top=77.
    ini.removeKey("Window", "top");
    // Output line endings are "\n" only. Untouched lines keep their spacing, as in "top = level",
    // while rewritten lines become key=value without padding.
    EXPECT_EQ(ini.text(), "; KestaDsk settings\n"
                          "top = level\n"
                          "second=2\n"
                          "[Window]\n"
                          "Left=12\n"
                          "# a comment\n"
                          "left=99\n"
                          "Height=240\n"
                          "this line means nothing\n"
                          "\n"
                          "[ Recent ]\n"
                          "File1=/home/u/a.ksd\n"
                          "Empty=\n"
                          "File2=/home/u/b.ksd\n"
                          "[window]\n"
                          "Width=300\n"
                          "\n"
                          "[Printer]\n"
                          "Name=PDF\n");
    const IniFile back = IniFile::fromText(ini.text());
    EXPECT_EQ(back.value("Window", "Left"), "12");
    EXPECT_EQ(back.value("Window", "Top"), std::nullopt) << "every duplicate is removed";
    EXPECT_EQ(back.value("Window", "Height"), "240");
    EXPECT_EQ(back.value("printer", "name"), "PDF");
}

TEST(IniFile, SetValueKeepsEachEntryOnOneLine)
{
    IniFile ini;
    // CR and LF each become a space, so "a\r\nb" stays on one line as "a  b". A set with an empty
    // key writes nothing.
    ini.setValue("S", "Key", "a\r\nb");
    ini.setValue("S", "", "ignored");
    EXPECT_EQ(ini.text(), "[S]\nKey=a  b\n");
}

TEST(IniFile, MissingFileGivesDefaultsAndIsNotCreated)
{
    TempFolder dir;
    // A missing file is not an error: loaded() is false, lookups give nullopt and load does not
    // create the file.
    const IniFile ini = IniFile::load(dir / "KestaDsk.ini");
    EXPECT_FALSE(ini.loaded());
    EXPECT_EQ(ini.value("Window", "Left"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(dir / "KestaDsk.ini"));
}

TEST(IniFile, SaveAndLoadRoundTrip)
{
    TempFolder dir;
    IniFile ini;
    // A non-ASCII UTF-8 value survives save and load, and lookups after the reload are still
    // case-blind.
    ini.setValue("Folders", "Data", "/home/u/データ");
    ASSERT_TRUE(ini.save(dir / "KestaDsk.ini"));
    const IniFile back = IniFile::load(dir / "KestaDsk.ini");
    EXPECT_TRUE(back.loaded());
    EXPECT_EQ(back.value("folders", "data"), "/home/u/データ");
}

TEST(IniFile, OversizedFileIsUnreadable)
{
    TempFolder dir;
    const std::string head = "[A]\nkey=1\n";
    // One byte over kMaxBytes makes the whole file unreadable rather than cut, so even the key at
    // its start is gone; exactly kMaxBytes loads.
    writeFile(dir / "big.ini", head + std::string(IniFile::kMaxBytes + 1 - head.size(), ';'));
    const IniFile big = IniFile::load(dir / "big.ini");
    EXPECT_FALSE(big.loaded());
    EXPECT_EQ(big.value("A", "key"), std::nullopt);

    writeFile(dir / "limit.ini", head + std::string(IniFile::kMaxBytes - head.size(), ';'));
    const IniFile atLimit = IniFile::load(dir / "limit.ini");
    EXPECT_TRUE(atLimit.loaded());
    EXPECT_EQ(atLimit.value("A", "key"), "1");
}

TEST(IniFile, GarbageDoesNotStopReading)
{
    TempFolder dir;
    // Starts with the BOM, then a [A] header, NUL bytes, bytes that are not valid UTF-8, a name
    // and value holding NULs, a header of non-UTF-8 bytes, and a last line ended by a lone CR.
    const std::string garbage = std::string("\xEF\xBB\xBF[A]\n\0\0\0\n", 11) + "\xFF\xFE\xC3(\n"
            + std::string("na\0me=v\0al\n", 11) + "[\xC0\xAF]\nx=1\n[A]\nkey = after garbage\r";
    writeFile(dir / "garbage.ini", garbage);
    IniFile ini = IniFile::load(dir / "garbage.ini");
    EXPECT_TRUE(ini.loaded());
    // The BOM does not hide the first [A] header, since the NUL-bearing key is found under A. The
    // second [A] continues it, and the trailing CR is stripped from the value.
    EXPECT_EQ(ini.value("A", "key"), "after garbage");
    EXPECT_EQ(ini.value("A", std::string("na\0me", 5)), std::string("v\0al", 4));
    EXPECT_EQ(ini.value("\xC0\xAF", "x"), "1");
    // Nothing is lost on rewrite, the BOM included.
    ini.setValue("A", "new", "1");
    const std::string text = ini.text();
    EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    // The NUL line and the non-UTF-8 line come back unchanged after the rewrite.
    EXPECT_NE(text.find(std::string("\0\0\0\n\xFF\xFE\xC3(\n", 9)), std::string::npos);
}

} // namespace
} // namespace kesta::base
