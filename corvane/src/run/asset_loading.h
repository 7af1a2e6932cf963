#pragma once
// Loading one asset use of a build: a whole asset checked against its content hash, decoded and converted to
// the run rate, or a streamed use's prefix read ahead from its head. Load threads (the calling thread among
// them) share one work list and take uses from it one at a time.

#include "base/src/result.h"
#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/src/run/asset_load_error.h"
#include "corvane/src/run/rate_conversion.h"
#include "tarnel/src/ops/engine.h"
#include "wobrix/src/core/audio.h"
#include "wobrix/src/io/format/decoder.h"
#include "wobrix/src/io/format/source.h"
#include "wobrix/src/io/stream/pool/resolver.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::run
{

using wobrix::io::stream::pool::AssetFileSystem;
using AssetBuffer = std::shared_ptr<const wobrix::core::AudioBuffer>;
using LoadOutcome = base::Result<AssetBuffer, AssetLoadError>;

// What every load thread of one contents load shares. Only `next` changes; the rest is read.
struct LoadWork
{
    std::span<const tarnel::ops::AssetUse> uses;
    std::atomic<std::uint64_t> next{0}; // the next index of `uses` to take
    const AssetFileSystem& file_system;
    const document::asset::AssetRegistry& registry;
    const RateConversions& conversions;
    std::uint32_t rate; // the run rate
    const wobrix::io::format::DecoderBackend& decoder;
};

struct LoadResult
{
    tarnel::ops::AssetUse use;
    LoadOutcome outcome;
};

// Load thread. Takes uses from the shared counter until none is left and loads each; the results in the
// order taken.
std::vector<LoadResult> load_worker(LoadWork& work);

// Load thread. One use: the whole asset at the run rate (in memory) or its prefix from the head (streamed).
LoadOutcome load_asset(const tarnel::ops::AssetUse& use, const LoadWork& work);

// The whole of `source` through SHA-256 in 8192-byte reads (an interrupted read retried) against `recorded`,
// then back to its start: Unreadable, Changed, or none when the content is as recorded.
std::optional<AssetLoadError> check_content(wobrix::io::format::ByteSource& source,
                                            const document::asset::ContentHash& recorded);

// "assets/" + the bundle path, the path the file system opens. A path that is absolute or has a ".." segment
// would leave the project folder: an I/O error of kind invalid input, before anything is opened.
base::Result<std::string, document::asset::IoError> asset_file_path(std::string_view bundle_path);

} // namespace corvane::run
