#pragma once
// The asset registry of versions 1 to 8: entries as in later versions, with the audio facts as they were
// found at import (a sample rate or length of 0 kept, any channel count, the layout as free text). Held as
// read; the upgrade to version 9 decides what is usable. Plain values, any thread.

#include "base/src/json/value.h"
#include "corvane/src/document/storage/records/assets.h"

#include <map>

namespace corvane::document::storage::records
{

struct AudioAssetMetaV1
{
    std::optional<std::string> container;
    std::optional<std::string> codec;
    std::optional<SampleFormatV1> sample_format;
    std::optional<std::uint32_t> bits_per_sample;
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
    std::optional<std::string> channel_layout;
    std::optional<std::uint64_t> duration_frames;

    friend bool operator==(const AudioAssetMetaV1&, const AudioAssetMetaV1&) = default;
};
constexpr auto json_record(std::type_identity<AudioAssetMetaV1>)
{
    using base::json::field;
    return base::json::record<AudioAssetMetaV1>(
        "AudioAssetMetaV1", field<&AudioAssetMetaV1::container>("container"),
        field<&AudioAssetMetaV1::codec>("codec"), field<&AudioAssetMetaV1::sample_format>("sample_format"),
        field<&AudioAssetMetaV1::bits_per_sample>("bits_per_sample"),
        field<&AudioAssetMetaV1::sample_rate>("sample_rate"), field<&AudioAssetMetaV1::channels>("channels"),
        field<&AudioAssetMetaV1::channel_layout>("channel_layout"),
        field<&AudioAssetMetaV1::duration_frames>("duration_frames"));
}

struct AssetKindV1 : std::variant<AudioAssetMetaV1>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<AssetKindV1>)
{
    return base::json::external_union<AssetKindV1>("AssetKindV1", base::json::newtype_variant<0>("audio"));
}

struct AssetEntryV1
{
    // The normalised bundle path.
    std::string path;
    std::string original_filename;
    Instant imported_at;
    std::string content_hash;
    std::uint64_t file_size_bytes = 0;
    AssetKindV1 kind;

    friend bool operator==(const AssetEntryV1&, const AssetEntryV1&) = default;
};
constexpr auto json_record(std::type_identity<AssetEntryV1>)
{
    using base::json::field;
    return base::json::record<AssetEntryV1>(
        "AssetEntryV1", field<&AssetEntryV1::path, BundlePathText>("path"),
        field<&AssetEntryV1::original_filename>("original_filename"),
        field<&AssetEntryV1::imported_at, InstantCodec>("imported_at"),
        field<&AssetEntryV1::content_hash>("content_hash"),
        field<&AssetEntryV1::file_size_bytes>("file_size_bytes"), field<&AssetEntryV1::kind>("kind"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::AssetEntryV1>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::AssetEntryV1>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::AssetEntryV1>;

namespace corvane::document::storage::records
{

// Version 1, inside "document.json": the registry under "entries".
struct AssetRegistryV1
{
    std::map<wobrix::core::AssetId, AssetEntryV1> entries;

    static base::Result<AssetRegistryV1> deserialize_from_value(const base::json::Value& value);

    friend bool operator==(const AssetRegistryV1&, const AssetRegistryV1&) = default;
};
constexpr auto json_record(std::type_identity<AssetRegistryV1>)
{
    return base::json::record<AssetRegistryV1>("AssetRegistryV1",
                                               base::json::field<&AssetRegistryV1::entries>("entries"));
}

} // namespace corvane::document::storage::records
