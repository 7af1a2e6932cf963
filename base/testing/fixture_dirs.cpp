#include "base/testing/fixture_dirs.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vessik_testing
{

// The path returned for a missing variable is relative and names the variable, so no file is found by
// accident and the test's own failures point back at it.
std::string folder_from_environment(const char* variable, const char* meaning)
{
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0')
        return value;
    ADD_FAILURE() << variable << " is not set: run the tests through ctest, or set it to " << meaning;
    return std::string("unset-") + variable;
}

std::string source_dir()
{
    return folder_from_environment("VESSIK_SOURCE_DIR", "the repository root");
}

std::string test_dir()
{
    return folder_from_environment("VESSIK_TEST_DIR", "the tests/ folder of the library under test");
}

} // namespace vessik_testing
