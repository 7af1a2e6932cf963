// A clip's named outputs, the types of its routed sources, the typed inputs of its channels and the inputs
// they cannot take, and the kind each modulation source delivers.

#include "base/src/json/uuid_text.h"
#include "base/src/stop.h"
#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/src/document/clip/clip.h"

namespace corvane::document
{

// Says which kind of value a source gives within this clip. None means that the input or modulator
// named is not in the clip.
std::optional<ValueKind> Source::value_kind(const clip::Clip& clip) const
{
    if (const ClipInputId* input = as_input())
    {
        const clip::inputs::Input* record = clip.input_entry(*input);
        if (record == nullptr)
            return std::nullopt;
        // The kind is read off the position of the settings' alternative, so the alternatives of
        // InputSettings must stand in the same order as the enumerators of ValueKind. Reordering
        // one without the other still compiles and gives wrong kinds.
        return static_cast<ValueKind>(record->settings.value.index());
    }
    if (const ModulatorId* modulator = as_modulator())
    {
        // The lookup only tests that the modulator exists; its content does not matter, as both
        // random and LFO modulators count as decimal.
        if (clip.modulators.modulator(*modulator) == nullptr)
            return std::nullopt;
        return ValueKind::decimal;
    }
    // What is left is a context source, which needs no record in the clip and so has a kind in
    // every case.
    return ValueKind::decimal;
}

} // namespace corvane::document

