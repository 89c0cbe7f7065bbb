// Tagged-item streams: the bytes written, reading back, damage and the fixed-size item.
#include "base/tagged_stream.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kesta::base {
namespace {

// Writes a two-byte tag and a two-byte length, both little-endian, then the data as given. The
// length is not taken from the data, so tests can build headers that lie.
std::string item(std::uint16_t tag, std::uint16_t length, std::string_view data)
{
    std::string b;
    b += static_cast<char>(tag & 0xFF);
    b += static_cast<char>(tag >> 8);
    b += static_cast<char>(length & 0xFF);
    b += static_cast<char>(length >> 8);
    b += data;
    return b;
}

// Collects items until next() returns nullopt, which happens at the end item, at damage, or when a
// Blob runs out of bytes.
std::vector<TaggedItem> readAll(TaggedReader &reader)
{
    std::vector<TaggedItem> items;
    while (auto i = reader.next())
        items.push_back(*i);
    return items;
}

TEST(TaggedWriter, EmptyFileStreamIsStartAndEndItems)
{
    // A file stream is framed by a start item with tag 9 and an end item with tag 10, both
    // zero-length; a Blob writes neither, so an empty Blob is no bytes at all.
    EXPECT_EQ(TaggedWriter().finish(), std::string("\x09\x00\x00\x00\x0A\x00\x00\x00", 8));
    EXPECT_EQ(TaggedWriter(TaggedWriter::Kind::Blob).finish(), "");
}

TEST(TaggedWriter, ItemDataIsLittleEndian)
{
    ItemData d;
    // Each helper appends little-endian, and text16 puts a two-byte length before the text. The
    // data is 1 + 2 + 2 + 4 + 4 + (2 + 3) + 10 = 28 bytes, ending in the x87 form of 1.0.
    d.u8(0xAB).u16(0x1234).i16(-2).u32(0x89ABCDEF).i32(-1).text16("\x82\xA0" "a").ext80(1.0L);
    const std::string expected("\xAB" "\x34\x12" "\xFE\xFF" "\xEF\xCD\xAB\x89" "\xFF\xFF\xFF\xFF"
                               "\x03\x00\x82\xA0" "a"
                               "\x00\x00\x00\x00\x00\x00\x00\x80\xFF\x3F",
                               28);
    EXPECT_EQ(d.data(), expected);

    TaggedWriter writer(TaggedWriter::Kind::Blob);
    ASSERT_TRUE(writer.add(0x0102, d));
    EXPECT_EQ(writer.finish(), item(0x0102, 28, expected));
}

TEST(TaggedWriter, RefusesItemsOverTheLengthField)
{
    TaggedWriter writer;
    // An item of kMaxItemData bytes fits the length field; one byte more is refused with a
    // non-empty message. A refused add writes nothing, and finish() can be called again with the
    // same result.
    ASSERT_TRUE(writer.add(20, std::string(kMaxItemData, 'x')));
    const std::string before = writer.finish();
    const Status tooLong = writer.add(21, std::string(kMaxItemData + 1, 'y'));
    EXPECT_FALSE(tooLong);
    EXPECT_FALSE(tooLong.error().message.empty());
    // A text16 of 65,535 bytes needs 65,537 data bytes.
    EXPECT_FALSE(writer.add(22, ItemData().text16(std::string(kMaxItemData, 'z'))));
    EXPECT_EQ(writer.finish(), before);

    TaggedReader reader(before);
    const auto items = readAll(reader);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].tag, 20);
    EXPECT_EQ(items[0].data, std::string(kMaxItemData, 'x'));
    EXPECT_TRUE(reader.finished());
    EXPECT_FALSE(reader.damaged());
}

TEST(TaggedReader, ReadsWhatTheWriterWrote)
{
    TaggedWriter writer;
    ASSERT_TRUE(writer.add(100, ItemData().i32(-7).text16("name").ext80(-2.5L)));
    ASSERT_TRUE(writer.add(101, ""));
    ASSERT_TRUE(writer.add(9, "x")); // a 9 inside the stream is an ordinary item
    // Bytes after the end item are never read; reaching item 10 sets finished(), and the end item
    // itself is not returned.
    const std::string bytes = writer.finish() + "trailing bytes after item 10 are never read";

    TaggedReader reader(bytes);
    const auto items = readAll(reader);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(reader.finished());
    EXPECT_FALSE(reader.damaged());
    // ItemView reads fields in the order they were written. remaining() at 0 with ok() true shows
    // every byte was consumed without error.
    ItemView view(items[0].data);
    EXPECT_EQ(view.i32(), -7);
    EXPECT_EQ(view.text16(), "name");
    EXPECT_EQ(view.ext80(), -2.5L);
    EXPECT_EQ(view.remaining(), 0u);
    EXPECT_TRUE(view.ok());
    EXPECT_EQ(items[1].tag, 101);
    EXPECT_TRUE(items[1].data.empty());
    EXPECT_EQ(items[2].tag, 9);
}

TEST(TaggedReader, BlobHasNoStartOrEndItem)
{
    // In a Blob, tags 10 and 9 are ordinary items, and running out of bytes is a normal end,
    // neither damage nor finished().
    const std::string blob = item(10, 1, "a") + item(9, 0, "");
    TaggedReader reader(blob, TaggedReader::Kind::Blob);
    const auto items = readAll(reader);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].tag, 10);
    EXPECT_EQ(items[0].data, "a");
    EXPECT_FALSE(reader.damaged());
    EXPECT_FALSE(reader.finished());
}

