// Finding an open document by its path or its work folder.
#include "shell/document_registry.hpp"

#include "shell/temp_folder.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace kesta::shell {
namespace {
namespace fs = std::filesystem;
using FindBy = DocumentRegistry::FindBy;
using test::TempFolder;

// SetUp makes docs/EST.KSD and a directory link "link" to docs, so paths can be tried through a
// link; the three ints are never read, and only their addresses serve as distinct document
// handles.
class DocumentRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::writeFile(m_root / "docs" / "EST.KSD", "x");
        fs::create_directory_symlink(m_root / "docs", m_root / "link");
    }
    TempFolder m_root;
    int m_first = 0;
    int m_second = 0;
    int m_recovered = 0;
};

TEST_F(DocumentRegistryTest, FindsByCanonicalPathLastCreatedFirst)
{
    DocumentRegistry registry;
    // Each entry holds a caption path, a work folder, a recovery flag and a handle; the first two
    // entries share one caption, so a lookup must pick between them.
    registry.add({ m_root / "docs" / "EST.KSD", m_root / "EXTRACT" / "EST1.FDR", false, &m_first });
    registry.add(
            { m_root / "docs" / "EST.KSD", m_root / "EXTRACT" / "EST2.FDR", false, &m_second });
    registry.add(
            { m_root / "docs" / "NEW.KSD", m_root / "EXTRACT" / "NEW3.FDR", true, &m_recovered });

    // With two entries on EST.KSD the later one wins. The link and ".." forms resolve to the same
    // file, and a name differing only in case finds nothing. The recovery entry is not found by
    // caption, and a trailing slash on a work folder still matches. A work folder is never matched
    // as a caption, and an empty path finds nothing.
    const struct
    {
        const char *name;
        fs::path path;
        FindBy by;
        void *expected;
    } cases[] = {
        { "last created first", m_root / "docs" / "EST.KSD", FindBy::Caption, &m_second },
        { "through a link", m_root / "link" / "EST.KSD", FindBy::Caption, &m_second },
        { "with dot-dot", m_root / "docs" / ".." / "docs" / "EST.KSD", FindBy::Caption, &m_second },
        { "case matters", m_root / "docs" / "est.ksd", FindBy::Caption, nullptr },
        { "recovery mode skipped by caption", m_root / "docs" / "NEW.KSD", FindBy::Caption,
                nullptr },
        { "work folder", m_root / "EXTRACT" / "EST1.FDR", FindBy::WorkFolder, &m_first },
        { "work folder with trailing slash", m_root / "EXTRACT" / "NEW3.FDR" / "",
                FindBy::WorkFolder, &m_recovered },
        { "work folder is not a caption", m_root / "EXTRACT" / "EST1.FDR", FindBy::Caption,
                nullptr },
        { "empty path", fs::path(), FindBy::Caption, nullptr },
    };
    for (const auto &c : cases) {
        // The trace names the failing case, since all cases run inside one test.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(registry.findOpenDocument(c.path, c.by), c.expected);
    }
}

TEST_F(DocumentRegistryTest, RelativePathsAreMadeAbsolute)
{
    DocumentRegistry registry;
    registry.add({ m_root / "docs" / "EST.KSD", m_root / "EXTRACT" / "EST1.FDR", false, &m_first });
    const fs::path cwd = fs::current_path();
    // The relative "EST.KSD" is resolved against the current folder at call time, so the folder is
    // changed just around the call and restored before the check can fail.
    fs::current_path(m_root / "docs");
    void *found = registry.findOpenDocument("EST.KSD", FindBy::Caption);
    fs::current_path(cwd);
    EXPECT_EQ(found, &m_first);
}

TEST_F(DocumentRegistryTest, RemoveAndRename)
{
    DocumentRegistry registry;
    registry.add({ m_root / "docs" / "EST.KSD", m_root / "EXTRACT" / "EST1.FDR", false, &m_first });
    registry.add(
            { m_root / "docs" / "EST.KSD", m_root / "EXTRACT" / "EST2.FDR", false, &m_second });
    // Removing the later duplicate makes the earlier entry the match again.
    registry.remove(&m_second);
    EXPECT_EQ(registry.findOpenDocument(m_root / "docs" / "EST.KSD", FindBy::Caption), &m_first);

    registry.add(
            { m_root / "docs" / "NEW.KSD", m_root / "EXTRACT" / "NEW3.FDR", true, &m_recovered });
    // After setCaption, the entry that was skipped by caption as a recovery document is found
    // under its new caption.
    registry.setCaption(&m_recovered, m_root / "docs" / "SAVED.KSD");
    EXPECT_EQ(registry.findOpenDocument(m_root / "docs" / "SAVED.KSD", FindBy::Caption),
            &m_recovered);
    registry.remove(&m_first);
    EXPECT_EQ(registry.findOpenDocument(m_root / "docs" / "EST.KSD", FindBy::Caption), nullptr);
    // Only the recovery entry is left after both removals.
    EXPECT_EQ(registry.entries().size(), 1u);
}

} // namespace
} // namespace kesta::shell
