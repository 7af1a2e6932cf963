/*
 * Checks the asset table built into the program against the front end's build folder on disk.
 * built_files reads that folder into a map keyed like the table's paths. One test serves each
 * table entry and compares the results with the map; the other serves routes and altered spellings
 * of a file's address and takes the expected body from it. The folder must hold the same build as
 * the table, or the bytes differ.
 */
#include "bridge/src/assets/embedded_assets.h"

#include "bridge/src/assets/find_asset.h"
#include "bridge/src/assets/serve.h"

#include "base/testing/fixture_dirs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace assets_embedded_assets_test
{

using bridge::assets::AssetEntry;
using bridge::assets::embedded_asset_table;
using bridge::assets::serve;

// The front end the program embeds, as its build left it on disk: absolute path → bytes.
std::map<std::string, std::string> built_files()
{
    const std::filesystem::path dist = vessik_testing::folder_from_environment(
        "VESSIK_FRONTEND_DIST", "the front end's build (frontend/dist in the build folder)");
    std::map<std::string, std::string> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(dist))
    {
        if (!item.is_regular_file())
            continue;
        // Binary mode keeps newline translation from upsetting the comparison.
        std::ifstream in(item.path(), std::ios::binary);
        // The key takes the table's form: assets/app.js under the folder becomes "/assets/app.js",
        // with forward slashes on each platform.
        files["/" + item.path().lexically_relative(dist).generic_string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

const AssetEntry* main_script()
{
    // The middle of the script's name is not known here, so the entry is found by its prefix and
    // extension.
    const bridge::assets::AssetTable table = embedded_asset_table();
    const auto found =
        std::find_if(table.begin(), table.end(),
                     [](const AssetEntry& entry)
                     { return entry.path.starts_with("/assets/index-") && entry.path.ends_with(".js"); });
    return found != table.end() ? &*found : nullptr;
}

TEST(EmbeddedAssets, EachEntryDecompressesToItsBuiltFile)
{
    const std::map<std::string, std::string> files = built_files();
    // Guards against an empty folder, which would equal an empty table in the last comparison.
    ASSERT_TRUE(files.contains("/index.html"));

    std::map<std::string, std::string> served;
    for (const AssetEntry& entry : embedded_asset_table())
    {
        SCOPED_TRACE(std::string(entry.path));
        const bridge::assets::AssetResponse response = serve(embedded_asset_table(), entry.path);
        EXPECT_EQ(response.status, 200);
        // This is the type given for an unknown extension, so a new kind of file in the build
        // fails here until it has a type of its own.
        EXPECT_NE(response.content_type, "application/octet-stream");
        EXPECT_EQ(response.headers,
                  (std::vector<bridge::assets::Header>{
                      {"Content-Security-Policy", std::string(bridge::assets::content_security_policy)}}));
        served[std::string(entry.path)] = response.body;
    }
    // Works both ways: a built file absent from the table fails as well as an entry without a
    // file.
    EXPECT_EQ(served, files);
}

TEST(EmbeddedAssets, ServesThePageForRoutesAndFilesByTheirAddresses)
{
    const std::map<std::string, std::string> files = built_files();
    const AssetEntry* script = main_script();
    ASSERT_NE(script, nullptr);
    const std::string script_path(script->path);
    std::string escaped_script_path = script_path;
    // Escapes the last dot: "/assets/index-x.js" becomes "/assets/index-x%2Ejs".
    escaped_script_path.replace(escaped_script_path.rfind('.'), 1, "%2E");

    const std::pair<std::string, std::string> cases[] = {
        {"", "/index.html"},
        {"/", "/index.html"},
        {"/settings", "/index.html"},
        {"/project/6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b", "/index.html"},
        {script_path + "/", script_path},
        {escaped_script_path, script_path},
    };
    for (const auto& [request, file] : cases)
    {
        SCOPED_TRACE(request);
        const bridge::assets::AssetResponse response = serve(embedded_asset_table(), request);
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.body, files.at(file));
    }
}

} // namespace assets_embedded_assets_test
