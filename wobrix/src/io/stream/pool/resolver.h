#pragma once
// The streaming context a build brings: file access, the streamed assets' recorded facts and the rate
// conversions. Built off the audio thread, installed by the audio thread into the pool, read by the worker
// while it opens a stream; every part is shared and immutable once built.

#include "wobrix/src/core/asset_id.h"
#include "wobrix/src/core/resample/rational.h"
#include "wobrix/src/io/format/source.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace wobrix::io::stream::pool
{

// The project's file access. Called by the stream worker (and by load threads); must be safe from any one
// thread at a time per call.
class AssetFileSystem
{
public:
    virtual ~AssetFileSystem() = default;

    // Opens a path, relative to the project folder, for reading; an I/O failure is an error of kind io.
    virtual base::Result<std::unique_ptr<format::ByteSource>, format::DecoderError>
    open(const std::string& path) const = 0;
};

// What the worker needs to open one streamed asset, as recorded when it was imported.
struct ResolvedAsset
{
    std::string path;
    std::optional<std::string> extension_hint;
    std::uint32_t sample_rate = 0;
    bool stereo = false; // otherwise mono
    std::uint64_t length_frames = 0;
    // The rest of the recorded audio description, copied whole for whoever resolves the asset; the worker
    // reads only the fields above.
    std::optional<std::string> container = std::nullopt;
    std::optional<std::string> codec = std::nullopt;
    std::optional<std::string> sample_format = std::nullopt; // its name: "s16", "f32", ...
    std::optional<std::uint32_t> bits_per_sample = std::nullopt;
};

// Source sample rate → the conversion from it to the engine rate.
using RateConversions =
    std::unordered_map<std::uint32_t, std::shared_ptr<const core::resample::RationalResampler>>;

struct StreamResolver
{
    std::shared_ptr<const AssetFileSystem> file_system; // none until a build with file access arrives
    std::shared_ptr<const std::unordered_map<core::AssetId, ResolvedAsset>> assets;
    std::shared_ptr<const RateConversions> conversions;
    std::uint32_t rate = 0; // the engine rate

    const ResolvedAsset* find_asset(const core::AssetId& id) const
    {
        if (!assets)
            return nullptr;
        auto found = assets->find(id);
        return found == assets->end() ? nullptr : &found->second;
    }
    std::shared_ptr<const core::resample::RationalResampler> find_conversion(std::uint32_t source_rate) const
    {
        if (!conversions)
            return nullptr;
        auto found = conversions->find(source_rate);
        return found == conversions->end() ? nullptr : found->second;
    }
};

} // namespace wobrix::io::stream::pool
