// Byte layout of the archive container: the 273-byte archive header, the 45-byte entry header
// that precedes each member's name-dependent part, the 8-byte block header, and the block check
// value. All integers are little-endian; sizes and dates are 10-byte extended floats.
// An archive is: header, comment, then per member an entry header and its blocks, up to
// EndOffset. There is no central directory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kesta::archive {

constexpr std::uint32_t kSignature = 0x1238;
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderSize = 273; // without the comment
constexpr std::size_t kEntryFixedSize = 45; // without the name
constexpr std::size_t kEntryTailSize = 41; // the fixed fields after the name
constexpr std::size_t kBlockHeaderSize = 8;
constexpr std::uint32_t kDefaultBlockSize = 65536;
constexpr std::uint32_t kMinBlockSize = 1024;
constexpr std::uint32_t kMaxBlockSize = 1048576;
constexpr std::int32_t kMaxNameLength = 1024;
constexpr std::int64_t kMaxOffset = 0x7FFFFFFF; // sizes and offsets are signed 32-bit

// Header flags.
constexpr std::uint8_t kArchiveEncrypted = 0x01;
constexpr std::uint8_t kArchiveCompressed = 0x02;
constexpr std::uint8_t kArchiveSolid = 0x04;
constexpr std::uint8_t kArchiveReadOnly = 0x08;
constexpr std::uint8_t kArchiveFinalSegment = 0x10;

// Entry flags.
constexpr std::uint8_t kEntryFile = 0x01;
constexpr std::uint8_t kEntryEmptyFolder = 0x02;
constexpr std::uint8_t kEntryLastPart = 0x04;
constexpr std::uint8_t kEntryEncrypted = 0x08;

// Windows file-attribute bits as stored.
constexpr std::uint32_t kAttrReadOnly = 0x01;
constexpr std::uint32_t kAttrFolder = 0x10;
constexpr std::uint32_t kAttrArchive = 0x20;

// Largest compressed block a reader accepts: the writer's work buffer.
constexpr std::uint32_t workBufferSize(std::uint32_t blockSize)
{
    return blockSize + blockSize / 100;
}

struct ArchiveHeader
{
    std::uint32_t signature = kSignature;
    std::uint32_t version = kVersion;
    std::uint32_t archiveId = 0;
    std::uint32_t blockSize = kDefaultBlockSize;
    std::uint32_t endOffset = kHeaderSize;
    std::uint32_t segment = 1; // only the low 16 bits mean anything
    std::uint8_t archiveFlags = 0;
    std::int32_t archiveFileCount = 0;
    long double archiveSize = 0; // NaN when the stored value is not a number
    long double archiveStored = 0;
    std::int32_t segmentFileCount = 0;
    long double segmentSize = 0;
    long double segmentStored = 0;
    std::int32_t commentLength = 0;
    // UserData and Reserved are written as zeros and ignored on reading.
};

std::array<std::uint8_t, kHeaderSize> encodeHeader(const ArchiveHeader &header);
// Decodes kHeaderSize bytes; checks nothing.
ArchiveHeader decodeHeader(const std::uint8_t *bytes);

struct FileEntry
{
    std::string name; // CP932, "\" between components
    long double date = 0; // day serial, local time; NaN when the stored value is not a number
    std::uint32_t attributes = 0;
    std::uint16_t segment = 1;
    std::int32_t entryOffset = 0;
    std::int32_t dataOffset = 0;
    std::uint8_t entryFlags = 0;
    std::int32_t size = 0;
    std::int32_t stored = 0;
    std::int32_t segmentSize = 0;
    std::int32_t segmentStored = 0;

    bool isEmptyFolder() const { return (entryFlags & kEntryEmptyFolder) != 0; }
    std::size_t encodedSize() const { return kEntryFixedSize + name.size(); }
};

std::string encodeEntry(const FileEntry &entry);
// Decodes the kEntryTailSize bytes that follow the name.
FileEntry decodeEntry(std::string name, const std::uint8_t *tail);

// The block check value: a CRC-32 variant whose table word for index i is read at *byte*
// offset i of the standard table viewed as 1,024 little-endian bytes. Stored archives rely on
// this; it is not the standard CRC-32.
std::uint32_t blockCheck(const void *data, std::size_t size);
// The check values of two blocks, as two blockCheck calls give them, in about half the time of
// those: a reader with two blocks at hand runs both at once.
std::array<std::uint32_t, 2> blockCheckPair(
        const void *first, std::size_t firstSize, const void *second, std::size_t secondSize);

// Progress in percent, 0 when there is nothing to do; a file that grew while it was packed
// does not take it past 100.
inline int percentDone(std::int64_t done, std::int64_t total)
{
    if (total <= 0 || done <= 0)
        return 0;
    return done >= total ? 100 : int((done * 100 + total / 2) / total);
}

// Little-endian helpers shared by the reader and the writer.
inline std::uint32_t readU32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
            | std::uint32_t(p[3]) << 24;
}
inline std::int32_t readI32(const std::uint8_t *p)
{
    return static_cast<std::int32_t>(readU32(p));
}
inline void writeU32(std::uint8_t *p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

} // namespace kesta::archive
