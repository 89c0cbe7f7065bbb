// kesta calc as a user runs it: the acceptance table byte for byte (through the verb and through
// the program), misuse with an empty stdout, byte-order mark, CRLF and blank lines, the escapes
// of the output, input CP932 cannot hold, and cells printed in their final state.
#include "app/calc_verb.hpp"
#include "app/kesta_cli.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace kesta::app {
namespace {

using kesta::test::readFile;
using kesta::test::TempFolder;
using kesta::test::writeFile;

// The trailing slash lets fixture names be appended directly.
const std::string kFixtures = std::string(KESTA_FIXTURES) + "/calc/";

struct Outcome
{
    int status;
    std::string out;
    std::string err;
};

// The default arguments pin "today" to 2024-02-28, so date results are fixed. Passing args
// replaces them entirely, so misuse cases given {} run with no --today.
Outcome calc(const std::string &input, std::vector<std::string> args = {"--today", "2024-02-28"})
{
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = runCalc(args, in, out, err);
    return {status, out.str(), err.str()};
}

// Status 1 comes here with the full expected output and an empty stderr, so it is kept apart from
// misuse (status 2).
TEST(CalcVerb, AcceptanceTable)
{
    const Outcome r = calc(readFile(kFixtures + "01-acceptance.txt"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, readFile(kFixtures + "01-acceptance.expected"));
    EXPECT_EQ(r.err, "");
}

TEST(CalcVerb, AcceptanceTableThroughTheProgram)
{
    TempFolder dir;
    // The real program reads the fixture from stdin, and its stdout and stderr go to files. Its
    // bytes must match the in-process run.
    const std::string command = std::string(KESTA_PROGRAM) + " calc --today 2024-02-28 <"
            + kFixtures + "01-acceptance.txt >" + (dir / "out").string() + " 2>"
            + (dir / "err").string();
    // std::system returns a wait status, which WIFEXITED and WEXITSTATUS decode.
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    EXPECT_EQ(readFile(dir / "out"), readFile(kFixtures + "01-acceptance.expected"));
    EXPECT_EQ(readFile(dir / "err"), "");
}

TEST(CalcVerb, MisuseExitsTwoWithNothingOnStdout)
{
    struct Case
    {
        std::vector<std::string> args;
        std::string input;
        const char *err; // the start of the message
    };
    // A line over a megabyte long must be reported as misuse at its own line number.
    const std::string longLine = "A1\t" + std::string(1024 * 1024, 'x') + "\n";
    // Option errors come first: an unknown option, a missing value, impossible dates such as Feb
    // 30, a two-digit year, and Feb 29 in 2023 written with "=". Then come malformed addresses, a
    // bad fourth (rounding) field, and a third (format) field that is invalid UTF-8 or a 4-byte
    // sequence.
    const Case cases[] = {
            {{"--frobnicate"}, "A1\t1\n", "kesta calc: unknown option"},
            {{"--today"}, "A1\t1\n", "kesta calc: --today"},
            {{"--today", "2024-02-30"}, "A1\t1\n", "kesta calc: bad --today"},
            {{"--today", "24-02-28"}, "A1\t1\n", "kesta calc: bad --today"},
            {{"--today=2023-02-29"}, "A1\t1\n", "kesta calc: bad --today"},
            {{}, "A1\n", "kesta calc: line 1: "},
            {{}, "A1\t1\t\t0\tx\n", "kesta calc: line 1: "},
            {{}, "A1\t1\na1\t1\n", "kesta calc: line 2: "},
            {{}, "A0\t1\n", "kesta calc: line 1: "},
            {{}, "A01\t1\n", "kesta calc: line 1: "},
            {{}, "+A1\t1\n", "kesta calc: line 1: "},
            {{}, "BI1\t1\n", "kesta calc: line 1: "},
            {{}, "A1001\t1\n", "kesta calc: line 1: "},
            {{}, "A1\t1\t\t4\n", "kesta calc: line 1: "},
            {{}, "A1\t1\t\t128\n", "kesta calc: line 1: "},
            {{}, "A1\t1\t\t+1\n", "kesta calc: line 1: "},
            {{}, "A1\t1\t\t2.1\n", "kesta calc: line 1: "},
            {{}, "A1\t1\t\xff\n", "kesta calc: line 1: "},
            {{}, "A1\t1\t\xF0\x9F\x98\x80\n", "kesta calc: line 1: "},
            // Line numbers count every line, blank ones included; nothing is entered before.
            {{}, "A1\t1\n\nB2\t=A1\nZZ9\t3\n", "kesta calc: line 4: "},
            {{}, "A1\t1\n" + longLine, "kesta calc: line 2: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input.substr(0, 40));
        const Outcome r = calc(c.input, c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // Only the start of the message is fixed, so only a prefix is compared.
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    }
    // Through the verb table too.
    std::ostringstream out, err;
    // Dispatch through runKesta must keep status 2 and an empty stdout.
    EXPECT_EQ(runKesta({"calc", "--frobnicate"}, out, err), 2);
    EXPECT_EQ(out.str(), "");
}

TEST(CalcVerb, ByteOrderMarkCrlfAndBlankLines)
{
    // The byte-order mark, CRLF endings, blank lines, trailing empty fields and a missing final
    // newline are all accepted. The rounding code -11 turns 15 into 20.
    const Outcome r = calc("\xEF\xBB\xBF" "A1\t1\r\n\r\nA2\t=A1*2\r\n\nB1\tx\t\t\nB2\t15\t\t-11");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "A1\tnumber\t1\t1\n"
                     "A2\tformula-number\t2\t=A1*2\n"
                     "B1\ttext\tx\tx\n"
                     "B2\tnumber\t20\t15\n");
}

TEST(CalcVerb, EscapesBytesThatAreNotPlainText)
{
    const Outcome r = calc("A1\t=LEFTB(\"日本\",3)\n"
                           "A2\t=CHAR(9)&CHAR(127)&CHAR(128)\n"
                           "A3\ta\\b\n"
                           "A4\tｱｲ\n"
                           "A5\ta\rb\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // Output columns are address, kind, shown value and input. The 3-byte LEFTB keeps 日 plus only
    // the first byte of the next double-byte character, which is printed as an escape. Control
    // bytes and 0x80 are escaped, a backslash is doubled, half-width kana pass, and CR becomes
    // \x0D.
    EXPECT_EQ(r.out, "A1\tformula-text\t日\\x96\t=LEFTB(\"日本\",3)\n"
                     "A2\tformula-text\t\\x09\\x7F\\x80\t=CHAR(9)&CHAR(127)&CHAR(128)\n"
                     "A3\ttext\ta\\\\b\ta\\\\b\n"
                     "A4\ttext\tｱｲ\tｱｲ\n"
                     "A5\ttext\ta\\x0Db\ta\\x0Db\n");
    // On raw CP932 bytes, lone lead bytes are escaped, the space passes, and a valid double-byte
    // pair is converted.
    EXPECT_EQ(escapedUtf8(std::string("\x81\x20\xFD\x82\xA0", 5)), "\\x81 \\xFDあ");
}

TEST(CalcVerb, TextCp932CannotHoldIsRefused)
{
    // The euro sign and the invalid UTF-8 pair are both refused. A3 still computes, joining the
    // two refused cells as empty to give "-", and the run ends with status 1.
    const Outcome r = calc("A1\t€\nA2\t\xC3\x28\nA3\t=A1&A2&\"-\"\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "A1\trefused\t入力値に誤りがあります。\n"
                     "A2\trefused\t入力値に誤りがあります。\n"
                     "A3\tformula-text\t-\t=A1&A2&\"-\"\n");
}

TEST(CalcVerb, EveryLineShowsItsCellsFinalState)
{
    // Format and rounding code come with the input; an empty input clears the cell, and a
    // later line for the same cell changes what the earlier line prints.
    const Outcome r = calc("A1\t5\t0.00\nA2\t=A1/3\t0.000\t21\nA1\t\nB1\t7\nB2\t=B1\nB1\t8\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "A1\tempty\t\t\n"
                     "A2\tformula-number\t0.000\t=A1/3\n"
                     "A1\tempty\t\t\n"
                     "B1\tnumber\t8\t8\n"
                     "B2\tformula-number\t8\t=B1\n"
                     "B1\tnumber\t8\t8\n");
}

} // namespace
} // namespace kesta::app
