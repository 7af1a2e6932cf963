/*
 * Checks how the folders for the pages' data and cache are chosen from three environment values.
 * The first test passes the values in directly, so it needs no real variables, and compares both
 * paths or the error as one string. The second sets real variables and checks that they are read
 * into the same structure unchanged.
 */
#include "bridge/src/platform/web_data.h"

#include "bridge/tests/logging/fixture.h"

#include <gtest/gtest.h>

namespace platform_web_data_test
{

using bridge::platform::WebDataEnvironment;

TEST(WebDataFolders, TakeTheBaseFoldersThenTheHome)
{
    struct Case
    {
        const char* name;
        WebDataEnvironment environment;
        // "data | cache", or the error.
        std::string expected;
    };
    const std::string no_folder =
        "neither XDG_DATA_HOME nor HOME names an absolute folder for the pages' data";
    // Data and cache are decided separately, and an empty or relative value counts as unset. With
    // data "/data" and no cache value, the cache falls back to "/home/u/.cache" while data stays
    // put. A fallback needs an absolute home, so one good folder is not enough: without a usable
    // home the whole lookup fails.
    const Case cases[] = {
        {"BaseFolders", {"/data", "/cache", "/home/u"}, "/data/org.app/webview | /cache/org.app/webview"},
        {"BaseFoldersWithoutHome",
         {"/data", "/cache", std::nullopt},
         "/data/org.app/webview | /cache/org.app/webview"},
        {"Unset",
         {std::nullopt, std::nullopt, "/home/u"},
         "/home/u/.local/share/org.app/webview | /home/u/.cache/org.app/webview"},
        {"EmptyAndRelative",
         {"", "cache", "/home/u"},
         "/home/u/.local/share/org.app/webview | /home/u/.cache/org.app/webview"},
        {"OnlyData",
         {"/data", std::nullopt, "/home/u"},
         "/data/org.app/webview | /home/u/.cache/org.app/webview"},
        {"CacheNeedsTheHome", {"/data", std::nullopt, std::nullopt}, no_folder},
        {"HomeRelative", {std::nullopt, "/cache", "home/u"}, no_folder},
        {"Nothing", {}, no_folder},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto folders = bridge::platform::web_data_folders("org.app", c.environment);
        EXPECT_EQ(folders ? folders->data.string() + " | " + folders->cache.string()
                          : folders.error().message,
                  c.expected);
    }
}

TEST(WebDataFolders, ReadTheProcessEnvironment)
{
    // The cache variable is explicitly absent, so the result does not depend on the machine that
    // runs the test.
    bridge_test::ScopedEnvironment variables{
        {"XDG_DATA_HOME", "/data"}, {"XDG_CACHE_HOME", std::nullopt}, {"HOME", "/home/u"}};
    const WebDataEnvironment environment = WebDataEnvironment::from_process();
    EXPECT_EQ(environment.data_home, "/data");
    EXPECT_EQ(environment.cache_home, std::nullopt);
    EXPECT_EQ(environment.home, "/home/u");
}

} // namespace platform_web_data_test
