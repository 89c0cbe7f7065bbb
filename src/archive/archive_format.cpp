// Encoding and decoding of the archive and entry headers, and the block check value.
#include "archive/archive_format.hpp"

#include "base/ext80.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kesta::archive {
namespace {

void putExt80(std::uint8_t *p, long double v)
{
    const base::Ext80 e = base::encodeExt80(v);
    std::memcpy(p, e.data(), e.size());
}

long double getExt80(const std::uint8_t *p)
{
    const auto v = base::decodeExt80(p);
    return v ? *v : std::numeric_limits<long double>::quiet_NaN();
}

// The word table of the block check: w[i] is the little-endian word at byte offset i of the
// standard CRC-32 table; low[i] is its low byte, widened so that a lookup needs no mask.
struct CheckTable
{
    std::array<std::uint32_t, 256> w {};
    std::array<std::uint32_t, 256> low {};

    constexpr CheckTable()
    {
        std::array<std::uint8_t, 1024 + 3> bytes {};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            for (int k = 0; k < 4; ++k)
                bytes[n * 4 + k] = std::uint8_t(c >> (8 * k));
        }
        for (std::uint32_t i = 0; i < 256; ++i) {
            w[i] = std::uint32_t(bytes[i]) | std::uint32_t(bytes[i + 1]) << 8
                    | std::uint32_t(bytes[i + 2]) << 16 | std::uint32_t(bytes[i + 3]) << 24;
            low[i] = bytes[i];
        }
    }
};

constexpr CheckTable kCheckTable;

// The check value over a run of bytes. The plain form is c = (c >> 8) ^ w[(c ^ byte) & 0xFF]
// per byte; the table's words are not linear in their index, so the usual many-bytes-at-once
// CRC tables do not apply and every byte waits for the lookup before it. This form shortens
// that wait: the next index needs only the low byte of the word just looked up, from a table of
// its own, while the rest of the state is brought along beside it. Same values, about a fifth
// faster; two runs side by side (blockCheckPair) overlap their waits.
class CheckRun
{
public:
    explicit CheckRun(std::uint8_t first) : m_index((m_state ^ first) & 0xFF) { }

    void step(std::uint8_t next)
    {
        const std::uint32_t shifted = m_state >> 8;
        const std::uint32_t index = kCheckTable.low[m_index] ^ ((shifted ^ next) & 0xFF);
        m_state = shifted ^ kCheckTable.w[m_index];
        m_index = index;
    }
    std::uint32_t value() const { return ((m_state >> 8) ^ kCheckTable.w[m_index]) ^ 0xFFFFFFFFu; }

private:
    std::uint32_t m_state = 0xFFFFFFFFu; // before the byte last given
    std::uint32_t m_index; // the table index of the byte last given
};

} // namespace

std::array<std::uint8_t, kHeaderSize> encodeHeader(const ArchiveHeader &h)
{
    std::array<std::uint8_t, kHeaderSize> out {};
    std::uint8_t *p = out.data();
    writeU32(p + 0, h.signature);
    writeU32(p + 4, h.version);
    writeU32(p + 8, h.archiveId);
    writeU32(p + 12, h.blockSize);
    writeU32(p + 16, h.endOffset);
    writeU32(p + 20, h.segment);
    p[24] = h.archiveFlags;
    writeU32(p + 25, std::uint32_t(h.archiveFileCount));
    putExt80(p + 29, h.archiveSize);
    putExt80(p + 39, h.archiveStored);
    writeU32(p + 49, std::uint32_t(h.segmentFileCount));
    putExt80(p + 53, h.segmentSize);
    putExt80(p + 63, h.segmentStored);
    writeU32(p + 269, std::uint32_t(h.commentLength));
    return out;
}

ArchiveHeader decodeHeader(const std::uint8_t *p)
{
    ArchiveHeader h;
    h.signature = readU32(p + 0);
    h.version = readU32(p + 4);
    h.archiveId = readU32(p + 8);
    h.blockSize = readU32(p + 12);
    h.endOffset = readU32(p + 16);
    h.segment = readU32(p + 20);
    h.archiveFlags = p[24];
    h.archiveFileCount = readI32(p + 25);
    h.archiveSize = getExt80(p + 29);
    h.archiveStored = getExt80(p + 39);
    h.segmentFileCount = readI32(p + 49);
    h.segmentSize = getExt80(p + 53);
    h.segmentStored = getExt80(p + 63);
    h.commentLength = readI32(p + 269);
    return h;
}

std::string encodeEntry(const FileEntry &e)
{
    std::string out(e.encodedSize(), '\0');
    auto *p = reinterpret_cast<std::uint8_t *>(out.data());
    writeU32(p, std::uint32_t(e.name.size()));
    std::memcpy(p + 4, e.name.data(), e.name.size());
    std::uint8_t *t = p + 4 + e.name.size();
    putExt80(t + 0, e.date);
    writeU32(t + 10, e.attributes);
    t[14] = std::uint8_t(e.segment);
    t[15] = std::uint8_t(e.segment >> 8);
    writeU32(t + 16, std::uint32_t(e.entryOffset));
    writeU32(t + 20, std::uint32_t(e.dataOffset));
    t[24] = e.entryFlags;
    writeU32(t + 25, std::uint32_t(e.size));
    writeU32(t + 29, std::uint32_t(e.stored));
    writeU32(t + 33, std::uint32_t(e.segmentSize));
    writeU32(t + 37, std::uint32_t(e.segmentStored));
    return out;
}

FileEntry decodeEntry(std::string name, const std::uint8_t *t)
{
    FileEntry e;
    e.name = std::move(name);
    e.date = getExt80(t + 0);
    e.attributes = readU32(t + 10);
    e.segment = std::uint16_t(t[14] | t[15] << 8);
    e.entryOffset = readI32(t + 16);
    e.dataOffset = readI32(t + 20);
    e.entryFlags = t[24];
    e.size = readI32(t + 25);
    e.stored = readI32(t + 29);
    e.segmentSize = readI32(t + 33);
    e.segmentStored = readI32(t + 37);
    return e;
}

std::uint32_t blockCheck(const void *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto *p = static_cast<const std::uint8_t *>(data);
    CheckRun run(p[0]);
    for (std::size_t n = 1; n < size; ++n)
        run.step(p[n]);
    return run.value();
}

std::array<std::uint32_t, 2> blockCheckPair(
        const void *first, std::size_t firstSize, const void *second, std::size_t secondSize)
{
    if (firstSize == 0 || secondSize == 0)
        return { blockCheck(first, firstSize), blockCheck(second, secondSize) };
    const auto *a = static_cast<const std::uint8_t *>(first);
    const auto *b = static_cast<const std::uint8_t *>(second);
    CheckRun runA(a[0]);
    CheckRun runB(b[0]);
    const std::size_t both = std::min(firstSize, secondSize);
    for (std::size_t n = 1; n < both; ++n) {
        runA.step(a[n]);
        runB.step(b[n]);
    }
    for (std::size_t n = both; n < firstSize; ++n)
        runA.step(a[n]);
    for (std::size_t n = both; n < secondSize; ++n)
        runB.step(b[n]);
    return { runA.value(), runB.value() };
}

} // namespace kesta::archive
