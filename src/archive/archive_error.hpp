// Errors of the archive reader and writer: a kind mirroring the product's archive exception
// classes, the exact English text and the archive offset where the fault was found. The texts
// stay in the core; callers put their own Japanese message in front.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace kesta::archive {

enum class ArchiveErrorKind {
    Archiver, // archive-level faults: open, create, write, header, names, bounds
    BadCrc, // a block's check value differs
    Uncompress, // a block does not inflate to exactly its share
    Compress, // the codec refused to deflate a block
};

struct ArchiveError
{
    ArchiveErrorKind kind = ArchiveErrorKind::Archiver;
    std::string message; // UTF-8, one of the texts below
    std::int64_t offset = -1; // archive offset of the entry or block at fault; -1 when none
};

class [[nodiscard]] ArchiveStatus
{
public:
    ArchiveStatus() = default;
    ArchiveStatus(ArchiveError error) : m_failed(true), m_error(std::move(error)) { }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const ArchiveError &error() const { return m_error; }

private:
    bool m_failed = false;
    ArchiveError m_error;
};

template <class T> class [[nodiscard]] ArchiveResult
{
public:
    ArchiveResult(T value) : m_data(std::in_place_index<0>, std::move(value)) { }
    ArchiveResult(ArchiveError error) : m_data(std::in_place_index<1>, std::move(error)) { }

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }
    T &value() { return std::get<0>(m_data); }
    const T &value() const { return std::get<0>(m_data); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }
    const ArchiveError &error() const { return std::get<1>(m_data); }

private:
    std::variant<T, ArchiveError> m_data;
};

// The English texts, with %s filled in where the text has one.
namespace texts {
std::string needsFileName(); // "Archiver" needs property "FileName"
std::string needsExtractPath();
std::string canNotOpen(std::string_view what);
std::string canNotCreate(std::string_view what);
std::string canNotWrite(std::string_view what);
std::string badSignature(std::string_view fileName);
std::string unknownVersion();
std::string unsupported(std::string_view what); // "encrypted", "solid", "segmented"
std::string damaged();
std::string badFileName(std::string_view name);
std::string badCrc();
std::string uncompressFailed();
std::string compressFailed();
std::string tooLarge(std::string_view what);
std::string busy(std::string_view component);
} // namespace texts

// Shorthands that build an error at the point of detection.
ArchiveError archiveError(std::string message, std::int64_t offset = -1);
ArchiveError damagedAt(std::int64_t offset);

} // namespace kesta::archive
