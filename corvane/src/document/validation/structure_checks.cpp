// The validation's checks of what a clip refers to: the clips its instances play and the tree places, its
// channels' chains, sends and routes, its modulation sources, and its asset with the file behind it.

#include "base/src/stop.h"
#include "corvane/src/document/asset_scans/asset_scans.h"
#include "corvane/src/document/document.h"
#include "corvane/src/document/tree/placed_clips.h"
#include "corvane/src/document/validation/checks.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <variant>

namespace corvane::document::validation
{

namespace
{

using clip::mixer::Mixer;
using clip::mixer::MixerChannel;

const MixerChannel& record_of(const Mixer& mixer, const ChannelId& id)
{
    const MixerChannel* channel = mixer.channel(id);
    base::check(channel != nullptr, "no entry found for key");
    return *channel;
}

// The channels with a send, bypassed or not, into a channel the mixer lacks. Removing a channel leaves the
// sends into it, and the mixer's analyses look up every send target, so the clip cannot be analysed or
// built until the sends go.
std::vector<ChannelId> channels_sending_nowhere(const Mixer& mixer)
{
    std::vector<ChannelId> senders;
    for (const ChannelId& id : mixer.channels)
        for (const clip::mixer::Step& step : record_of(mixer, id).steps)
        {
            const ChannelId* target = step.kind.as_send();
            if (target != nullptr && mixer.channel(*target) == nullptr)
            {
                senders.push_back(id);
                break;
            }
        }
    return senders;
}

// Whether some channel reaches itself through sends, bypassed or not. Most mixers have no cycle, and this
// walk over a few channels costs far less than the processing order, which names the channel to report.
bool has_send_cycle(const Mixer& mixer)
{
    const std::vector<ChannelId>& ids = mixer.channels;
    const std::size_t count = ids.size();
    std::vector<std::vector<std::size_t>> targets(count);
    for (std::size_t i = 0; i < count; ++i)
        for (const clip::mixer::Step& step : record_of(mixer, ids[i]).steps)
            if (const ChannelId* target = step.kind.as_send())
            {
                // A channel the mixer lacks sends nowhere, so no cycle passes through it.
                const auto found = std::find(ids.begin(), ids.end(), *target);
                if (found != ids.end())
                    targets[i].push_back(static_cast<std::size_t>(found - ids.begin()));
            }
    enum class Mark : std::uint8_t
    {
        unseen,
        on_path,
        done,
    };
    std::vector<Mark> marks(count, Mark::unseen);
    std::vector<std::pair<std::size_t, std::size_t>> path; // channel, next target to follow
    for (std::size_t root = 0; root < count; ++root)
    {
        if (marks[root] != Mark::unseen)
            continue;
        marks[root] = Mark::on_path;
        path.emplace_back(root, 0);
        while (!path.empty())
        {
            auto& [channel, next] = path.back();
            if (next == targets[channel].size())
            {
                marks[channel] = Mark::done;
                path.pop_back();
                continue;
            }
            const std::size_t target = targets[channel][next++];
            if (marks[target] == Mark::on_path)
                return true;
            if (marks[target] == Mark::unseen)
            {
                marks[target] = Mark::on_path;
                path.emplace_back(target, 0);
            }
        }
    }
    return false;
}

const clip::core::audio::AudioCore* audio_core_of(const clip::Clip& clip)
{
    return std::get_if<clip::core::audio::AudioCore>(&clip.core.value());
}

struct AssetFileFinding
{
    const ClipId& clip;
    const AssetId& asset;
    const std::string& path;

