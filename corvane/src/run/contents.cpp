// The contents load: the build's uses, what carries over, the conversions, the loads on the calling thread
// and a few scoped threads, and the results recorded. The calling thread alone changes the record, after
// every load thread has ended.

#include "corvane/src/run/contents.h"

#include "base/src/log.h"
#include "base/src/stop.h"
#include "corvane/src/run/contents_messages.h"
#include "tarnel/src/mir/function.h"

#include <algorithm>
#include <system_error>
#include <unordered_map>

namespace corvane::run
{
namespace
{

constexpr const char* log_target = "corvane::run::contents";

const document::asset::AudioAssetMeta& audio_meta(const document::asset::AssetEntry& entry)
{
    return std::get<document::asset::AudioAssetMeta>(entry.kind);
}

} // namespace

std::map<AssetUse, std::shared_ptr<const void>> LoadedContents::bound_resources() const
{
    std::map<AssetUse, std::shared_ptr<const void>> bound;
    for (const auto& [use, buffer] : assets)
        bound.emplace_hint(bound.end(), use, buffer);
    return bound;
}

ThreadStarter system_thread_starter()
{
    return [](std::function<void()> body) -> base::Result<std::jthread>
    {
        try
        {
            return std::jthread(std::move(body));
        }
        catch (const std::system_error& error)
        {
            return base::fail_message(error.what());
        }
    };
}

std::optional<std::jthread> spawn_audio_load_thread(const ThreadStarter& starter, std::function<void()> body)
{
    auto started = starter(std::move(body));
    if (started.ok())
        return std::move(*started);
    base::log::warn(log_target, std::string(messages::thread_refused) + started.error().message);
    return std::nullopt;
}

Contents::Contents(std::uint64_t max_load_threads, ThreadStarter starter,
                   const wobrix::io::format::DecoderBackend& decoder)
    : max_load_threads_(std::max<std::uint64_t>(1, max_load_threads)), starter_(std::move(starter)),
      decoder_(&decoder)
{
}

std::vector<AssetUse> collect_asset_uses(const tarnel::mir::MirModule& module)
{
    std::vector<AssetUse> uses;
    for (const auto& [id, function] : module.functions)
        for (const std::optional<tarnel::mir::Block>& block : function->blocks)
        {
            if (!block)
                continue;
            for (const tarnel::mir::Instruction& instruction : block->instructions)
                if (const auto* apply = instruction.as<tarnel::mir::Apply>())
                    if (const auto* audio = apply->op.get_if<tarnel::ops::AudioOperator>())
                        uses.push_back(tarnel::ops::asset_use(*audio));
        }
    std::sort(uses.begin(), uses.end());
    uses.erase(std::unique(uses.begin(), uses.end()), uses.end());
    return uses;
}

StreamResolver make_stream_resolver(std::shared_ptr<const AssetFileSystem> file_system,
                                    const document::asset::AssetRegistry& registry,
                                    std::shared_ptr<const RateConversions> conversions, std::uint32_t rate)
{
    std::unordered_map<wobrix::core::AssetId, wobrix::io::stream::pool::ResolvedAsset> assets;
    for (const auto& [id, entry] : registry.entries())
    {
        auto path = asset_file_path(entry.path.text());
        if (!path.ok())
            continue;
        const document::asset::AudioAssetMeta& meta = audio_meta(entry);
        wobrix::io::stream::pool::ResolvedAsset resolved{
            std::move(*path), entry.path.file_extension(), meta.sample_rate,
            meta.channel_layout == document::data_type::ChannelLayout::stereo, meta.duration_frames};
        resolved.container = meta.container;
        resolved.codec = meta.codec;
        if (meta.sample_format)
            resolved.sample_format = std::string(document::asset::name(*meta.sample_format));
        resolved.bits_per_sample = meta.bits_per_sample;
        assets.emplace(id, std::move(resolved));
    }
    using Assets = std::unordered_map<wobrix::core::AssetId, wobrix::io::stream::pool::ResolvedAsset>;
    return StreamResolver{std::move(file_system), std::make_shared<const Assets>(std::move(assets)),
                          std::move(conversions), rate};
}

void Contents::keep_or_clear(const std::shared_ptr<const AssetFileSystem>& file_system, std::uint32_t rate)
{
    const bool same_file_system = file_system == file_system_;
    if (!conversions_ || conversions_rate_ != rate || !same_file_system)
        loaded_.clear();
    file_system_ = file_system;
}

void Contents::remake_conversions(const document::asset::AssetRegistry& registry, std::uint32_t rate)
{
    const bool reuse = conversions_ && conversions_rate_ == rate;
    auto made = std::make_shared<RateConversions>();
    for (const auto& [id, entry] : registry.entries())
    {
        const std::uint32_t source = audio_meta(entry).sample_rate;
        if (made->contains(source))
            continue;
        if (reuse)
            if (auto old = conversions_->find(source); old != conversions_->end())
            {
                made->emplace(source, old->second);
                continue;
            }
        // Left out: the asset's uses fail to load with the reason, and its streams find no conversion.
        if (asset_rate_refusal(source, rate))
            continue;
        made->emplace(source, design_conversion(source, rate));
    }
    conversions_ = std::move(made);
    conversions_rate_ = rate;
}

void Contents::prune(const document::asset::AssetRegistry& registry, const std::vector<AssetUse>& uses)
{
    std::erase_if(loaded_,
                  [&](const auto& item)
                  {
                      const auto& [use, entry] = item;
                      const document::asset::AssetEntry* asset = registry.get(document::AssetId{use.asset});
                      if (asset == nullptr || asset->content_hash != entry.content_hash)
                          return true;
                      // A whole asset stays for later builds; a prefix only while a build has its exact use.
                      return std::holds_alternative<tarnel::ops::StreamLoad>(use.load_mode) &&
                             !std::binary_search(uses.begin(), uses.end(), use);
                  });
}

std::vector<LoadResult> Contents::load_uses(const std::vector<AssetUse>& work_list,
                                            const document::asset::AssetRegistry& registry,
                                            std::uint32_t rate)
{
    LoadWork work{work_list, {}, *file_system_, registry, *conversions_, rate, *decoder_};
    const std::uint64_t threads = std::min<std::uint64_t>(work_list.size(), max_load_threads_);
    if (threads <= 1)
        return load_worker(work);
    std::vector<std::vector<LoadResult>> results(threads - 1);
    std::vector<std::jthread> started;
    for (std::size_t slot = 0; slot + 1 < threads; ++slot)
        if (auto thread =
                spawn_audio_load_thread(starter_, [&work, &out = results[slot]] { out = load_worker(work); }))
            started.push_back(std::move(*thread));
    std::vector<LoadResult> all = load_worker(work);
    // Joined in the order started; a thread that never started left its slot empty.
    for (std::jthread& thread : started)
        thread.join();
    for (std::vector<LoadResult>& own : results)
        std::move(own.begin(), own.end(), std::back_inserter(all));
    return all;
}

LoadedContents Contents::load(const tarnel::mir::MirModule& module,
                              std::shared_ptr<const AssetFileSystem> file_system,
                              const document::asset::AssetRegistry& registry, std::uint32_t rate)
{
    const std::vector<AssetUse> uses = collect_asset_uses(module);
    keep_or_clear(file_system, rate);
    remake_conversions(registry, rate);
    prune(registry, uses);

    std::vector<AssetUse> work_list;
    for (const AssetUse& use : uses)
        if (!loaded_.contains(use))
            work_list.push_back(use);

    LoadedContents contents;
    if (!work_list.empty() && !file_system_)
        for (const AssetUse& use : work_list)
            contents.failures.emplace_back(use, AssetLoadError{AssetLoadError::NoFileSystem{}});
    else if (!work_list.empty())
        for (LoadResult& result : load_uses(work_list, registry, rate))
        {
            if (!result.outcome.ok())
            {
                contents.failures.emplace_back(result.use, std::move(result.outcome).error());
                continue;
            }
            const document::asset::AssetEntry* asset = registry.get(document::AssetId{result.use.asset});
            if (asset == nullptr)
                base::fatal_stop(messages::asset_not_in_registry);
            loaded_.insert_or_assign(result.use, LoadedEntry{*result.outcome, asset->content_hash});
        }
    std::stable_sort(contents.failures.begin(), contents.failures.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (!conversions_)
        base::fatal_stop(messages::conversions_set);
    for (const AssetUse& use : uses)
    {
        auto found = loaded_.find(use);
        contents.assets.emplace_hint(contents.assets.end(), use,
                                     found == loaded_.end() ? nullptr : found->second.buffer);
    }
    if (file_system_)
        contents.resolver = make_stream_resolver(file_system_, registry, conversions_, rate);
    return contents;
}

} // namespace corvane::run
