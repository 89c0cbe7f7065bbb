// The open documents of this run, in the order their windows were created, so that a path is
// never opened twice and a work folder can be traced to its window. Paths are kept canonical
// and absolute and compared exactly (file names on Linux are case-sensitive).
#pragma once

#include <filesystem>
#include <vector>

namespace kesta::shell {

struct DocumentEntry
{
    std::filesystem::path caption; // the document path the window shows
    std::filesystem::path workFolder;
    bool recoveryMode = false; // opened from a recovered work folder
    void *handle = nullptr; // the caller's window, opaque here
};

class DocumentRegistry
{
public:
    enum class FindBy { Caption, WorkFolder };

    // Appends an entry (its paths made canonical and absolute).
    void add(DocumentEntry entry);
    // Removes the entry of a handle; nothing when unknown.
    void remove(const void *handle);
    // After "save as": the new document path of a handle and its recovery mode.
    void setCaption(
            const void *handle, const std::filesystem::path &caption, bool recoveryMode = false);

    // Looks from the last created entry to the first. By caption, entries in recovery mode
    // are skipped. The handle found, or nullptr.
    void *findOpenDocument(const std::filesystem::path &path, FindBy by) const;

    const std::vector<DocumentEntry> &entries() const { return m_entries; }

    // Canonical absolute form used for comparison (weakly_canonical: the path need not exist).
    static std::filesystem::path normalise(const std::filesystem::path &path);

private:
    std::vector<DocumentEntry> m_entries;
};

} // namespace kesta::shell
