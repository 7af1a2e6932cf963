// The asset registry's look-ups, edits and file paths, and the sample-format names.

#include "corvane/src/document/asset/asset_registry.h"

#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

namespace document_asset_asset_registry_test
{

using namespace corvane::document;
using namespace corvane::document::asset;
using corvane_test::id_of;

// Fills an AssetRegistry through its insert, look-up and remove calls and checks the answers for a
// held asset and for an id that was never added. This helper builds the same entry on each call
// with the same path, so a test can compare what the registry hands back with a fresh copy. The
// second test converts sample formats to names and back. The path given here must be a valid
// bundle path, because the parse result is dereferenced unchecked.
AssetEntry entry(const char* path)
{
    AudioAssetMeta meta{"wav", "pcm_s16le", SampleFormat::s16, 16, 48000, data_type::ChannelLayout::stereo,
                        96000};
    // An instant with nanoseconds, as stored files may carry.
    Timestamp at{std::chrono::nanoseconds(1'700'000'000'123'456'789)};
    return AssetEntry{*BundlePath::from_text(path), "Kick.WAV", at, ContentHash{}, 192044, meta};
}

TEST(AssetRegistry, InsertGetRemove)
{
    AssetRegistry registry;
    AssetId kick = id_of<AssetId>(1);
    registry.insert(kick, entry("drums/Kick.WAV"));
    ASSERT_NE(registry.get(kick), nullptr);
    EXPECT_EQ(registry.get(kick)->original_filename, "Kick.WAV");
    // The remainder is the part below one second, 123456789 ns. It would end in zeros if the
    // instant were cut to microseconds or coarser.
    EXPECT_EQ(registry.get(kick)->imported_at.time_since_epoch().count() % 1'000'000'000, 123'456'789);
    EXPECT_EQ(registry.get(id_of<AssetId>(2)), nullptr);

    // The extension comes back in lower case although the path ends in .WAV.
    EXPECT_EQ(registry.file_extension(kick), "wav");
    EXPECT_EQ(registry.file_extension(id_of<AssetId>(2)), std::nullopt);
    // Bundle paths are relative to the project's assets folder, as the scans open them.
    EXPECT_EQ(registry.file_path_of(kick, std::filesystem::path("/songs/a/assets")),
              "/songs/a/assets/drums/Kick.WAV");
    // A project never saved has no folder.
    EXPECT_EQ(registry.file_path_of(kick, std::nullopt), std::nullopt);
    EXPECT_EQ(registry.file_path_of(id_of<AssetId>(2), std::filesystem::path("/songs/a/assets")),
              std::nullopt);

    // Removing hands the whole entry back to the caller. A second removal of the same id finds
    // nothing and answers nullopt.
    std::optional<AssetEntry> removed = registry.remove(kick);
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(*removed, entry("drums/Kick.WAV"));
    EXPECT_EQ(registry.remove(kick), std::nullopt);
    EXPECT_EQ(registry.size(), 0u);
}

TEST(AssetRegistry, SampleFormatNames)
{
    // The order is that of the SampleFormat values, since the index is cast straight to the enum.
    // Reordering either side alone breaks the test.
    const char* const names[] = {"u8", "u16", "u24", "u32", "s8", "s16", "s24", "s32", "f32", "f64"};
    for (std::size_t i = 0; i < std::size(names); ++i)
    {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(name(static_cast<SampleFormat>(i)), names[i]);
        EXPECT_EQ(sample_format_from_name(names[i]), static_cast<SampleFormat>(i));
    }
    // Names match by exact case, and an unknown name gives nullopt.
    EXPECT_EQ(sample_format_from_name("S16"), std::nullopt);
    EXPECT_EQ(sample_format_from_name("f16"), std::nullopt);
}

} // namespace document_asset_asset_registry_test
