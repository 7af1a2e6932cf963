// The per-user configuration folder from the environment's values.

#include "backend/src/app_data/app_data.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace app_data_app_data_test
{

TEST(ConfigFolder, FromTheEnvironment)
{
    using backend::app_data::app_id;
    using backend::app_data::config_folder;
    const std::string id(app_id());
    struct Case
    {
        const char* xdg_config_home;
        const char* home;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"/x/config", "/home/u", "/x/config/" + id},
        {nullptr, "/home/u", "/home/u/.config/" + id},
        // A relative or empty value does not count.
        {"relative", "/home/u", "/home/u/.config/" + id},
        {"", "/home/u", "/home/u/.config/" + id},
        {nullptr, "relative", std::nullopt},
        {"", nullptr, std::nullopt},
    };
    for (const Case& c : cases)
    {
        auto folder = config_folder(c.xdg_config_home, c.home);
        EXPECT_EQ(folder ? std::optional<std::string>(folder->string()) : std::nullopt, c.expected)
            << (c.xdg_config_home ? c.xdg_config_home : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}

} // namespace app_data_app_data_test
