// Shared main of the test executables. Death tests fork without re-executing the binary: no test leaves a
// thread running into a death test, and re-running a sanitized executable costs its whole start-up each time.
// A test that must keep threads alive through one sets the "threadsafe" style in its own fixture.

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "fast");
    return RUN_ALL_TESTS();
}
