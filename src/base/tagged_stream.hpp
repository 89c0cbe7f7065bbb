// Tagged-item streams: each item is a 16-bit tag, a 16-bit length and that many data bytes,
// little-endian. Files start with item 9 and end with item 10, both empty; blobs have neither.
// Sheet files, SYSENV.KSV, definition files, undo files and record blobs are such streams.
#pragma once

#include "base/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kesta::base {

constexpr std::uint16_t kTagFileStart = 9;
constexpr std::uint16_t kTagFileEnd = 10;
constexpr std::size_t kMaxItemData = 65535;

// Builds the data of one item: little-endian integers, ext80 values and CP932 texts.
class ItemData
{
public:
    ItemData &u8(std::uint8_t v);
    ItemData &u16(std::uint16_t v);
    ItemData &i16(std::int16_t v);
    ItemData &u32(std::uint32_t v);
    ItemData &i32(std::int32_t v);
    ItemData &ext80(long double v);
    ItemData &text16(std::string_view cp932); // 16-bit byte count, then the bytes
    ItemData &bytes(std::string_view raw);
    const std::string &data() const { return m_data; }

private:
    std::string m_data;
};

// Writes a stream. A file stream starts with item 9 at construction and gets item 10 from
// finish(); a blob stream has neither. Items with more than 65,535 data bytes are refused
// and leave the stream unchanged.
class TaggedWriter
{
public:
    enum class Kind { File, Blob };
    explicit TaggedWriter(Kind kind = Kind::File);

    Status add(std::uint16_t tag, std::string_view data);
    Status add(std::uint16_t tag, const ItemData &data) { return add(tag, data.data()); }
    // Writes an item whose length field says `declaredLength` whatever its data size, for the
    // one item a format miscounts (the sheet file's 570 declares 16 and carries 18); readers
    // use TaggedReader::setFixedSize for it.
    Status addDeclared(std::uint16_t tag, std::uint16_t declaredLength, std::string_view data);
    // Room for this many bytes in all, so that a large stream is not copied as it grows.
    void reserve(std::size_t bytes) { m_bytes.reserve(bytes); }
    // The finished bytes; a file stream gets its closing item 10 here. A writer finished as an
    // rvalue (std::move(writer).finish()) hands its bytes over without a copy.
    std::string finish() const &;
    std::string finish() &&;

private:
    Kind m_kind;
    std::string m_bytes;
};

struct TaggedItem
{
    std::uint16_t tag = 0;
    std::string_view data; // a view into the reader's bytes
};

// Reads a stream item by item. In file mode the first four bytes (item 9) are skipped and
// item 10 ends the stream. A header or data running past the end stops reading and sets
// damaged(); items delivered before stay valid. Unknown tags are the caller's to skip.
class TaggedReader
{
public:
    enum class Kind { File, Blob };
    explicit TaggedReader(std::string_view bytes, Kind kind = Kind::File);
    // Items are views into the bytes, so they must outlive the reader; a temporary cannot.
    explicit TaggedReader(std::string &&, Kind = Kind::File) = delete;
    explicit TaggedReader(const char *bytes, Kind kind = Kind::File)
        : TaggedReader(std::string_view(bytes), kind)
    {
    }

    // From now on items with this tag carry exactly `size` data bytes whatever their length
    // field says (the sheet file's item 570 declares 16 but carries 18).
    void setFixedSize(std::uint16_t tag, std::uint16_t size);

    // The next item, or nullopt at the end (item 10, end of bytes) or on damage.
    std::optional<TaggedItem> next();
    bool damaged() const { return m_damaged; }
    // Offset of the next item header; on damage, of the item that ran past the end.
    std::size_t position() const { return m_pos; }
    // True when item 10 was read (file mode).
    bool finished() const { return m_finished; }

private:
    std::string_view m_bytes;
    std::size_t m_pos = 0;
    Kind m_kind;
    bool m_damaged = false;
    bool m_finished = false;
    // Few tags have one (a sheet file: one), and every item looks here: a flat list.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> m_fixedSizes;
};

// A bounded view over one item's data. Every read checks what is left; a read past the end
// returns nullopt and marks the view failed, so a caller can read several fields and check
// ok() once. A failed view stays failed: later reads return nullopt too.
class ItemView
{
public:
    explicit ItemView(std::string_view data) : m_data(data) { }
    explicit ItemView(std::string &&) = delete;
    explicit ItemView(const char *data) : m_data(data) { }

    // Inline: a sheet file load reads some hundred thousand fields.
    std::optional<std::uint8_t> u8() { return integer<std::uint8_t>(); }
    std::optional<std::uint16_t> u16() { return integer<std::uint16_t>(); }
    std::optional<std::int16_t> i16() { return integer<std::int16_t>(); }
    std::optional<std::uint32_t> u32() { return integer<std::uint32_t>(); }
    std::optional<std::int32_t> i32() { return integer<std::int32_t>(); }
    // nullopt (and failed) also for NaN, infinities and invalid encodings.
    std::optional<long double> ext80();
    std::optional<std::string_view> text16();
    std::optional<std::string_view> bytes(std::size_t n);

    std::size_t remaining() const { return m_data.size() - m_pos; }
    bool ok() const { return !m_failed; }

private:
    // One little-endian integer unless the view has failed or too few bytes are left.
    template<class T>
    std::optional<T> integer()
    {
        if (m_failed || m_data.size() - m_pos < sizeof(T)) {
            m_failed = true;
            return std::nullopt;
        }
        std::uint64_t v = 0;
        for (std::size_t i = sizeof(T); i-- > 0;)
            v = (v << 8) | static_cast<unsigned char>(m_data[m_pos + i]);
        m_pos += sizeof(T);
        return static_cast<T>(v);
    }

    std::string_view m_data;
    std::size_t m_pos = 0;
    bool m_failed = false;
};

} // namespace kesta::base
