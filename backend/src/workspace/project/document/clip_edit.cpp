// The clip-level edits, each checking before it writes, and the hand-over of part edits to their appliers.

#include "backend/src/workspace/project/document/clip_edit.h"

#include "backend/src/workspace/project/document/messages.h"
#include "backend/src/workspace/project/document/param_write.h"
#include "base/src/stop.h"

#include <algorithm>
#include <utility>

namespace backend::workspace::project::document
{

namespace
{

using cd::InputPath;
using cd::ScalarValue;
using cd::clip::Clip;
using K = EditErrorKind;

// Turns one ClipEdit into a write on a clip of the document and answers applied, refused or
// unchanged. ClipEdit::apply finds the clip and sends part edits to apply_part_edit, which runs
// the applier named by the part's traits and rewraps its outcome; other edits go through
// apply_clip_level_edit to the apply_clip_kind overload for their type. An applied outcome pairs
// the change with an inverse edit that puts the former state back. An edit that alters nothing
// answers unchanged and yields no inverse.
ClipEditOutcome clip_edit_applied(ClipChange::Value change, ClipEdit::Value inverse)
{
    return ClipEditOutcome::applied(ClipChange{std::move(change)}, ClipEdit{std::move(inverse)});
}

template <class Kind>
ClipEditOutcome clip_edit_refused(Kind edit, EditErrorKind error, EditError::Detail detail = {})
{
    return ClipEditOutcome::refused(ClipEdit{std::move(edit)}, EditError(error, std::move(detail)));
}

// A refusal naming the edit's own target.
template <class Kind> ClipEditOutcome refused_for_target(Kind edit, EditErrorKind error)
{
    // The error takes its copy of the target before the edit is moved into the outcome.
    EditError refusal(error, edit.target);
    return ClipEditOutcome::refused(ClipEdit{std::move(edit)}, std::move(refusal));
}

// The pointer refers into the clip's map, so it serves only while the record stays there. Null
// means no such instance, which the callers refuse as target_not_found.
cd::clip::ClipInstance* instance_of(Clip& clip, const cd::InstanceId& id)
{
    auto found = clip.instances.find(id);
    return found == clip.instances.end() ? nullptr : &found->second;
}

// Looks up the channel first and then the step by its id. Null covers a missing channel, a missing
// step and a step for which as_device answers null; the caller refuses them all alike.
cd::clip::mixer::device::Device* device_at(Clip& clip, const cd::DeviceParamPath& path)
{
    cd::clip::mixer::MixerChannel* channel = clip.mixer.channel(path.channel);
    if (channel == nullptr)
        return nullptr;
    auto step = std::find_if(channel->steps.begin(), channel->steps.end(),
                             [&](const cd::clip::mixer::Step& held) { return held.id == path.step; });
    return step == channel->steps.end() ? nullptr : step->kind.as_device();
}

ClipEditOutcome value_changed(InputPath target, const ScalarValue& now,
                              const std::optional<ScalarValue>& before)
{
    // A former value is set back, while an input that held none is cleared again: going from 3 to
    // 5 gives a set to 3, going from nothing to 5 gives a clear. The target is copied here because
    // the change below takes it over.
    ClipEdit::Value inverse = before ? ClipEdit::Value(ClipEdit::SetInputValue{target, *before})
                                     : ClipEdit::Value(ClipEdit::ClearInputValue{target});
    return clip_edit_applied(ClipChange::InputValueChanged{std::move(target), now}, std::move(inverse));
}

// Equal values are left as held, not overwritten: a -0.0 stays when a 0.0 is set.
template <class Map>
ClipEditOutcome set_held_value(Map& values, const typename Map::key_type& key, ClipEdit::SetInputValue edit)
{
    std::optional<ScalarValue> before;
    if (auto held = values.find(key); held != values.end())
    {
        // Tested before the write, so an equal value neither touches the map nor yields an
        // inverse.
        if (held->second == edit.value)
            return ClipEditOutcome::unchanged();
        before = std::exchange(held->second, edit.value);
    }
    else
        values.emplace(key, edit.value);
    return value_changed(std::move(edit.target), edit.value, before);
}

template <class Map>
ClipEditOutcome clear_held_value(Map& values, const typename Map::key_type& key,
                                 ClipEdit::ClearInputValue edit)
{
    auto held = values.find(key);
    // Clearing an input that holds nothing is no error.
    if (held == values.end())
        return ClipEditOutcome::unchanged();
    // Copied out before the erase destroys it, as the inverse needs it.
    ScalarValue before = held->second;
    values.erase(held);
    // An absent value in the change tells that the input now holds none.
    return clip_edit_applied(ClipChange::InputValueChanged{edit.target, std::nullopt},
                             ClipEdit::SetInputValue{edit.target, before});
}

// A parameter written through its holder, which clamps the value; the change carries the value now held.
template <class Holder, class Key>
ClipEditOutcome set_param(Holder& holder, const Key& key, ClipEdit::SetInputValue edit,
                          std::string_view read_back_stop)
{
    std::optional<ParamWrite> written = write_param(holder, key, edit.value, read_back_stop);
    // No result means the holder did not take the value, which is refused as invalid_value.
    if (!written)
        return clip_edit_refused(std::move(edit), K::invalid_value);
    // Compares what is held before and after, not what was asked for. If a holder clamps to at
    // most 1 and already holds 1, a request for 5 counts as unchanged.
    if (written->now == written->before)
        return ClipEditOutcome::unchanged();
    return value_changed(std::move(edit.target), written->now, written->before);
}

ClipEditOutcome apply_clip_kind(Clip& clip, ClipEdit::Rename edit)
{
    if (clip.name == edit.name)
        return ClipEditOutcome::unchanged();
    // The clip gets a copy of the name, because the edit's own string moves into the change below.
    // The name is optional, so the inverse may carry none.
    std::optional<std::string> before = std::exchange(clip.name, edit.name);
    return clip_edit_applied(ClipChange::NameChanged{std::move(edit.name)},
                             ClipEdit::Rename{std::move(before)});
}

ClipEditOutcome apply_clip_kind(Clip& clip, ClipEdit::SetDescription edit)
{
    if (clip.description == edit.description)
        return ClipEditOutcome::unchanged();
    // The description is copied into the clip for the same reason: the edit's string is still
    // needed for the change.
    std::string before = std::exchange(clip.description, edit.description);
    return clip_edit_applied(ClipChange::DescriptionChanged{std::move(edit.description)},
                             ClipEdit::SetDescription{std::move(before)});
}

ClipEditOutcome apply_clip_kind(Clip& clip, ClipEdit::SetColor edit)
{
    if (clip.color == edit.color)
        return ClipEditOutcome::unchanged();
    cd::clip::ClipColor before = std::exchange(clip.color, edit.color);
    return clip_edit_applied(ClipChange::ColorChanged{edit.color}, ClipEdit::SetColor{before});
}

ClipEditOutcome apply_clip_kind(Clip& clip, ClipEdit::SetPublic edit)
{
    if (clip.is_public == edit.is_public)
        return ClipEditOutcome::unchanged();
    clip.is_public = edit.is_public;
    // The flag differed from the new value, so its former value can only be the negation and need
    // not be saved.
    return clip_edit_applied(ClipChange::PublicChanged{edit.is_public}, ClipEdit::SetPublic{!edit.is_public});
}

ClipEditOutcome apply_clip_kind(Clip& clip, ClipEdit::ConnectSource edit)
{
    const std::size_t count = clip.modulation_sources(edit.target).size();
    // Without an index the source goes to the end of the target's list.
    const std::size_t index = edit.index.value_or(count);
    // The index may equal the count: with two sources, 2 appends and 3 is refused.
    if (index > count)
        return clip_edit_refused(std::move(edit), K::connection_index_out_of_range,
                                 EditError::IndexPastEnd{index, count});
    // Mind the sense of the test: a result that converts to true means the source was not
    // connected and the edit is refused.
    if (clip.connect_modulation_source(edit.target, index, {edit.source, edit.mapping}))
        return clip_edit_refused(std::move(edit), K::already_connected);
    // The change carries the resolved index, even when the edit gave none. The inverse needs no
    // index, as a disconnect finds the source by its identity.
    return clip_edit_applied(ClipChange::SourceConnected{edit.target, edit.source, edit.mapping, index},
                             ClipEdit::DisconnectSource{edit.target, edit.source});
}

ClipEditOutcome apply_clip_kind(Clip& clip, ClipEdit::DisconnectSource edit)
{
    auto removed = clip.disconnect_modulation_source(edit.target, edit.source);
    // A missing connection counts as already disconnected, whereas SetModulationMapping refuses
    // one.
    if (!removed)
        return ClipEditOutcome::unchanged();
    auto& [connection, index] = *removed;
    // The inverse carries the mapping and the former index, so the source returns to its old place
    // among the target's sources.
    return clip_edit_applied(
        ClipChange::SourceDisconnected{edit.target, edit.source},
        ClipEdit::ConnectSource{edit.target, connection.source, connection.mapping, index});
}

// The target's kind decides the storage. Core inputs, instance inputs and instance contexts are
// map entries that may be absent and are written as given; device and modulator parameters go
// through their holder, which may clamp the value.
ClipEditOutcome apply_clip_kind(Clip& clip, ClipEdit::SetInputValue edit)
{
    // The keys are copied out first: the edit moves on into the helper.
    if (const auto* core = std::get_if<InputPath::CoreInput>(&edit.target.value))
    {
        const cd::CoreInputId key = core->input;
        return set_held_value(clip.core_input_values, key, std::move(edit));
    }
    if (const auto* input = std::get_if<InputPath::InstanceInput>(&edit.target.value))
    {
        cd::clip::ClipInstance* instance = instance_of(clip, input->instance);
        if (instance == nullptr)
            return refused_for_target(std::move(edit), K::target_not_found);
        const cd::ClipInputId key = input->input;
        return set_held_value(instance->input_values, key, std::move(edit));
    }
    if (const auto* context = std::get_if<InputPath::InstanceContext>(&edit.target.value))
    {
        cd::clip::ClipInstance* instance = instance_of(clip, context->instance);
        if (instance == nullptr)
            return refused_for_target(std::move(edit), K::target_not_found);
        const cd::clip::context::ContextKind key = context->context;
        return set_held_value(instance->context_values, key, std::move(edit));
    }
    if (const auto* param = std::get_if<InputPath::DeviceParam>(&edit.target.value))
    {
        const cd::DeviceParamPath path = param->path;
        cd::clip::mixer::device::Device* device = device_at(clip, path);
        if (device == nullptr)
            return refused_for_target(std::move(edit), K::target_not_found);
        return set_param(*device, path.param, std::move(edit), messages::device_param_read_back);
    }
    // The other four kinds have returned by now; std::get would throw on a target that is not a
    // modulator parameter.
    const auto& param = std::get<InputPath::ModulatorParam>(edit.target.value);
    const cd::ModulatorParamId key = param.param;
    // param refers into the edit, so the modulator is looked up before the edit moves on.
    cd::clip::modulation::Modulator* modulator = clip.modulators.modulator(param.modulator);
    if (modulator == nullptr)
        return refused_for_target(std::move(edit), K::target_not_found);
    return set_param(*modulator, key, std::move(edit), messages::modulator_param_read_back);
}

// Picks the storage as SetInputValue does, but only the three map-backed kinds can be cleared.
ClipEditOutcome apply_clip_kind(Clip& clip, ClipEdit::ClearInputValue edit)
{
    if (const auto* core = std::get_if<InputPath::CoreInput>(&edit.target.value))
    {
        const cd::CoreInputId key = core->input;
        return clear_held_value(clip.core_input_values, key, std::move(edit));
    }
    if (const auto* input = std::get_if<InputPath::InstanceInput>(&edit.target.value))
    {
        cd::clip::ClipInstance* instance = instance_of(clip, input->instance);
        if (instance == nullptr)
            return refused_for_target(std::move(edit), K::target_not_found);
        const cd::ClipInputId key = input->input;
        return clear_held_value(instance->input_values, key, std::move(edit));
    }
    if (const auto* context = std::get_if<InputPath::InstanceContext>(&edit.target.value))
    {
        cd::clip::ClipInstance* instance = instance_of(clip, context->instance);
        if (instance == nullptr)
            return refused_for_target(std::move(edit), K::target_not_found);
        const cd::clip::context::ContextKind key = context->context;
        return clear_held_value(instance->context_values, key, std::move(edit));
    }
    // A device or modulator parameter always holds a value.
    return refused_for_target(std::move(edit), K::value_required);
}

ClipEditOutcome apply_clip_kind(Clip& clip, ClipEdit::SetModulationMapping edit)
{
    cd::clip::modulation::ModulationSource* held = clip.modulation_source(edit.target, edit.source);
    // There is no mapping to change without a connection, so this is refused, naming the source
    // that was not found.
    if (held == nullptr)
    {
        EditError refusal(K::connection_not_found, edit.source);
        return ClipEditOutcome::refused(ClipEdit{std::move(edit)}, std::move(refusal));
    }
    // Compared before writing, so that an equal depth keeps its old bits; a NaN depth never compares equal.
    if (held->mapping == edit.mapping)
        return ClipEditOutcome::unchanged();
    cd::clip::modulation::ModulationMapping before = std::exchange(held->mapping, edit.mapping);
    return clip_edit_applied(ClipChange::MappingChanged{edit.target, edit.source, edit.mapping},
                             ClipEdit::SetModulationMapping{edit.target, edit.source, before});
}

ClipEditOutcome apply_clip_kind(Clip& clip, ClipEdit::SetInputBase edit)
{
    // Stays empty both when the target has no entry and when its entry has no base; either way the
    // inverse is a clear.
    std::optional<cd::Source> before;
    if (auto entry = clip.connections.modulations.find(edit.target);
        entry != clip.connections.modulations.end())
        before = entry->second.base;
    // An empty optional never equals a source, so a first base always gets past this test.
    if (before == edit.source)
        return ClipEditOutcome::unchanged();
    clip.set_modulation_base(edit.target, edit.source);
    ClipEdit::Value inverse = before ? ClipEdit::Value(ClipEdit::SetInputBase{edit.target, *before})
                                     : ClipEdit::Value(ClipEdit::ClearInputBase{edit.target});
    return clip_edit_applied(ClipChange::BaseSet{edit.target, edit.source}, std::move(inverse));
}

ClipEditOutcome apply_clip_kind(Clip& clip, ClipEdit::ClearInputBase edit)
{
    // The model drops the target's entry when it is left without sources.
    std::optional<cd::Source> before = clip.take_modulation_base(edit.target);
    // Nothing was taken, so the target had no base to clear.
    if (!before)
        return ClipEditOutcome::unchanged();
    return clip_edit_applied(ClipChange::BaseCleared{edit.target},
                             ClipEdit::SetInputBase{edit.target, *before});
}

// The outputs are keyed by source, so a source feeds at most one channel and connecting it to
// another replaces the old connection.
ClipEditOutcome apply_clip_kind(Clip& clip, ClipEdit::ConnectChannel edit)
{
    auto& outputs = clip.connections.outputs;
    std::optional<cd::ChannelId> before;
    if (auto held = outputs.find(edit.source); held != outputs.end())
    {
        if (held->second == edit.channel)
            return ClipEditOutcome::unchanged();
        before = held->second;
    }
    outputs.insert_or_assign(edit.source, edit.channel);
    // A source moved from channel A to B gets an inverse connecting it to A; one that fed no
    // channel gets a disconnect from B.
    ClipEdit::Value inverse = before
                                  ? ClipEdit::Value(ClipEdit::ConnectChannel{edit.source, *before})
                                  : ClipEdit::Value(ClipEdit::DisconnectChannel{edit.source, edit.channel});
    return clip_edit_applied(ClipChange::ChannelConnected{edit.source, edit.channel}, std::move(inverse));
}

ClipEditOutcome apply_clip_kind(Clip& clip, ClipEdit::DisconnectChannel edit)
{
    auto& outputs = clip.connections.outputs;
    // A source feeding another channel is left alone: the edit names the connection it undoes.
    auto held = outputs.find(edit.source);
    if (held == outputs.end() || held->second != edit.channel)
        return ClipEditOutcome::unchanged();
    outputs.erase(held);
    // The edit itself names both ends of the connection, so the inverse needs nothing saved from
    // the map.
    return clip_edit_applied(ClipChange::ChannelDisconnected{edit.source, edit.channel},
                             ClipEdit::ConnectChannel{edit.source, edit.channel});
}

template <PartEdit Part> ClipEditOutcome apply_part_edit(Clip& clip, const cd::ClipId& id, Part part)
{
    using Traits = PartEditTraits<Part>;
    using Outcome = PartOutcome<Part, typename Traits::Change>;
    // Tested before the applier runs, because appliers such as the audio and choice ones stop on a
    // clip of another core kind. Here the mismatch becomes a refusal instead.
    if (std::optional<EditError> refusal = wrong_core_kind<Part>(clip, id))
        return ClipEditOutcome::refused(ClipEdit{std::move(part)}, std::move(*refusal));
    Outcome outcome = Traits::apply(clip, std::move(part));
    // The part's change and inverse become alternatives of the clip-level variants, so callers
    // handle one outcome type for every kind of edit.
    if (auto* applied = std::get_if<typename Outcome::Applied>(&outcome.value))
        return clip_edit_applied(std::move(applied->change), std::move(applied->inverse));
    // The edit was moved into the applier, so it is taken back from the refusal.
    if (auto* refused = std::get_if<typename Outcome::Refused>(&outcome.value))
        return ClipEditOutcome::refused(ClipEdit{std::move(refused->edit)}, std::move(refused->error));
    return ClipEditOutcome::unchanged();
}

} // namespace

ClipEditOutcome ClipEdit::apply(cd::Document& document, const cd::ClipId& id, ClipEdit edit)
{
    Clip* clip = document.clip(id);
    // A missing clip stops and is not refused, so the caller must have made sure that the id is in
    // the document.
    base::check(clip != nullptr, messages::edited_clip_exists);
    return std::visit(
        [&]<class Kind>(Kind& kind) -> ClipEditOutcome
        {
            // Decided at compile time for each alternative, since only part edits have the traits
            // that apply_part_edit uses.
            if constexpr (PartEdit<Kind>)
                return apply_part_edit(*clip, id, std::move(kind));
            else
                // The whole edit moves on; `kind` is not read again.
                return apply_clip_level_edit(*clip, std::move(edit));
        },
        edit.value);
}

ClipEditOutcome apply_clip_level_edit(Clip& clip, ClipEdit edit)
{
    return std::visit(
        [&clip]<class Kind>(Kind& kind) -> ClipEditOutcome
        {
            // Part edits have no apply_clip_kind overload, so the call must not be compiled for
            // them. ClipEdit::apply sends them elsewhere; one passed in directly stops here.
            if constexpr (PartEdit<Kind>)
                base::fatal_stop(messages::part_edit_unreachable);
            else
                return apply_clip_kind(clip, std::move(kind));
        },
        edit.value);
}

} // namespace backend::workspace::project::document
