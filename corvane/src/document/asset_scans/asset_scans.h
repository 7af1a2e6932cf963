#pragma once
// The latest verdict on each registered asset file of an open project (missing, unopenable, undecodable, not
// matching its import, or changed since) and the latest content hash computed for it. One per open project;
// state thread only, which also does the file reads.

#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/src/document/asset/content_hash.h"
#include "corvane/src/document/asset/io_error.h"
#include "corvane/src/document/uuid_id.h"
#include "wobrix/src/io/format/decoder.h"
#include "wobrix/src/io/stream/pool/mismatch.h"
#include "wobrix/src/io/stream/pool/resolver.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

namespace corvane::document::asset_scans
{

using wobrix::io::stream::pool::AssetShapeMismatch;
// The project's file opener: opens a path relative to the project folder; an I/O error of kind not_found
// means the file does not exist. Storage reads a project's files through the same interface.
using ProjectFiles = wobrix::io::stream::pool::AssetFileSystem;

// Why an asset's file cannot be used; in this order.
struct AssetScanFailure
{
    struct Missing
    {
        friend bool operator==(const Missing&, const Missing&) = default;
    };
    struct Unopenable
    {
        asset::IoError error;
        friend bool operator==(const Unopenable&, const Unopenable&) = default;
    };
    struct Undecodable
    {
        wobrix::io::format::DecoderError error;
        friend bool operator==(const Undecodable&, const Undecodable&) = default;
    };
    struct ShapeMismatch
    {
        AssetShapeMismatch mismatch;
        friend bool operator==(const ShapeMismatch&, const ShapeMismatch&) = default;
    };
    struct Changed
    {
        friend bool operator==(const Changed&, const Changed&) = default;
    };

    std::variant<Missing, Unopenable, Undecodable, ShapeMismatch, Changed> value;

    // "The file is missing", "The file can't be opened: <error>", "The file can't be read as audio: <error>",
    // "The file doesn't match its import: <mismatch>", "The file changed since it was imported or last
    // reloaded".
    std::string message() const;

    friend bool operator==(const AssetScanFailure&, const AssetScanFailure&) = default;
};

// A scan's outcome: healthy, or the failure.
struct AssetScan
{
    std::optional<AssetScanFailure> failure; // none: healthy

    static AssetScan healthy() { return AssetScan{}; }
    bool is_healthy() const noexcept { return !failure; }

    friend bool operator==(const AssetScan&, const AssetScan&) = default;
};

// The outcome of the file now on disk for a registered asset: opened as "assets/" + its bundle path, read
// with its extension as the format hint, and its declared facts compared with the entry's; nothing is
// decoded. An asset the registry does not hold stops the program.
AssetScan
asset_scan_file(const asset::AssetRegistry& registry, AssetId id, const ProjectFiles& files,
                const wobrix::io::format::DecoderBackend& backend = wobrix::io::format::platform_decoder());

// The outcome to keep: a failure unchanged; a healthy scan becomes Changed when `hash` is given and differs
// from the entry's content hash.
AssetScan asset_scan_compare(AssetScan scan, const std::optional<asset::ContentHash>& hash,
                             const asset::AssetRegistry& registry, AssetId id);

class AssetScans
{
public:
    // Drops the outcomes of assets gone from the registry (their hashes stay) and scans every entry without
    // an outcome; existing outcomes stay as they are.
    void
    rescan_all(const asset::AssetRegistry& registry, const ProjectFiles& files,
               const wobrix::io::format::DecoderBackend& backend = wobrix::io::format::platform_decoder());
    // Scans the asset's file again against its latest hash and stores the outcome; whether the set of failed
    // scans may have changed. An asset gone from the registry (an import undone meanwhile) is left alone and
    // answers false.
    bool
    rescan_one(const asset::AssetRegistry& registry, AssetId id, const ProjectFiles& files,
               const wobrix::io::format::DecoderBackend& backend = wobrix::io::format::platform_decoder());
    // Keeps the hash as the asset's latest; a healthy or Changed outcome is recomputed from it. A hash may
    // arrive for an asset whose import was undone since: without an outcome or a registry entry, only the
    // hash is kept and the answer is false, as it is for any other failure.
    bool record(const asset::AssetRegistry& registry, AssetId id, const asset::ContentHash& hash);
    // Replaces the outcome; false only when a healthy outcome replaces a healthy one.
    bool store(AssetId id, AssetScan scan);

    const AssetScan* scan(AssetId id) const;
    const asset::ContentHash* hash(AssetId id) const;
    const std::unordered_map<AssetId, AssetScan>& scans() const noexcept { return scans_; }
    const std::unordered_map<AssetId, asset::ContentHash>& hashes() const noexcept { return hashes_; }

private:
    std::unordered_map<AssetId, AssetScan> scans_;
    std::unordered_map<AssetId, asset::ContentHash> hashes_;
};

} // namespace corvane::document::asset_scans