    Diagnostic operator()(const asset_scans::AssetScanFailure::Missing&) const
    {
        return Diagnostic::MissingAssetFile{clip, asset, path};
    }
    Diagnostic operator()(const asset_scans::AssetScanFailure::Unopenable& failure) const
    {
        return Diagnostic::UnopenableAssetFile{clip, asset, path, failure.error.message};
    }
    Diagnostic operator()(const asset_scans::AssetScanFailure::Undecodable& failure) const
    {
        return Diagnostic::UnreadableAssetFile{clip, asset, path, failure.error.message};
    }
    Diagnostic operator()(const asset_scans::AssetScanFailure::ShapeMismatch& failure) const
    {
        return Diagnostic::AssetFileShapeMismatch{clip, asset, path, failure.mismatch};
    }
    Diagnostic operator()(const asset_scans::AssetScanFailure::Changed&) const
    {
        return Diagnostic::ChangedAssetFile{clip, asset, path};
    }
};

} // namespace

void check_dangling_instances(const Document& document, const ClipId& id, const clip::Clip& clip,
                              Findings& findings)
{
    for (const auto& [instance_id, instance] : clip.instances)
        if (!document.clips.contains(instance.clip))
            findings.add_excluding(id, Diagnostic::DanglingInstanceRef{id, instance_id, instance.clip});
}

void check_tree_placements(const Document& document, Findings& findings)
{
    tree::PlacedClips placed(document.clip_tree);
    while (std::optional<ClipId> clip = placed.next())
        if (!document.clips.contains(*clip))
            findings.add(Diagnostic::DanglingTreePlacement{*clip});
}

void check_channel_types(const ClipId& id, const clip::Clip& clip, Findings& findings)
{
    for (const ChannelId& channel : clip.mixer.channels)
        if (std::optional<clip::mixer::ChannelTypeError> error = record_of(clip.mixer, channel).type_error())
            findings.add_excluding(id, Diagnostic::ChannelTypeError{id, channel, *error});
}

void check_dangling_sources(const ClipId& id, const clip::Clip& clip, Findings& findings)
{
    // Few sources dangle, so a list serves to report each once.
    std::vector<Source> reported;
    auto look_at = [&](const Source& source)
    {
        const ClipInputId* input = source.as_input();
        const ModulatorId* modulator = source.as_modulator();
        const bool dangling = (input != nullptr && clip.input_entry(*input) == nullptr) ||
                              (modulator != nullptr && clip.modulators.modulator(*modulator) == nullptr);
        if (!dangling || std::find(reported.begin(), reported.end(), source) != reported.end())
            return;
        reported.push_back(source);
        findings.add_excluding(id, Diagnostic::DanglingSource{id, source});
    };
    for (const auto& [target, modulation] : clip.connections.modulations)
    {
        if (modulation.base)
            look_at(*modulation.base);
        for (const clip::modulation::ModulationSource& source : modulation.sources)
            look_at(source.source);
    }
}

void check_channel_sources(const Document& document, const ClipId& id, const clip::Clip& clip,
                           Findings& findings)
{
    // A missing played clip or asset is reported on its own.
    for (const auto& [source, channel] : clip.connections.outputs)
    {
        auto type = clip.source_data_type(document.clips, document.assets, source);
        if (!type && type.error() == clip::mixer::SourceTypeError::no_such_source)
            findings.add_excluding(id, Diagnostic::DanglingChannelSource{id, channel});
    }
    for (const ChannelId& sender : channels_sending_nowhere(clip.mixer))
        findings.add_excluding(id, Diagnostic::DanglingChannelSource{id, sender});
}

void check_send_cycles(const ClipId& id, const clip::Clip& clip, Findings& findings)
{
    if (!has_send_cycle(clip.mixer))
        return;
    auto order = clip.mixer.processing_order();
    if (!order)
        findings.add_excluding(id, Diagnostic::MixerSendCycle{id, order.error().channel});
}

void check_channel_inputs(const Document& document, const ClipId& id, const clip::Clip& clip,
                          Findings& findings)
{
    // Reported as dangling channel sources; the analysis would stop on the missing channel.
    if (!channels_sending_nowhere(clip.mixer).empty())
        return;
    for (const clip::mixer::ChannelInputTypeMismatch& mismatch :
         clip.analyse_mixer(document.clips, document.assets))
        findings.add_excluding(id, Diagnostic::ChannelInputTypeMismatch{id, mismatch.found, mismatch.expected,
                                                                        mismatch.channel});
}

void check_missing_assets(const Document& document, const ClipId& id, const clip::Clip& clip,
                          Findings& findings)
{
    if (const clip::core::audio::AudioCore* audio = audio_core_of(clip))
        if (document.assets.get(audio->asset_id) == nullptr)
            findings.add_excluding(id, Diagnostic::MissingAsset{id, audio->asset_id});
}

void check_clip_ranges(const Document& document, const ClipId& id, const clip::Clip& clip, Findings& findings)
{
    const clip::core::audio::AudioCore* audio = audio_core_of(clip);
    if (audio == nullptr)
        return;
    const asset::AssetEntry* entry = document.assets.get(audio->asset_id);
    if (entry == nullptr)
        return;
    const std::uint64_t frames = std::get<asset::AudioAssetMeta>(entry->kind).duration_frames;
    // Read as unsigned, a negative end lies past any asset's end.
    const std::int64_t end = audio->range.tail_end;
    if (static_cast<std::uint64_t>(end) > frames)
        findings.add_excluding(id, Diagnostic::ClipRangePastAssetEnd{id, audio->asset_id, end, frames});
}

void check_asset_files(const Document& document, const ClipId& id, const clip::Clip& clip,
                       const asset_scans::AssetScans& scans, Findings& findings)
{
    const clip::core::audio::AudioCore* audio = audio_core_of(clip);
    if (audio == nullptr)
        return;
    const asset::AssetEntry* entry = document.assets.get(audio->asset_id);
    if (entry == nullptr)
        return;
    // Scans can trail an import by a moment: an asset not scanned yet has nothing to report.
    const asset_scans::AssetScan* scan = scans.scan(audio->asset_id);
    if (scan == nullptr || scan->is_healthy())
        return;
    findings.add(std::visit(AssetFileFinding{id, audio->asset_id, entry->path.text()}, scan->failure->value));
}

} // namespace corvane::document::validation
