/*
 * Checks how a requested path is matched to an entry of an asset table, using two small hand-made
 * tables, one with the page and one without. found_path reduces a lookup to the path found, so
 * that the cases can be plain pairs of text. A further test reads the log to see the order of the
 * tries, and the last checks percent decoding by itself.
 */
#include "bridge/src/assets/find_asset.h"

#include "base/src/log.h"
#include "bridge/tests/assets/hand_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace assets_find_asset_test
{

using bridge::assets::AssetTable;
using bridge::assets::find_asset;

struct LookupCase
{
    std::string_view request;
    std::string_view found; // empty: not found
};

std::string_view found_path(AssetTable table, std::string_view request)
{
    const bridge::assets::AssetEntry* entry = find_asset(table, request);
    // A miss becomes the empty view, which no entry of the two tables has as its path.
    return entry != nullptr ? entry->path : std::string_view{};
}

TEST(FindAsset, ServesPagesRoutesAndFilesInTheFourTries)
{
    // The tries are the path itself, the path with ".html", the path with "/index.html", and then
    // the page: "/docs" ends at the second, "/guide" at the third and "/settings" at the fourth.
    const LookupCase cases[] = {
        // The protocol's root and every route of a window get the page.
        {"", "/index.html"},
        {"/", "/index.html"},
        {"/settings", "/index.html"},
        {"/acknowledgements", "/index.html"},
        {"/project/6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b", "/index.html"},
        // A file by its path, with one trailing slash, escaped, or without the leading slash.
        {"/assets/index-Ab12Cd34.js", "/assets/index-Ab12Cd34.js"},
        {"/assets/index-Ab12Cd34.js/", "/assets/index-Ab12Cd34.js"},
        {"/assets/index%2DAb12Cd34%2Ejs", "/assets/index-Ab12Cd34.js"},
        {"/assets/my%20file.css", "/assets/my file.css"},
        {"assets/index-Ab12Cd34.js", "/assets/index-Ab12Cd34.js"},
        // A "%" that starts no escape is kept; an escaped one is decoded.
        {"/assets/100%.txt", "/assets/100%.txt"},
        {"/assets/100%25.txt", "/assets/100%.txt"},
        // The second and third tries.
        {"/docs", "/docs.html"},
        {"/guide", "/guide/index.html"},
        {"/guide/", "/guide/index.html"},
        // Only one trailing slash is dropped; what then names no file is a route and gets the page.
        {"/assets/index-Ab12Cd34.js//", "/index.html"},
        {"/missing.png", "/index.html"},
    };
    for (const LookupCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.request));
        EXPECT_EQ(found_path(bridge_tests::hand_table, c.request), c.found);
    }
}

TEST(FindAsset, MissesWhereTheTableHasNoPage)
{
    // Only the last try depends on the page, so the script and "/docs" are still found while
    // routes miss.
    const LookupCase cases[] = {
        {"/", ""},
        {"/settings", ""},
        {"/project/6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b", ""},
        {"/assets/index-Ab12Cd34.js/", "/assets/index-Ab12Cd34.js"},
        {"/docs", "/docs.html"},
    };
    for (const LookupCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.request));
        EXPECT_EQ(found_path(bridge_tests::pageless_table, c.request), c.found);
    }
    EXPECT_EQ(find_asset(AssetTable{}, "/"), nullptr);
}

class DebugLines final : public base::log::Sink
{
public:
    bool enabled(base::log::Level level, std::string_view) const override
    {
        // Takes debug and the levels ordered before it; the debug lines are what the test reads.
        return level <= base::log::Level::debug;
    }
    void write(const base::log::Record& record) override { lines.push_back(base::log::format_plain(record)); }

    std::vector<std::string> lines;
};

TEST(FindAsset, LogsEachMissAtDebugLevel)
{
    DebugLines sink;
    base::log::set_sink(&sink);
    const bridge::assets::AssetEntry* entry = find_asset(bridge_tests::hand_table, "/guide");
    // The log was given only a pointer to `sink`, so it is taken out before the sink goes out of
    // scope, and before the ASSERT below, which may return early.
    base::log::set_sink(nullptr);

    ASSERT_NE(entry, nullptr);
    // Two misses only: the third try, "/guide/index.html", finds its entry and logs nothing.
    EXPECT_EQ(sink.lines, (std::vector<std::string>{
                              "DEBUG bridge::assets: no asset at this path path=/guide",
                              "DEBUG bridge::assets: no asset at this path path=/guide.html",
                          }));
}

TEST(PercentDecode, DecodesEscapesAndKeepsWhatIsNoEscape)
{
    // In "%%41" the first "%" is followed by "%4", which is no pair of hex digits, so it stays,
    // and "%41" then becomes "A". A "+" is kept, not turned into a space.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},       {"plain", "plain"}, {"%41%62", "Ab"}, {"%e2%82%AC", "\xe2\x82\xac"},
        {"%2f", "/"},   {"a%", "a%"},       {"a%4", "a%4"},   {"%zz%4g", "%zz%4g"},
        {"%%41", "%A"}, {"+", "+"},
    };
    for (const auto& [text, decoded] : cases)
    {
        SCOPED_TRACE(std::string(text));
        EXPECT_EQ(bridge::assets::percent_decode(text), decoded);
    }
}

} // namespace assets_find_asset_test
