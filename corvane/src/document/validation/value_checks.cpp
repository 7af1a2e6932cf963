// The validation's checks of values: what modulation sources deliver and how they map, the kinds and spans of
// stored values and device parameters, the spans of input bases, core inputs left without a value, and what
// a public clip should carry.

#include "corvane/src/document/clip/validation_walks.h"
#include "corvane/src/document/document.h"
#include "corvane/src/document/validation/checks.h"
#include "corvane/src/document/validation/declared_bounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

namespace corvane::document::validation
{

namespace
{

using clip::Clip;

// Sources by variant, then identifier.
std::weak_ordering source_order(const Source& a, const Source& b)
{
    return a.value() <=> b.value();
}

// Undoes `input_path_of` for the three kinds of target that can hold a stored value: core inputs,
// instance inputs and instance contexts. `check_base_spans` uses it to pick out the modulations
// whose target has bounds it can look up.
std::optional<StoredValueTarget> stored_target_of(const InputPath& path)
{
    if (const auto* core = std::get_if<InputPath::CoreInput>(&path.value))
        return StoredValueTarget{StoredValueTarget::Core{core->input}};
    if (const auto* input = std::get_if<InputPath::InstanceInput>(&path.value))
        return StoredValueTarget{StoredValueTarget::Instance{input->instance, input->input}};
    if (const auto* context = std::get_if<InputPath::InstanceContext>(&path.value))
        return StoredValueTarget{StoredValueTarget::InstanceContext{context->instance, context->context}};
    // What remains is a parameter of a device or a modulator, for which `StoredValueTarget` has no
    // form here.
    return std::nullopt;
}

// Lets `check_stored_value_spans` report a stored value of a clip and a device parameter in the
// same finding, whose place is an `InputPath`.
InputPath input_path_of(const StoredValueTarget& target)
{
    if (const auto* core = std::get_if<StoredValueTarget::Core>(&target.value))
        return InputPath{InputPath::CoreInput{core->input}};
    if (const auto* input = std::get_if<StoredValueTarget::Instance>(&target.value))
        return InputPath{InputPath::InstanceInput{input->instance, input->input}};
    // The last alternative is taken without a test, and `std::get` throws for any other, so a new
    // alternative of the target needs its own branch above this one. `target_bounds` relies on the
    // same.
    const auto& context = std::get<StoredValueTarget::InstanceContext>(target.value);
    return InputPath{InputPath::InstanceContext{context.instance, context.context}};
}

// A value of another type than the quantity expects gives a null pointer and counts as within the
// span.
bool param_out_of_span(const clip::mixer::device::ParamDescriptor& descriptor, const ScalarValue& value)
{
    if (const clip::mixer::device::PickQuantity* pick = descriptor.quantity.as_pick())
    {
        const std::int32_t* held = value.as_integer();
        // The size is made signed before the subtraction, so an empty list of labels gives -1
        // rather than a huge unsigned number, and every integer held is then out of span. With
        // three labels `last` is 2: picks 0 to 2 pass, while -1 and 3 do not.
        const auto last = static_cast<std::int64_t>(pick->labels.size()) - 1;
        return held != nullptr && (*held < 0 || *held > last);
    }
    // A quantity that is not a pick has to be a number, because the pointer is dereferenced
    // without a test.
    const clip::mixer::device::NumberQuantity& number = *descriptor.quantity.as_number();
    const float* held = value.as_decimal();
    // NaN compares false with both ends and would pass as in span, so it is asked for by name. The
    // ends may be declared in either order: a `min` of 10 and a `max` of -10 accept -10 to 10,
    // both ends included.
    return held != nullptr && (std::isnan(*held) || *held < std::min(number.min, number.max) ||
                               *held > std::max(number.min, number.max));
}

// Judges one stored value for both checks that read it: a kind mismatch now, an excess over its span kept
// for the warnings.
void judge_stored_value(ClipRecords& records, const StoredValueTarget& target, const DeclaredBounds& bounds,
                        const ScalarValue& value, Findings& findings)
{
    // A mismatch does not end the judgement: the span is still asked about below, so the order of
    // these two steps does not decide which of them is recorded.
    if (value.kind() != bounds.kind)
        findings.add_excluding(records.id(), Diagnostic::StoredValueKindMismatch{records.id(), target,
                                                                                 value.kind(), bounds.kind});
    // The target alone is kept, on the clip's records; `check_stored_value_spans` turns it into a
    // warning later, after the checks that come between.
    if (out_of_span(bounds, value))
        records.stored_out_of_span().push_back(target);
}

// The bounds of a stored value's target, none exactly where `clip::value_target_spec` gives no declaration,
// through the records already looked up.
std::optional<DeclaredBounds> target_bounds(const ClipRecords& records, const StoredValueTarget& target)
{
    if (const auto* core = std::get_if<StoredValueTarget::Core>(&target.value))
    {
        // A null pointer means that the clip declares no such core input or that its declaration
        // could not be found; the caller gets an empty result and passes the target over.
        const DeclaredBounds* bounds = records.core_input_bounds(core->input);
        if (bounds == nullptr)
            return std::nullopt;
        return *bounds;
    }
    if (const auto* input = std::get_if<StoredValueTarget::Instance>(&target.value))
    {
        const ClipRecords::Instance* instance = records.instance(input->instance);
        // An instance can exist while the clip it plays does not: the document walk hands over a
        // null clip for an id it cannot find. Both pointers are therefore tested before the played
        // clip is read.
        if (instance == nullptr || instance->played == nullptr)
            return std::nullopt;
        const clip::inputs::Input* record = instance->played->input_entry(input->input);
        if (record == nullptr)
            return std::nullopt;
        return bounds_of(*record);
    }
    const auto& context = std::get<StoredValueTarget::InstanceContext>(target.value);
    // The tempo bounds do not depend on the clip played, so it is enough that the instance exists,
    // even if its clip is absent.
    if (records.instance(context.instance) == nullptr)
        return std::nullopt;
    return tempo_context_bounds();
}

// The kind a modulation source delivers, by the rules of `Source::value_kind`; none for an input or a
// modulator the clip lacks.
std::optional<ValueKind> source_kind(const ClipRecords& records, const Source& source)
{
    if (const ClipInputId* input = source.as_input())
    {
        const clip::inputs::Input* record = records.input(*input);
        if (record == nullptr)
            return std::nullopt;
        // The index of the settings' variant is read as a `ValueKind`, so the alternatives of the
        // settings and the enumerators must stay in the same order. Reordering one of them alone
        // would still compile and give wrong kinds here and at the end of `target_kind`.
        return static_cast<ValueKind>(record->settings.value.index());
    }
    // A modulator is looked up only to learn whether it exists; its settings play no part in the
    // kind. A source that is neither an input nor a modulator goes straight to the decimal below
    // and so can't be found dangling.
    if (const ModulatorId* modulator = source.as_modulator())
        if (records.modulator(*modulator) == nullptr)
            return std::nullopt;
    return ValueKind::decimal;
}

// The kind of a modulation target, none exactly where `clip::describe_input_target` gives none, through the
// records already looked up.
std::optional<ValueKind> target_kind(const ClipRecords& records, KindDescriptors& kind_descriptors,
                                     const InputPath& target)
{
    // The path is resolved link by link, from channel to step to device to parameter, and the
    // first link that is missing gives no kind.
    if (const auto* param = std::get_if<InputPath::DeviceParam>(&target.value))
    {
        const clip::mixer::MixerChannel* channel = records.channel(param->path.channel);
        if (channel == nullptr)
            return std::nullopt;
        auto step = std::find_if(channel->steps.begin(), channel->steps.end(),
                                 [&](const clip::mixer::Step& held) { return held.id == param->path.step; });
        // A step may be something other than a device, in which case it has no parameters to aim
        // at.
        if (step == channel->steps.end() || step->kind.as_device() == nullptr)
            return std::nullopt;
        const clip::mixer::device::Device& device = *step->kind.as_device();
        // The device itself is asked first, since the descriptors kept per kind can't tell whether
        // this device holds the parameter.
        if (!device.param_value(param->path.param))
            return std::nullopt;
        // A listed parameter's descriptor is the one its kind's list holds, built once per validation.
        const std::span<const std::string_view> keys = clip::mixer::device::Device::param_keys(device.kind());
        // The position found here is also the index into the descriptors, because
        // `KindDescriptors::of` stores one entry per key in the order of `param_keys`.
        const auto listed = std::ranges::find(keys, param->path.param.view());
        // A parameter the device holds but its kind's list does not name is described by the
        // device itself, at the cost of building the descriptor on each call.
        const std::optional<clip::mixer::device::ParamDescriptor> unlisted =
            listed == keys.end() ? device.param_descriptor(param->path.param) : std::nullopt;
        // Both branches are const lvalues of one type, so the reference binds to the kept
        // descriptor without copying it. That is also why `unlisted` is a named local: it has to
        // outlive this statement.
        const std::optional<clip::mixer::device::ParamDescriptor>& descriptor =
            listed == keys.end() ? unlisted : kind_descriptors.of(device.kind())[listed - keys.begin()];
        if (!descriptor)
            return std::nullopt;
        // A pick is stored as the index of its label, hence an integer; `param_out_of_span` reads
        // the two quantities the same way.
        return descriptor->quantity.as_pick() != nullptr ? ValueKind::integer : ValueKind::decimal;
    }
    if (const auto* param = std::get_if<InputPath::ModulatorParam>(&target.value))
    {
        const clip::modulation::Modulator* modulator = records.modulator(param->modulator);
        if (modulator == nullptr)
            return std::nullopt;
        // The kind comes from the value the modulator holds now, not from a descriptor as with
        // devices.
        const std::optional<ScalarValue> current = modulator->param_value(param->param);
        if (!current)
            return std::nullopt;
        return current->kind();
    }
    if (const auto* context = std::get_if<InputPath::InstanceContext>(&target.value))
    {
        if (records.instance(context->instance) == nullptr)
            return std::nullopt;
        return tempo_context_bounds().kind;
    }
    if (const auto* core = std::get_if<InputPath::CoreInput>(&target.value))
    {
        const DeclaredBounds* bounds = records.core_input_bounds(core->input);
        if (bounds == nullptr)
            return std::nullopt;
        return bounds->kind;
    }
    // The fifth and last alternative, taken untested: `std::get` throws if `InputPath` gains
    // another that has no branch above.
    const auto& input = std::get<InputPath::InstanceInput>(target.value);
    const ClipRecords::Instance* instance = records.instance(input.instance);
    if (instance == nullptr || instance->played == nullptr)
        return std::nullopt;
    const clip::inputs::Input* record = instance->played->input_entry(input.input);
    if (record == nullptr)
        return std::nullopt;
    // The kind of the input's declaration (`Input::io_spec`) is the kind of its settings.
    return static_cast<ValueKind>(record->settings.value.index());
}

} // namespace

// Fills the slot of a kind on its first request and hands out the same list afterwards. The
// descriptors come from a newly made device of that kind, so they can hold nothing that depends on
// one device's own settings.
const KindDescriptors::Descriptors& KindDescriptors::of(clip::mixer::device::DeviceKind kind)
{
    std::optional<Descriptors>& held = kinds_[static_cast<std::size_t>(kind)];
    if (!held)
    {
        const clip::mixer::device::Device device(kind);
        held.emplace();
        // A key without a descriptor is pushed as an empty entry instead of being skipped.
        // Skipping it would shift the later ones, and `target_kind` and `check_stored_value_spans`
        // would read the descriptor of another parameter.
        for (std::string_view key : clip::mixer::device::Device::param_keys(kind))
            held->push_back(device.param_descriptor(DeviceParamId::checked(key)));
    }
    return *held;
}

// Gathers three kinds of fault in one pass over the modulations and adds them afterwards: dangling
// sources first, then kind mismatches, then mapping shapes. The order matters, since the final
// sort of the findings is stable and leaves those at equal places as they were added.
void check_modulations(const ClipRecords& records, KindDescriptors& kind_descriptors, Findings& findings)
{
    const ClipId& id = records.id();
    std::vector<Source> dangling;
    std::vector<clip::ClipSourceTypeMismatch> kind_mismatches;
    std::vector<Diagnostic::MappingShapeMismatch> shape_mismatches;
    auto look_at = [&](const InputPath& target, std::optional<ValueKind>& expected, SourceRole role,
                       const Source& source)
    {
        // The source is resolved before the target's kind is considered, so a dangling source is
        // reported even when its target does not resolve.
        const std::optional<ValueKind> found = source_kind(records, source);
        if (!found)
        {
            // Few sources dangle, so a list serves to report each once.
            if (std::find(dangling.begin(), dangling.end(), source) == dangling.end())
                dangling.push_back(source);
            return;
        }
        if (!expected)
            return;
        // Integer and decimal may feed each other; a mismatch needs a bool on exactly one side. A
        // decimal source on an integer target passes, while a bool source on a decimal target is
        // recorded.
        if (*found != *expected && (*found == ValueKind::bool_ || *expected == ValueKind::bool_))
            kind_mismatches.push_back(clip::ClipSourceTypeMismatch{role, source, *found, *expected, target});
    };
    for (const auto& [target, modulation] : records.clip().connections.modulations)
    {
        // Both kind checks compare with the target's kind, none when the target does not resolve.
        std::optional<ValueKind> expected = target_kind(records, kind_descriptors, target);
        // A base is checked for its kind alone, as it carries no mapping whose shape could be
        // wrong.
        if (modulation.base)
            look_at(target, expected, SourceRole::base, *modulation.base);
        for (const clip::modulation::ModulationSource& source : modulation.sources)
        {
            look_at(target, expected, SourceRole::modulation, source.source);
            if (!expected)
                continue;
            const bool maps_bool =
                std::holds_alternative<clip::modulation::ModulationMapping::Bool>(source.mapping.value);
            // The mapping is compared with the target, not with the source, and also when the
            // source dangles. A bool source with a `Bool` mapping on a decimal target thus gives
            // two findings, one for the kind and one for the shape.
            if (maps_bool != (*expected == ValueKind::bool_))
                shape_mismatches.push_back(
                    Diagnostic::MappingShapeMismatch{id, target, source.source, *expected});
        }
    }

    for (const Source& source : dangling)
        findings.add_excluding(id, Diagnostic::DanglingSource{id, source});
    // Each target holds a source once, so these orders leave no ties.
    std::sort(kind_mismatches.begin(), kind_mismatches.end(),
              [](const clip::ClipSourceTypeMismatch& a, const clip::ClipSourceTypeMismatch& b)
              {
                  if (auto order = a.target <=> b.target; order != 0)
                      return order < 0;
                  if (auto order = source_order(a.source, b.source); order != 0)
                      return order < 0;
                  // The role decides when one source is both the base and a modulation of the same
                  // target.
                  return a.role < b.role;
              });
    for (clip::ClipSourceTypeMismatch& mismatch : kind_mismatches)
        findings.add_excluding(id, Diagnostic::SourceTypeMismatch{id, std::move(mismatch.target),
                                                                  mismatch.source, mismatch.found,
                                                                  mismatch.expected, mismatch.role});
    std::sort(shape_mismatches.begin(), shape_mismatches.end(),
              [](const Diagnostic::MappingShapeMismatch& a, const Diagnostic::MappingShapeMismatch& b)
              {
                  if (auto order = a.target <=> b.target; order != 0)
                      return order < 0;
                  return source_order(a.source, b.source) < 0;
              });
    for (Diagnostic::MappingShapeMismatch& mismatch : shape_mismatches)
        findings.add_excluding(id, std::move(mismatch));
}

// Besides adding kind mismatches, this fills two lists on the records: `missing_values`, read by
// `check_missing_values`, and `stored_out_of_span`, read by `check_stored_value_spans`. It has to
// run before both of them on the same loaded clip, or their warnings would be lost.
void check_stored_value_kinds(ClipRecords& records, Findings& findings)
{
    // The values in the order of `Clip::stored_value_kind_mismatches`: core inputs in declaration order, each
    // instance's input values in its played clip's input order, then each instance's tempo. A value is passed
    // over when a modulation base overrides its target or when its target has no declaration.
    const clip::Clip& clip = records.clip();
    for (const CoreInputId& input : records.core_inputs())
    {
        const auto held = clip.core_input_values.find(input);
        // Asked before the value's absence is judged, because an input driven by a modulation base
        // needs no stored value and must not be listed as missing.
        const bool overridden = records.base_overrides(InputPath{InputPath::CoreInput{input}});
        if (held == clip.core_input_values.end())
        {
            // Reported with the warnings.
            if (!overridden)
                records.missing_values().push_back(input);
            continue;
        }
        if (overridden)
            continue;
        if (const DeclaredBounds* bounds = records.core_input_bounds(input))
            judge_stored_value(records, StoredValueTarget{StoredValueTarget::Core{input}}, *bounds,
                               held->second, findings);
    }
    for (const ClipRecords::Instance& instance : records.instances())
    {
        const auto& values = instance.instance->input_values;
        // Without the played clip there is neither an input order to follow nor a declaration to
        // judge by.
        if (instance.played == nullptr || values.empty())
            continue;
        // Following the played clip's inputs rather than the stored values fixes the order of the
        // findings, and a value stored for an input that is not in that order is never visited.
        for (const ClipInputId& input : instance.played->inputs.order)
        {
            const auto held = values.find(input);
            if (held == values.end() ||
                records.base_overrides(InputPath{InputPath::InstanceInput{*instance.id, input}}))
                continue;
            if (const clip::inputs::Input* record = instance.played->input_entry(input))
                judge_stored_value(records,
                                   StoredValueTarget{StoredValueTarget::Instance{*instance.id, input}},
                                   bounds_of(*record), held->second, findings);
        }
    }
    constexpr clip::context::ContextKind tempo = clip::context::ContextKind::tempo;
    // A second loop over the instances, so that the tempo findings come after the input findings
    // of all instances. It does not ask for the played clip, so a tempo is judged even where that
    // clip is absent.
    for (const ClipRecords::Instance& instance : records.instances())
    {
        const auto& contexts = instance.instance->context_values;
        const auto held = contexts.find(tempo);
        if (held != contexts.end() &&
            !records.base_overrides(InputPath{InputPath::InstanceContext{*instance.id, tempo}}))
            judge_stored_value(records,
                               StoredValueTarget{StoredValueTarget::InstanceContext{*instance.id, tempo}},
                               tempo_context_bounds(), held->second, findings);
    }
}

void check_public_names(const ClipRecords& records, Findings& findings)
{
    if (records.clip().is_public && !records.clip().name)
        findings.warn(Diagnostic::PublicClipUnnamed{records.id()});
}

void check_public_outputs(const ClipRecords& records, Findings& findings)
{
    if (!records.clip().is_public)
        return;
    // One output that carries notes is enough, and the clip is warned about once however many
    // there are. An output whose channel has no record is passed over here.
    const bool puts_out_notes =
        std::ranges::any_of(records.clip().mixer.outputs,
                            [&](const ChannelId& output)
                            {
                                const auto* channel = records.channel(output);
                                return channel != nullptr && channel->output_type().is_notes();
                            });
    if (puts_out_notes)
        findings.warn(Diagnostic::PublicClipOutputsNotes{records.id()});
}

// Compares the whole range the base input may take with the bounds of its target, so it warns
// about values that could arrive, whatever the input is set to now.
void check_base_spans(const ClipRecords& records, Findings& findings)
{
    const ClipId& id = records.id();
    for (const auto& [target, modulation] : records.clip().connections.modulations)
    {
        // Null for a modulation without a base and for a base that is not a clip input; neither
        // has a declared range to compare.
        const ClipInputId* base = modulation.base ? modulation.base->as_input() : nullptr;
        const std::optional<StoredValueTarget> stored = stored_target_of(target);
        if (base == nullptr || !stored)
            continue;
        const clip::inputs::Input* input = records.input(*base);
        if (input == nullptr)
            continue;
        float lo = 0.0f;
        float hi = 0.0f;
        if (const auto* integer = std::get_if<clip::inputs::InputSettings::Integer>(&input->settings.value))
        {
            lo = static_cast<float>(std::min(integer->min, integer->max));
            hi = static_cast<float>(std::max(integer->min, integer->max));
        }
        else if (const auto* decimal =
                     std::get_if<clip::inputs::InputSettings::Decimal>(&input->settings.value))
        {
            // The ends are put in order, as a declaration may give them reversed; the comparison
            // below counts on `lo` being the lower one.
            lo = std::min(decimal->min, decimal->max);
            hi = std::max(decimal->min, decimal->max);
        }
        else
            continue;
        const std::optional<DeclaredBounds> bounds = target_bounds(records, *stored);
        if (!bounds)
            continue;
        // A side left unset is open and is not compared. An integer target with a lower bound
        // alone can be exceeded only downwards.
        std::optional<float> min;
        std::optional<float> max;
        if (bounds->kind == ValueKind::integer)
        {
            // The target takes whole numbers, so the base's ends arrive rounded (halves away from zero).
            lo = std::round(lo);
            // For a target of at most 7, a base that ends at 7.4 arrives as 7 and fits, while one
            // that ends at 7.5 arrives as 8 and is warned about.
            hi = std::round(hi);
            if (bounds->integer_min)
                min = static_cast<float>(*bounds->integer_min);
            if (bounds->integer_max)
                max = static_cast<float>(*bounds->integer_max);
        }
        else if (bounds->kind == ValueKind::decimal)
        {
            min = bounds->min;
            max = bounds->max;
        }
        else
            continue;
        // Touching a bound is allowed: against a target of 0 to 8, a base of 0 to 8 passes and a
        // base of 0 to 10 does not, since 10 is above 8.
        if ((min && (lo < *min || hi < *min)) || (max && (lo > *max || hi > *max)))
            findings.warn(Diagnostic::InputBaseSpanExceedsTarget{id, *base, target});
    }
}

// Has two sources of warnings: the targets `judge_stored_value` set aside earlier, and the device
// parameters, which are read and judged here for the first time.
void check_stored_value_spans(const ClipRecords& records, KindDescriptors& kind_descriptors,
                              Findings& findings)
{
    const ClipId& id = records.id();
    const clip::Clip& clip = records.clip();
    for (const StoredValueTarget& target : records.stored_out_of_span())
        findings.warn(Diagnostic::StoredValueOutOfSpan{id, input_path_of(target)});
    const std::vector<ChannelId>& channel_ids = clip.mixer.channels;
    for (std::size_t at = 0; at < channel_ids.size(); ++at)
    {
        const ChannelId& channel_id = channel_ids[at];
        // The records' channels must run parallel to `mixer.channels`, with a record at every
        // position, since the entry is dereferenced without a test.
        for (const clip::mixer::Step& step : records.channels()[at]->steps)
        {
            const clip::mixer::device::Device* device = step.kind.as_device();
            if (device == nullptr)
                continue;
            const std::span<const std::string_view> keys =
                clip::mixer::device::Device::param_keys(device->kind());
            // Entry `i` belongs to `keys[i]`, which lets the loop below walk both by one index.
            const KindDescriptors::Descriptors& descriptors = kind_descriptors.of(device->kind());
            // The kind's record is picked once and read by text key, as `Device::param_value` does per key.
            std::visit(
                [&](const auto& record)
                {
                    for (std::size_t i = 0; i < keys.size(); ++i)
                    {
                        if (!descriptors[i])
                            continue;
                        const std::optional<ScalarValue> value =
                            clip::mixer::device::param_value(record, keys[i]);
                        // A parameter the record gives no value for is passed over, like one
                        // without a descriptor.
                        if (!value || !param_out_of_span(*descriptors[i], *value))
                            continue;
                        // Looked at last: a value in its span needs no look-up of the modulations.
                        const InputPath target{InputPath::DeviceParam{
                            DeviceParamPath{channel_id, step.id, DeviceParamId::checked(keys[i])}}};
                        // With a modulation base the stored value is not what the parameter starts
                        // from, so its excess is not reported, just as for the clip's own stored
                        // values.
                        if (!records.base_overrides(target))
                            findings.warn(Diagnostic::StoredValueOutOfSpan{id, target});
                    }
                },
                device->value());
        }
    }
}

// The list was filled in the order of the core inputs and already leaves out those a modulation
// base drives, so nothing is judged again here.
void check_missing_values(const ClipRecords& records, Findings& findings)
{
    for (const CoreInputId& input : records.missing_values())
        findings.warn(Diagnostic::StoredValueMissing{records.id(), input});
}

} // namespace corvane::document::validation
