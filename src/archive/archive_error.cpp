// The English texts of the archive reader and writer.
#include "archive/archive_error.hpp"

namespace kesta::archive {
namespace texts {

std::string needsFileName()
{
    return "\"Archiver\" needs property \"FileName\"";
}

std::string needsExtractPath()
{
    return "I need a path for the extraction (property ExtractPath)";
}

std::string canNotOpen(std::string_view what)
{
    // The argument is appended after one space, unchanged: canNotOpen("x.arc") gives Can not open
    // x.arc.
    return "Can not open " + std::string(what);
}

std::string canNotCreate(std::string_view what)
{
    return "Can not create " + std::string(what);
}

std::string canNotWrite(std::string_view what)
{
    return "Can not write " + std::string(what);
}

std::string badSignature(std::string_view fileName)
{
    // The file name is wrapped in double quotes inside the text.
    return "Bad signature: file \"" + std::string(fileName) + "\" is not a valid archive";
}

std::string unknownVersion()
{
    return "Unknown version";
}

std::string unsupported(std::string_view what)
{
    return "Unsupported archive: " + std::string(what);
}

std::string damaged()
{
    return "Archive is truncated or damaged";
}

std::string badFileName(std::string_view name)
{
    return "Bad file name: " + std::string(name);
}

std::string badCrc()
{
    return "Bad CRC: data stored in the archive is corrupted";
}

std::string uncompressFailed()
{
    return "Could not uncompress Block";
}

std::string compressFailed()
{
    return "Could not compress Block";
}

std::string tooLarge(std::string_view what)
{
    return "File too large for the archive: " + std::string(what);
}

std::string busy(std::string_view component)
{
    // The component name goes between "Component " and the rest of the sentence, unquoted.
    return "Component " + std::string(component)
            + " is busy. Abort current operation and try again";
}

} // namespace texts

// Every error built here has kind Archiver; errors of the other kinds are not made by these
// shorthands.
ArchiveError archiveError(std::string message, std::int64_t offset)
{
    return ArchiveError { ArchiveErrorKind::Archiver, std::move(message), offset };
}

// Pairs the damaged text with the offset where the fault was seen, e.g. damagedAt(512) yields
// offset 512.
ArchiveError damagedAt(std::int64_t offset)
{
    return archiveError(texts::damaged(), offset);
}

} // namespace kesta::archive
