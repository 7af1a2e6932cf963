// The validation's checks of what a clip refers to: the clips its instances play and the tree places, its
// channels' chains, sends and routes, its modulation sources, and its asset with the file behind it.

#include "base/src/json/uuid_text.h"
#include "base/src/stop.h"
#include "corvane/src/document/asset_scans/asset_scans.h"
#include "corvane/src/document/document.h"
#include "corvane/src/document/tree/placed_clips.h"
#include "corvane/src/document/validation/checks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <variant>

namespace corvane::document::validation
{

namespace
{

using clip::mixer::Mixer;
using clip::mixer::MixerChannel;

// Ids compared as two words: the records' lists are walked in place of hash look-ups, and the library's
// comparison of 16 bytes goes through a call.
template <class Tag> bool same_id(const UuidId<Tag>& a, const UuidId<Tag>& b) noexcept
{
    std::array<std::uint64_t, 2> x{};
    std::array<std::uint64_t, 2> y{};
    std::memcpy(x.data(), a.uuid.bytes().data(), sizeof x);
    std::memcpy(y.data(), b.uuid.bytes().data(), sizeof y);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
}

const MixerChannel& record_of(const Mixer& mixer, const ChannelId& id)
{
    const MixerChannel* channel = mixer.channel(id);
    base::check(channel != nullptr, "no entry found for key");
    return *channel;
}

// `has_send_cycle` for a mixer of at most 32 channels, without allocating: each channel's targets are one
// word of bits, and channels that send into no channel left are taken away until none is; what stays is
// on a cycle or sends into one.
bool has_small_send_cycle(const ClipRecords& records)
{
    const std::vector<ChannelId>& ids = records.clip().mixer.channels;
    const std::size_t count = ids.size();
    std::array<std::uint32_t, 32> targets{};
    for (std::size_t i = 0; i < count; ++i)
        for (const clip::mixer::Step& step : records.channels()[i]->steps)
            if (const ChannelId* target = step.kind.as_send())
                // A channel the mixer lacks sends nowhere, so no cycle passes through it.
                for (std::size_t t = 0; t < count; ++t)
                    if (same_id(ids[t], *target))
                    {
                        targets[i] |= std::uint32_t{1} << t;
                        break;
                    }
    std::uint32_t left = count == 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << count) - 1;
    for (bool took = true; took && left != 0;)
    {
        took = false;
        for (std::size_t i = 0; i < count; ++i)
            if ((left >> i & 1) != 0 && (targets[i] & left) == 0)
            {
                left &= ~(std::uint32_t{1} << i);
                took = true;
            }
    }
    return left != 0;
}

// Whether some channel reaches itself through sends, bypassed or not. Most mixers have no cycle, and this
// walk over a few channels costs far less than the processing order, which names the channel to report.
bool has_send_cycle(const ClipRecords& records)
{
    const std::vector<ChannelId>& ids = records.clip().mixer.channels;
    const std::size_t count = ids.size();
    if (count <= 32)
        return has_small_send_cycle(records);
    std::vector<std::vector<std::size_t>> targets(count);
    for (std::size_t i = 0; i < count; ++i)
        for (const clip::mixer::Step& step : records.channels()[i]->steps)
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

// Whether a channel gets an input it cannot take, by the rules of `Clip::analyse_mixer` for a mixer whose
// chains are whole and whose sends all reach a channel: the inputs are checked without the processing order,
// which only orders the mismatches.
bool has_input_mismatch(const ClipRecords& records)
{
    for (const ClipRecords::Route& route : records.routes())
    {
        if (!route.type)
            continue;
        const MixerChannel* channel = records.channel(*route.channel);
        if (channel != nullptr && !clip::mixer::accepts_input(channel->input_type, *route.type))
            return true;
    }
    for (const MixerChannel* channel : records.channels())
    {
        data_type::ChannelType type = channel->input_type;
        for (const clip::mixer::Step& step : channel->steps)
        {
            if (step.bypassed)
                continue;
            if (const ChannelId* target = step.kind.as_send())
            {
                if (!clip::mixer::accepts_input(records.channel(*target)->input_type, type))
                    return true;
            }
            else
                type = clip::mixer::device_output_type(step.kind.as_device()->kind(), type).value_or(type);
        }
    }
    return false;
}

// The type of a channel output of `played` named by its id's text, by the rules of `Clip::output_type`.
std::optional<data_type::ChannelType> output_type_of(const clip::Clip& played, const OutputId& output)
{
    base::Result<base::Uuid> uuid = base::json::parse_uuid(output.view());
    if (!uuid)
        return std::nullopt;
    const ChannelId channel_id{*uuid};
    const std::vector<ChannelId>& outputs = played.mixer.outputs;
    if (std::ranges::none_of(outputs, [&](const ChannelId& output) { return same_id(output, channel_id); }))
        return std::nullopt;
    const MixerChannel* channel = played.mixer.channel(channel_id);
    if (channel == nullptr)
        return std::nullopt;
    return channel->output_type();
}

// A routed source with its type by the rules of `Clip::source_data_type`, an instance's output found through
// the instances already looked up.
ClipRecords::Route route_of(ClipRecords& records, const clip::mixer::ChannelSource& source,
                            const ChannelId& channel)
{
    using clip::mixer::SourceTypeError;
    ClipRecords::Route route{&source, &channel, std::nullopt, SourceTypeError::no_such_source};
    if (const auto* routed = std::get_if<clip::mixer::ChannelSource::InstanceOutput>(&source.value))
    {
        const ClipRecords::Instance* instance = records.instance(routed->instance);
        if (instance == nullptr)
            return route;
        if (instance->played == nullptr)
        {
            route.error = SourceTypeError::missing_clip;
            return route;
        }
        // The layers of a stack play one clip and route its output alike, so the last answer often serves.
        ClipRecords::OutputAnswer& last = records.last_output();
        if (last.played != instance->played || last.output != routed->output)
            last = {instance->played, routed->output, output_type_of(*instance->played, routed->output)};
        route.type = last.type;
        return route;
    }
    const Document& document = records.document();
    auto type = records.clip().source_data_type(document.clips, document.assets, source);
    if (type)
        route.type = *type;
    else
        route.error = type.error();
    return route;
}

} // namespace

void ClipRecords::load(const Document& document, const ClipId& id, const clip::Clip& clip,
                       std::span<const clip::Clip* const> played)
{
    document_ = &document;
    id_ = &id;
    clip_ = &clip;
    const Mixer& mixer = clip.mixer;
    channels_.clear();
    type_errors_.clear();
    any_type_error_ = false;
    // A mixer holds a few channels: its records are matched to the list by a walk rather than looked up.
    constexpr std::size_t walked = 16;
    const bool walk = mixer.channels.size() <= walked && mixer.channel_records.size() <= walked;
    std::array<std::pair<const ChannelId*, const MixerChannel*>, walked> held{};
    std::size_t held_count = 0;
    if (walk)
        for (const auto& [channel_id, channel] : mixer.channel_records)
            held[held_count++] = {&channel_id, &channel};
    for (const ChannelId& channel_id : mixer.channels)
    {
        const MixerChannel* channel = nullptr;
        if (walk)
        {
            for (std::size_t i = 0; i < held_count && channel == nullptr; ++i)
                if (same_id(*held[i].first, channel_id))
                    channel = held[i].second;
            base::check(channel != nullptr, "no entry found for key");
        }
        else
            channel = &record_of(mixer, channel_id);
        channels_.push_back(channel);
        type_errors_.push_back(channel->type_error());
        any_type_error_ = any_type_error_ || type_errors_.back().has_value();
    }
    // Removing a channel leaves the sends into it, and the mixer's analyses look up every send target, so
    // the clip cannot be analysed or built until the sends go.
    senders_nowhere_.clear();
    for (std::size_t i = 0; i < channels_.size(); ++i)
        for (const clip::mixer::Step& step : channels_[i]->steps)
        {
            const ChannelId* target = step.kind.as_send();
            if (target != nullptr && channel(*target) == nullptr)
            {
                senders_nowhere_.push_back(mixer.channels[i]);
                break;
            }
        }
    instances_.clear();
    for (const auto& [instance_id, instance] : clip.instances)
        instances_.push_back(Instance{&instance_id, &instance, played[instances_.size()]});
    inputs_.clear();
    for (const auto& [input_id, input] : clip.inputs.records)
        inputs_.emplace_back(&input_id, &input);
    modulators_.clear();
    for (const auto& [modulator_id, modulator] : clip.modulators.modulators)
        modulators_.emplace_back(&modulator_id, &modulator);
    routes_.clear();
    for (const auto& [source, channel] : clip.connections.outputs)
        routes_.push_back(route_of(*this, source, channel));
    based_targets_.clear();
    for (const auto& [target, modulation] : clip.connections.modulations)
        if (modulation.base)
            based_targets_.push_back(&target);
    core_inputs_ = clip.core.core_input_ids();
    core_bounds_.clear();
    for (const CoreInputId& input : core_inputs_)
    {
        const std::optional<clip::io::CoreInputSpec> declaration = clip.core.core_input_spec(input);
        core_bounds_.push_back(declaration ? std::optional(bounds_of(*declaration)) : std::nullopt);
    }
    stored_out_of_span_.clear();
    missing_values_.clear();
}

bool ClipRecords::base_overrides(const InputPath& target) const noexcept
{
    return std::ranges::any_of(based_targets_, [&](const InputPath* held) { return *held == target; });
}

const MixerChannel* ClipRecords::channel(const ChannelId& id) const noexcept
{
    const std::vector<ChannelId>& ids = clip_->mixer.channels;
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (same_id(ids[i], id))
            return channels_[i];
    // Only a record the list does not name, which the mixer's edits never leave.
    return clip_->mixer.channel(id);
}

const DeclaredBounds* ClipRecords::core_input_bounds(const CoreInputId& id) const noexcept
{
    // The core declares exactly the inputs it lists.
    for (std::size_t i = 0; i < core_inputs_.size(); ++i)
        if (core_inputs_[i] == id)
            return core_bounds_[i] ? &*core_bounds_[i] : nullptr;
    return nullptr;
}

const ClipRecords::Instance* ClipRecords::instance(const InstanceId& id) const noexcept
{
    for (const Instance& instance : instances_)
        if (same_id(*instance.id, id))
            return &instance;
    return nullptr;
}

const clip::inputs::Input* ClipRecords::input(const ClipInputId& id) const noexcept
{
    for (const auto& [held, input] : inputs_)
        if (same_id(*held, id))
            return input;
    return nullptr;
}

const clip::modulation::Modulator* ClipRecords::modulator(const ModulatorId& id) const noexcept
{
    for (const auto& [held, modulator] : modulators_)
        if (same_id(*held, id))
            return modulator;
    return nullptr;
}

void check_dangling_instances(const ClipRecords& records, Findings& findings)
{
    for (const ClipRecords::Instance& instance : records.instances())
        if (instance.played == nullptr)
            findings.add_excluding(records.id(), Diagnostic::DanglingInstanceRef{records.id(), *instance.id,
                                                                                 instance.instance->clip});
}

void check_tree_placements(const Document& document, Findings& findings)
{
    tree::PlacedClips placed(document.clip_tree);
    while (std::optional<ClipId> clip = placed.next())
        if (!document.clips.contains(*clip))
            findings.add(Diagnostic::DanglingTreePlacement{*clip});
}

void check_channel_types(const ClipRecords& records, Findings& findings)
{
    const std::vector<ChannelId>& ids = records.clip().mixer.channels;
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (const std::optional<clip::mixer::ChannelTypeError>& error = records.type_errors()[i])
            findings.add_excluding(records.id(), Diagnostic::ChannelTypeError{records.id(), ids[i], *error});
}

void check_channel_sources(const ClipRecords& records, Findings& findings)
{
    const ClipId& id = records.id();
    // A missing played clip or asset is reported on its own.
    for (const ClipRecords::Route& route : records.routes())
        if (!route.type && route.error == clip::mixer::SourceTypeError::no_such_source)
            findings.add_excluding(id, Diagnostic::DanglingChannelSource{id, *route.channel});
    for (const ChannelId& sender : records.senders_nowhere())
        findings.add_excluding(id, Diagnostic::DanglingChannelSource{id, sender});
}

void check_send_cycles(const ClipRecords& records, Findings& findings)
{
    if (!has_send_cycle(records))
        return;
    auto order = records.clip().mixer.processing_order();
    if (!order)
        findings.add_excluding(records.id(), Diagnostic::MixerSendCycle{records.id(), order.error().channel});
}

void check_channel_inputs(const ClipRecords& records, Findings& findings)
{
    // Sends into a missing channel are reported as dangling channel sources (the analysis refuses them the
    // same way); a broken chain gives the analysis nothing to report.
    if (!records.senders_nowhere().empty() || records.any_type_error() || !has_input_mismatch(records))
        return;
    const Document& document = records.document();
    const ClipId& id = records.id();
    const auto analysed = records.clip().analyse_mixer(document.clips, document.assets);
    if (!analysed)
        return;
    for (const clip::mixer::ChannelInputTypeMismatch& mismatch : *analysed)
        findings.add_excluding(id, Diagnostic::ChannelInputTypeMismatch{id, mismatch.found, mismatch.expected,
                                                                        mismatch.channel});
}

void check_missing_assets(const ClipRecords& records, Findings& findings)
{
    if (const clip::core::audio::AudioCore* audio = audio_core_of(records.clip()))
        if (records.document().assets.get(audio->asset_id) == nullptr)
            findings.add_excluding(records.id(), Diagnostic::MissingAsset{records.id(), audio->asset_id});
}

void check_clip_ranges(const ClipRecords& records, Findings& findings)
{
    const clip::core::audio::AudioCore* audio = audio_core_of(records.clip());
    if (audio == nullptr)
        return;
    const asset::AssetEntry* entry = records.document().assets.get(audio->asset_id);
    if (entry == nullptr)
        return;
    const std::uint64_t frames = std::get<asset::AudioAssetMeta>(entry->kind).duration_frames;
    // Read as unsigned, a negative end lies past any asset's end.
    const std::int64_t end = audio->range.tail_end;
    if (static_cast<std::uint64_t>(end) > frames)
        findings.add_excluding(records.id(),
                               Diagnostic::ClipRangePastAssetEnd{records.id(), audio->asset_id, end, frames});
}

void check_asset_files(const ClipRecords& records, const asset_scans::AssetScans& scans, Findings& findings)
{
    const clip::core::audio::AudioCore* audio = audio_core_of(records.clip());
    if (audio == nullptr)
        return;
    const asset::AssetEntry* entry = records.document().assets.get(audio->asset_id);
    if (entry == nullptr)
        return;
    // Scans can trail an import by a moment: an asset not scanned yet has nothing to report.
    const asset_scans::AssetScan* scan = scans.scan(audio->asset_id);
    if (scan == nullptr || scan->is_healthy())
        return;
    findings.add(std::visit(AssetFileFinding{records.id(), audio->asset_id, entry->path.text()},
                            scan->failure->value));
}

} // namespace corvane::document::validation
