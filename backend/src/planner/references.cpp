// The reference collectors and the copy of an instance's connections.

#include "backend/src/planner/references.h"

#include "backend/src/planner/checked_edit.h"
#include "base/src/overloaded.h"
#include "base/src/stop.h"

#include <optional>

namespace backend::planner
{

namespace
{

namespace edits = workspace::project::document;
using cd::InputPath;
using cd::Source;
using cd::clip::mixer::ChannelSource;
using edits::ClipEdit;
using edits::DocumentEdit;
using T = ReferenceTarget;

// The removed part and, for an instance, the core input it owns in this clip.
class Removed
{
public:
    // Keeps the target by reference, so the target must outlive this object;
    // collect_reference_edits builds one per call and asks it about each entry of the routing
    // tables. The clip itself is not kept, only the core input looked up here.
    Removed(const cd::clip::Clip& clip, const ReferenceTarget& target) : target_(target)
    {
        // Stays empty for the other target kinds, and for an instance that has no core input of
        // its own.
        if (const auto* instance = std::get_if<T::Instance>(&target.value))
            member_input_ = clip.core.member_input_id(instance->instance);
    }

    // Tests the receiving end of a modulation: whether the driven input belongs to the removed
    // part and so disappears with it. A clip input owns no path because it only appears as a
    // source, which `is` tests.
    bool owns(const InputPath& path) const
    {
        return std::visit(
            base::Overloaded{
                [&](const T::Channel& c)
                {
                    const auto* param = std::get_if<InputPath::DeviceParam>(&path.value);
                    return param != nullptr && param->path.channel == c.channel;
                },
                [&](const T::Step& s)
                {
                    // Both ids must match: removing one step leaves the parameters of the
                    // channel's other steps connected.
                    const auto* param = std::get_if<InputPath::DeviceParam>(&path.value);
                    return param != nullptr && param->path.channel == s.channel && param->path.step == s.step;
                },
                [](const T::ClipInput&) { return false; },
                [&](const T::Modulator& m)
                {
                    const auto* param = std::get_if<InputPath::ModulatorParam>(&path.value);
                    return param != nullptr && param->modulator == m.modulator;
                },
                [&](const T::Instance& i) { return instance_owns(i.instance, path); },
                [&](const T::CoreInput& n)
                {
                    const auto* input = std::get_if<InputPath::CoreInput>(&path.value);
                    return input != nullptr && input->input == n.input;
                },
            },
            target_.value);
    }

    // Tests the driving end of a modulation. Of the target kinds, only clip inputs and modulators
    // are matched as sources; the rest give false.
    bool is(const Source& source) const
    {
        if (const auto* input = std::get_if<T::ClipInput>(&target_.value))
            return source.as_input() != nullptr && *source.as_input() == input->input;
        if (const auto* modulator = std::get_if<T::Modulator>(&target_.value))
            return source.as_modulator() != nullptr && *source.as_modulator() == modulator->modulator;
        return false;
    }

    // A route runs from a source to a channel, so a removed channel is compared with the
    // destination and a removed instance with the source. The output's own id is ignored, so the
    // routes of all the instance's outputs match.
    bool feeds_or_comes_from(const ChannelSource& source, const cd::ChannelId& channel) const
    {
        if (const auto* removed = std::get_if<T::Channel>(&target_.value))
            return channel == removed->channel;
        if (const auto* removed = std::get_if<T::Instance>(&target_.value))
        {
            const auto* output = std::get_if<ChannelSource::InstanceOutput>(&source.value);
            return output != nullptr && output->instance == removed->instance;
        }
        return false;
    }

private:
    bool instance_owns(const cd::InstanceId& instance, const InputPath& path) const
    {
        if (const auto* input = std::get_if<InputPath::InstanceInput>(&path.value))
            return input->instance == instance;
        if (const auto* context = std::get_if<InputPath::InstanceContext>(&path.value))
            return context->instance == instance;
        const auto* core = std::get_if<InputPath::CoreInput>(&path.value);
        // The optional is tested before it is dereferenced; an instance without a core input
        // matches no core path.
        return core != nullptr && member_input_ && core->input == *member_input_;
    }

