/*
 * Checks which addresses open_external hands to a Launcher and what it returns. FakeLauncher takes
 * the desktop's place: it records each address and can be told to fail, so the tests see both
 * whether a launch was asked for and how its result comes back.
 */
#include "bridge/src/services/open_external.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace services_open_external_test
{

class FakeLauncher final : public bridge::services::Launcher
{
public:
    base::Result<void> launch(std::string_view address) const override
    {
        // The address is recorded before the failure is considered, so a failed launch still
        // counts as asked for.
        launched.emplace_back(address);
        if (failure)
            return base::fail_message(*failure);
        return {};
    }
    // Mutable because launch() is const in the interface.
    mutable std::vector<std::string> launched;
    std::optional<std::string> failure;
};

TEST(OpenExternal, LaunchesWebAndMailAddressesOnly)
{
    struct Case
    {
        std::string_view address;
        bool launched;
    };
    // Schemes match in either case but only as a whole: "httpsx:" is refused, and so is a leading
    // space, which is not trimmed.
    const Case cases[] = {
        {"https://corvane.example/docs", true},
        {"http://corvane.example", true},
        {"mailto:feedback@corvane.example?subject=Corvane%20Feedback", true},
        {"HTTPS://CORVANE.EXAMPLE", true},
        {"MailTo:a@b.example", true},
        {"file:///etc/passwd", false},
        {"FILE:///home/a/run.sh", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"docs/readme.html", false},
        {"", false},
        {" https://corvane.example", false},
        {"httpsx://corvane.example", false},
        {"ftp://corvane.example", false},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.address);
        FakeLauncher launcher;
        const auto opened = bridge::services::open_external(launcher, row.address);
        EXPECT_EQ(opened.ok(), row.launched);
        if (row.launched)
            EXPECT_EQ(launcher.launched, std::vector<std::string>{std::string(row.address)});
        else
        {
            EXPECT_TRUE(launcher.launched.empty());
            EXPECT_EQ(opened.error().message,
                      "only web and mail addresses can be opened: " + std::string(row.address));
        }
    }
}

TEST(OpenExternal, PassesOnTheLaunchersFailure)
{
    FakeLauncher launcher;
    launcher.failure = "no application is registered as handling this file";
    const auto opened = bridge::services::open_external(launcher, "https://corvane.example");
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().message, "no application is registered as handling this file");
}

} // namespace services_open_external_test