TEST(TaggedReader, DamageStopsReadingAndKeepsEarlierItems)
{
    const std::string start = item(9, 0, "") + item(50, 3, "abc");
    struct Case
    {
        const char *what;
        std::string bytes;
    };
    // Each case adds one broken item after a good one. The good item is still returned, damage is
    // set, and position() stays at the start of the broken header.
    const Case cases[] = {
        {"truncated header", start + std::string("\x33\x00", 2)},
        {"truncated data", start + item(51, 5, "abc")},
        {"length past the end", start + item(51, 0xFFFF, "abcdef")},
        {"one byte of header", start + "\x0A"},
    };
    for (const Case &c : cases) {
        TaggedReader reader(c.bytes);
        const auto items = readAll(reader);
        EXPECT_TRUE(reader.damaged()) << c.what;
        EXPECT_FALSE(reader.finished()) << c.what;
        ASSERT_EQ(items.size(), 1u) << c.what;
        EXPECT_EQ(items[0].tag, 50);
        EXPECT_EQ(items[0].data, "abc");
        EXPECT_EQ(reader.position(), start.size()) << c.what;
        EXPECT_EQ(reader.next(), std::nullopt) << "damage is final";
    }
}

TEST(TaggedReader, FileShorterThanItsStartItemIsDamaged)
{
    // Zero to three bytes cannot hold the start item's four-byte header, so each counts as damage.
    for (std::size_t n = 0; n < 4; ++n) {
        TaggedReader reader(std::string_view("\x09\x00\x00\x00", n));
        EXPECT_EQ(reader.next(), std::nullopt);
        EXPECT_TRUE(reader.damaged()) << n;
    }
    // Four bytes and nothing after: an empty stream without its end item, not damage.
    TaggedReader reader(std::string_view("\x09\x00\x00\x00", 4));
    EXPECT_EQ(reader.next(), std::nullopt);
    EXPECT_FALSE(reader.damaged());
    EXPECT_FALSE(reader.finished());
}

TEST(TaggedReader, FixedSizeOverridesTheLengthField)
{
    // Item 570 says 16 bytes but carries 18.
    const std::string payload = "0123456789abcdefXY";
    const std::string bytes = item(9, 0, "") + item(570, 16, payload) + item(571, 1, "z")
            + item(10, 0, "");

    TaggedReader fixed(bytes);
    // Item 570 then takes 18 data bytes whatever its length field says, so reading goes on at item
    // 571 and reaches the end item.
    fixed.setFixedSize(570, 18);
    const auto items = readAll(fixed);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].data, payload);
    EXPECT_EQ(items[1].tag, 571);
    EXPECT_EQ(items[1].data, "z");
    EXPECT_TRUE(fixed.finished());

    // Trusting the length field reads "XY" as the next header and runs off the end.
    TaggedReader trusting(bytes);
    // "XY" plus the tag bytes of item 571 are read as a header whose length runs past the end, so
    // only the first item, cut to 16 bytes, survives.
    const auto misread = readAll(trusting);
    ASSERT_EQ(misread.size(), 1u);
    EXPECT_EQ(misread[0].data, payload.substr(0, 16));
    EXPECT_TRUE(trusting.damaged());

    // A fixed size larger than what is left is damage like any other.
    const std::string cut = item(9, 0, "") + item(570, 16, payload);
    TaggedReader shortFixed(cut);
    // Only 18 data bytes follow the header, so a fixed size of 20 runs past the end: the item is
    // not returned and the reader is damaged.
    shortFixed.setFixedSize(570, 20);
    EXPECT_EQ(shortFixed.next(), std::nullopt);
    EXPECT_TRUE(shortFixed.damaged());
}

TEST(ItemView, ReadsPastTheEndFailAndStayFailed)
{
    ItemView view(std::string_view("\x01\x02\x03", 3));
    EXPECT_EQ(view.u16(), 0x0201);
    // A read with too few bytes returns nullopt and marks the view as failed; every later read
    // then fails, even with bytes left.
    EXPECT_EQ(view.u16(), std::nullopt);
    EXPECT_FALSE(view.ok());
    EXPECT_EQ(view.u8(), std::nullopt) << "a byte is left, but the view has failed";

    ItemView text(std::string_view("\x05\x00" "abc", 5));
    // The text length says 5 while only 3 bytes follow.
    EXPECT_EQ(text.text16(), std::nullopt);
    EXPECT_FALSE(text.ok());

    // Exponent 0x7FFF with the top two significand bits set, the quiet NaN the ext80 test refuses,
    // is refused here too and fails the view.
    ItemView nan(std::string_view("\x00\x00\x00\x00\x00\x00\x00\xC0\xFF\x7F", 10));
    EXPECT_EQ(nan.ext80(), std::nullopt);
    EXPECT_FALSE(nan.ok());

    ItemView exact(std::string_view("\xFF\xFF\xFF\xFF" "ab", 6));
    EXPECT_EQ(exact.i32(), -1);
    // bytes(n) takes exactly n bytes; after everything is read, asking for zero bytes still
    // succeeds and the view stays ok.
    EXPECT_EQ(exact.bytes(2), "ab");
    EXPECT_EQ(exact.bytes(0), "");
    EXPECT_TRUE(exact.ok());
}

} // namespace
} // namespace kesta::base
