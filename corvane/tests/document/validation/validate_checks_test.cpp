// Each check of the whole-document validation on the smallest document that triggers it, beside its nearest
// document that does not: the findings compared whole after the sort.

#include "corvane/src/document/clip/mixer/device/gain.h"
#include "corvane/tests/document/validation/validation_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace document_validation_validate_checks_test
{

using namespace corvane::document;
using namespace corvane_test;
using clip::Clip;
using clip::context::ContextKind;
using clip::mixer::device::DeviceKind;
using D = Diagnostic;
using Settings = clip::inputs::InputSettings;

// Each id is built from its own byte, so a finding that names the wrong object cannot compare
// equal by chance. The id absent is played or placed in the tree by some rows, but no row adds a
// clip under it.
const ClipId parent = id_of<ClipId>(0xa1);
const ClipId child = id_of<ClipId>(0xc1);
const ClipId absent = id_of<ClipId>(0xee);
const InstanceId plays = id_of<InstanceId>(0x21);
// The child's own instance in the Unavailable row. It differs from plays, so the finding shows
// that the broken instance is the child's and not the one by which the parent plays the child.
const InstanceId plays_absent = id_of<InstanceId>(0x22);
const ChannelId channel_a = id_of<ChannelId>(0x31);
const ChannelId channel_b = id_of<ChannelId>(0x32);
const StepId step_1 = id_of<StepId>(0x41);
const StepId step_2 = id_of<StepId>(0x42);
const ClipInputId decimal_input = id_of<ClipInputId>(0x51);
const ClipInputId bool_input = id_of<ClipInputId>(0x52);
const ClipInputId integer_input = id_of<ClipInputId>(0x53);
const ModulatorId lfo = id_of<ModulatorId>(0x61);
const AssetId asset = id_of<AssetId>(0x71);
const CoreInputId count = CoreInputId::checked("count");
// Addresses the gain that parent_with_gain puts at step_1 of channel_a, so the ids here and there
// must stay the same. Constants at namespace scope are initialised from top to bottom within a
// file, so this one has to stay below channel_a and step_1.
const InputPath gain_param = device_param(channel_a, step_1, "gain");

using Edit = std::function<void(Document&)>;

// One row of the table. The two edits are run on separate empty documents: the first must give
// exactly the expected findings, the second none at all.
struct CheckCase
{
    // Becomes part of the test's name, so it must be unique in the table and hold just letters,
    // digits and underscores, as the test library requires.
    const char* name;
    Edit trigger;
    Edit neighbour;
    // The full list in the order validate returns it. A missing, extra or reordered finding fails
    // the row.
    std::vector<Diagnostic> expected;
};

// Stores the clip under the id, replacing one already there, and returns a reference to the stored
// clip, so that later edits reach the document and not a copy. Callers that need two clips finish
// editing the first before they add the second, so they never use a reference after a further
// insertion.
Clip& add(Document& document, const ClipId& id, Clip clip)
{
    return document.clips.insert_or_assign(id, std::move(clip)).first->second;
}

// The parent with one mono channel holding a gain and a filter.
Clip& parent_with_gain(Document& document)
{
    Clip& held = add(document, parent, stack_clip());
    // The gain must stay at step_1, where gain_param looks for it, and be the first step, because
    // the device parameter row replaces steps[0]. The filter at step_2 gives rows a second target,
    // with "cutoff" taking a Decimal and "mode" an Integer.
    held.mixer.push_channel(channel_a, channel_of(mono_type, {device_step(step_1, DeviceKind::gain),
                                                              device_step(step_2, DeviceKind::filter)}));
    return held;
}

// Starts from parent_with_gain, so gain_param already has a device behind it when a row connects
// the new input to it. The input is unnamed and goes in first place; the caller picks its id and
// kind.
Clip& parent_with_input(Document& document, const ClipInputId& id, Settings settings)
{
    Clip& held = parent_with_gain(document);
    held.insert_input_at(id, clip::inputs::Input{std::nullopt, "", settings}, 0);
    return held;
}

// Makes Source::modulator(lfo) resolve. Rows about the shape of a mapping call it in both edits,
// so that a missing modulator adds no finding of its own; the dangling source row calls it just in
// the neighbour.
void add_lfo(Clip& clip)
{
    clip.modulators.insert_modulator_at(
        lfo, clip::modulation::Modulator{std::nullopt, clip::modulation::LfoModulator{1.0f, false}}, 0);
}

// A counting loop, whose "count" is an Integer from 0.
Clip& counting_parent(Document& document)
{
    // Rows rely on the new clip already holding a value for "count": StoredValueMissing makes its
    // fault by erasing that value, and other rows overwrite it.
    return add(document, parent,
               Clip::create("loop", clip::core::AnyClipCore(clip::core::loop::LoopCore{
                                        std::nullopt, clip::core::loop::LoopMode::count})));
}

// The parent playing the child, which has an Integer input declared 1 to 10; the parent has a Decimal input.
Clip& parent_playing_child(Document& document, float decimal_lo, float decimal_hi)
{
    // The child is finished before the parent is added. Its input takes 1 to 10 with 5 as the
    // default, and it is reached from the parent through the instance plays.
    Clip& played = add(document, child, stack_clip());
    played.insert_input_at(integer_input, clip::inputs::Input{"N", "", {Settings::Integer{5, 1, 10, false}}},
                           0);
    Clip& held = add(document, parent, stack_clip({{plays, child}}));
    // The low bound doubles as the default, which keeps the default inside the span for whatever
    // bounds are passed. Nothing is connected here: the caller wires this input to the child's,
    // and rows that just need a played instance leave it unwired.
    held.insert_input_at(
        decimal_input,
        clip::inputs::Input{"D", "", {Settings::Decimal{decimal_lo, decimal_lo, decimal_hi, false}}}, 0);
    return held;
}

// Two channels, the first sending into the second.
Clip& parent_sending(Document& document, data_type::ChannelType from, data_type::ChannelType to)
{
    // Both channel types are parameters because what matters is how the sender's type fits the
    // receiver's. The send names channel_b before that channel is pushed, which is fine as sends
    // hold ids. The returned clip lets a row go on to remove the receiver or add a send back.
    Clip& held = add(document, parent, stack_clip());
    held.mixer.push_channel(channel_a, channel_of(from, {send_step(step_1, channel_b)}));
    held.mixer.push_channel(channel_b, channel_of(to));
    return held;
}

// The parent playing the child, with the child's output channel of `output` routed into a mono channel.
Clip& parent_routing(Document& document, data_type::ChannelType output)
{
    // Here the two types meet across clips and not inside one mixer: the child's channel has to be
    // marked as an output before the parent's route can refer to it.
    Clip& played = add(document, child, stack_clip());
    played.mixer.push_channel(channel_b, channel_of(output));
    played.mixer.mark_output(channel_b);
    Clip& held = add(document, parent, stack_clip({{plays, child}}));
    held.mixer.push_channel(channel_a, channel_of(mono_type));
    // The key names the source, made of the instance and the text of the output channel's uuid,
    // and the value is the parent's receiving channel. A mismatch is reported at that receiving
    // channel.
    held.connections.outputs.emplace(clip::mixer::ChannelSource{clip::mixer::ChannelSource::InstanceOutput{
                                         plays, OutputId::checked(channel_b.uuid.to_string())}},
                                     channel_a);
    return held;
}

// Takes the limit from the gain's own descriptor, so the rows at the boundary follow the
// declaration if it changes. It relies on the gain being declared as a number.
float gain_max()
{
    return clip::mixer::device::gain_descriptor().quantity.as_number()->max;
}

// Serves both as the key of the connection that overrides the tempo and as the place named in the
// expected finding, so the two cannot drift apart. It needs plays to be initialised above it.
const InputPath instance_tempo{InputPath::InstanceContext{plays, ContextKind::tempo}};

// Builds the table. The edits are stored here and run later by the test, each on a document of its
// own, so rows do not affect one another. The two using lines shorten the mixer's error type,
// which shares its name with the finding D::ChannelTypeError that wraps it.
std::vector<CheckCase> check_cases()
{
    using clip::mixer::ChannelTypeError;
    using clip::mixer::ChannelTypeErrorKind;
    return {
        {"DanglingInstance",
         [](Document& d) {
             // The parent holds the fault itself, so it gets the dangling finding alone.
             // Unavailable is for a clip that plays a faulty one, as the row of that name shows.
             add(d, parent, stack_clip({{plays, absent}}));
         },
         [](Document& d)
         {
             add(d, child, stack_clip());
             add(d, parent, stack_clip({{plays, child}}));
         },
         {D::DanglingInstanceRef{parent, plays, absent}}},
        {"DanglingTreePlacement",
         [](Document& d) { (void)d.clip_tree.insert_clip(absent, {}); },
         [](Document& d)
         {
             // The tree holds just the id, so the clip has to be in the document as well for the
             // placement to resolve.
             add(d, child, stack_clip());
             (void)d.clip_tree.insert_clip(child, {});
         },
         {D::DanglingTreePlacement{absent}}},
        {"ChannelTypeUnsupportedInput",
         [](Document& d)
         {
             // The channel's type is what enters its first step. Here stereo reaches a device that
             // takes mono, and the error records the type that arrived, the device and the step.
             add(d, parent, stack_clip())
                 .mixer.push_channel(channel_a,
                                     channel_of(stereo_type, {device_step(step_1, DeviceKind::to_stereo)}));
         },
         [](Document& d)
         {
             add(d, parent, stack_clip())
                 .mixer.push_channel(channel_a,
                                     channel_of(mono_type, {device_step(step_1, DeviceKind::to_stereo)}));
         },
         {D::ChannelTypeError{parent, channel_a,
                              ChannelTypeError{ChannelTypeErrorKind::unsupported_input, stereo_type,
                                               DeviceKind::to_stereo, step_1}}}},
        {"ChannelTypeBypassedTypeChange",
         [](Document& d)
         {
             // The last argument bypasses the step. A bypassed to_stereo would pass mono on where
             // its output should be stereo, so a device that changes the type may not be bypassed.
             add(d, parent, stack_clip())
                 .mixer.push_channel(
                     channel_a, channel_of(mono_type, {device_step(step_1, DeviceKind::to_stereo, true)}));
         },
         [](Document& d)
         {
             // Bypassing is no fault in itself: a gain gives out the type it takes in, so skipping
             // it leaves the channel's type as it was.
             add(d, parent, stack_clip())
                 .mixer.push_channel(channel_a,
                                     channel_of(mono_type, {device_step(step_1, DeviceKind::gain, true)}));
         },
         {D::ChannelTypeError{parent, channel_a,
                              ChannelTypeError{ChannelTypeErrorKind::bypassed_type_change, mono_type,
                                               DeviceKind::to_stereo, step_1}}}},
        // Two targets driven by one missing modulator: one finding.
        {"DanglingSourceOncePerClip",
         [](Document& d)
         {
             Clip& held = parent_with_gain(d);
             held.connections.modulations[gain_param].sources.push_back(
                 number_source(Source::modulator(lfo)));
             // The finding carries the clip and the source but no target, so a second one for the
             // cutoff would be identical to the one for the gain.
             held.connections.modulations[device_param(channel_a, step_2, "cutoff")].sources.push_back(
                 number_source(Source::modulator(lfo)));
         },
         [](Document& d)
         {
             Clip& held = parent_with_gain(d);
             add_lfo(held);
             held.connections.modulations[gain_param].sources.push_back(
                 number_source(Source::modulator(lfo)));
             held.connections.modulations[device_param(channel_a, step_2, "cutoff")].sources.push_back(
                 number_source(Source::modulator(lfo)));
         },
         {D::DanglingSource{parent, Source::modulator(lfo)}}},
        // Integer and Decimal serve each other; Bool serves neither.
        {"SourceTypeMismatch",
         [](Document& d)
         {
             // The input exists and the gain takes a Decimal, so the kind is the sole fault. The
             // finding gives the source's kind before the target's, and the role tells a base from
             // the other sources.
             parent_with_input(d, bool_input, {Settings::Bool{true}})
                 .connections.modulations[gain_param]
                 .base = Source::input(bool_input);
         },
         [](Document& d)
         {
             parent_with_input(d, integer_input, {Settings::Integer{0, 0, 4, false}})
                 .connections.modulations[gain_param]
                 .base = Source::input(integer_input);
         },
         {D::SourceTypeMismatch{parent, gain_param, Source::input(bool_input), ValueKind::bool_,
                                ValueKind::decimal, SourceRole::base}}},
        {"MappingShapeMismatch",
         [](Document& d)
         {
             Clip& held = parent_with_gain(d);
             add_lfo(held);
             // The modulator exists, so what is wrong is the mapping: one made for a Bool is laid
             // on a Decimal target. The finding gives the kind the target wanted.
             held.connections.modulations[gain_param].sources.push_back(bool_source(Source::modulator(lfo)));
         },
         [](Document& d)
         {
             Clip& held = parent_with_gain(d);
             add_lfo(held);
             held.connections.modulations[gain_param].sources.push_back(
                 number_source(Source::modulator(lfo)));
         },
         {D::MappingShapeMismatch{parent, gain_param, Source::modulator(lfo), ValueKind::decimal}}},
        // A pick takes an Integer and a number a Decimal, wherever the parameter lies in its kind's list.
        {"MappingShapeMismatchOfFilterParameters",
         [](Document& d)
         {
             // The mode is connected before the cutoff, yet the cutoff's finding is expected
             // first, so this row also shows that the order comes from the sort and not from the
             // order of insertion.
             Clip& held = parent_with_gain(d);
             add_lfo(held);
             held.connections.modulations[device_param(channel_a, step_2, "mode")].sources.push_back(
                 bool_source(Source::modulator(lfo)));
             held.connections.modulations[device_param(channel_a, step_2, "cutoff")].sources.push_back(
                 bool_source(Source::modulator(lfo)));
         },
         [](Document& d)
         {
             Clip& held = parent_with_gain(d);
             add_lfo(held);
             // A number mapping suits both targets, the Integer "mode" as well as the Decimal
             // "cutoff", so the neighbour uses the same helper twice.
             held.connections.modulations[device_param(channel_a, step_2, "mode")].sources.push_back(
                 number_source(Source::modulator(lfo)));
             held.connections.modulations[device_param(channel_a, step_2, "cutoff")].sources.push_back(
                 number_source(Source::modulator(lfo)));
         },
         {D::MappingShapeMismatch{parent, device_param(channel_a, step_2, "cutoff"), Source::modulator(lfo),
                                  ValueKind::decimal},
          D::MappingShapeMismatch{parent, device_param(channel_a, step_2, "mode"), Source::modulator(lfo),
                                  ValueKind::integer}}},
        // Stored values are held to the exact kind.
        {"StoredValueKindMismatch",
         [](Document& d)
         { counting_parent(d).core_input_values.insert_or_assign(count, ScalarValue::decimal(2.0f)); },
         [](Document& d)
         { counting_parent(d).core_input_values.insert_or_assign(count, ScalarValue::integer(3)); },
         {D::StoredValueKindMismatch{parent, StoredValueTarget{StoredValueTarget::Core{count}},
                                     ValueKind::decimal, ValueKind::integer}}},
        // A loop declares a Bool "condition" before its Integer "count": each core input is judged by its own
        // declaration.
        {"SourceTypeMismatchOfACoreInput",
         [](Document& d)
         {
             Clip& held = counting_parent(d);
             held.insert_input_at(bool_input, clip::inputs::Input{std::nullopt, "", {Settings::Bool{true}}},
                                  0);
             // If "count" were judged by the first declaration, the Bool "condition", this Bool
             // base would pass and the row would find nothing.
             held.connections.modulations[InputPath{InputPath::CoreInput{count}}].base =
                 Source::input(bool_input);
         },
         [](Document& d)
         {
             Clip& held = counting_parent(d);
             held.insert_input_at(bool_input, clip::inputs::Input{std::nullopt, "", {Settings::Bool{true}}},
                                  0);
             // The same Bool input fits here. Judging each core input by the declaration of
             // "count" would report it, so together the two edits catch a mix-up in either
             // direction.
             held.connections.modulations[InputPath{InputPath::CoreInput{CoreInputId::checked("condition")}}]
                 .base = Source::input(bool_input);
         },
         {D::SourceTypeMismatch{parent, InputPath{InputPath::CoreInput{count}}, Source::input(bool_input),
                                ValueKind::bool_, ValueKind::integer, SourceRole::base}}},
        {"StoredValueOutOfSpanOfACoreInput",
         [](Document& d)
         { counting_parent(d).core_input_values.insert_or_assign(count, ScalarValue::integer(-1)); },
         [](Document& d)
         { counting_parent(d).core_input_values.insert_or_assign(count, ScalarValue::integer(0)); },
         {D::StoredValueOutOfSpan{parent, InputPath{InputPath::CoreInput{count}}}}},
        {"DanglingChannelSourceOfARoute",
         [](Document& d)
         {
             // The parent plays nothing, so the instance named by the route does not exist. The
             // receiving channel does exist, and it is the one the finding names.
             Clip& held = add(d, parent, stack_clip());
             held.mixer.push_channel(channel_a, channel_of(mono_type));
             held.connections.outputs.emplace(
                 clip::mixer::ChannelSource{clip::mixer::ChannelSource::InstanceOutput{
                     plays, OutputId::checked(channel_b.uuid.to_string())}},
                 channel_a);
         },
         [](Document& d)
         {
             // Builds the whole chain the route needs: the child, its channel, the mark that makes
             // that channel an output, and the instance that plays the child. The route itself is
             // the same as in the trigger.
             Clip& played = add(d, child, stack_clip());
             played.mixer.push_channel(channel_b, channel_of(mono_type));
             played.mixer.mark_output(channel_b);
             Clip& held = add(d, parent, stack_clip({{plays, child}}));
             held.mixer.push_channel(channel_a, channel_of(mono_type));
             held.connections.outputs.emplace(
                 clip::mixer::ChannelSource{clip::mixer::ChannelSource::InstanceOutput{
                     plays, OutputId::checked(channel_b.uuid.to_string())}},
                 channel_a);
         },
         {D::DanglingChannelSource{parent, channel_a}}},
        // Removing a channel leaves the sends into it; the sending channel is reported.
        {"DanglingChannelSourceOfASendIntoARemovedChannel",
         [](Document& d) { (void)parent_sending(d, mono_type, mono_type).mixer.remove_channel(channel_b); },
         [](Document& d) { parent_sending(d, mono_type, mono_type); },
         {D::DanglingChannelSource{parent, channel_a}}},
        {"MixerSendCycle",
         [](Document& d)
         {
             // The smallest cycle is one channel sending into itself, so the channel to be named
             // is not in doubt.
             add(d, parent, stack_clip())
                 .mixer.push_channel(channel_a, channel_of(mono_type, {send_step(step_1, channel_a)}));
         },
         [](Document& d) { parent_sending(d, mono_type, mono_type); },
         {D::MixerSendCycle{parent, channel_a}}},
        // The processing order's cycle check names the second channel it counts.
        {"MixerSendCycleOfTwoChannels",
         [](Document& d)
         {
             // The first channel already sends into the second, so this send back closes a ring of
             // two. It takes step_2 because step_1 is the other channel's send.
             parent_sending(d, mono_type, mono_type)
                 .mixer.channel(channel_b)
                 ->steps.push_back(send_step(step_2, channel_a));
         },
         // A third channel sending back to the first closes no cycle.
         [](Document& d)
         {
             // The sends run from the third channel to the first and on to the second, where they
             // stop.
             parent_sending(d, mono_type, mono_type)
                 .mixer.push_channel(id_of<ChannelId>(0x33),
                                     channel_of(mono_type, {send_step(step_2, channel_a)}));
         },
         {D::MixerSendCycle{parent, channel_b}}},
        // Mono goes into stereo; stereo does not go into mono.
        {"ChannelInputTypeMismatch",
         [](Document& d) { parent_sending(d, stereo_type, mono_type); },
         [](Document& d) { parent_sending(d, mono_type, stereo_type); },
         {D::ChannelInputTypeMismatch{parent, stereo_type, mono_type, channel_b}}},
        // A played clip's stereo output routed into a mono channel; its mono output fits.
        {"ChannelInputTypeMismatchOfARoute",
         [](Document& d) { parent_routing(d, stereo_type); },
         [](Document& d) { parent_routing(d, mono_type); },
         {D::ChannelInputTypeMismatch{parent, stereo_type, mono_type, channel_a}}},
        {"MissingAsset",
         [](Document& d) { add(d, parent, audio_clip(asset, 100)); },
         [](Document& d)
         {
             d.assets.insert(asset, audio_asset(100));
             // The clip is the same as in the trigger. With the asset in the document and a range
             // ending exactly at its length of 100, neither this check nor the one on ranges has
             // anything to report.
             add(d, parent, audio_clip(asset, 100));
         },
         {D::MissingAsset{parent, asset}}},
        {"ClipRangePastAssetEnd",
         [](Document& d)
         {
             d.assets.insert(asset, audio_asset(100));
             // One past the length of 100 is the smallest end that fails. An end equal to the
             // length is allowed, as the neighbour shows.
             add(d, parent, audio_clip(asset, 101));
         },
         [](Document& d)
         {
             d.assets.insert(asset, audio_asset(100));
             add(d, parent, audio_clip(asset, 100));
         },
         {D::ClipRangePastAssetEnd{parent, asset, 101, 100}}},
        // Read as unsigned, a negative end lies past the end.
        {"NegativeRangeEnd",
         [](Document& d)
         {
             d.assets.insert(asset, audio_asset(100));
             // Converted to unsigned, -1 becomes the largest value of its type and so exceeds 100.
             // The finding still shows the end as stored, -1.
             add(d, parent, audio_clip(asset, -1));
         },
         [](Document& d)
         {
             d.assets.insert(asset, audio_asset(100));
             // Zero is the lowest end that is not negative, and it passes.
             add(d, parent, audio_clip(asset, 0));
         },
         {D::ClipRangePastAssetEnd{parent, asset, -1, 100}}},
        {"DependencyCycleOfOneClip",
         [](Document& d) {
             // A clip on a cycle gets the cycle finding alone and is not also reported as
             // Unavailable because of itself.
             add(d, parent, stack_clip({{plays, parent}}));
         },
         [](Document& d)
         {
             add(d, child, stack_clip());
             add(d, parent, stack_clip({{plays, child}}));
         },
         {D::DependencyCycle{{parent}}}},
        {"Unavailable",
         [](Document& d)
         {
             // The fault sits in the child, which gets its own finding, and the parent is
             // Unavailable with the child as the cause. The parent's finding comes first in the
             // sorted list.
             add(d, child, stack_clip({{plays_absent, absent}}));
             add(d, parent, stack_clip({{plays, child}}));
         },
         [](Document& d)
         {
             add(d, child, stack_clip());
             add(d, parent, stack_clip({{plays, child}}));
         },
         {D::Unavailable{parent, {child}}, D::DanglingInstanceRef{child, plays_absent, absent}}},
        {"PublicClipUnnamed",
         [](Document& d) { add(d, parent, stack_clip({}, std::nullopt)).is_public = true; },
         [](Document& d) { add(d, parent, stack_clip({}, "named")).is_public = true; },
         {D::PublicClipUnnamed{parent}}},
        {"PublicClipOutputsNotes",
         [](Document& d)
         {
             Clip& held = add(d, parent, notes_clip());
             held.is_public = true;
             // The channel has no steps, so the notes that enter it are also what its output
             // gives.
             held.mixer.push_channel(channel_a, channel_of(notes_type));
             held.mixer.mark_output(channel_a);
         },
         [](Document& d)
         {
             Clip& held = add(d, parent, notes_clip());
             held.is_public = true;
             // The channel still starts as notes, but the device turns them into something else
             // before the output. The check therefore goes by the type that leaves the channel,
             // not the one it is declared with.
             held.mixer.push_channel(channel_a,
                                     channel_of(notes_type, {device_step(step_1, DeviceKind::subtractive)}));
             held.mixer.mark_output(channel_a);
         },
         {D::PublicClipOutputsNotes{parent}}},
        // 0.6 rounds to 1, inside the child's 1 to 10; 0.4 rounds to 0.
        {"InputBaseSpanExceedsTarget",
         [](Document& d)
         {
             // The upper end, 9.4, rounds to 9 and fits in both edits, so the lower end alone
             // decides: 0 lies below 1 here, while the neighbour's span becomes 1 to 9.
             parent_playing_child(d, 0.4f, 9.4f)
                 .connections.modulations[InputPath{InputPath::InstanceInput{plays, integer_input}}]
                 .base = Source::input(decimal_input);
         },
         [](Document& d)
         {
             parent_playing_child(d, 0.6f, 9.4f)
                 .connections.modulations[InputPath{InputPath::InstanceInput{plays, integer_input}}]
                 .base = Source::input(decimal_input);
         },
         {D::InputBaseSpanExceedsTarget{parent, decimal_input,
                                        InputPath{InputPath::InstanceInput{plays, integer_input}}}}},
        // The tempo is declared 20 to 999; a base overrides the stored value.
        {"StoredValueOutOfSpanOfATempo",
         [](Document& d)
         {
             // 1000 lies just above the limit of 999. The bounds passed to the helper play no
             // part, as its input stays unconnected.
             parent_playing_child(d, 0.0f, 1.0f)
                 .instances.at(plays)
                 .context_values.insert_or_assign(ContextKind::tempo, ScalarValue::decimal(1000.0f));
         },
         [](Document& d)
         {
             Clip& held = parent_playing_child(d, 0.0f, 1.0f);
             held.instances.at(plays).context_values.insert_or_assign(ContextKind::tempo,
                                                                      ScalarValue::decimal(1000.0f));
             // The stored 1000 is still there but is no longer judged once the tempo has a base,
             // here the parent's own tempo.
             held.connections.modulations[instance_tempo].base = Source::context(ContextKind::tempo);
         },
         {D::StoredValueOutOfSpan{parent, instance_tempo}}},
        {"StoredValueOutOfSpanOfADeviceParameter",
         [](Document& d)
         {
             Clip& held = parent_with_gain(d);
             // The step is replaced under the same id, so gain_param still finds it. nextafter
             // gives the smallest float above the maximum, so a comparison with any tolerance
             // would miss it.
             held.mixer.channel(channel_a)->steps[0] =
                 device_step(step_1, clip::mixer::device::Device(clip::mixer::device::Gain{std::nextafter(
                                         gain_max(), std::numeric_limits<float>::infinity())}));
         },
         [](Document& d)
         {
             Clip& held = parent_with_gain(d);
             // The maximum itself is allowed, so the upper bound belongs to the span.
             held.mixer.channel(channel_a)->steps[0] =
                 device_step(step_1, clip::mixer::device::Device(clip::mixer::device::Gain{gain_max()}));
         },
         {D::StoredValueOutOfSpan{parent, gain_param}}},
        // A base alone is enough.
        {"StoredValueMissing",
         [](Document& d) { counting_parent(d).core_input_values.erase(count); },
         [](Document& d)
         {
             Clip& held = counting_parent(d);
             held.core_input_values.erase(count);
             // The input's span of 0 to 4 stays within what "count" accepts. A negative low end
             // would bring in the finding for a base that exceeds its target, and the neighbour
             // would no longer come out empty.
             held.insert_input_at(integer_input,
                                  clip::inputs::Input{"N", "", {Settings::Integer{1, 0, 4, false}}}, 0);
             held.connections.modulations[InputPath{InputPath::CoreInput{count}}].base =
                 Source::input(integer_input);
         },
         {D::StoredValueMissing{parent, count}}},
    };
}

// Holds no state; it ties the table's row type to the parameterised test.
class ValidateCheck : public testing::TestWithParam<CheckCase>
{
};

// Each edit starts from a new document, so nothing left by the trigger can reach the neighbour.
// The neighbour is compared with an empty list and not just tested for emptiness, so a failure
// prints the findings that should not be there.
TEST_P(ValidateCheck, TriggersOnlyOnItsFault)
{
    const CheckCase& row = GetParam();
    Document triggering;
    row.trigger(triggering);
    EXPECT_EQ(triggering.validate(nullptr), row.expected);
    Document neighbouring;
    row.neighbour(neighbouring);
    EXPECT_EQ(neighbouring.validate(nullptr), std::vector<Diagnostic>{});
}

// Names each test after its row, so a failure or a filter refers to the check by name. Without
// this function the tests would be numbered, and adding a row in the middle would shift the
// numbers after it.
INSTANTIATE_TEST_SUITE_P(Checks, ValidateCheck, testing::ValuesIn(check_cases()),
                         [](const testing::TestParamInfo<CheckCase>& info)
                         { return std::string(info.param.name); });

} // namespace document_validation_validate_checks_test
