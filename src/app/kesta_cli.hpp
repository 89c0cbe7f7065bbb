// The kesta command line: the headless face of the core. Verbs join as features arrive.
// Exit status 0 on success, 1 on a refused input or damaged file, 2 on misuse.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kesta::app {

// Runs kesta with its arguments (without the program name), writing to out and err.
int runKesta(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

} // namespace kesta::app
