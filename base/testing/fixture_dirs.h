#pragma once
// Where a test finds the files it reads. The folders are passed at run time, not compiled in, so that an
// object compiled in one clone of the repository is the same in every other and the compiler cache reuses it.
// CTest sets the variables for every entry; a test run by hand without them fails, naming the variable to
// set.

#include <string>

namespace vessik_testing
{

// The folder the environment variable names. Unset or empty, the test that asked fails with a message naming
// the variable and what it should name (`meaning`), and gets a relative path that names no file.
std::string folder_from_environment(const char* variable, const char* meaning);

// The repository root, from VESSIK_SOURCE_DIR.
std::string source_dir();

// The tests/ folder of the library whose tests run, from VESSIK_TEST_DIR.
std::string test_dir();

} // namespace vessik_testing
