#include "bridge/src/context/app_context.h"

#include "bridge/tests/assets/hand_table.h"

#include <gtest/gtest.h>

namespace context_app_context_test
{

TEST(MakeAppContext, ServesItsTableAndCarriesTheIdentifierAndTheIcon)
{
    const bridge::context::AppContext context = bridge::context::make_app_context(bridge_tests::hand_table);

    // A reverse-domain name: at least two dots, no empty label.
    EXPECT_EQ(context.identifier, bridge::context::application_identifier());
    EXPECT_GE(std::count(context.identifier.begin(), context.identifier.end(), '.'), 2);
    EXPECT_EQ(context.identifier.find(".."), std::string::npos);

    ASSERT_NE(context.assets, nullptr);
    const bridge::assets::AssetResponse page = context.assets->serve("/settings");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, bridge_tests::hand_page);
    EXPECT_EQ(context.assets->serve("/assets/index-Ab12Cd34.js").body, bridge_tests::hand_script);

    ASSERT_TRUE(context.default_window_icon.has_value());
    EXPECT_EQ(context.default_window_icon->width, 32);
    EXPECT_EQ(context.default_window_icon->height, 32);
}

} // namespace context_app_context_test
