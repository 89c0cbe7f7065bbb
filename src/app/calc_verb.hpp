// kesta calc: cells typed from a shell. Reads lines REF<TAB>INPUT[<TAB>FORMAT[<TAB>ROUNDCODE]]
// (UTF-8), enters them in order into one free-form sheet as the in-place editor would, runs the
// full recalculation and prints one line per input line with its cell's final state:
// REF<TAB>KIND<TAB>SHOWN<TAB>ENTERED, or REF<TAB>refused<TAB>MESSAGE. Every line is checked
// before anything is entered; misuse prints nothing on stdout.
// Exit status: 0 all accepted, 1 some line refused, 2 misuse.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kesta::app {

// kesta calc [--today YYYY-MM-DD] reading the lines from `in`. --today fixes the clock at
// 00:00:00 of that day; otherwise the system clock is used.
int runCalc(const std::vector<std::string> &args, std::istream &in, std::ostream &out,
            std::ostream &err);

// The verb as kesta dispatches it: the lines come from standard input.
int runCalcVerb(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

// CP932 text as the output shows it: UTF-8, with control bytes, DEL and bytes that start no
// convertible character written \xHH (upper-case hex) and a backslash written \\.
std::string escapedUtf8(std::string_view cp932);

} // namespace kesta::app
