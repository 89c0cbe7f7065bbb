// Registry of the open documents of this run.
#include "shell/document_registry.hpp"

#include <algorithm>
#include <system_error>

namespace kesta::shell {
namespace fs = std::filesystem;

// Keeps the open documents as entries in creation order. add and setCaption store their paths
// through normalise, and findOpenDocument normalises the query too, so plain equality compares
// them. normalise makes a path absolute and weakly canonical, falling back on the path as given or
// its lexical normal form when a filesystem call fails.
fs::path DocumentRegistry::normalise(const fs::path &path)
{
    if (path.empty())
        return path;
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec)
        absolute = path;
    fs::path canonical = fs::weakly_canonical(absolute, ec);
    if (ec)
        canonical = absolute.lexically_normal();
    // A trailing separator would make "a/b/" differ from "a/b".
    if (!canonical.has_filename() && canonical.has_relative_path())
        canonical = canonical.parent_path();
    return canonical;
}

void DocumentRegistry::add(DocumentEntry entry)
{
    entry.caption = normalise(entry.caption);
    entry.workFolder = normalise(entry.workFolder);
    m_entries.push_back(std::move(entry));
}

void DocumentRegistry::remove(const void *handle)
{
    // Erases every entry with this handle, not just the first.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                            [handle](const DocumentEntry &e) { return e.handle == handle; }),
            m_entries.end());
}

void DocumentRegistry::setCaption(const void *handle, const fs::path &caption, bool recoveryMode)
{
    for (DocumentEntry &entry : m_entries) {
        if (entry.handle == handle) {
            entry.caption = normalise(caption);
            entry.recoveryMode = recoveryMode;
        }
    }
}

void *DocumentRegistry::findOpenDocument(const fs::path &path, FindBy by) const
{
    const fs::path wanted = normalise(path);
    // An empty query, or an empty stored path, never matches.
    if (wanted.empty())
        return nullptr;
    // Newest first, so when two entries share a path the latest window is returned.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (by == FindBy::Caption) {
            if (!it->recoveryMode && it->caption == wanted)
                return it->handle;
        } else if (it->workFolder == wanted) {
            return it->handle;
        }
    }
    return nullptr;
}

} // namespace kesta::shell
