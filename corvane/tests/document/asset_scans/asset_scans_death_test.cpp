// The stop of scanning an asset the registry does not hold: its callers scan registered assets only.

#include "base/testing/stop_pattern.h"
#include "corvane/src/document/asset_scans/asset_scans.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvane::document::asset_scans
{
namespace document_asset_scans_asset_scans_death_test
{

// Runs the two calls that need a registered asset, asset_scan_file and asset_scan_compare, with an
// id the registry lacks, and expects each to end the process with the same message. This opener
// refuses every path and exists because a scan needs one as an argument.
class NoFiles final : public ProjectFiles
{
public:
    base::Result<std::unique_ptr<wobrix::io::format::ByteSource>, wobrix::io::format::DecoderError>
    open(const std::string&) const override
    {
        return base::fail(
            wobrix::io::format::DecoderError::io(wobrix::io::format::IoErrorKind::not_found, "gone"));
    }
};

TEST(AssetScansDeathTest, ScanningOrComparingAnUnregisteredAssetStops)
{
    struct Case
    {
        const char* name;
        std::function<void()> stop;
        const char* message;
    };
    const AssetId unknown = corvane_test::id_of<AssetId>(0xa1);
    // The comparison uses a healthy scan together with a hash, the pairing whose answer depends on
    // the registered hash. Each closure makes its own empty registry, so the id is unknown in
    // both.
    const Case cases[] = {
        {"scan",
         [&]
         {
             asset::AssetRegistry registry;
             NoFiles files;
             (void)asset_scan_file(registry, unknown, files);
         },
         "the asset is in the registry"},
        {"compare a healthy scan with a hash",
         [&]
         {
             asset::AssetRegistry registry;
             (void)asset_scan_compare(AssetScan::healthy(), asset::ContentHash{}, registry, unknown);
         },
         "the asset is in the registry"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // EXPECT_DEATH runs the statement in a child process, so the stop does not end the test
        // run and the next case still executes.
        EXPECT_DEATH(c.stop(), vessik_testing::stop_pattern(c.message));
    }
}

} // namespace document_asset_scans_asset_scans_death_test
} // namespace corvane::document::asset_scans
