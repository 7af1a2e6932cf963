// The clip-edit check: the clip, the core kind and any child clip first, then what the edit's own kind names
// and carries, each refusal the first that applies.

#include "backend/src/workspace/project/document/clip_edit_check.h"

#include "backend/src/workspace/project/document/messages.h"
#include "base/src/stop.h"
#include "corvane/src/document/clip/validation_walks.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace backend::workspace::project::document
{

namespace
{

using cd::InputPath;
using cd::ScalarValue;
using cd::ValueKind;
using cd::clip::Clip;
using K = EditErrorKind;

// The clip a core edit brings into the core with a new instance; none for every other edit. A loop emptied by
// ReplaceChild brings none.
std::optional<cd::ClipId> brought_child_clip(const ClipEdit::Value& edit)
{
    // An edit holds one part kind, so at most one outer test matches. A matching part with another
    // inner kind, such as a sequence edit that is not InsertStage, fails the remaining tests too
    // and ends at the final nullopt.
    if (const auto* sequence = std::get_if<SequenceEdit>(&edit))
        if (const auto* insert = std::get_if<SequenceEdit::InsertStage>(&sequence->value))
            return insert->record.clip;
    if (const auto* choice = std::get_if<ChoiceEdit>(&edit))
        if (const auto* insert = std::get_if<ChoiceEdit::InsertOption>(&choice->value))
            return insert->record.clip;
    // The child is tested before it is read, because an emptied loop carries no record to take a
    // clip from.
    if (const auto* loop = std::get_if<LoopEdit>(&edit))
        if (const auto* replace = std::get_if<LoopEdit::ReplaceChild>(&loop->value);
            replace && replace->child)
            return replace->child->second.clip;
    if (const auto* stack = std::get_if<StackEdit>(&edit))
        if (const auto* insert = std::get_if<StackEdit::InsertLayer>(&stack->value))
            return insert->record.clip;
    if (const auto* timeline = std::get_if<TimelineEdit>(&edit))
        if (const auto* place = std::get_if<TimelineEdit::PlaceItem>(&timeline->value))
            return place->record.clip;
    return std::nullopt;
}

// Turns a source that yields no kind in this clip into SourceNotFound, with the source attached.
// Both callers run it before they look at the target, so when both ends are missing the source is
// the one reported.
base::Result<ValueKind, EditError> resolve_source(const Clip& clip, const cd::Source& source)
{
    std::optional<ValueKind> kind = source.value_kind(clip);
    if (!kind)
        return base::fail(EditError(K::source_not_found, source));
    return *kind;
}

// A bool drives only a bool; integer and decimal serve each other.
bool kinds_agree(ValueKind source, ValueKind target)
{
    // Each side is compared with bool_, not with the other side. Integer to decimal gives false ==
    // false and passes; bool to decimal gives true == false and is refused.
    return (source == ValueKind::bool_) == (target == ValueKind::bool_);
}

// Whether the device parameter a target names takes modulation: a number parameter has a depth bound, a pick
// has none. TargetNotFound when the step is missing, a send, or lacks the parameter.
std::optional<EditError> check_param_modulatable(const Clip& clip, const InputPath& target,
                                                 const cd::DeviceParamPath& path)
{
    // An unknown channel, an unknown step and a step that is no device all leave `device` null, so
    // they share the one TargetNotFound exit below instead of each needing its own.
    const cd::clip::mixer::MixerChannel* channel = clip.mixer.channel(path.channel);
    const cd::clip::mixer::device::Device* device = nullptr;
    if (channel != nullptr)
    {
        auto step = std::find_if(channel->steps.begin(), channel->steps.end(),
                                 [&](const cd::clip::mixer::Step& held) { return held.id == path.step; });
        if (step != channel->steps.end())
            device = step->kind.as_device();
    }
    const auto descriptor = device == nullptr ? std::nullopt : device->param_descriptor(path.param);
    if (!descriptor)
        return EditError(K::target_not_found, target);
    // Reached only once the parameter is known to exist, so this refusal means the parameter is
    // there but has no depth to modulate.
    if (!descriptor->quantity.depth_bound())
        return EditError(K::target_not_modulatable);
    return std::nullopt;
}

// ConnectSource and SetModulationMapping: the source, the target, a device parameter's modulation, then
// whether the kinds and the mapping fit the target.
std::optional<EditError> check_modulation(const cd::Document& document, const Clip& clip,
                                          const cd::Source& source, const InputPath& target,
                                          const cd::clip::modulation::ModulationMapping& mapping)
{
    // The order of the steps decides which error the user sees when several apply, so moving one
    // changes the reported refusal.
    auto source_kind = resolve_source(clip, source);
    if (!source_kind)
        return std::move(source_kind).error();
    auto target_kind = resolve_edit_target(document, clip, target);
    if (!target_kind)
        return std::move(target_kind).error();
    // Only device parameters get this further test; other targets go straight to the kind test. It
    // comes before that test, so a pick is refused as not modulatable even when the source's kind
    // would not fit either.
    if (const auto* param = std::get_if<InputPath::DeviceParam>(&target.value))
        if (std::optional<EditError> refusal = check_param_modulatable(clip, target, param->path))
            return refusal;
    const bool bool_mapping =
        std::holds_alternative<cd::clip::modulation::ModulationMapping::Bool>(mapping.value);
    // The mapping must be the Bool form exactly when the target is a bool. An integer source on a
    // decimal target with a Bool mapping passes kinds_agree, but then true != false refuses it.
    if (!kinds_agree(*source_kind, *target_kind) || bool_mapping != (*target_kind == ValueKind::bool_))
        return EditError(K::mapping_type_mismatch);
    return std::nullopt;
}

// Takes the edit by value and hands back the one to apply. A SetInputValue may come back with
// another value or as a ClearInputValue; every other accepted edit returns as it came, so callers
// must use the result and not their own copy.
base::Result<ClipEdit, EditError> check_clip_level(const cd::Document& document, const cd::ClipId& id,
                                                   const Clip& clip, ClipEdit edit)
{
    if (const auto* connect = std::get_if<ClipEdit::ConnectSource>(&edit.value))
    {
        if (auto refusal =
                check_modulation(document, clip, connect->source, connect->target, connect->mapping))
            return base::fail(std::move(*refusal));
    }
    else if (const auto* remap = std::get_if<ClipEdit::SetModulationMapping>(&edit.value))
    {
        if (auto refusal = check_modulation(document, clip, remap->source, remap->target, remap->mapping))
            return base::fail(std::move(*refusal));
    }
    else if (auto* set = std::get_if<ClipEdit::SetInputValue>(&edit.value))
    {
        auto kind = resolve_edit_target(document, clip, set->target);
        if (!kind)
            return base::fail(std::move(kind).error());
        // Stricter than kinds_agree: the kinds must be identical, so an integer value for a
        // decimal target is refused here although an integer source could drive that target.
        if (set->value.kind() != *kind)
            return base::fail(EditError(K::invalid_value));
        // The target is moved out of `edit` here, so this branch must return the normalized edit
        // itself and not fall through to the final return.
        return normalize_input_value(document, clip, std::move(set->target), set->value);
    }
    else if (const auto* clear = std::get_if<ClipEdit::ClearInputValue>(&edit.value))
    {
        // Resolving first means that a parameter that does not exist is reported as
        // TargetNotFound, and only one that does exist as ValueRequired.
        auto kind = resolve_edit_target(document, clip, clear->target);
        if (!kind)
            return base::fail(std::move(kind).error());
        // A parameter always holds a value.
        if (std::holds_alternative<InputPath::DeviceParam>(clear->target.value) ||
            std::holds_alternative<InputPath::ModulatorParam>(clear->target.value))
            return base::fail(EditError(K::value_required, clear->target));
    }
    else if (const auto* base_edit = std::get_if<ClipEdit::SetInputBase>(&edit.value))
    {
        if (auto refusal = check_input_base(document, clip, base_edit->source, base_edit->target))
            return base::fail(std::move(*refusal));
    }
    else if (const auto* route = std::get_if<ClipEdit::ConnectChannel>(&edit.value))
    {
        // An audio core without its asset still has its output: the document reports the missing asset.
        const auto type = clip.source_data_type(document.clips, document.assets, route->source);
        // The error is read only when there is no type. Any failure but the missing asset becomes
        // ChannelSourceNotFound, and the source is judged before the channel.
        if (!type && type.error() != cd::clip::mixer::SourceTypeError::missing_asset)
            return base::fail(EditError(K::channel_source_not_found, route->source));
        if (clip.mixer.channel(route->channel) == nullptr)
            return base::fail(EditError(K::channel_not_found, route->channel));
    }
    else if (const auto* audio = std::get_if<AudioEdit>(&edit.value))
    {
        // Of the part kinds, only audio edits get a further check in this chain; the others go on
        // to the return below.
        if (auto refusal = check_audio_range_value(*audio, document, id))
            return base::fail(std::move(*refusal));
    }
    return edit;
}

// The stored value a settable target names; none for a parameter, which its holder stores.
std::optional<cd::StoredValueTarget> stored_value_target(const InputPath& target)
{
    using Stored = cd::StoredValueTarget;
    // These three targets are the ones whose value can be clamped against a declaration. Device
    // and modulator parameters match none of them and end at nullopt, which normalize_input_value
    // takes as "leave the value alone".
    if (const auto* core = std::get_if<InputPath::CoreInput>(&target.value))
        return Stored{Stored::Core{core->input}};
    if (const auto* input = std::get_if<InputPath::InstanceInput>(&target.value))
        return Stored{Stored::Instance{input->instance, input->input}};
    if (const auto* context = std::get_if<InputPath::InstanceContext>(&target.value))
        return Stored{Stored::InstanceContext{context->instance, context->context}};
    return std::nullopt;
}

} // namespace

// Runs from the general to the particular: later steps dereference the clip found first, and the
// core kind is settled before any child clip is looked up. An insert into the wrong kind of core
// is therefore refused for the core, even if its child clip is missing too.
base::Result<ClipEdit, EditError> check_clip_edit(const cd::Document& document, const cd::ClipId& id,
                                                  ClipEdit edit)
{
    const Clip* clip = document.clip(id);
    if (clip == nullptr)
        return base::fail(EditError(K::clip_not_found, id));
    // The lambda spells out its return type because std::visit needs the same type for every
    // alternative, and a bare nullopt would deduce another one. The constexpr branch keeps
    // wrong_core_kind from being instantiated for clip-level kinds such as Rename.
    std::optional<EditError> wrong_kind = std::visit(
        [&]<class Kind>(const Kind&) -> std::optional<EditError>
        {
            if constexpr (PartEdit<Kind>)
                return wrong_core_kind<Kind>(*clip, id);
            else
                return std::nullopt;
        },
        edit.value);
    if (wrong_kind)
        return base::fail(std::move(*wrong_kind));
    if (std::optional<cd::ClipId> child = brought_child_clip(edit.value))
        if (document.clip(*child) == nullptr)
            return base::fail(EditError(K::child_clip_not_found, *child));
    // A lane brings back the instances of its items, each playing a clip, checked in list order.
    if (const auto* timeline = std::get_if<TimelineEdit>(&edit.value))
        if (const auto* lane = std::get_if<TimelineEdit::InsertLane>(&timeline->value))
            for (const auto& [instance, record] : lane->instances)
                if (document.clip(record.clip) == nullptr)
                    return base::fail(EditError(K::child_clip_not_found, record.clip));
    // The edit is moved only here, after the last of the tests above that point into it.
    return check_clip_level(document, id, *clip, std::move(edit));
}

// Gives the kind a target accepts, which callers compare either exactly, for a held value, or
// through kinds_agree, for a source.
base::Result<cd::ValueKind, EditError>
resolve_edit_target(const cd::Document& document, const cd::clip::Clip& clip, const cd::InputPath& target)
{
    const auto info = cd::clip::describe_input_target(document.clips, clip, target);
    if (!info)
        return base::fail(EditError(EditErrorKind::target_not_found, target));
    return info->kind;
}

std::optional<EditError> check_input_base(const cd::Document& document, const cd::clip::Clip& clip,
                                          const cd::Source& source, const cd::InputPath& target)
{
    auto source_kind = resolve_source(clip, source);
    if (!source_kind)
        return std::move(source_kind).error();
    auto target_kind = resolve_edit_target(document, clip, target);
    if (!target_kind)
        return std::move(target_kind).error();
    // Tested after the source has resolved, so a modulator the clip lacks is SourceNotFound, while
    // one it has is refused as a base.
    if (source.as_modulator() != nullptr)
        return EditError(K::base_not_an_input);
    if (!kinds_agree(*source_kind, *target_kind))
        return EditError(K::mapping_type_mismatch);
    return std::nullopt;
}

// Expects a target that already resolved and a value of that target's kind; check_clip_level tests
// both before calling. The result is either a SetInputValue or, for an instance input set to its
// default, a ClearInputValue.
ClipEdit normalize_input_value(const cd::Document& document, const cd::clip::Clip& clip, cd::InputPath target,
                               cd::ScalarValue value)
{
    const std::optional<cd::StoredValueTarget> stored = stored_value_target(target);
    if (!stored)
        return ClipEdit{ClipEdit::SetInputValue{std::move(target), value}};
    const std::optional<cd::clip::io::CoreInputSpec> declaration =
        cd::clip::value_target_spec(document.clips, clip, *stored);
    // The caller has resolved the target, so a missing declaration is a broken invariant and not a
    // refusal to return.
    base::check(declaration.has_value(), messages::target_resolved);
    // Clamping comes before the comparison with the default. With a range of 0 to 10 and a default
    // of 10, setting an instance input to 25 clamps to 10, equals the default and becomes a clear;
    // the same edit on a core input stays a SetInputValue of 10.
    const ScalarValue clamped = declaration->clamp_value(value);
    // Equal as values: a NaN decimal is never the default, and is kept.
    if (std::holds_alternative<InputPath::InstanceInput>(target.value) &&
        clamped == declaration->default_value())
        return ClipEdit{ClipEdit::ClearInputValue{std::move(target)}};
    return ClipEdit{ClipEdit::SetInputValue{std::move(target), clamped}};
}

} // namespace backend::workspace::project::document
