#pragma once
// A build's audio contents: the record the audio runtime keeps between builds (loaded whole assets and
// streamed prefixes at the run rate, the rate conversions, the file system of the last load) and the load
// that brings it up to date for one build. Contents: the thread that takes builds; load threads run only
// inside Contents::load and end before it returns.

#include "base/src/result.h"
#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/src/run/asset_loading.h"
#include "wobrix/src/io/format/decoder.h"
#include "wobrix/src/io/stream/pool/resolver.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarnel::mir
{
struct MirModule;
} // namespace tarnel::mir

namespace corvane::run
{

using tarnel::ops::AssetUse;
using wobrix::io::stream::pool::StreamResolver;

// One loaded use: its buffer at the run rate and the content hash the registry held when it was loaded.
struct LoadedEntry
{
    AssetBuffer buffer;
    document::asset::ContentHash content_hash;
};

// What one load returns to its caller.
struct LoadedContents
{
    std::vector<std::pair<AssetUse, AssetLoadError>> failures; // in use order
    std::map<AssetUse, AssetBuffer> assets;                    // every use of the build; null when it failed
    std::optional<StreamResolver> resolver;                    // present when the load had a file system

    // The module compiler's bound resources: every use with its buffer, null for a failed one.
    std::map<AssetUse, std::shared_ptr<const void>> bound_resources() const;
};

// Starts a thread running `body`, or gives the system's reason for refusing.
using ThreadStarter = std::function<base::Result<std::jthread>(std::function<void()> body)>;

// Starts unnamed threads with the platform's default stack.
ThreadStarter system_thread_starter();

// One load thread started through `starter`, or none after logging the refusal (target
// "corvane::run::contents").
std::optional<std::jthread> spawn_audio_load_thread(const ThreadStarter& starter, std::function<void()> body);

class Contents
{
public:
    // `max_load_threads` (at least 1) bounds the threads of one load, the calling one included. `decoder`
    // must outlive the contents.
    explicit Contents(
        std::uint64_t max_load_threads, ThreadStarter starter = system_thread_starter(),
        const wobrix::io::format::DecoderBackend& decoder = wobrix::io::format::platform_decoder());

    // Brings the record up to date for the build of `module` at `rate` (non-zero) hertz: drops what no
    // longer holds, remakes the conversions, loads the missing uses and returns the build's contents.
    LoadedContents load(const tarnel::mir::MirModule& module,
                        std::shared_ptr<const AssetFileSystem> file_system,
                        const document::asset::AssetRegistry& registry, std::uint32_t rate);

    // The audio loop stopped: every loaded entry goes; conversions and file system stay.
    void clear_loaded() noexcept { loaded_.clear(); }

    const std::map<AssetUse, LoadedEntry>& loaded() const noexcept { return loaded_; }
    const std::shared_ptr<const AssetFileSystem>& file_system() const noexcept { return file_system_; }
    const std::shared_ptr<const RateConversions>& conversions() const noexcept { return conversions_; }
    std::uint32_t conversions_rate() const noexcept { return conversions_rate_; }
    std::uint64_t max_load_threads() const noexcept { return max_load_threads_; }

private:
    void keep_or_clear(const std::shared_ptr<const AssetFileSystem>& file_system, std::uint32_t rate);
    void remake_conversions(const document::asset::AssetRegistry& registry, std::uint32_t rate);
    void prune(const document::asset::AssetRegistry& registry, const std::vector<AssetUse>& uses);
    std::vector<LoadResult> load_uses(const std::vector<AssetUse>& work_list,
                                      const document::asset::AssetRegistry& registry, std::uint32_t rate);

    std::map<AssetUse, LoadedEntry> loaded_;
    std::uint64_t max_load_threads_;
    std::shared_ptr<const AssetFileSystem> file_system_;
    std::shared_ptr<const RateConversions> conversions_;
    std::uint32_t conversions_rate_ = 0;
    ThreadStarter starter_;
    const wobrix::io::format::DecoderBackend* decoder_;
};

// The build's asset uses: those of every audio operator in every present block of every function, sorted,
// each once.
std::vector<AssetUse> collect_asset_uses(const tarnel::mir::MirModule& module);

// What the stream pool's worker needs to open any asset of `registry` later. An asset whose bundle path
// would leave the project folder is left out.
StreamResolver make_stream_resolver(std::shared_ptr<const AssetFileSystem> file_system,
                                    const document::asset::AssetRegistry& registry,
                                    std::shared_ptr<const RateConversions> conversions, std::uint32_t rate);

} // namespace corvane::run
