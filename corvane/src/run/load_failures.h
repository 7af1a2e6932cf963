#pragma once
// The user's list of load failures: one entry per failing asset and cause, with its reason, its recorded path
// and the clips left silent, in an order that stays the same while the failures do; and the texts of asset
// shape mismatches, asset read errors and asset file-check failures. Control thread; plain values.

#include "corvane/src/document/asset/io_error.h"
#include "corvane/src/document/uuid_id.h"
#include "corvane/src/run/asset_load_error.h"
#include "tarnel/src/ops/engine.h"
#include "wobrix/src/io/format/error.h"
#include "wobrix/src/io/stream/pool/mismatch.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace corvane::document
{
struct Document;
} // namespace corvane::document

namespace corvane::run
{

// In sorting order. TooLong belongs to the wire form only: no load error turns into it.
enum class LoadFailureKind : std::uint8_t
{
    no_file_system,
    missing,
    unopenable,
    unreadable,
    changed,
    undecodable,
    shape_mismatch,
    too_long,
};

// "no_file_system", "missing", "unopenable", "unreadable", "changed", "undecodable", "shape_mismatch",
// "too_long": the "type" the front end receives.
std::string_view wire_name(LoadFailureKind kind) noexcept;

struct LoadFailureCause
{
    LoadFailureKind kind = LoadFailureKind::no_file_system;
    std::optional<std::string> reason; // the "reason" of unopenable, unreadable, undecodable and mismatches

    // A file that does not exist is Missing; every other open failure is Unopenable with its I/O text.
    static LoadFailureCause from_error(const AssetLoadError& error);

    friend bool operator==(const LoadFailureCause&, const LoadFailureCause&) = default;
};

// The scan outcome's form: "Missing", "Unopenable { reason: \"…\" }" and so on, by kind.
void write_debug(document::DebugWriter& writer, const LoadFailureCause& cause);

// By kind, then (both with a reason) by reason bytes, the shorter first on a common prefix.
bool cause_before(const LoadFailureCause& a, const LoadFailureCause& b) noexcept;

struct AssetLoadFailure
{
    LoadFailureCause cause;
    std::string path;                    // as the registry records it
    std::vector<document::ClipId> clips; // ascending
    document::AssetId asset;

    friend bool operator==(const AssetLoadFailure&, const AssetLoadFailure&) = default;
};

// The failure of reading a whole asset file: its decoding or its I/O.
struct AssetReadError
{
    struct Decoding
    {
        wobrix::io::format::DecoderError error;
    };
    struct Io
    {
        document::asset::IoError error;
    };
    std::variant<Decoding, Io> value;

    // "Failed to read audio file" or "I/O error reading asset file"; the underlying error is left out.
    std::string text() const;
};

// "SampleRate { declared: 48000, found: 44100 }" (an absent rate reads "none"), "Channels { declared: true,
// found: 6 }" (declared: stereo), "Length { declared: 12, found: 10 }".
std::string debug_text(const wobrix::io::stream::pool::AssetShapeMismatch& mismatch);

// The failure of an asset file check, as the back end shows it for a project's asset.
struct LoadFailure
{
    struct Missing
    {
    };
    struct Unopenable
    {
        document::asset::IoError error;
    };
    struct Unreadable
    {
        wobrix::io::format::DecoderError error;
    };
    struct Mismatch
    {
        wobrix::io::stream::pool::AssetShapeMismatch mismatch;
    };
    struct Changed
    {
    };
    std::variant<Missing, Unopenable, Unreadable, Mismatch, Changed> value;

    // "The file is missing", "The file can't be opened: …", "The file can't be read as audio: …", "The file
    // doesn't match its import: …", "The file changed since it was imported or last reloaded".
    std::string text() const;

    // The failures of a load (in use order) as the user's list: grouped by asset then cause, each with the
    // clips whose audio core has one of the group's uses. An asset outside the registry stops.
    static std::vector<AssetLoadFailure>
    collect(const std::vector<std::pair<tarnel::ops::AssetUse, AssetLoadError>>& failures,
            const document::Document& document);
};

} // namespace corvane::run
