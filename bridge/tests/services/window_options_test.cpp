/*
 * Checks how the JSON arguments of window operations become typed options. The refusal cases start
 * from one complete, valid request, built by settings_options(), and change a single piece of its
 * text, so a refusal can be put down to that piece. parsed() turns the text into a value for
 * read_window_options, while read_min_width gets short texts of its own. Errors name the argument
 * by its path, such as "size.width".
 */
#include "bridge/src/services/window_options.h"

#include <gtest/gtest.h>

#include <string>

namespace services_window_options_test
{

using bridge::services::read_min_width;
using bridge::services::read_window_options;

// The same helper as in the message box tests; the namespaces keep the two definitions from
// clashing if both are linked into one program.
base::json::Value parsed(std::string_view text)
{
    auto value = base::json::parse_value(text);
    EXPECT_TRUE(value.ok()) << text;
    return value ? *value : base::json::Value();
}

// The settings window as the front end asks for it, with the text `replaced` put as `by`.
std::string settings_options(std::string_view replaced = {}, std::string_view by = {})
{
    std::string text = R"({"label": "settings", "address": "/settings", "title": "Settings",
        "size": {"width": 560, "height": 440}, "resizable": true, "theme": "dark", "visible": false,
        "background": {"red": 26, "green": 25, "blue": 22}})";
    // With no arguments the text stays whole. An empty `replaced` must not reach find(), which
    // would match at 0 and put `by` in front.
    if (!replaced.empty())
    {
        // Only the first match is changed, so `replaced` has to be long enough to mean one place:
        // "settings" alone would hit the label.
        const std::size_t at = text.find(replaced);
        EXPECT_NE(at, std::string::npos) << replaced;
        text.replace(at, replaced.size(), by);
    }
    return text;
}

TEST(ReadWindowOptions, ReadsWhatThePageAsksFor)
{
    auto options = read_window_options(parsed(settings_options()));
    ASSERT_TRUE(options.ok()) << options.error().message;
    EXPECT_EQ(options->label, "settings");
    EXPECT_EQ(options->app_path, "/settings");
    EXPECT_EQ(options->title, "Settings");
    EXPECT_EQ(options->width, 560);
    EXPECT_EQ(options->height, 440);
    EXPECT_TRUE(options->resizable);
    EXPECT_EQ(options->prefer_dark, true);
    EXPECT_FALSE(options->visible);
    ASSERT_TRUE(options->background.has_value());
    EXPECT_EQ(options->background->red, 26);
    EXPECT_EQ(options->background->green, 25);
    EXPECT_EQ(options->background->blue, 22);
    // The request gives no alpha; the reader fills in 255, which is opaque.
    EXPECT_EQ(options->background->alpha, 255);

    auto light = read_window_options(parsed(settings_options(R"("dark")", R"("light")")));
    ASSERT_TRUE(light.ok());
    EXPECT_EQ(light->prefer_dark, false);
}

TEST(ReadWindowOptions, NamesTheArgumentThatIsMissingOrWrong)
{
    struct Case
    {
        std::string_view replaced;
        std::string_view by;
        std::string_view argument;
    };
    // Sizes of 0 and 100001 are out of range, as are colour parts of 256 and -1; 2.5 is refused,
    // not rounded. The empty `by` removes "address" together with its comma, which keeps the JSON
    // valid.
    const Case cases[] = {
        {R"("label": "settings")", R"("label": "")", "label"},
        {R"("label": "settings")", R"("label": "a b")", "label"},
        {R"("label": "settings")", R"("label": 5)", "label"},
        {R"("address": "/settings")", R"("address": "settings")", "address"},
        {R"("address": "/settings", )", "", "address"},
        {R"("title": "Settings")", R"("title": null)", "title"},
        {R"("width": 560)", R"("width": 0)", "size.width"},
        {R"("width": 560)", R"("width": "560")", "size.width"},
        {R"("height": 440)", R"("height": 100001)", "size.height"},
        {R"("resizable": true)", R"("resizable": 1)", "resizable"},
        {R"("theme": "dark")", R"("theme": "blue")", "theme"},
        {R"("visible": false)", R"("visible": null)", "visible"},
        {R"("red": 26)", R"("red": 256)", "background.red"},
        {R"("green": 25)", R"("green": 2.5)", "background.green"},
        {R"("blue": 22)", R"("blue": -1)", "background.blue"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.replaced) + " -> " + std::string(c.by));
        auto options = read_window_options(parsed(settings_options(c.replaced, c.by)));
        ASSERT_FALSE(options.ok());
        EXPECT_EQ(options.error().message,
                  "a window operation's argument is missing or wrong: " + std::string(c.argument));
    }
}

TEST(ReadMinWidth, RoundsUpAndTakesNullForNone)
{
    struct Case
    {
        std::string_view args;
        std::optional<int> width;
    };
    // 1308.2 becomes 1309: rounded down, the minimum would fall below what was asked. Zero is a
    // width, while null is read as no width.
    const Case cases[] = {
        {R"({"label": "a", "width": 1309})", 1309},
        {R"({"label": "a", "width": 1308.2})", 1309},
        {R"({"label": "a", "width": 0})", 0},
        {R"({"label": "a", "width": null})", std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.args);
        auto width = read_min_width(parsed(c.args));
        ASSERT_TRUE(width.ok()) << width.error().message;
        EXPECT_EQ(*width, c.width);
    }
    // 1e9 is a valid number but refused for its size. These texts carry no label, yet the error
    // names width.
    for (std::string_view refused : {R"({"width": -3})", R"({"width": "wide"})", R"({"width": 1e9})"})
    {
        SCOPED_TRACE(refused);
        auto width = read_min_width(parsed(refused));
        ASSERT_FALSE(width.ok());
        EXPECT_EQ(width.error().message, "a window operation's argument is missing or wrong: width");
    }
}

} // namespace services_window_options_test
