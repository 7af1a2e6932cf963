// Declarations of settable targets, what targets accept and hold, and the validation's walks over a clip's
// stored values and modulation sources.

#include "corvane/src/document/clip/validation_walks.h"

#include "corvane/src/document/clip/target_kind.h"

#include "corvane/src/document/clip/core/core_lookups.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace corvane::document::clip
{

namespace
{

// A target whose modulation entry has a base follows the base instead of its stored value.
bool base_overrides(const Clip& clip, const InputPath& path)
{
    // An entry that has only modulation sources and no base answers false, so the stored value
    // under it still counts.
    auto entry = clip.connections.modulations.find(path);
    return entry != clip.connections.modulations.end() && entry->second.base.has_value();
}

// Takes the optional the value_spec functions return, so a missing value, an overridden target or
// a missing declaration passes through as no mismatch. The comparison is exact: an Integer stored
// under a Decimal declaration is reported here, although the source walk lets those two kinds mix.
std::optional<StoredValueKindMismatch> mismatch_of(const std::optional<ValueWithDeclaration>& value)
{
    if (!value)
        return std::nullopt;
    const ValueKind expected = declared_kind(value->declaration);
    if (value->value.kind() == expected)
        return std::nullopt;
    return StoredValueKindMismatch{value->target, value->value.kind(), expected};
}

// Must not be given a Bool declaration: what is not a number is read as an integer input, and
// std::get throws on a Bool.
InputTargetInfo::Range range_of(const io::CoreInputSpec& declaration)
{
    if (const auto* number = std::get_if<io::NumberInput>(&declaration.value))
        return {number->min(), number->max()};
    const auto& integer = std::get<io::IntegerInput>(declaration.value);
    // Each integer bound is carried over on its own, so an input with a minimum of 1 and no
    // maximum gives lo 1 and hi none.
    InputTargetInfo::Range range;
    if (integer.min())
        range.lo = static_cast<float>(*integer.min());
    if (integer.max())
        range.hi = static_cast<float>(*integer.max());
    return range;
}

InputTargetInfo info_of(const io::CoreInputSpec& declaration, std::optional<ScalarValue> current)
{
    const ValueKind kind = declared_kind(declaration);
    std::optional<InputTargetInfo::Range> range;
    // This check keeps Bool declarations away from range_of, which would throw on them, and leaves
    // their range none.
    if (kind != ValueKind::bool_)
        range = range_of(declaration);
    return InputTargetInfo{declaration.name(), kind, range, current};
}

// A missing key is an ordinary answer here, not an error: callers use none to mean that the target
// holds no value of its own.
template <class Map, class Key> std::optional<ScalarValue> stored(const Map& values, const Key& key)
{
    auto found = values.find(key);
    if (found == values.end())
        return std::nullopt;
    return found->second;
}

std::optional<InputTargetInfo> describe_device_param(const Clip& clip, const DeviceParamPath& path)
{
    const mixer::MixerChannel* channel = clip.mixer.channel(path.channel);
    if (channel == nullptr)
        return std::nullopt;
    // Steps are found by id, not by position, so a path keeps naming the same step when the
    // channel's steps are reordered.
    auto step = std::find_if(channel->steps.begin(), channel->steps.end(),
                             [&](const mixer::Step& held) { return held.id == path.step; });
    if (step == channel->steps.end() || step->kind.as_device() == nullptr)
        return std::nullopt;
    const mixer::device::Device& device = *step->kind.as_device();
    std::optional<mixer::device::ParamDescriptor> descriptor = device.param_descriptor(path.param);
    std::optional<ScalarValue> current = device.param_value(path.param);
    if (!descriptor || !current)
        return std::nullopt;
    if (const mixer::device::PickQuantity* pick = descriptor->quantity.as_pick())
    {
        // A pick is stored as an index into its labels, so the highest value is one less than
        // their count: 4 labels give the range 0 to 3.
        const float last = static_cast<float>(pick->labels.size()) - 1.0f;
        return InputTargetInfo{std::string(descriptor->label), ValueKind::integer,
                               InputTargetInfo::Range{0.0f, last}, current};
    }
    // Whatever is not a pick is dereferenced as a number without a check, so a further sort of
    // quantity would need its own branch before this line.
    const mixer::device::NumberQuantity& number = *descriptor->quantity.as_number();
    // A number's min may lie above its max, and the range is put in ascending order: min 10 and
    // max 2 give 2 to 10.
    return InputTargetInfo{
        std::string(descriptor->label), ValueKind::decimal,
        InputTargetInfo::Range{std::min(number.min, number.max), std::max(number.min, number.max)}, current};
}

} // namespace

// The source-kind walk asks this for every source.
std::optional<ValueKind> target_kind(const ClipMap& clips, const Clip& clip, const InputPath& target)
{
    // Resolves the same channel, step and device as describe_device_param, but takes the kind from
    // the held value, so no label or range is built. The two must agree on which targets exist.
    if (const auto* param = std::get_if<InputPath::DeviceParam>(&target.value))
    {
        const mixer::MixerChannel* channel = clip.mixer.channel(param->path.channel);
        if (channel == nullptr)
            return std::nullopt;
        auto step = std::find_if(channel->steps.begin(), channel->steps.end(),
                                 [&](const mixer::Step& held) { return held.id == param->path.step; });
        if (step == channel->steps.end() || step->kind.as_device() == nullptr)
            return std::nullopt;
        // A device holds a value for exactly the parameters it describes: an Integer for a pick, a Decimal
        // for a number, the kinds the description gives them.
        std::optional<ScalarValue> current = step->kind.as_device()->param_value(param->path.param);
        if (!current)
            return std::nullopt;
        return current->kind();
    }
    if (const auto* param = std::get_if<InputPath::ModulatorParam>(&target.value))
    {
        const modulation::Modulator* modulator = clip.modulators.modulator(param->modulator);
        if (modulator == nullptr)
            return std::nullopt;
        // Modulator parameters have no declaration to consult here, so the kind of the value
        // currently held stands for the kind expected.
        std::optional<ScalarValue> current = modulator->param_value(param->param);
        if (!current)
            return std::nullopt;
        return current->kind();
    }
    if (const auto* context = std::get_if<InputPath::InstanceContext>(&target.value))
    {
        // The kind is the same for each instance, but a path to an instance the clip does not hold
        // must stay unresolved so that the source walk passes it over.
        if (!clip.instances.contains(context->instance))
            return std::nullopt;
        // The tempo's declaration is a decimal.
        return ValueKind::decimal;
    }
    if (const auto* core = std::get_if<InputPath::CoreInput>(&target.value))
        return core::core_input_kind(clip.core, core->input);
    // The last alternative is taken with std::get, which throws if InputPath gains another one
    // that is not handled above.
    const auto& input = std::get<InputPath::InstanceInput>(target.value);
    // The input is declared by the clip the instance plays, so this goes through
    // value_target_spec, which also covers a missing instance or played clip.
    std::optional<io::CoreInputSpec> declaration = value_target_spec(
        clips, clip, StoredValueTarget{StoredValueTarget::Instance{input.instance, input.input}});
    if (!declaration)
        return std::nullopt;
    return declared_kind(*declaration);
}

// Integer is the fallback for whatever is neither a number nor a Bool, so a new sort of input
// would silently count as Integer until it gets a branch here.
ValueKind declared_kind(const io::CoreInputSpec& declaration) noexcept
{
    if (std::holds_alternative<io::NumberInput>(declaration.value))
        return ValueKind::decimal;
    if (std::holds_alternative<io::BoolInput>(declaration.value))
        return ValueKind::bool_;
    return ValueKind::integer;
}

io::CoreInputSpec tempo_context_declaration()
{
    // The limits equal lowest_tempo and highest_tempo in context_values_error.h but are written
    // out separately, so a change to one pair has to be made in the other as well.
    return io::CoreInputSpec{io::NumberInput("Tempo", 20.0f).with_range(20.0f, 999.0f).with_drag(1.0f, 2.0f)};
}

std::optional<ValueWithDeclaration> core_input_value_spec(const Clip& clip, const CoreInputId& input)
{
    // The stored value and the override are checked before the declaration is asked for, so inputs
    // that have nothing to check cost no declaration.
    std::optional<ScalarValue> value = stored(clip.core_input_values, input);
    if (!value || base_overrides(clip, InputPath{InputPath::CoreInput{input}}))
        return std::nullopt;
    std::optional<io::CoreInputSpec> declaration = clip.core.core_input_spec(input);
    if (!declaration)
        return std::nullopt;
    return ValueWithDeclaration{std::move(*declaration), *value,
                                StoredValueTarget{StoredValueTarget::Core{input}}};
}

// Two clips take part: the override is looked up in the clip that holds the instance, under the
// instance's path, while the declaration comes from the played clip.
std::optional<ValueWithDeclaration>
instance_input_value_spec(const InstanceId& instance,
                          const base::FlatMap<ClipInputId, ScalarValue>& input_values, const Clip& clip,
                          const Clip& played, const ClipInputId& input)
{
    std::optional<ScalarValue> value = stored(input_values, input);
    if (!value || base_overrides(clip, InputPath{InputPath::InstanceInput{instance, input}}))
        return std::nullopt;
    const inputs::Input* record = played.input_entry(input);
    if (record == nullptr)
        return std::nullopt;
    return ValueWithDeclaration{record->io_spec(), *value,
                                StoredValueTarget{StoredValueTarget::Instance{instance, input}}};
}

// The caller supplies the tempo and vouches for the instance, which is not looked up here. As the
// declaration is fixed, an overriding base is the one reason for none.
std::optional<ValueWithDeclaration> instance_context_value_spec(const InstanceId& instance, const Clip& clip,
                                                                const ScalarValue& tempo)
{
    const context::ContextKind kind = context::ContextKind::tempo;
    if (base_overrides(clip, InputPath{InputPath::InstanceContext{instance, kind}}))
        return std::nullopt;
    return ValueWithDeclaration{tempo_context_declaration(), tempo,
                                StoredValueTarget{StoredValueTarget::InstanceContext{instance, kind}}};
}

std::optional<io::CoreInputSpec> value_target_spec(const ClipMap& clips, const Clip& clip,
                                                   const StoredValueTarget& target)
{
    if (const auto* core = std::get_if<StoredValueTarget::Core>(&target.value))
        return clip.core.core_input_spec(core->input);
    if (const auto* input = std::get_if<StoredValueTarget::Instance>(&target.value))
    {
        auto instance = clip.instances.find(input->instance);
        if (instance == clip.instances.end())
            return std::nullopt;
        // The input id belongs to the played clip, not to the clip that holds the instance, so the
        // lookup moves over to that clip before searching for the input.
        auto played = clips.find(instance->second.clip);
        if (played == clips.end())
            return std::nullopt;
        const inputs::Input* record = played->second.input_entry(input->input);
        if (record == nullptr)
            return std::nullopt;
        return record->io_spec();
    }
    const auto& context = std::get<StoredValueTarget::InstanceContext>(target.value);
    if (!clip.instances.contains(context.instance))
        return std::nullopt;
    return tempo_context_declaration();
}

// The core's input ids are copied once, so position_ indexes a list that stays put between calls.
// instance_ is only a placeholder until next() leaves the core stage and sets it to the first
// instance.
StoredValueKindMismatches::StoredValueKindMismatches(const Clip& clip, const ClipMap& clips)
    : clip_(&clip), clips_(&clips), core_inputs_(clip.core.core_input_ids()), instance_(clip.instances.end())
{
}

// Works as a resumable state machine: stage_, position_, instance_ and played_ keep the place
// between calls, and each step moves on before it reports. Once the stage is done, further calls
// keep answering none.
std::optional<StoredValueKindMismatch> StoredValueKindMismatches::next()
{
    while (stage_ != Stage::done)
    {
        switch (stage_)
        {
        case Stage::core_inputs:
            // The position advances inside the call, before the result is known, so a reported
            // input is not visited again by the next call.
            while (position_ < core_inputs_.size())
                if (auto found = mismatch_of(core_input_value_spec(*clip_, core_inputs_[position_++])))
                    return found;
            stage_ = Stage::instance_inputs;
            instance_ = clip_->instances.begin();
            position_ = 0;
            played_ = nullptr;
            break;
        case Stage::instance_inputs:
            while (instance_ != clip_->instances.end())
            {
                // A null played_ means the current instance is not resolved yet. After a mismatch
                // at index 2, the next call finds played_ still set and position_ at 3, so it
                // carries on there instead of starting the instance over.
                if (played_ == nullptr)
                {
                    auto played = clips_->find(instance_->second.clip);
                    if (played == clips_->end())
                    {
                        // Without the played clip there are no declarations to compare with, so
                        // the instance's input values are skipped; its tempo is still checked in
                        // the next stage.
                        ++instance_;
                        continue;
                    }
                    played_ = &played->second;
                    position_ = 0;
                }
                // The walk follows the played clip's inputs rather than the stored values, so a
                // value stored under an id missing from this order is not visited.
                const std::vector<ClipInputId>& order = played_->inputs.order;
                while (position_ < order.size())
                    if (auto found = mismatch_of(
                            instance_input_value_spec(instance_->first, instance_->second.input_values,
                                                      *clip_, *played_, order[position_++])))
                        return found;
                // Clearing this makes the next instance look up its own clip and start again at
                // position 0.
                played_ = nullptr;
                ++instance_;
            }
            stage_ = Stage::instance_contexts;
            instance_ = clip_->instances.begin();
            break;
        case Stage::instance_contexts:
            // The tempo is the only context, so an instance holds at most one context value.
            while (instance_ != clip_->instances.end())
            {
                const InstanceId& id = instance_->first;
                std::optional<ScalarValue> tempo =
                    stored(instance_->second.context_values, context::ContextKind::tempo);
                // Advancing before the check lets a return below resume at the next instance. The
                // id taken above refers to the map's entry, which is one reason the clip must stay
                // unchanged.
                ++instance_;
                if (tempo)
                    if (auto found = mismatch_of(instance_context_value_spec(id, *clip_, *tempo)))
                        return found;
            }
            stage_ = Stage::done;
            break;
        case Stage::done:
            break;
        }
    }
    return std::nullopt;
}

// The walk keeps pointers to this clip and to the map, so it must not be kept after a call on a
// temporary clip.
StoredValueKindMismatches Clip::stored_value_kind_mismatches(const ClipMap& clips) const
{
    return StoredValueKindMismatches(*this, clips);
}

// Existence and content are separate answers: a target that does not resolve gives none, whereas a
// declared input without a stored value is still described, with an empty current.
std::optional<InputTargetInfo> describe_input_target(const ClipMap& clips, const Clip& clip,
                                                     const InputPath& target)
{
    if (const auto* param = std::get_if<InputPath::DeviceParam>(&target.value))
        return describe_device_param(clip, param->path);
    if (const auto* param = std::get_if<InputPath::ModulatorParam>(&target.value))
    {
        const modulation::Modulator* modulator = clip.modulators.modulator(param->modulator);
        if (modulator == nullptr)
            return std::nullopt;
        std::optional<ScalarValue> current = modulator->param_value(param->param);
        if (!current)
            return std::nullopt;
        // The parameter's own text serves as label and the held value gives the kind, since no
        // declaration is at hand to provide a name or range.
        return InputTargetInfo{param->param.to_string(), current->kind(), std::nullopt, current};
    }
    if (const auto* context = std::get_if<InputPath::InstanceContext>(&target.value))
    {
        auto instance = clip.instances.find(context->instance);
        if (instance == clip.instances.end())
            return std::nullopt;
        // With no tempo stored the result still has the "Tempo" label, Decimal kind and the 20 to
        // 999 range; only current is none.
        return info_of(tempo_context_declaration(),
                       stored(instance->second.context_values, context->context));
    }
    if (const auto* core = std::get_if<InputPath::CoreInput>(&target.value))
    {
        std::optional<io::CoreInputSpec> declaration =
            value_target_spec(clips, clip, StoredValueTarget{StoredValueTarget::Core{core->input}});
        if (!declaration)
            return std::nullopt;
        return info_of(*declaration, stored(clip.core_input_values, core->input));
    }
    const auto& input = std::get<InputPath::InstanceInput>(target.value);
    std::optional<io::CoreInputSpec> declaration = value_target_spec(
        clips, clip, StoredValueTarget{StoredValueTarget::Instance{input.instance, input.input}});
    if (!declaration)
        return std::nullopt;
    // The declaration was found, so the instance is held.
    return info_of(*declaration, stored(clip.instances.at(input.instance).input_values, input.input));
}

ClipSourceTypeMismatches::ClipSourceTypeMismatches(const Clip& clip, const ClipMap& clips)
    : clip_(&clip), clips_(&clips), entry_(clip.connections.modulations.begin())
{
}

// Runs over the entries twice, with role_ telling the passes apart: first the bases, then the
// source lists. Sources that cannot conflict are skipped within the loop, so a call returns only
// with a conflict or at the end of the second pass.
std::optional<ClipSourceTypeMismatch> ClipSourceTypeMismatches::next()
{
    const auto& modulations = clip_->connections.modulations;
    while (true)
    {
        if (entry_ == modulations.end())
        {
            // The second pass ends here without changing any state, so later calls come back to
            // this line and answer none again.
            if (role_ == SourceRole::modulation)
                return std::nullopt;
            role_ = SourceRole::modulation;
            entry_ = modulations.begin();
            position_ = 0;
            continue;
        }
        // Both references are bound before entry_ moves on, because the target is still needed for
        // the comparison and the result.
        const InputPath& target = entry_->first;
        const modulation::Modulation& modulation = entry_->second;
        std::optional<Source> source;
        if (role_ == SourceRole::base)
        {
            // An entry has at most one base, so the walk moves on at once; an entry without one
            // leaves source empty and is skipped below.
            source = modulation.base;
            ++entry_;
        }
        else if (position_ < modulation.sources.size())
            source = modulation.sources[position_++].source;
        else
        {
            // The entry's sources are used up, or it had none. The position has to return to 0, or
            // the next entry's first sources would be passed over.
            ++entry_;
            position_ = 0;
            continue;
        }
        if (!source)
            continue;
        const std::optional<ValueKind> found = source->value_kind(*clip_);
        if (!found)
            continue;
        const std::optional<ValueKind> expected = target_kind(*clips_, *clip_, target);
        if (!expected)
            continue;
        // Bool against Decimal conflicts in either direction, while Integer against Decimal and
        // Bool against Bool do not.
        const bool conflict =
            *found != *expected && (*found == ValueKind::bool_ || *expected == ValueKind::bool_);
        if (conflict)
            return ClipSourceTypeMismatch{role_, *source, *found, *expected, target};
    }
}

} // namespace corvane::document::clip
