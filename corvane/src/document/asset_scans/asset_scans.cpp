// Scanning asset files against their registry entries and keeping the outcomes and hashes.

#include "corvane/src/document/asset_scans/asset_scans.h"

#include "base/src/stop.h"
#include "wobrix/src/io/format/reader.h"

namespace corvane::document::asset_scans
{
namespace
{

namespace format = wobrix::io::format;
namespace pool = wobrix::io::stream::pool;

// Checks an asset's file in stages: open it, read it as audio, compare its declared shape with the
// entry, then compare a recorded content hash if there is one. The first stage to fail decides the
// outcome, and FailureMessage words it. AssetScans keeps outcomes and hashes in separate maps;
// hashes are not computed here but arrive through record, which updates a kept outcome or leaves
// the hash for a later scan. asset_scan_file needs a registered asset, while rescan_one and record
// answer false for an unknown one.
struct FailureMessage
{
    std::string operator()(const AssetScanFailure::Missing&) const { return "The file is missing"; }
    std::string operator()(const AssetScanFailure::Unopenable& f) const
    {
        return "The file can't be opened: " + f.error.message;
    }
    std::string operator()(const AssetScanFailure::Undecodable& f) const
    {
        return "The file can't be read as audio: " + f.error.message;
    }
    std::string operator()(const AssetScanFailure::ShapeMismatch& f) const
    {
        return "The file doesn't match its import: " + f.mismatch.text();
    }
    std::string operator()(const AssetScanFailure::Changed&) const
    {
        return "The file changed since it was imported or last reloaded";
    }
};

AssetScan failed(AssetScanFailure failure)
{
    return AssetScan{std::move(failure)};
}

// The first declared fact of the stream that differs from the entry's, in the order rate, channels, length.
std::optional<AssetShapeMismatch> shape_mismatch(const format::FormatReader& reader,
                                                 const asset::AudioAssetMeta& meta)
{
    const format::CodecParams& params = reader.codec_params();
    if (params.sample_rate != meta.sample_rate)
        return AssetShapeMismatch{AssetShapeMismatch::SampleRate{params.sample_rate, meta.sample_rate}};
    // An unknown channel count becomes 0, which equals neither 1 nor 2 and so is reported as a
    // mismatch.
    const std::uint64_t channels = format::channel_count(params.channel_layout).value_or(0);
    const bool stereo = meta.channel_layout == data_type::ChannelLayout::stereo;
    if (channels != (stereo ? 2u : 1u))
        return AssetShapeMismatch{AssetShapeMismatch::Channels{channels, stereo ? pool::AssetChannels::stereo
                                                                                : pool::AssetChannels::mono}};
    // A stream that doesn't declare its length passes, as there is nothing to compare.
    if (reader.total_frames() && *reader.total_frames() != meta.duration_frames)
        return AssetShapeMismatch{AssetShapeMismatch::Length{*reader.total_frames(), meta.duration_frames}};
    return std::nullopt;
}

} // namespace

std::string AssetScanFailure::message() const
{
    return std::visit(FailureMessage{}, value);
}

AssetScan asset_scan_file(const asset::AssetRegistry& registry, AssetId id, const ProjectFiles& files,
                          const format::DecoderBackend& backend)
{
    const asset::AssetEntry* entry = registry.get(id);
    // An unknown asset is a caller's mistake rather than a scan outcome, so it stops the program.
    base::check(entry != nullptr, "the asset is in the registry");

    // The entry's path starts inside the "assets" folder: "drums/kick.wav" is opened as
    // "assets/drums/kick.wav".
    auto opened = files.open("assets/" + entry->path.text());
    if (!opened)
    {
        const format::DecoderError& error = opened.error();
        // Only an I/O error of kind not_found counts as a missing file; a refused permission, for
        // example, is reported as unopenable.
        if (error.kind == format::DecoderErrorKind::io && error.io_kind == format::IoErrorKind::not_found)
            return failed(AssetScanFailure{AssetScanFailure::Missing{}});
        const format::IoErrorKind kind =
            error.kind == format::DecoderErrorKind::io ? error.io_kind : format::IoErrorKind::other;
        return failed(AssetScanFailure{AssetScanFailure::Unopenable{asset::IoError{kind, error.message}}});
    }

    // The opened source is moved into the reader, so it must not be used after this.
    auto reader = format::open_audio_source(std::move(*opened), entry->path.file_extension(), backend);
    if (!reader)
        return failed(AssetScanFailure{AssetScanFailure::Undecodable{reader.error()}});

    const auto& meta = std::get<asset::AudioAssetMeta>(entry->kind);
    if (auto mismatch = shape_mismatch(*reader, meta))
        return failed(AssetScanFailure{AssetScanFailure::ShapeMismatch{std::move(*mismatch)}});
    // Healthy here means that the file opens as audio and its declared facts agree. Its content is
    // judged only by asset_scan_compare.
    return AssetScan::healthy();
}

AssetScan asset_scan_compare(AssetScan scan, const std::optional<asset::ContentHash>& hash,
                             const asset::AssetRegistry& registry, AssetId id)
{
    // An earlier failure is kept, so a missing file is never reported as changed. Without a hash
    // the content stays unchecked and the scan stays healthy.
    if (!scan.is_healthy() || !hash)
        return scan;
    const asset::AssetEntry* entry = registry.get(id);
    base::check(entry != nullptr, "the asset is in the registry");
    if (*hash != entry->content_hash)
        return failed(AssetScanFailure{AssetScanFailure::Changed{}});
    return scan;
}

void AssetScans::rescan_all(const asset::AssetRegistry& registry, const ProjectFiles& files,
                            const format::DecoderBackend& backend)
{
    // Drops the outcomes of assets no longer registered. Their hashes stay, and would be used if
    // the same identifier were registered again.
    std::erase_if(scans_, [&](const auto& item) { return registry.get(item.first) == nullptr; });
    for (const auto& [id, entry] : registry.entries())
    {
        // An asset that already has an outcome is not scanned again; rescan_one is the call that
        // replaces one.
        if (scans_.contains(id))
            continue;
        // hash gives a pointer, null when none is recorded; the comparison takes an optional, so
        // the value is copied.
        AssetScan scan = asset_scan_compare(asset_scan_file(registry, id, files, backend),
                                            hash(id) ? std::optional(*hash(id)) : std::nullopt, registry, id);
        scans_.emplace(id, std::move(scan));
    }
}

bool AssetScans::rescan_one(const asset::AssetRegistry& registry, AssetId id, const ProjectFiles& files,
                            const format::DecoderBackend& backend)
{
    // Tested first because asset_scan_file stops the program for an unknown asset.
    if (registry.get(id) == nullptr)
        return false;
    AssetScan scan = asset_scan_compare(asset_scan_file(registry, id, files, backend),
                                        hash(id) ? std::optional(*hash(id)) : std::nullopt, registry, id);
    return store(id, std::move(scan));
}

bool AssetScans::record(const asset::AssetRegistry& registry, AssetId id, const asset::ContentHash& hash)
{
    // Kept even when the function then returns false, so that a later scan of the asset can use
    // it.
    hashes_.insert_or_assign(id, hash);
    auto current = scans_.find(id);
    if (current == scans_.end() || registry.get(id) == nullptr)
        return false;
    const AssetScan& scan = current->second;
    // Only a healthy or a changed outcome depends on the hash; a missing or undecodable file stays
    // so whatever the hash. The health test comes first because failure is read only for a failed
    // scan.
    const bool recomputable =
        scan.is_healthy() || std::holds_alternative<AssetScanFailure::Changed>(scan.failure->value);
    if (!recomputable)
        return false;
    // Starts from a healthy scan, not the kept one: the comparison returns a failed scan as it is,
    // so a changed outcome could never clear. With a hash that now equals the entry's, changed
    // becomes healthy.
    return store(id, asset_scan_compare(AssetScan::healthy(), hash, registry, id));
}

// Keeps the outcome and returns false only when it was healthy before and still is. A first
// outcome returns true even if healthy, and so does a failure replaced by the same failure.
bool AssetScans::store(AssetId id, AssetScan scan)
{
    auto [at, inserted] = scans_.try_emplace(id, scan);
    // Read before the old outcome is overwritten below.
    const bool was_healthy = !inserted && at->second.is_healthy();
    if (!inserted)
        at->second = std::move(scan);
    return !(was_healthy && at->second.is_healthy());
}

const AssetScan* AssetScans::scan(AssetId id) const
{
    auto found = scans_.find(id);
    // The pointer leads into the map: a later store overwrites what it points to, and rescan_all
    // may erase it.
    return found == scans_.end() ? nullptr : &found->second;
}

const asset::ContentHash* AssetScans::hash(AssetId id) const
{
    auto found = hashes_.find(id);
    return found == hashes_.end() ? nullptr : &found->second;
}

} // namespace corvane::document::asset_scans
