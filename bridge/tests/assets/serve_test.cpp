/*
 * Checks the full answer to an asset request: status, content type, headers and decompressed body.
 * The requests go through the hand-made tables, whose two real streams decode to known texts, and
 * cover a hit, a miss and streams that do not match their stated size. The policy header is
 * expected on errors too, so those tests share policy_only. Content types and the provider wrapped
 * around a table have short tests of their own.
 */
#include "bridge/src/assets/serve.h"

#include "bridge/src/assets/asset_provider.h"
#include "bridge/tests/assets/hand_table.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace assets_serve_test
{

using bridge::assets::AssetEntry;
using bridge::assets::Header;
using bridge::assets::serve;

// Written out instead of taken from the program's constant, so that a change to the policy shows
// up here.
const std::vector<Header> policy_only = {
    {"Content-Security-Policy", "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
                                "img-src 'self' data: blob:; object-src 'none'; base-uri 'none'"}};

TEST(Serve, AnswersFilesDecompressedWithTheirTypeAndThePolicy)
{
    struct Case
    {
        std::string_view request;
        std::string_view content_type;
        std::string_view body;
    };
    const Case cases[] = {
        {"/", "text/html; charset=utf-8", bridge_tests::hand_page},
        {"/project/6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b", "text/html; charset=utf-8",
         bridge_tests::hand_page},
        {"/assets/index-Ab12Cd34.js/", "text/javascript; charset=utf-8", bridge_tests::hand_script},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.request));
        const bridge::assets::AssetResponse response = serve(bridge_tests::hand_table, c.request);
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.content_type, c.content_type);
        EXPECT_EQ(response.headers, policy_only);
        EXPECT_EQ(response.body, c.body);
    }
}

TEST(Serve, AnswersAMissAsNotFoundWithThePolicy)
{
    // Without a page in the table the route has nothing to fall back on; with hand_table the same
    // request answers 200.
    const bridge::assets::AssetResponse response = serve(bridge_tests::pageless_table, "/settings");
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.headers, policy_only);
    EXPECT_EQ(response.body, "");
}

TEST(Serve, AnswersAStreamThatDoesNotDecodeToItsSizeAsAnError)
{
    const std::span<const std::uint8_t> page = bridge_tests::hand_page_stream;
    // The page has 34 bytes and its stream 21. The first entry keeps 17 bytes of the stream; the
    // others keep it whole but state 33 and 35 bytes, so the decoded text is one byte too long or
    // too short.
    const std::array<AssetEntry, 3> broken = {{
        {"/truncated.html", page.first(page.size() - 4), bridge_tests::hand_page.size()},
        {"/longer.html", page, bridge_tests::hand_page.size() - 1},
        {"/shorter.html", page, bridge_tests::hand_page.size() + 1},
    }};
    for (const AssetEntry& entry : broken)
    {
        SCOPED_TRACE(std::string(entry.path));
        const bridge::assets::AssetResponse response = serve(broken, entry.path);
        EXPECT_EQ(response.status, 500);
        EXPECT_EQ(response.headers, policy_only);
        // No part of the decoded text may go out with the error.
        EXPECT_EQ(response.body, "");
    }
}

TEST(Serve, NamesTheContentTypeByExtension)
{
    // Only the last extension of the file name counts: "a.woff2.map" is a ".map", and the ".css"
    // of a folder is ignored. Case matters, so ".JS" gets the fallback type.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/index.html", "text/html; charset=utf-8"},
        {"/assets/a.js", "text/javascript; charset=utf-8"},
        {"/assets/a.css", "text/css; charset=utf-8"},
        {"/assets/InterVariable-Ab12Cd34.woff2", "font/woff2"},
        {"/assets/logo.svg", "image/svg+xml"},
        {"/assets/a.png", "image/png"},
        {"/assets/a.woff2.map", "application/octet-stream"},
        {"/LICENSE", "application/octet-stream"},
        {"/a.css/readme", "application/octet-stream"},
        {"/assets/a.JS", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases)
    {
        SCOPED_TRACE(std::string(path));
        EXPECT_EQ(bridge::assets::content_type_for(path), type);
    }
}

TEST(TableAssetProvider, ServesItsTable)
{
    const bridge::assets::TableAssetProvider provider(bridge_tests::hand_table);
    const bridge::assets::AssetResponse response = provider.serve("/settings");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, bridge_tests::hand_page);
}

} // namespace assets_serve_test
