// The archive verbs of kesta: pack a folder, unpack an archive into a new or empty folder, and
// list an archive's entries. Each returns the exit status (0 ok, 1 refused or damaged input,
// 2 misuse) and writes failures as one line on err.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kesta::app {

// kesta pack DIR ARCHIVE: everything below DIR, no filter; ARCHIVE is replaced atomically.
int runPack(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);
// kesta unpack ARCHIVE DIR: DIR is created when missing and must be empty otherwise; on
// failure what this run created is removed again.
int runUnpack(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);
// kesta list ARCHIVE: NAME<TAB>SIZE<TAB>STORED<TAB>DATE per entry, in archive order.
int runList(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

} // namespace kesta::app
