// Tagged-item streams: writer, reader and the bounded view over one item's data.
#include "base/tagged_stream.hpp"

#include "base/ext80.hpp"

#include <string>
#include <utility>

namespace kesta::base {

namespace {

// Writes the low `size` bytes of v, least significant first, and drops higher bits; v = 0x1234
// with size 2 gives the bytes 0x34, 0x12.
void appendLittleEndian(std::string &out, std::uint64_t v, int size)
{
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Shifts the bytes in from the highest down, so 0x34, 0x12 read back as 0x1234; pos + size must
// lie within bytes, as nothing here checks it.
std::uint64_t readLittleEndian(std::string_view bytes, std::size_t pos, int size)
{
    std::uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[pos + static_cast<std::size_t>(i)]);
    return v;
}

} // namespace

ItemData &ItemData::u8(std::uint8_t v)
{
    appendLittleEndian(m_data, v, 1);
    return *this;
}

ItemData &ItemData::u16(std::uint16_t v)
{
    appendLittleEndian(m_data, v, 2);
    return *this;
}

ItemData &ItemData::i16(std::int16_t v)
{
    // The cast keeps the two's-complement bit pattern, so -1 is written as FF FF; i32 does the
    // same in four bytes.
    appendLittleEndian(m_data, static_cast<std::uint16_t>(v), 2);
    return *this;
}

ItemData &ItemData::u32(std::uint32_t v)
{
    appendLittleEndian(m_data, v, 4);
    return *this;
}

ItemData &ItemData::i32(std::int32_t v)
{
    appendLittleEndian(m_data, static_cast<std::uint32_t>(v), 4);
    return *this;
}

ItemData &ItemData::ext80(long double v)
{
    // The encoded bytes are appended in the order encodeExt80 gives them; ItemView::ext80 reads 10
    // bytes back.
    const Ext80 bytes = encodeExt80(v);
    m_data.append(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    return *this;
}

ItemData &ItemData::text16(std::string_view cp932)
{
    // A text over 65,535 bytes cannot be described; it makes the item too long for
    // TaggedWriter::add, which refuses it.
    appendLittleEndian(m_data, static_cast<std::uint16_t>(cp932.size()), 2);
    m_data.append(cp932);
    return *this;
}

ItemData &ItemData::bytes(std::string_view raw)
{
    m_data.append(raw);
    return *this;
}

TaggedWriter::TaggedWriter(Kind kind) : m_kind(kind)
{
    if (m_kind == Kind::File) {
        // The opening item 9 with length 0 is the four bytes 09 00 00 00; a file-mode TaggedReader
        // skips these four bytes without checking them.
        appendLittleEndian(m_bytes, kTagFileStart, 2);
        appendLittleEndian(m_bytes, 0, 2);
    }
}

Status TaggedWriter::add(std::uint16_t tag, std::string_view data)
{
    // A size that does not fit 16 bits is refused by addDeclared before the cast matters.
    return addDeclared(tag, static_cast<std::uint16_t>(data.size()), data);
}

Status TaggedWriter::addDeclared(std::uint16_t tag, std::uint16_t declaredLength,
                                 std::string_view data)
{
    // The check comes before anything is appended, so a refused item leaves the stream unchanged;
    // 65,536 data bytes fail. declaredLength is written as given, even when it differs from the
    // data size.
    if (data.size() > kMaxItemData)
        return Error{"item " + std::to_string(tag) + ": " + std::to_string(data.size())
                     + " data bytes, more than an item holds"};
    appendLittleEndian(m_bytes, tag, 2);
    appendLittleEndian(m_bytes, declaredLength, 2);
    m_bytes.append(data);
    return {};
}

std::string TaggedWriter::finish() const &
{
    // Finishes a copy, so this writer keeps its bytes and can take more items and be finished
    // again.
    return TaggedWriter(*this).finish();
}

std::string TaggedWriter::finish() &&
{
    // The bytes are moved out, so the string left in the writer is valid but unspecified.
    std::string bytes = std::move(m_bytes);
    if (m_kind == Kind::File) {
        appendLittleEndian(bytes, kTagFileEnd, 2);
        appendLittleEndian(bytes, 0, 2);
    }
    return bytes;
}

TaggedReader::TaggedReader(std::string_view bytes, Kind kind) : m_bytes(bytes), m_kind(kind)
{
    if (m_kind == Kind::File) {
        // Under four bytes there is no room for item 9, so the stream is damaged from the start;
        // otherwise the first four bytes are skipped whatever tag they hold.
        if (m_bytes.size() < 4)
            m_damaged = true;
        else
            m_pos = 4;
    }
}

void TaggedReader::setFixedSize(std::uint16_t tag, std::uint16_t size)
{
    // Setting the same tag again replaces its size instead of adding a second entry.
    for (auto &entry : m_fixedSizes) {
        if (entry.first == tag) {
            entry.second = size;
            return;
        }
    }
    m_fixedSizes.emplace_back(tag, size);
}

std::optional<TaggedItem> TaggedReader::next()
{
    // Bytes that end exactly on an item boundary end the stream without damage, so in file mode a
    // missing item 10 leaves finished() false but damaged() false too.
    if (m_damaged || m_finished || m_pos == m_bytes.size())
        return std::nullopt;
    // One to three trailing bytes cannot hold a header; the stream is damaged and m_pos stays on
    // them.
    if (m_bytes.size() - m_pos < 4) {
        m_damaged = true;
        return std::nullopt;
    }
    TaggedItem item;
    item.tag = static_cast<std::uint16_t>(readLittleEndian(m_bytes, m_pos, 2));
    std::size_t length = readLittleEndian(m_bytes, m_pos + 2, 2);
    // A fixed size overrides the length field; once 570 is set to 18, an item 570 that declares 16
    // is read as 18 bytes.
    for (const auto &[tag, size] : m_fixedSizes) {
        if (tag == item.tag)
            length = size;
    }
    // m_pos never passes the end, so this subtraction cannot wrap. On damage m_pos is not
    // advanced, so position() names this item's header.
    if (m_bytes.size() - m_pos - 4 < length) {
        m_damaged = true;
        return std::nullopt;
    }
    item.data = m_bytes.substr(m_pos + 4, length);
    m_pos += 4 + length;
    // Item 10's data is consumed but not returned, and m_finished makes every later call return
    // nullopt; in Blob mode tag 10 is an ordinary item.
    if (m_kind == Kind::File && item.tag == kTagFileEnd) {
        m_finished = true;
        return std::nullopt;
    }
    return item;
}

std::optional<long double> ItemView::ext80()
{
    // Fewer than 10 bytes left fails inside bytes(); a bad encoding fails here instead, with the
    // 10 bytes already consumed.
    const auto raw = bytes(10);
    if (!raw)
        return std::nullopt;
    const auto value = decodeExt80(reinterpret_cast<const std::uint8_t *>(raw->data()));
    if (!value)
        m_failed = true;
    return value;
}

std::optional<std::string_view> ItemView::text16()
{
    // If the length reads but the text does not fit (length 5 with 3 bytes left), the position
    // goes back to before the length, while the view stays failed.
    const std::size_t start = m_pos;
    const auto length = u16();
    if (!length)
        return std::nullopt;
    const auto text = bytes(*length);
    if (!text)
        m_pos = start;
    return text;
}

std::optional<std::string_view> ItemView::bytes(std::size_t n)
{
    // Once failed, every read fails, bytes(0) included.
    if (m_failed || remaining() < n) {
        m_failed = true;
        return std::nullopt;
    }
    const std::string_view part = m_data.substr(m_pos, n);
    m_pos += n;
    return part;
}

} // namespace kesta::base
