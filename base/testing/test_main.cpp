// Shared main of the test executables. Death tests fork; "threadsafe" re-executes the binary, which stays
// correct when a test has started threads.

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