namespace corvane::document::clip
{

namespace
{

using data_type::ChannelType;
using mixer::SourceTypeError;

// For ids taken from the mixer's own channel list, where each must have a record. A missing one is
// a broken mixer and fails the check; ids from elsewhere, such as send targets, go through
// mixer.channel and a null test.
const mixer::MixerChannel& record_of(const mixer::Mixer& mixer, const ChannelId& id)
{
    const mixer::MixerChannel* channel = mixer.channel(id);
    base::check(channel != nullptr, "no entry found for key");
    return *channel;
}

} // namespace

// An output of the clip is named by the text of a channel's UUID, so an id that does not parse as
// one, such as "output", gives none.
std::optional<core::OutputType> Clip::output_type(const OutputId& id) const
{
    base::Result<base::Uuid> uuid = base::json::parse_uuid(id.view());
    if (!uuid)
        return std::nullopt;
    const ChannelId channel_id{*uuid};
    // Having a record is not enough: only channels marked as outputs can be reached from outside
    // the clip.
    if (std::find(mixer.outputs.begin(), mixer.outputs.end(), channel_id) == mixer.outputs.end())
        return std::nullopt;
    const mixer::MixerChannel* channel = mixer.channel(channel_id);
    if (channel == nullptr)
        return std::nullopt;
    return core::OutputType{channel->name.value_or("Output"), channel->output_type()};
}

// Finds the type a routed source delivers, or why it has none. An instance's output is looked up
// in the played clip's own mixer, one level down, so instances nested in that clip are not
// followed.
base::Result<ChannelType, SourceTypeError> Clip::source_data_type(const ClipMap& clips,
                                                                  const asset::AssetRegistry& assets,
                                                                  const mixer::ChannelSource& source) const
{
    if (const auto* routed = std::get_if<mixer::ChannelSource::InstanceOutput>(&source.value))
    {
        auto instance = instances.find(routed->instance);
        if (instance == instances.end())
            return base::fail(SourceTypeError::no_such_source);
        // The instance exists but its clip may not be in the map, which is told apart from an
        // output the clip does not have.
        auto played = clips.find(instance->second.clip);
        if (played == clips.end())
            return base::fail(SourceTypeError::missing_clip);
        std::optional<core::OutputType> output = played->second.output_type(routed->output);
        if (!output)
            return base::fail(SourceTypeError::no_such_source);
        return output->type;
    }
    // A core has one output that can be routed, the one named "output", the same name
    // add_output_channel connects for a new clip.
    const auto& own = std::get<mixer::ChannelSource::CoreOutput>(source.value);
    if (own.output.view() != "output")
        return base::fail(SourceTypeError::no_such_source);
    // Checked before the core is asked for its type, so that an absent asset is reported as
    // missing_asset and not as no_such_source.
    if (const auto* audio = std::get_if<core::audio::AudioCore>(&core.value()))
        if (assets.get(audio->asset_id) == nullptr)
            return base::fail(SourceTypeError::missing_asset);
    std::optional<core::OutputType> output = core.output_type(own.output, assets);
    if (!output)
        return base::fail(SourceTypeError::no_such_source);
    return output->type;
}

// Collects for each channel what flows into it: first the routed sources, then the sends of other
// channels. A channel that nothing feeds has no entry, so callers must use find.
std::unordered_map<ChannelId, std::vector<mixer::ChannelInput>>
Clip::channel_inputs(const ClipMap& clips, const asset::AssetRegistry& assets) const
{
    std::unordered_map<ChannelId, std::vector<mixer::ChannelInput>> inputs;
    for (const auto& [source, channel] : connections.outputs)
    {
        // A source whose type cannot be resolved is left out, since there is no type to compare
        // with the channel's.
        base::Result<ChannelType, SourceTypeError> type = source_data_type(clips, assets, source);
        if (!type)
            continue;
        mixer::ChannelInputSource from;
        if (const auto* own = std::get_if<mixer::ChannelSource::CoreOutput>(&source.value))
            from.value = *own;
        else
            from.value = std::get<mixer::ChannelSource::InstanceOutput>(source.value);
        inputs[channel].push_back(mixer::ChannelInput{from, *type});
    }
    for (const ChannelId& id : mixer.channels)
    {
        const mixer::MixerChannel& channel = record_of(mixer, id);
        const std::optional<mixer::ChannelTypeError> error = channel.type_error();
        // Holds the type of the signal as it passes down the steps. A send placed before a device
        // passes on the type from before it; a send placed after the device passes on the device's
        // output type.
        ChannelType type = channel.input_type;
        for (const mixer::Step& step : channel.steps)
        {
            // From the step with the type error on, the type of the signal is unknown, so neither
            // that step nor any after it adds an input.
            if (error && step.id == error->step)
                break;
            // A bypassed step neither sends nor changes the type.
            if (step.bypassed)
                continue;
            if (const ChannelId* target = step.kind.as_send())
                inputs[*target].push_back(mixer::ChannelInput{
                    mixer::ChannelInputSource{mixer::ChannelInputSource::Send{id, step.id}}, type});
            else
                type = mixer::device_output_type(step.kind.as_device()->kind(), type).value_or(type);
        }
    }
    return inputs;
}

// Fails only for a send to a channel without a record, and names the channel that holds the send,
// not the missing target.
base::Result<std::vector<mixer::ChannelInputTypeMismatch>, mixer::DanglingSend>
Clip::analyse_mixer(const ClipMap& clips, const asset::AssetRegistry& assets) const
{
    // The processing order lists a send's target as a channel, so a target without a record goes no further.
    for (const ChannelId& id : mixer.channels)
        for (const mixer::Step& step : record_of(mixer, id).steps)
            if (const ChannelId* target = step.kind.as_send(); target && mixer.channel(*target) == nullptr)
                return base::fail(mixer::DanglingSend{id});
    // With a type error in some channel the types after it are unknown, so the comparison is not
    // made. An empty list therefore does not by itself say that all inputs fit.
    for (const ChannelId& id : mixer.channels)
        if (record_of(mixer, id).type_error())
            return std::vector<mixer::ChannelInputTypeMismatch>{};
    base::Result<std::vector<ChannelId>, mixer::SendCycle> order = mixer.processing_order();
    // A cycle of sends leaves no order to go through, and ends in an empty list as well.
    if (!order)
        return std::vector<mixer::ChannelInputTypeMismatch>{};
    const std::unordered_map<ChannelId, std::vector<mixer::ChannelInput>> inputs =
        channel_inputs(clips, assets);
    std::vector<mixer::ChannelInputTypeMismatch> mismatches;
    // Going by the processing order lists the mismatches in that order, and not in the arbitrary
    // one of the unordered map.
    for (const ChannelId& id : *order)
    {
        const ChannelType expected = record_of(mixer, id).input_type;
        auto listed = inputs.find(id);
        if (listed == inputs.end())
            continue;
        for (const mixer::ChannelInput& input : listed->second)
            if (!mixer::accepts_input(expected, input.type))
                mismatches.push_back(mixer::ChannelInputTypeMismatch{input.type, expected, id});
    }
    return mismatches;
}

} // namespace corvane::document::clip
