// kesta's command line: verbs, version and the misuse exit status.
#include "app/kesta_cli.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <sys/wait.h>

namespace kesta::app {
namespace {

struct Outcome
{
    int status;
    std::string out;
    std::string err;
};

// Runs the verb table in-process with captured streams.
Outcome run(std::vector<std::string> args)
{
    std::ostringstream out, err;
    const int status = runKesta(args, out, err);
    return {status, out.str(), err.str()};
}

TEST(KestaCli, ExitStatusesAndOutput)
{
    struct Case
    {
        std::vector<std::string> args;
        int status;
        const char *outContains; // in stdout
        const char *errContains; // in stderr
    };
    // "--version" is exact, and "help" mentions "version". No arguments or an unknown verb is
    // misuse, with the usage on stderr. An empty "Contains" string is found at offset 0, so it
    // always matches.
    const Case cases[] = {
        {{"--version"}, 0, "kesta 0.1.0\n", ""},
        {{"help"}, 0, "version", ""},
        {{}, 2, "", "usage: kesta"},
        {{"frobnicate"}, 2, "", "usage: kesta"},
    };
    for (const Case &c : cases) {
        const Outcome r = run(c.args);
        const std::string label = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.status, c.status) << label;
        EXPECT_NE(r.out.find(c.outContains), std::string::npos) << label << ": " << r.out;
        EXPECT_NE(r.err.find(c.errContains), std::string::npos) << label << ": " << r.err;
        // Misuse must also leave stdout empty.
        if (c.status == 2) {
            EXPECT_TRUE(r.out.empty()) << label;
        }
    }
    EXPECT_EQ(run({"--version"}).out, "kesta 0.1.0\n");
}

TEST(KestaCli, TheProgramExitsWithTheSameStatus)
{
    // Each argument string is appended to the program path with its leading space; "" runs with no
    // arguments at all.
    const std::array<std::pair<const char *, int>, 3> cases { {
            {" --version", 0}, {"", 2}, {" nosuchverb", 2} } };
    for (const auto &[args, expected] : cases) {
        // Output is discarded; only the real exit status is compared with the in-process results.
        const std::string command = std::string(KESTA_PROGRAM) + args + " >/dev/null 2>&1";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << args;
        EXPECT_EQ(WEXITSTATUS(raw), expected) << args;
    }
}

} // namespace
} // namespace kesta::app
