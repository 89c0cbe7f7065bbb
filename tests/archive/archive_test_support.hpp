// Helpers of the archive tests: temporary folders, files with set times under a fixed TZ, the
// clock that yields ArchiveID 0x12345678, and a builder for hand-made (often broken) archives.
#pragma once

#include "archive/archive_format.hpp"
#include "base/clock.hpp"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kesta::archive::test {

namespace fs = std::filesystem;

// Dates in these tests are local times of a zone without daylight saving.
inline void useFixedTimeZone()
{
    ::setenv("TZ", "JST-9", 1);
    ::tzset();
}

class TempDir
{
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "kesta-archive-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const fs::path &path() const { return m_path; }
    fs::path operator/(const fs::path &rel) const { return m_path / rel; }

private:
    fs::path m_path;
};

inline void writeFile(const fs::path &path, std::string_view bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::time_t localTime(int y, int mo, int d, int h, int mi, int s)
{
    std::tm tm {};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

inline void setMtime(const fs::path &path, std::time_t t)
{
    const timespec times[2] = { { t, 0 }, { t, 0 } };
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

inline std::time_t mtimeOf(const fs::path &path)
{
    struct stat st = {};
    ::stat(path.c_str(), &st);
    return st.st_mtim.tv_sec;
}

// 0x12345678 ms after 1899-12-30 00:00.
inline base::FixedClock goldenClock()
{
    return base::FixedClock({ 1900, 1, 2, 12, 50, 19, 896 });
}

// Pseudo-random bytes with a fixed seed (xorshift), incompressible for zlib.
inline std::string randomBytes(std::size_t n, std::uint64_t seed = 0x9E3779B97F4A7C15ull)
{
    std::string out(n, '\0');
    for (char &c : out) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        c = char(seed >> 24);
    }
    return out;
}

struct Block
{
    std::int32_t length = 0;
    std::uint32_t check = 0;
    std::string data;
};

// A raw block with its correct check value.
inline Block rawBlock(std::string data)
{
    return { -std::int32_t(data.size()), blockCheck(data.data(), data.size()), data };
}

// A compressed block with its correct check value.
inline Block zlibBlock(std::string stream)
{
    return { std::int32_t(stream.size()), blockCheck(stream.data(), stream.size()), stream };
}

// Builds archives field by field; offsets and totals are filled in by bytes() unless a test
// changes them afterwards in the returned bytes.
class ArchiveBuilder
{
public:
    ArchiveBuilder()
    {
        m_header.archiveFlags = kArchiveCompressed | kArchiveFinalSegment;
        m_header.archiveId = 0x12345678;
    }

    ArchiveHeader &header() { return m_header; }

    // A file member; size -1 means the sum of the blocks' shares as raw data would give.
    ArchiveBuilder &file(std::string name, std::vector<Block> blocks, std::int32_t size,
            std::uint32_t attributes = kAttrArchive, long double date = 45000.5L)
    {
        Entry e;
        e.entry.name = std::move(name);
        e.entry.size = size;
        e.entry.attributes = attributes;
        e.entry.date = date;
        e.entry.entryFlags = kEntryFile | kEntryLastPart;
        e.blocks = std::move(blocks);
        m_entries.push_back(std::move(e));
        return *this;
    }

    ArchiveBuilder &emptyFolder(std::string name)
    {
        Entry e;
        e.entry.name = std::move(name);
        e.entry.attributes = kAttrFolder;
        e.entry.date = 45000.5L;
        e.entry.entryFlags = kEntryEmptyFolder | kEntryLastPart;
        m_entries.push_back(std::move(e));
        return *this;
    }

    // The last entry, to break a field after the fact.
    FileEntry &last() { return m_entries.back().entry; }

    std::string bytes() const
    {
        ArchiveHeader h = m_header;
        std::string body;
        for (const Entry &src : m_entries) {
            FileEntry e = src.entry;
            std::string data;
            for (const Block &b : src.blocks) {
                std::uint8_t head[8];
                writeU32(head, std::uint32_t(b.length));
                writeU32(head + 4, b.check);
                data.append(reinterpret_cast<const char *>(head), 8);
                data += b.data;
            }
            e.entryOffset = std::int32_t(kHeaderSize + body.size());
            if (src.entry.stored == 0)
                e.stored = std::int32_t(data.size());
            if (e.segmentSize == 0)
                e.segmentSize = e.size;
            if (e.segmentStored == 0)
                e.segmentStored = e.stored;
            body += encodeEntry(e) + data;
            ++h.archiveFileCount;
            ++h.segmentFileCount;
            h.archiveSize += e.size;
            h.archiveStored += e.stored;
        }
        h.segmentSize = h.archiveSize;
        h.segmentStored = h.archiveStored;
        h.endOffset = std::uint32_t(kHeaderSize + body.size());
        const auto head = encodeHeader(h);
        return std::string(head.begin(), head.end()) + body;
    }

private:
    struct Entry
    {
        FileEntry entry;
        std::vector<Block> blocks;
    };
    ArchiveHeader m_header;
    std::vector<Entry> m_entries;
};

} // namespace kesta::archive::test
