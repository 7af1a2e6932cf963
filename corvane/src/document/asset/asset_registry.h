#pragma once
// The document's registry of imported audio files: where each lies inside the project's "assets" folder,
// what it was called, when it came in, its size and content hash, and what the file declares. Owned by the
// document; control thread only.

#include "corvane/src/document/asset/bundle_path.h"
#include "corvane/src/document/asset/content_hash.h"
#include "corvane/src/document/data_type/channel_type.h"
#include "corvane/src/document/uuid_id.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace corvane::document::asset
{

enum class SampleFormat : std::uint8_t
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

// "u8", "u16", "u24", "u32", "s8", "s16", "s24", "s32", "f32", "f64".
std::string_view name(SampleFormat format) noexcept;
std::optional<SampleFormat> sample_format_from_name(std::string_view text) noexcept;

// What the audio file declares, as the import probe reads it.
struct AudioAssetMeta
{
    // The file's extension in lower case.
    std::optional<std::string> container;
    // The decoder's short name for the codec.
    std::optional<std::string> codec;
    std::optional<SampleFormat> sample_format;
    std::optional<std::uint32_t> bits_per_sample;
    std::uint32_t sample_rate = 0;
    data_type::ChannelLayout channel_layout = data_type::ChannelLayout::mono;
    std::uint64_t duration_frames = 0;

    friend bool operator==(const AudioAssetMeta&, const AudioAssetMeta&) = default;
};

// A UTC instant to the nanosecond: stored files carry up to nine fraction digits.
using Timestamp = std::chrono::sys_time<std::chrono::nanoseconds>;

// The kinds of asset; audio is the only one.
using AssetKind = std::variant<AudioAssetMeta>;

struct AssetEntry
{
    BundlePath path;
    std::string original_filename;
    Timestamp imported_at;
    ContentHash content_hash;
    std::uint64_t file_size_bytes = 0;
    AssetKind kind;

    friend bool operator==(const AssetEntry&, const AssetEntry&) = default;
};

class AssetRegistry
{
public:
    // The identifier must be new: a duplicate stops the program with "Duplicate asset ID".
    void insert(AssetId id, AssetEntry entry);
    const AssetEntry* get(AssetId id) const;
    std::optional<AssetEntry> remove(AssetId id);

    // The asset's file under `assets_folder`, the project's "assets" folder (the scans open "assets/" and the
    // bundle path from the project folder); none for an unknown asset or a project never saved.
    std::optional<std::filesystem::path>
    file_path_of(AssetId id, const std::optional<std::filesystem::path>& assets_folder) const;
    // The lower-case extension of the asset's file name (see BundlePath::file_extension); none for an unknown
    // asset.
    std::optional<std::string> file_extension(AssetId id) const;

    const std::unordered_map<AssetId, AssetEntry>& entries() const noexcept { return entries_; }
    std::size_t size() const noexcept { return entries_.size(); }

    friend bool operator==(const AssetRegistry&, const AssetRegistry&) = default;

private:
    std::unordered_map<AssetId, AssetEntry> entries_;
};

} // namespace corvane::document::asset
