/*
 * Defines the asset entry as stored from version 9 on, with a compile-time description beside each
 * type that gives the JSON codec its names and field codecs. An entry holds a kind, whose one
 * alternative is the audio facts, which may in turn name a sample format. The description
 * functions take a std::type_identity tag, so overload resolution picks the right one by type. The
 * entry's own codec is declared last and compiled once in a separate source, so the files that
 * include this one only refer to it.
 */
#pragma once
// The stored asset registry's entries: where an imported audio file lies in the project folder, what it was
// called, when it came in, its content hash and size, and its audio facts. Plain values, any thread.

#include "base/src/json/union.h"
#include "corvane/src/document/storage/records/instant.h"
#include "corvane/src/document/storage/records/mixer.h"
#include "corvane/src/document/storage/records/out_of_line.h"
#include "corvane/src/document/storage/records/value_codecs.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace corvane::document::storage::records
{

enum class SampleFormatV1 : std::uint8_t
{
    u8,
    u16,
    u24,
    u32,
    s8,
    s16,
    s24,
    s32,
    f32,
    f64,
};
// The names stand in the order of the enumerators, and nothing else ties the two lists together:
// u24 is third in both. A format added to one list must go to the same place in the other.
constexpr auto json_enum(std::type_identity<SampleFormatV1>)
{
    return base::json::plain_enum<SampleFormatV1>("u8", "u16", "u24", "u32", "s8", "s16", "s24", "s32", "f32",
                                                  "f64");
}

struct AudioAssetMetaV9
{
    std::optional<std::string> container;
    std::optional<std::string> codec;
    std::optional<SampleFormatV1> sample_format;
    std::optional<std::uint32_t> bits_per_sample;
    // Starts at 1 because the field is read and written through a nonzero codec, for which 0 is no
    // valid value; duration_frames starts at 1 for the same reason.
    std::uint32_t sample_rate = 1;
    ChannelLayoutV8 channel_layout = ChannelLayoutV8::mono;
    std::uint64_t duration_frames = 1;

    friend bool operator==(const AudioAssetMetaV9&, const AudioAssetMetaV9&) = default;
};
// The quoted names are the keys in the file, so renaming a member is harmless while changing its
// string would stop existing projects from matching.
constexpr auto json_record(std::type_identity<AudioAssetMetaV9>)
{
    using base::json::field;
    return base::json::record<AudioAssetMetaV9>(
        "AudioAssetMetaV9", field<&AudioAssetMetaV9::container>("container"),
        field<&AudioAssetMetaV9::codec>("codec"), field<&AudioAssetMetaV9::sample_format>("sample_format"),
        field<&AudioAssetMetaV9::bits_per_sample>("bits_per_sample"),
        field<&AudioAssetMetaV9::sample_rate, base::json::NonzeroU32>("sample_rate"),
        field<&AudioAssetMetaV9::channel_layout>("channel_layout"),
        field<&AudioAssetMetaV9::duration_frames, NonzeroU64>("duration_frames"));
}

// Audio is the only kind of asset.
struct AssetKindV9 : std::variant<AudioAssetMetaV9>
{
    using variant::variant;
};
// The 0 is the position of AudioAssetMetaV9 in the variant. Putting another alternative ahead of
// it would tie "audio" to the wrong type.
constexpr auto json_union(std::type_identity<AssetKindV9>)
{
    return base::json::external_union<AssetKindV9>("AssetKindV9", base::json::newtype_variant<0>("audio"));
}

struct AssetEntryV9
{
    // The normalised bundle path.
    std::string path;
    std::string original_filename;
    Instant imported_at;
    // Held as read; its form is checked when the document is built.
    std::string content_hash;
    std::uint64_t file_size_bytes = 0;
    AssetKindV9 kind;

    friend bool operator==(const AssetEntryV9&, const AssetEntryV9&) = default;
};
// The path and the import time name their own codecs; the other fields use the default codec of
// their type.
constexpr auto json_record(std::type_identity<AssetEntryV9>)
{
    using base::json::field;
    return base::json::record<AssetEntryV9>(
        "AssetEntryV9", field<&AssetEntryV9::path, BundlePathText>("path"),
        field<&AssetEntryV9::original_filename>("original_filename"),
        field<&AssetEntryV9::imported_at, InstantCodec>("imported_at"),
        field<&AssetEntryV9::content_hash>("content_hash"),
        field<&AssetEntryV9::file_size_bytes>("file_size_bytes"), field<&AssetEntryV9::kind>("kind"));
}

} // namespace corvane::document::storage::records

// This specialisation must be seen before the entry's codec is first used, for instance in a map
// of assets, or the general template would be picked instead.
template <>
struct base::json::Codec<corvane::document::storage::records::AssetEntryV9>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::AssetEntryV9>
{
};
// Keeps each including source from compiling the codec's members itself; the matching
// instantiation in assets.cpp supplies them, and without it linking would fail.
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::AssetEntryV9>;

namespace corvane::document::storage::records
{

} // namespace corvane::document::storage::records
