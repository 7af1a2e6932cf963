/*
 * Sets, empties and removes each folder variable in turn and checks what its reader returns or
 * reports. SavedVariable restores the environment after each round, so later tests in the same
 * process still find their folders.
 */
#include "base/testing/fixture_dirs.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

namespace fixture_dirs_test
{

struct Folder
{
    const char* variable;
    std::string (*read)();
};

const Folder folders[] = {
    {"VESSIK_SOURCE_DIR", vessik_testing::source_dir},
    {"VESSIK_TEST_DIR", vessik_testing::test_dir},
};

// Puts the variable back as CTest set it, whatever the test did to it.
class SavedVariable
{
public:
    explicit SavedVariable(const char* name) : name_(name)
    {
        // The text is copied because a later setenv may invalidate getenv's pointer. An unset
        // variable leaves the optional empty, which keeps it distinct from one set to an empty
        // string.
        if (const char* value = getenv(name))
            value_ = value;
    }
    ~SavedVariable()
    {
        if (value_)
            setenv(name_, value_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> value_;
};

TEST(FixtureDirs, ReadTheFolderFromTheEnvironment)
{
    for (const Folder& folder : folders)
    {
        SCOPED_TRACE(folder.variable);
        SavedVariable saved(folder.variable);
        setenv(folder.variable, "/some/clone/tests", 1);
        EXPECT_EQ(folder.read(), "/some/clone/tests");
    }
}

TEST(FixtureDirs, UnsetOrEmptyFailsTheTestNamingTheVariable)
{
    for (const Folder& folder : folders)
    {
        SCOPED_TRACE(folder.variable);
        SavedVariable saved(folder.variable);
        for (bool empty : {false, true})
        {
            if (empty)
                setenv(folder.variable, "", 1);
            else
                unsetenv(folder.variable);
            std::string path;
            // Passes just when the call adds one non-fatal failure with this text; the call still
            // returns, so the path can be examined next.
            EXPECT_NONFATAL_FAILURE(path = folder.read(), std::string(folder.variable) + " is not set");
            EXPECT_FALSE(std::filesystem::exists(path)) << path;
        }
    }
}

} // namespace fixture_dirs_test
