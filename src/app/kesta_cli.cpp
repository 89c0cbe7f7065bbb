// The kesta command line: verb table and dispatch.
#include "app/kesta_cli.hpp"

#include "app/archive_verbs.hpp"
#include "app/calc_verb.hpp"

#include <string_view>

namespace kesta::app {
namespace {

constexpr int kExitMisuse = 2;

struct Verb
{
    std::string_view name;
    std::string_view summary;
    int (*run)(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);
};

// Declared ahead because kVerbs takes their addresses, while runHelp itself walks kVerbs and so is
// defined after it.
int runHelp(const std::vector<std::string> &, std::ostream &out, std::ostream &);
int runVersion(const std::vector<std::string> &, std::ostream &out, std::ostream &);

constexpr Verb kVerbs[] = {
    {"help", "list the verbs", &runHelp},
    {"version", "print the version", &runVersion},
    {"pack", "DIR ARCHIVE: pack a folder into an archive", &runPack},
    {"unpack", "ARCHIVE DIR: unpack an archive into a new or empty folder", &runUnpack},
    {"list", "ARCHIVE: one line per entry (NAME SIZE STORED DATE)", &runList},
    {"calc", "[--today YYYY-MM-DD]: enter REF<TAB>INPUT[<TAB>FORMAT[<TAB>ROUNDCODE]] lines "
             "from stdin, print each cell", &runCalcVerb},
};

int runHelp(const std::vector<std::string> &, std::ostream &out, std::ostream &)
{
    out << "usage: kesta <verb> [arguments]\n\nverbs:\n";
    // Names are padded to 10 characters so that every summary starts in the same column; a name
    // must stay shorter than that, and version gets 3 spaces.
    for (const Verb &verb : kVerbs)
        out << "  " << verb.name << std::string(10 - verb.name.size(), ' ') << verb.summary
            << '\n';
    out << "\noptions:\n  --version  print the version\n";
    return 0;
}

int runVersion(const std::vector<std::string> &, std::ostream &out, std::ostream &)
{
    out << "kesta " << KESTA_VERSION << '\n';
    return 0;
}

void printUsage(std::ostream &err)
{
    err << "usage: kesta <verb> [arguments]   (kesta help lists the verbs)\n";
}

} // namespace

int runKesta(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    if (args.empty()) {
        printUsage(err);
        return kExitMisuse;
    }
    // --version is recognised only as the first argument and before the verb table, so kesta
    // --version and kesta version both print the version.
    if (args[0] == "--version")
        return runVersion(args, out, err);
    // The first verb whose name matches exactly runs with the arguments after the verb name; its
    // return value becomes the exit status.
    for (const Verb &verb : kVerbs) {
        if (args[0] == verb.name)
            return verb.run(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
    }
    // An unknown verb writes two lines on err and ends with 2.
    err << "kesta: unknown verb '" << args[0] << "'\n";
    printUsage(err);
    return kExitMisuse;
}

} // namespace kesta::app
