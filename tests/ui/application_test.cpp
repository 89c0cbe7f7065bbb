// Start arguments of KestaDsk.
#include "ui/application.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kesta::ui {
namespace {

// Builds a C-style argv so parseStartArguments sees what main would get: the program name goes in
// as argv[0], and each pointer points into this function's by-value copy of the strings, so the
// pointers stay valid only until the call returns.
StartArguments parse(std::vector<std::string> args)
{
    args.insert(args.begin(), "KestaDsk");
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    return parseStartArguments(static_cast<int>(argv.size()), argv.data());
}

TEST(StartArguments, RelativeDocumentBecomesAbsoluteAtOnce)
{
    const std::string cwd = std::filesystem::current_path().string();
    struct Case
    {
        std::vector<std::string> args;
        QStringList documents;
        bool quit;
    };
    // Relative paths become absolute against the current folder, with "." and ".." removed; the
    // "--geometry" line must yield only "/srv/A.KSD", and an unknown option yields no documents.
    const Case cases[] = {
        {{"EST.KSD"}, {QString::fromStdString(cwd + "/EST.KSD")}, false},
        {{"--quit-after-startup", "./data/../見積.KSD"},
         {QString::fromStdString(cwd + "/見積.KSD")}, true},
        {{"--geometry", "/srv/A.KSD", "/srv/B.KSD"}, {QStringLiteral("/srv/A.KSD")}, false},
        {{"--unknown"}, {}, false},
    };
    for (const Case &c : cases) {
        const StartArguments args = parse(c.args);
        // The first argument is streamed into failure messages to tell the cases apart.
        EXPECT_EQ(args.documents, c.documents) << c.args.front();
        EXPECT_EQ(args.quitAfterStartup, c.quit) << c.args.front();
    }
}

} // namespace
} // namespace kesta::ui
