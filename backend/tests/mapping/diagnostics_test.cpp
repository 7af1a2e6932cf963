// The project's findings: the validation with the project's asset scans, in validation order.

#include "backend/src/mapping/diagnostics.h"

#include "backend/tests/mapping/support.h"
#include "corvane/src/document/asset_scans/asset_scans.h"

#include <gtest/gtest.h>

#include <vector>

namespace mapping_diagnostics_test
{

using namespace mapping_support;
using corvane::document::AssetId;
using corvane::document::ClipId;
using corvane::document::Diagnostic;
using corvane::document::DiagnosticLocation;
using corvane::document::asset_scans::AssetScan;
using corvane::document::asset_scans::AssetScanFailure;
using corvane::document::asset_scans::AssetScans;

TEST(DiagnosticsOf, ValidatesWithTheProjectsAssetScans)
{
    // A cycle of three clips, listed out of order, and an audio clip whose file is missing.
    const ClipId first = clip_id(3), second = clip_id(1), third = clip_id(2), audio = clip_id(4);
    const AssetId asset = corvane_test::id_with<AssetId>(0xa5, 1);
    corvane_test::DocumentFixture fixture;
    fixture.clip(first, corvane_test::sequence_core())
        .clip(second, corvane_test::sequence_core())
        .clip(third, corvane_test::sequence_core());
    fixture.instance(first, instance_id(1), second)
        .instance(second, instance_id(2), third)
        .instance(third, instance_id(3), first);
    fixture.asset(asset, 48000, 48000).clip(audio, corvane_test::audio_core(asset, 0, 0, 24000, 24000));
    const corvane::document::Document document = fixture.document();
    AssetScans scans;
    scans.store(asset, AssetScan{AssetScanFailure{AssetScanFailure::Missing{}}});

    const std::vector<Diagnostic> found = backend::mapping::diagnostics_of(document, scans);

    // By location: a clip before a list of clips, whose members come in ascending order.
    const std::vector<Diagnostic> expected = {
        Diagnostic::MissingAssetFile{audio, asset, "assets/take.wav"},
        Diagnostic::DependencyCycle{{second, third, first}},
    };
    EXPECT_EQ(found, expected);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1].location(), (DiagnosticLocation{DiagnosticLocation::Clips{{second, third, first}}}));
}

} // namespace mapping_diagnostics_test
