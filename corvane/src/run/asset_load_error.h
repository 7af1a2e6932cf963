#pragma once
// Why one asset use of a build could not be loaded. Plain values, any thread but the audio thread.

#include "base/src/result.h"
#include "corvane/src/document/asset/io_error.h"
#include "wobrix/src/io/stream/pool/mismatch.h"

#include <string>
#include <variant>

namespace corvane::run
{

struct AssetLoadError
{
    // The file's header or decoded length differs from what the registry recorded.
    struct Mismatch
    {
        wobrix::io::stream::pool::AssetShapeMismatch mismatch;
        friend bool operator==(const Mismatch&, const Mismatch&) = default;
    };
    // The file cannot be opened as audio, or decoding, seeking, converting or allocating for it fails.
    struct Undecodable
    {
        base::Error error;
        friend bool operator==(const Undecodable&, const Undecodable&) = default;
    };
    struct NoFileSystem
    {
        friend bool operator==(const NoFileSystem&, const NoFileSystem&) = default;
    };
    struct Unopenable
    {
        document::asset::IoError error;
        friend bool operator==(const Unopenable&, const Unopenable&) = default;
    };
    // Reading or rewinding the file for its content check failed.
    struct Unreadable
    {
        document::asset::IoError error;
        friend bool operator==(const Unreadable&, const Unreadable&) = default;
    };
    // The file's SHA-256 differs from the recorded content hash.
    struct Changed
    {
        friend bool operator==(const Changed&, const Changed&) = default;
    };

    std::variant<Mismatch, Undecodable, NoFileSystem, Unopenable, Unreadable, Changed> value;

    friend bool operator==(const AssetLoadError&, const AssetLoadError&) = default;
};

// "Mismatch(it is 10 frames long, not 12)", "Unopenable(not found: …)", "Changed", …: for test failures and
// logs.
std::string debug_text(const AssetLoadError& error);

} // namespace corvane::run
