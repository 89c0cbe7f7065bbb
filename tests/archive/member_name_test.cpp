// Member names: whole-name conversion before splitting (trail bytes 0x5C), and the names that
// must be refused in both directions because they could leave the target folder or would not
// come back unchanged.
#include "archive/member_name.hpp"

#include <gtest/gtest.h>

namespace kesta::archive {
namespace {

using Components = std::vector<std::string>;

// The whole stored name is converted before it is split at backslashes, so a 0x5C that is the
// trail byte of a double-byte character stays inside its component instead of cutting it; the
// first two cases hold such trail bytes.
TEST(MemberName, DecodesWholeNameBeforeSplitting)
{
    struct Case
    {
        std::string_view stored;
        // Marks an entry for a folder with nothing in it; its stored name ends in a "." component,
        // which is dropped from the decoded path, so "." alone decodes to an empty path.
        bool emptyFolder;
        Components path;
    };
    const Case cases[] = {
        { "\x95\x5C\x5C\x83\x5C.TXT", false, { "表", "ソ.TXT" } }, // 表\ソ.TXT
        { "\x95\x5C.KSM", false, { "表.KSM" } },
        { "PICT\\A.JPG", false, { "PICT", "A.JPG" } },
        { "\x8C\xA9\x90\xCF\\\x96\xBE\x8D\xD7.KSV", false, { "見積", "明細.KSV" } },
        { ".", true, {} },
        { "PICT\\.", true, { "PICT" } },
    };
    for (const Case &c : cases) {
        const auto path = decodeMemberName(c.stored, c.emptyFolder);
        // ASSERT rather than EXPECT, so the comparison below runs only when the name decoded.
        ASSERT_TRUE(path) << c.stored << ": " << path.error().message;
        EXPECT_EQ(path.value(), c.path) << c.stored;
    }
}

// Refused are a parent step, a leading backslash, a drive prefix, a forward slash, an empty
// component, a "." anywhere except the last place of an empty-folder entry, a trailing backslash,
// the empty name, a NUL and bytes that do not convert.
TEST(MemberName, RefusesNamesThatLeaveTheFolderOrDoNotConvert)
{
    struct Case
    {
        std::string_view stored;
        bool emptyFolder;
        std::string_view message;
    };
    using namespace std::string_view_literals;
    // Each message repeats the stored name, with NUL and bytes that do not convert written as
    // \xNN; in the last case the space after 0x81 is escaped too.
    const Case cases[] = {
        { "..\\x", false, "Bad file name: ..\\x" },
        { "\\x", false, "Bad file name: \\x" },
        { "C:\\x", false, "Bad file name: C:\\x" },
        { "a/b", false, "Bad file name: a/b" },
        { "a\\\\b", false, "Bad file name: a\\\\b" },
        { "x\\.\\y", false, "Bad file name: x\\.\\y" },
        { "x\\.\\y", true, "Bad file name: x\\.\\y" },
        { "x\\.", false, "Bad file name: x\\." }, // "." ends only an empty-folder entry
        { ".", false, "Bad file name: ." },
        { "a\\", false, "Bad file name: a\\" },
        { "", false, "Bad file name: " },
        { "a\0b"sv, false, "Bad file name: a\\x00b" },
        { "a\x81", false, "Bad file name: a\\x81" }, // lead byte without its trail byte
        { "\x81\x20.TXT", false, "Bad file name: \\x81\\x20.TXT" },
    };
    for (const Case &c : cases) {
        const auto path = decodeMemberName(c.stored, c.emptyFolder);
        ASSERT_FALSE(path) << c.stored;
        EXPECT_EQ(path.error().message, c.message);
    }
}

// A component is refused when its CP932 form would not decode back to the same path, or when it
// cannot be converted at all.
TEST(MemberName, EncodesComponentsThatConvertBackExactly)
{
    const auto name = encodeMemberName({ "見積", "明細.KSV" }, false);
    ASSERT_TRUE(name);
    EXPECT_EQ(name.value(), "\x8C\xA9\x90\xCF\\\x96\xBE\x8D\xD7.KSV");
    EXPECT_EQ(encodeMemberName({ "表" }, false).value(), "\x95\x5C");
    // With the empty-folder flag a "." is appended as the last component, so no components encode
    // to "." alone.
    EXPECT_EQ(encodeMemberName({}, true).value(), ".");
    EXPECT_EQ(encodeMemberName({ "PICT" }, true).value(), "PICT\\.");

    const Components refused[] = {
        { "a¥b" }, // iconv maps ¥ to 0x5C, which reads back as "\"
        { "a:b" },
        { "a\\b" },
        { ".." },
        { "dir", "." },
        { "a\xFF" }, // not UTF-8
        { "한국" }, // not in CP932
        { std::string(1025, 'x') },
    };
    // The flag is false here, so the trailing "." of { "dir", "." } is refused like any other ".".
    for (const Components &c : refused) {
        const auto encoded = encodeMemberName(c, false);
        ASSERT_FALSE(encoded) << c[0];
        // rfind(prefix, 0) returns 0 only when the message starts with the prefix; the rest
        // differs per case.
        EXPECT_EQ(encoded.error().message.rfind("Bad file name: ", 0), 0u);
    }
    // An encoding message joins the given UTF-8 components with "/", not with the stored
    // backslash.
    EXPECT_EQ(encodeMemberName({ "sub", "a¥b" }, false).error().message, "Bad file name: sub/a¥b");
}

} // namespace
} // namespace kesta::archive
