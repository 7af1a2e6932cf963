#include "bridge/src/context/window_icon.h"

#include "base/src/log.h"
#include "base/testing/fixture_dirs.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace context_window_icon_test
{

using bridge::context::IconImage;
using bridge::context::WindowIcon;

std::uint8_t alpha_at(const WindowIcon& icon, int x, int y)
{
    return icon.rgba[static_cast<std::size_t>((y * icon.width + x) * 4 + 3)];
}

class WarningLines final : public base::log::Sink
{
public:
    bool enabled(base::log::Level level, std::string_view) const override
    {
        return level <= base::log::Level::warn;
    }
    void write(const base::log::Record& record) override { lines.push_back(base::log::format_plain(record)); }

    std::vector<std::string> lines;
};

TEST(LoadWindowIcon, GivesTheWantedSizeAndThirtyTwoWhereTheSystemNamesNone)
{
    const std::pair<int, int> cases[] = {{0, 32}, {-5, 32}, {1, 1}, {16, 16}, {40, 40}, {48, 48}, {300, 300}};
    for (const auto& [metric, size] : cases)
    {
        SCOPED_TRACE(metric);
        const std::optional<WindowIcon> icon = bridge::context::load_default_window_icon(metric);
        ASSERT_TRUE(icon.has_value());
        EXPECT_EQ(icon->width, size);
        EXPECT_EQ(icon->height, size);
        EXPECT_EQ(icon->rgba.size(), static_cast<std::size_t>(size * size * 4));
    }
}

TEST(LoadWindowIcon, KeepsTheImagesOwnTransparency)
{
    const std::optional<WindowIcon> icon = bridge::context::load_default_window_icon(32);
    ASSERT_TRUE(icon.has_value());
    // The icon is a rounded square: its corners are clear, its middle solid.
    EXPECT_EQ(alpha_at(*icon, 0, 0), 0);
    EXPECT_EQ(alpha_at(*icon, 31, 31), 0);
    EXPECT_EQ(alpha_at(*icon, 16, 16), 255);
}

TEST(LoadWindowIcon, MakesAnImageWithoutAnyAlphaOpaque)
{
    // 4 x 4 pixels of red (200, 40, 40) whose every alpha byte is 0.
    std::ifstream in(std::filesystem::path(vessik_testing::test_dir()) / "context" / "zero_alpha.png",
                     std::ios::binary);
    const std::vector<std::uint8_t> png(std::istreambuf_iterator<char>(in), {});
    ASSERT_FALSE(png.empty());
    const std::array<IconImage, 1> images = {{{4, png}}};

    const std::optional<WindowIcon> icon = bridge::context::load_window_icon(images, 4);
    ASSERT_TRUE(icon.has_value());
    std::vector<std::uint8_t> opaque_red;
    for (int i = 0; i < 16; ++i)
        opaque_red.insert(opaque_red.end(), {200, 40, 40, 255});
    EXPECT_EQ(icon->rgba, opaque_red);
}

TEST(LoadWindowIcon, WarnsAndGivesNoneWhenTheImageCannotBeRead)
{
    const std::uint8_t not_png[] = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    const std::array<IconImage, 1> bad = {{{32, not_png}}};
    const std::string prefix =
        "WARN bridge::context: failed to load the default window icon from the application "
        "icon resource: ";
    const std::pair<std::string_view, std::span<const IconImage>> cases[] = {{"bad", bad}, {"none", {}}};
    for (const auto& [name, images] : cases)
    {
        SCOPED_TRACE(std::string(name));
        WarningLines sink;
        base::log::set_sink(&sink);
        const std::optional<WindowIcon> icon = bridge::context::load_window_icon(images, 0);
        base::log::set_sink(nullptr);

        EXPECT_FALSE(icon.has_value());
        ASSERT_EQ(sink.lines.size(), 1u);
        EXPECT_TRUE(sink.lines[0].starts_with(prefix)) << sink.lines[0];
        EXPECT_GT(sink.lines[0].size(), prefix.size()) << "the warning names the error";
    }
}

} // namespace context_window_icon_test
