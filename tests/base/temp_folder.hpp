// The shared test folder helpers, under this folder's test namespace.
#pragma once

#include "support/temp_folder.hpp"

namespace kesta::base::test {
using kesta::test::readFile;
using kesta::test::TempFolder;
using kesta::test::writeFile;
} // namespace kesta::base::test
