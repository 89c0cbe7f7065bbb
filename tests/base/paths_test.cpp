// Path helpers.
#include "base/paths.hpp"

#include <gtest/gtest.h>

namespace kesta::base {
namespace {

TEST(Paths, ExecutablePathIsThisTestProgram)
{
    const auto path = executablePath();
    EXPECT_TRUE(path.is_absolute());
    // The test binary must be named base_tests. equivalent() compares file identity with
    // /proc/self/exe, not the path text.
    EXPECT_EQ(path.filename(), "base_tests");
    EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));
}

TEST(Paths, ExtensionsCompareCaseBlind)
{
    struct Case
    {
        const char *path;
        const char *ext;
        bool expected;
    };
    // The match ignores case and a trailing slash, and only the last extension counts, so
    // ".ksd.bak" fails. A name that is nothing but the extension has no extension, and an empty
    // extension never matches.
    const Case cases[] = {
        {"/w/EXTRACT/book1.FDR", ".FDR", true},
        {"/w/EXTRACT/book1.fdr", ".FDR", true},
        {"/w/EXTRACT/book1.FdR/", ".FDR", true},
        {"book.ksd", ".KSD", true},
        {"book.ksd.bak", ".KSD", false},
        {"bookksd", ".KSD", false},
        {".FDR", ".FDR", false}, // a hidden file without a name in front
        {"/w/.FDR/", ".FDR", false},
        {"/", ".FDR", false},
        {"a.FDR", "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hasExtension(c.path, c.ext), c.expected) << c.path << " " << c.ext;
}

TEST(Paths, DirectChildIsComparedOnNormalisedAbsolutePaths)
{
    struct Case
    {
        const char *child;
        const char *folder;
        bool expected;
    };
    // Both paths are normalised first, covering ".", "..", doubled and trailing slashes. The child
    // must sit exactly one level below, so the folder itself, its parent and deeper paths fail,
    // and names compare with case.
    const Case cases[] = {
        {"/w/EXTRACT/a1.FDR", "/w/EXTRACT", true},
        {"/w/EXTRACT/a1.FDR/", "/w/EXTRACT/", true},
        {"/w/EXTRACT/./a1.FDR", "/w//EXTRACT", true},
        {"/w/EXTRACT/x/../a1.FDR", "/w/EXTRACT", true},
        {"/w/EXTRACT/a1.FDR/inner", "/w/EXTRACT", false},
        {"/w/EXTRACT/..", "/w/EXTRACT", false},
        {"/w/EXTRACT/../EXTRACT", "/w/EXTRACT", false}, // the folder itself
        {"/w/EXTRACT", "/w/EXTRACT", false},
        {"/w/EXTRACTED/a1.FDR", "/w/EXTRACT", false},
        {"/w/extract/a1.FDR", "/w/EXTRACT", false}, // folder names compare exactly
        {"/", "/", false},
        {"/a", "/", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isDirectChildOf(c.child, c.folder), c.expected) << c.child << " in " << c.folder;

    const auto here = std::filesystem::current_path();
    // A relative path is resolved against the current directory, so a bare file name is a direct
    // child of it.
    EXPECT_TRUE(isDirectChildOf("relative.FDR", here));
}

} // namespace
} // namespace kesta::base
