// How the process ends when it cannot start: a context builder that throws, and no display. Neither leaves a
// log file behind.

#include "backend/tests/support/temp_dir.h"
#include "bridge/src/assets/asset_provider.h"
#include "bridge/src/startup/run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace startup_exit_test
{

namespace fs = std::filesystem;
using bridge::startup::main_entry;

bridge::context::AppContext empty_context()
{
    return {"org.example.exit",
            std::make_shared<const bridge::assets::TableAssetProvider>(bridge::assets::AssetTable{}),
            std::nullopt};
}

bool empty_folder(const fs::path& folder)
{
    return fs::is_empty(folder);
}

class ExitDeathTest : public ::testing::Test
{
protected:
    ExitDeathTest()
    {
        ::setenv("XDG_STATE_HOME", state_.path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", state_.path().c_str(), 1);
    }
    // The statement of a death test: runs `main` in the child and ends it with `main`'s status.
    [[noreturn]] static void run_main(bridge::startup::ContextBuilder build)
    {
        const char* argv[] = {"vessik"};
        std::exit(main_entry(
            std::move(build), [](bridge::platform::App&) { std::abort(); }, 1, argv));
    }

    backend_test::TempDir state_;
};

TEST_F(ExitDeathTest, AContextBuilderThatThrowsEndsWithStatus101AndOneLine)
{
    EXPECT_EXIT(run_main([]() -> bridge::context::AppContext
                         { throw std::runtime_error("the window definition is broken"); }),
                ::testing::ExitedWithCode(101),
                "^the generated application context panicked during its creation: the window definition is "
                "broken\n$");
    EXPECT_TRUE(empty_folder(state_.path()));
}

TEST_F(ExitDeathTest, NoDisplayEndsWithStatus1AfterTheError)
{
    EXPECT_EXIT(
        {
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            run_main(empty_context);
        },
        ::testing::ExitedWithCode(1), "^Error: cannot open a display: DISPLAY is not set\n$");
    EXPECT_TRUE(empty_folder(state_.path()));
}

} // namespace startup_exit_test
