// Field-for-field copy of an asset entry into its stored record.

#include "corvane/src/document/asset/stored_asset.h"

#include "corvane/src/document/storage/records/assets.h"

#include <type_traits>

namespace corvane::document::asset
{

namespace
{

namespace records = storage::records;

// Seconds rounded down, so that an instant before 1970 keeps its nanoseconds within 0..999 999 999.
records::Instant stored_instant(const Timestamp& time)
{
    constexpr std::int64_t per_second = 1'000'000'000;
    const std::int64_t count = time.time_since_epoch().count();
    std::int64_t seconds = count / per_second;
    // Division rounds towards zero, so both parts of a negative count are zero or negative. A
    // count of -1 gives 0 seconds and -1 nanoseconds, corrected below to -1 and 999 999 999, which
    // still add up to -1.
    std::int64_t nanoseconds = count % per_second;
    if (nanoseconds < 0)
    {
        seconds -= 1;
        nanoseconds += per_second;
    }
    // The cast loses nothing: the value is now between 0 and 999 999 999.
    return records::Instant{seconds, static_cast<std::uint32_t>(nanoseconds)};
}

records::AudioAssetMetaV9 stored_meta(const AudioAssetMeta& meta)
{
    records::AudioAssetMetaV9 stored;
    stored.container = meta.container;
    stored.codec = meta.codec;
    // The stored enumeration lists the formats in the same order.
    if (meta.sample_format)
        stored.sample_format = static_cast<records::SampleFormatV1>(
            static_cast<std::underlying_type_t<SampleFormat>>(*meta.sample_format));
    stored.bits_per_sample = meta.bits_per_sample;
    stored.sample_rate = meta.sample_rate;
    // Whatever isn't mono is stored as stereo, so a further channel layout would need its own case
    // here.
    stored.channel_layout = meta.channel_layout == data_type::ChannelLayout::mono
                                ? records::ChannelLayoutV8::mono
                                : records::ChannelLayoutV8::stereo;
    stored.duration_frames = meta.duration_frames;
    return stored;
}

} // namespace

// The header only declares the record type, so a caller has to include the records header to use
// the result.
records::AssetEntryV9 asset_entry_to_stored(const AssetEntry& entry)
{
    records::AssetEntryV9 stored;
    stored.path = entry.path.text();
    stored.original_filename = entry.original_filename;
    stored.imported_at = stored_instant(entry.imported_at);
    stored.content_hash = entry.content_hash.to_string();
    stored.file_size_bytes = entry.file_size_bytes;
    // Index 0 is the audio kind. std::get can't meet another kind while AssetKind has a single
    // alternative; a second one would need a branch here.
    stored.kind =
        records::AssetKindV9(std::in_place_index<0>, stored_meta(std::get<AudioAssetMeta>(entry.kind)));
    return stored;
}

} // namespace corvane::document::asset
