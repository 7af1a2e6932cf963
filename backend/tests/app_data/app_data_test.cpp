// The per-user configuration folder from the environment's values, and the modes of the files written there.

#include "backend/src/app_data/app_data.h"
#include "backend/src/recents/recents.h"
#include "backend/src/settings/settings.h"
#include "backend/src/telemetry/install_id.h"
#include "backend/tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace app_data_app_data_test
{

TEST(ConfigFolder, FromTheEnvironment)
{
    using backend::app_data::app_id;
    using backend::app_data::config_folder;
    // Taken from the code under test, so the table checks where the folder goes and does not fix
    // the identifier's spelling.
    const std::string id(app_id());
    struct Case
    {
        // A null pointer stands for an unset variable, which is a different input from an empty
        // string.
        const char* xdg_config_home;
        const char* home;
        std::optional<std::string> expected;
    };
    // The first row has both values absolute, and the configuration value wins. The next three
    // fall back to the home value with ".config" added. The last two have no absolute value left,
    // so no folder is expected.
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
        // Turning the path into an optional string lets one comparison cover both the rows with a
        // folder and those without.
        EXPECT_EQ(folder ? std::optional<std::string>(folder->string()) : std::nullopt, c.expected)
            << (c.xdg_config_home ? c.xdg_config_home : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}

} // namespace app_data_app_data_test

namespace app_data_private_files_test
{

namespace fs = std::filesystem;

// The mask keeps the set-user, set-group and sticky bits as well as the nine read, write and
// execute bits, so a stray one of those also fails an exact comparison.
fs::perms mode_of(const fs::path& path)
{
    return fs::status(path).permissions() & fs::perms::mask;
}

// Every per-user file, written the first time and over an earlier one that everybody could read.
TEST(PrivateFiles, EachPerUserFileIs0600InA0700Folder)
{
    backend_test::TempDir dir;
    const fs::path config = dir.path() / "config" / std::string(backend::app_data::app_id());
    const fs::perms file_mode = fs::perms::owner_read | fs::perms::owner_write;
    const auto check = [&](const fs::path& file)
    {
        SCOPED_TRACE(file.filename().string());
        EXPECT_EQ(mode_of(file), file_mode);
        // The folder is checked after each file, so a write that loosened the folder's mode would
        // show up too.
        EXPECT_EQ(mode_of(file.parent_path()), fs::perms::owner_all);
    };
    // The order matters: the first round creates the folder and files that the second one loosens,
    // and fs::permissions throws if they do not exist.
    for (bool existing : {false, true})
    {
        SCOPED_TRACE(existing ? "over existing files" : "first start");
        if (existing)
        {
            // Opens the folder to 0755 and the files below to 0644, so the second round passes
            // only if writing tightens modes that are already there.
            fs::permissions(config, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
            for (const char* name : {"settings.json", "recents.json"})
                fs::permissions(config / name, file_mode | fs::perms::group_read | fs::perms::others_read);
        }
        (void)backend::settings::write_default_settings(config / "settings.json");
        check(config / "settings.json");
        ASSERT_TRUE(
            backend::recents::save_recents(backend::recents::Recents{{"/p"}}, config / "recents.json"));
        check(config / "recents.json");
    }
    // This path lies outside the folder used above, so its folder's mode owes nothing to the
    // earlier writes.
    const fs::path id_file = backend::telemetry::install_id_path(dir.path() / "other" / "app");
    ASSERT_TRUE(backend::telemetry::get_install_id(id_file));
    check(id_file);
}

} // namespace app_data_private_files_test
