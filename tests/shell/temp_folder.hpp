// The shared test folder helpers, under this folder's test namespace.
#pragma once

#include "support/temp_folder.hpp"

namespace kesta::shell::test {
using kesta::test::readFile;
using kesta::test::TempFolder;
using kesta::test::writeFile;
} // namespace kesta::shell::test