    const ReferenceTarget& target_;
    std::optional<cd::CoreInputId> member_input_;
};

void collect_sends_into(const cd::clip::Clip& clip, const cd::ClipId& clip_id, const cd::ChannelId& removed,
                        std::vector<DocumentEdit>& out)
{
    for (const cd::ChannelId& channel : clip.mixer.channels)
    {
        // The removed channel's own steps need no separate removal edits.
        if (channel == removed)
            continue;
        const cd::clip::mixer::MixerChannel* record = clip.mixer.channel(channel);
        // The channel list and the records are looked up separately, so a listed id without a
        // record has to stop here, before the loop dereferences it.
        base::check(record != nullptr, "no entry found for key");
        for (const cd::clip::mixer::Step& step : record->steps)
        {
            const cd::ChannelId* target = step.kind.as_send();
            if (target != nullptr && *target == removed)
                out.push_back(unchecked_clip_edit(
                    clip_id, edits::MixerEdit{edits::MixerEdit::RemoveStep{channel, step.id}}));
        }
    }
}

// Runs the single-target collector once per id, each time against the same unchanged clip. Ids
// should therefore be distinct: an id listed twice yields its edits twice.
template <class Target, class Id>
std::vector<DocumentEdit> collect_each(const cd::clip::Clip& clip, const cd::ClipId& clip_id,
                                       std::span<const Id> ids)
{
    std::vector<DocumentEdit> out;
    for (const Id& id : ids)
    {
        std::vector<DocumentEdit> each = collect_reference_edits(clip, clip_id, ReferenceTarget{Target{id}});
        out.insert(out.end(), std::make_move_iterator(each.begin()), std::make_move_iterator(each.end()));
    }
    return out;
}

// The target naming `copy` where it named `copied`; none for a target of anything else.
std::optional<InputPath> retargeted(const InputPath& path, const cd::InstanceId& copied,
                                    const cd::InstanceId& copy)
{
    // Only the instance id is swapped; the input id stays, since the copy has the same inputs. The
    // context branch below does likewise. A core input owned by the copied instance is not
    // retargeted.
    if (const auto* input = std::get_if<InputPath::InstanceInput>(&path.value))
        if (input->instance == copied)
            return InputPath{InputPath::InstanceInput{copy, input->input}};
    if (const auto* context = std::get_if<InputPath::InstanceContext>(&path.value))
        if (context->instance == copied)
            return InputPath{InputPath::InstanceContext{copy, context->context}};
    return std::nullopt;
}

} // namespace

// Only collects edits while reading the clip, so the tables can be iterated without being altered
// underneath. Sources, bases, routes and sends are gathered in separate passes, which fixes the
// order of the result.
std::vector<DocumentEdit> collect_reference_edits(const cd::clip::Clip& clip, const cd::ClipId& clip_id,
                                                  const ReferenceTarget& target)
{
    const Removed removed(clip, target);
    std::vector<DocumentEdit> out;
    for (const auto& [path, modulation] : clip.connections.modulations)
    {
        // An owned path loses all its sources, any other path only those that are the removed
        // part. Removing modulator M, a parameter of M driven by M and X gives two disconnects,
        // while another input driven by M and X gives one, for M. A source matching both tests
        // still gives a single edit.
        const bool owned = removed.owns(path);
        for (const auto& source : modulation.sources)
            if (owned || removed.is(source.source))
                out.push_back(unchecked_clip_edit(clip_id, ClipEdit::DisconnectSource{path, source.source}));
    }
    // The base is optional and is tested before `is` dereferences it. A path yields at most one
    // clear, even when it is owned and its base is the removed part as well.
    for (const auto& [path, modulation] : clip.connections.modulations)
        if (modulation.base && (removed.owns(path) || removed.is(*modulation.base)))
            out.push_back(unchecked_clip_edit(clip_id, ClipEdit::ClearInputBase{path}));
    for (const auto& [source, channel] : clip.connections.outputs)
        if (removed.feeds_or_comes_from(source, channel))
            out.push_back(unchecked_clip_edit(clip_id, ClipEdit::DisconnectChannel{source, channel}));
    // Sends are steps inside other channels, not entries of the routing tables, so they need a
    // walk of their own.
    if (const auto* channel = std::get_if<T::Channel>(&target.value))
        collect_sends_into(clip, clip_id, channel->channel, out);
    return out;
}

std::vector<DocumentEdit> collect_reference_edits(const cd::clip::Clip& clip, const cd::ClipId& clip_id,
                                                  std::span<const cd::CoreInputId> inputs)
{
    return collect_each<T::CoreInput>(clip, clip_id, inputs);
}

std::vector<DocumentEdit> collect_reference_edits(const cd::clip::Clip& clip, const cd::ClipId& clip_id,
                                                  std::span<const cd::InstanceId> instances)
{
    return collect_each<T::Instance>(clip, clip_id, instances);
}

// The copy ends up driven by the same sources as the original, whose own connections no edit here
// touches. If the original has one input with base S and sources X and Y, and one output routed to
// channel C, the result is four edits: set base S, connect X, connect Y, connect the copy's output
// to C. The edits name the copy, so its placement must be applied before them.
std::vector<DocumentEdit> copy_instance_connections(const cd::clip::Clip& clip, const cd::ClipId& clip_id,
                                                    const cd::InstanceId& copied, const cd::InstanceId& copy)
{
    std::vector<DocumentEdit> out;
    for (const auto& [path, modulation] : clip.connections.modulations)
        if (modulation.base)
            if (std::optional<InputPath> target = retargeted(path, copied, copy))
                out.push_back(
                    unchecked_clip_edit(clip_id, ClipEdit::SetInputBase{*target, *modulation.base}));
    // Paths that do not belong to the copied instance give no target and are passed over.
    for (const auto& [path, modulation] : clip.connections.modulations)
        if (std::optional<InputPath> target = retargeted(path, copied, copy))
            for (const auto& source : modulation.sources)
                out.push_back(unchecked_clip_edit(
                    clip_id, ClipEdit::ConnectSource{*target, source.source, source.mapping, std::nullopt}));
    for (const auto& [source, channel] : clip.connections.outputs)
    {
        const auto* output = std::get_if<ChannelSource::InstanceOutput>(&source.value);
        // The output id is kept and only the instance changes, so the copy feeds the same channel
        // through the same output.
        if (output != nullptr && output->instance == copied)
            out.push_back(unchecked_clip_edit(
                clip_id, ClipEdit::ConnectChannel{
                             ChannelSource{ChannelSource::InstanceOutput{copy, output->output}}, channel}));
    }
    return out;
}

} // namespace backend::planner
