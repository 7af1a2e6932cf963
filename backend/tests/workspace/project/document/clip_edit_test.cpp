// Clip-level edits on the fixture document: each kind applied, inverted to the same saved form and applied
// again; the held values (a -0.0 among them) answered as unchanged; every refusal with its text whole; the
// rules of the routing map and of the channel connections.

#include "backend/src/workspace/project/document/clip_edit.h"
#include "backend/src/workspace/project/document/document_edit.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "backend/tests/workspace/project/document/part_edit_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace workspace_project_document_clip_edit_test
{

using namespace backend::workspace::project::document;
using namespace document_edit_fixture;
using namespace part_edit_checks;
using cd::InputPath;
using cd::ScalarValue;
using cd::Source;
using cd::clip::context::ContextKind;
using cd::clip::mixer::ChannelSource;
using cd::clip::modulation::ModulationMapping;
using C = ClipChange;
using E = ClipEdit;

// Wraps a plain number as a mapping. The value goes in exactly as given, so the rows below can
// hand the applier 0.1, a negative -0.5, a -0.0 or a NaN and see what it makes of each.
ModulationMapping depth(float value)
{
    return ModulationMapping{ModulationMapping::Number{value}};
}

// Addresses a device parameter by channel, step and key together. The step has to sit on the named
// channel: a step of layers_drums looked up under layers_main is refused as not found, as
// ValueOnAStepOfAnotherChannel shows.
InputPath device_target(cd::ChannelId channel, cd::StepId step, std::string_view key)
{
    return InputPath{
        InputPath::DeviceParam{cd::DeviceParamPath{channel, step, cd::DeviceParamId::checked(key)}}};
}

// Addresses a modulator parameter by the modulator and the key; no channel is part of the path,
// unlike a device parameter.
InputPath modulator_target(cd::ModulatorId modulator, std::string_view key)
{
    return InputPath{InputPath::ModulatorParam{modulator, cd::ModulatorParamId::checked(key)}};
}

InputPath core_target(std::string_view id)
{
    return InputPath{InputPath::CoreInput{cd::CoreInputId::checked(id)}};
}

// The fixture holds -6.0 here and the device clamps to at most 12.0, so this target serves the
// clamping rows as well as the unchanged one.
const InputPath layers_drums_gain = device_target(ids::layers_drums, ids::layers_drums_gain, "gain");
// A decimal parameter that can't be cleared; the refusal rows use it for a boolean of the wrong
// type and for a clear.
const InputPath lead_filter_cutoff = device_target(ids::lead_out, ids::lead_filter, "cutoff");
// Held at 2.0 and clamped to 20.0 at the top. The fixture has no modulation entry for it, so
// disconnecting a source or clearing a base here finds nothing, and inserting at index 1 is
// already past the end.
const InputPath lfo_frequency = modulator_target(ids::lead_lfo, "frequency");
// Held as true and takes booleans only; a decimal 1.0 is refused rather than converted.
const InputPath lfo_bipolar = modulator_target(ids::lead_lfo, "bipolar");
// An instance input for which the fixture holds no value, no base and no source. That makes it the
// target for every "first one" case: the inverse of a first value is a clear, and a first source
// lands at index 0.
const InputPath kick_layer_level = InputPath{InputPath::InstanceInput{ids::kick_layer, ids::kick_level}};
// Used both as a new source for the lead's gain and as the base the fixture already gives the
// lead's bpm input.
const Source tempo = Source::context(ContextKind::tempo);

// Names an output of a child instance by the text of a channel id. Nothing here ties the channel
// to the instance's clip, which lets a row pair the kick layer with ids::layers_main to get a
// source that has no route yet.
ChannelSource layer_output(cd::InstanceId layer, cd::ChannelId channel)
{
    return ChannelSource{ChannelSource::InstanceOutput{layer, cd::OutputId::checked(channel.to_string())}};
}

// Gives a pointer into the outcome, or null when the edit was refused or changed nothing. Many
// callers pass a temporary outcome, so the pointer may be compared with null inside that same
// expression but must not be kept after it.
const EditOutcome::Applied* applied_of(const EditOutcome& outcome)
{
    return std::get_if<EditOutcome::Applied>(&outcome.value);
}

// One edit that must take effect, with the change it must report and the edit that must undo it.
// The three can differ in their values: setting the gain to 100.0 reports 12.0, and its inverse
// sets -6.0.
struct AppliedRow
{
    const char* name;
    // The clip the edit runs on. It has to own the target, since a target is looked up within this
    // clip alone.
    cd::ClipId clip;
    ClipEdit edit;
    // What the applier reports after resolving the edit: a left-out index becomes the real
    // position and a number out of range becomes the clamped one.
    ClipChange change;
    // Built from what the clip held before the edit, so it depends on the fixture's values;
    // changing the fixture means changing these as well.
    ClipEdit inverse;
};

// Builds the table of edits that take effect. Every row is written against the untouched fixture,
// so rows don't build on each other and can be added or reordered freely.
std::vector<AppliedRow> applied_rows()
{
    // In the fixture this input has two sources and no base: the lead LFO at index 0 with depth
    // 0.25, then the lead's cutoff input at index 1 with depth 0.5. The indexes and depths in the
    // rows follow from that.
    const InputPath gain = lead_gain_target();
    // Holds the value 120.0 and has tempo as its base. Value and base are separate: clearing the
    // one gives an inverse that restores just that one.
    const InputPath bpm = lead_bpm_target();
    // Holds 0.75 and has a single source, the layers_mix input with depth 1.0, so one disconnect
    // leaves it with none.
    const InputPath cutoff = lead_layer_cutoff_target();
    // Routed to layers_drums in the fixture. Connecting it to layers_main replaces that route,
    // which is why the inverse is another connect, back to layers_drums, and not a disconnect.
    const ChannelSource kick_out = layer_output(ids::kick_layer, ids::kick_out);
    // Routed to layers_main in the fixture, so disconnecting it from there is a real change and
    // its inverse connects it again.
    const ChannelSource lead_out = layer_output(ids::lead_layer, ids::lead_out);
    // Has no entry in the routing map, so connecting it has a disconnect as its inverse, in
    // contrast to kick_out.
    const ChannelSource unrouted = layer_output(ids::kick_layer, ids::layers_main);
    // With two sources on the gain, a connect with no index and one with index 2 both report
    // position 2, while index 0 puts the new source in front. Disconnecting undoes each of them
    // without an index, since a source occurs once per input. The inverse of a disconnect must
    // carry both depth and index: taking out the LFO gives a connect with 0.25 at 0. Setting a
    // base where there was none is undone by a clear, and replacing one by setting the old base
    // again.
    return {
        {"Rename", ids::lead, {E::Rename{"Pluck"}}, {C::NameChanged{"Pluck"}}, {E::Rename{"Lead"}}},
        {"RenameToNone",
         ids::lead,
         {E::Rename{std::nullopt}},
         {C::NameChanged{std::nullopt}},
         {E::Rename{"Lead"}}},
        {"SetDescription",
         ids::lead,
         {E::SetDescription{""}},
         {C::DescriptionChanged{""}},
         {E::SetDescription{"A plucked lead"}}},
        {"SetColor", ids::kick, {E::SetColor{{9}}}, {C::ColorChanged{{9}}}, {E::SetColor{{3}}}},
        {"SetPublic", ids::lead, {E::SetPublic{false}}, {C::PublicChanged{false}}, {E::SetPublic{true}}},
        {"ConnectSourceAtTheEnd",
         ids::lead,
         {E::ConnectSource{gain, tempo, depth(0.1f), std::nullopt}},
         {C::SourceConnected{gain, tempo, depth(0.1f), 2}},
         {E::DisconnectSource{gain, tempo}}},
        {"ConnectSourceAtTheCount",
         ids::lead,
         {E::ConnectSource{gain, tempo, depth(0.1f), 2}},
         {C::SourceConnected{gain, tempo, depth(0.1f), 2}},
         {E::DisconnectSource{gain, tempo}}},
        {"ConnectSourceFirst",
         ids::lead,
         {E::ConnectSource{gain, tempo, depth(0.1f), 0}},
         {C::SourceConnected{gain, tempo, depth(0.1f), 0}},
         {E::DisconnectSource{gain, tempo}}},
        {"ConnectSourceToANewTarget",
         ids::layers,
         {E::ConnectSource{kick_layer_level, Source::modulator(ids::layers_random), depth(0.5f),
                           std::nullopt}},
         {C::SourceConnected{kick_layer_level, Source::modulator(ids::layers_random), depth(0.5f), 0}},
         {E::DisconnectSource{kick_layer_level, Source::modulator(ids::layers_random)}}},
        {"DisconnectSource",
         ids::lead,
         {E::DisconnectSource{gain, Source::modulator(ids::lead_lfo)}},
         {C::SourceDisconnected{gain, Source::modulator(ids::lead_lfo)}},
         {E::ConnectSource{gain, Source::modulator(ids::lead_lfo), depth(0.25f), 0}}},
        {"DisconnectTheOnlySource",
         ids::layers,
         {E::DisconnectSource{cutoff, Source::input(ids::layers_mix)}},
         {C::SourceDisconnected{cutoff, Source::input(ids::layers_mix)}},
         {E::ConnectSource{cutoff, Source::input(ids::layers_mix), depth(1.0f), 0}}},
        {"SetCoreInputValue",
         ids::lead,
         {E::SetInputValue{bpm, ScalarValue::decimal(96.0f)}},
         {C::InputValueChanged{bpm, ScalarValue::decimal(96.0f)}},
         {E::SetInputValue{bpm, ScalarValue::decimal(120.0f)}}},
        {"SetInstanceInputValue",
         ids::layers,
         {E::SetInputValue{cutoff, ScalarValue::decimal(0.25f)}},
         {C::InputValueChanged{cutoff, ScalarValue::decimal(0.25f)}},
         {E::SetInputValue{cutoff, ScalarValue::decimal(0.75f)}}},
        {"SetInstanceInputValueNotHeld",
         ids::layers,
         {E::SetInputValue{kick_layer_level, ScalarValue::decimal(0.5f)}},
         {C::InputValueChanged{kick_layer_level, ScalarValue::decimal(0.5f)}},
         {E::ClearInputValue{kick_layer_level}}},
        {"SetInstanceContextValue",
         ids::layers,
         {E::SetInputValue{kick_layer_tempo_target(), ScalarValue::decimal(150.0f)}},
         {C::InputValueChanged{kick_layer_tempo_target(), ScalarValue::decimal(150.0f)}},
         {E::SetInputValue{kick_layer_tempo_target(), ScalarValue::decimal(140.0f)}}},
        // The device clamps into -60..=12 dB, and the change and the inverse carry what it holds.
        {"SetDeviceParamClamped",
         ids::layers,
         {E::SetInputValue{layers_drums_gain, ScalarValue::decimal(100.0f)}},
         {C::InputValueChanged{layers_drums_gain, ScalarValue::decimal(12.0f)}},
         {E::SetInputValue{layers_drums_gain, ScalarValue::decimal(-6.0f)}}},
        {"SetDevicePick",
         ids::lead,
         {E::SetInputValue{device_target(ids::lead_out, ids::lead_filter, "mode"), ScalarValue::integer(1)}},
         {C::InputValueChanged{device_target(ids::lead_out, ids::lead_filter, "mode"),
                               ScalarValue::integer(1)}},
         {E::SetInputValue{device_target(ids::lead_out, ids::lead_filter, "mode"), ScalarValue::integer(0)}}},
        {"SetModulatorFrequencyClamped",
         ids::lead,
         {E::SetInputValue{lfo_frequency, ScalarValue::decimal(50.0f)}},
         {C::InputValueChanged{lfo_frequency, ScalarValue::decimal(20.0f)}},
         {E::SetInputValue{lfo_frequency, ScalarValue::decimal(2.0f)}}},
        {"SetModulatorBipolar",
         ids::lead,
         {E::SetInputValue{lfo_bipolar, ScalarValue::boolean(false)}},
         {C::InputValueChanged{lfo_bipolar, ScalarValue::boolean(false)}},
         {E::SetInputValue{lfo_bipolar, ScalarValue::boolean(true)}}},
        {"ClearCoreInputValue",
         ids::lead,
         {E::ClearInputValue{bpm}},
         {C::InputValueChanged{bpm, std::nullopt}},
         {E::SetInputValue{bpm, ScalarValue::decimal(120.0f)}}},
        {"ClearInstanceInputValue",
         ids::layers,
         {E::ClearInputValue{cutoff}},
         {C::InputValueChanged{cutoff, std::nullopt}},
         {E::SetInputValue{cutoff, ScalarValue::decimal(0.75f)}}},
        {"ClearInstanceContextValue",
         ids::layers,
         {E::ClearInputValue{kick_layer_tempo_target()}},
         {C::InputValueChanged{kick_layer_tempo_target(), std::nullopt}},
         {E::SetInputValue{kick_layer_tempo_target(), ScalarValue::decimal(140.0f)}}},
        {"SetModulationMapping",
         ids::lead,
         {E::SetModulationMapping{gain, Source::input(ids::lead_cutoff), depth(-0.5f)}},
         {C::MappingChanged{gain, Source::input(ids::lead_cutoff), depth(-0.5f)}},
         {E::SetModulationMapping{gain, Source::input(ids::lead_cutoff), depth(0.5f)}}},
        {"SetModulationMappingToBool",
         ids::lead,
         {E::SetModulationMapping{gain, Source::input(ids::lead_cutoff), {ModulationMapping::Bool{}}}},
         {C::MappingChanged{gain, Source::input(ids::lead_cutoff), {ModulationMapping::Bool{}}}},
         {E::SetModulationMapping{gain, Source::input(ids::lead_cutoff), depth(0.5f)}}},
        {"ReplaceInputBase",
         ids::lead,
         {E::SetInputBase{bpm, Source::input(ids::lead_cutoff)}},
         {C::BaseSet{bpm, Source::input(ids::lead_cutoff)}},
         {E::SetInputBase{bpm, tempo}}},
        {"SetInputBaseBesideSources",
         ids::lead,
         {E::SetInputBase{gain, Source::input(ids::lead_cutoff)}},
         {C::BaseSet{gain, Source::input(ids::lead_cutoff)}},
         {E::ClearInputBase{gain}}},
        {"SetInputBaseOnANewTarget",
         ids::layers,
         {E::SetInputBase{kick_layer_level, Source::input(ids::layers_mix)}},
         {C::BaseSet{kick_layer_level, Source::input(ids::layers_mix)}},
         {E::ClearInputBase{kick_layer_level}}},
        // The check refuses a new modulator base; the applier takes one, as the undo of a stored one's
        // clearing and a copied instance's connections bring it.
        {"SetInputBaseFromAModulator",
         ids::lead,
         {E::SetInputBase{gain, Source::modulator(ids::lead_lfo)}},
         {C::BaseSet{gain, Source::modulator(ids::lead_lfo)}},
         {E::ClearInputBase{gain}}},
        {"ClearInputBase",
         ids::lead,
         {E::ClearInputBase{bpm}},
         {C::BaseCleared{bpm}},
         {E::SetInputBase{bpm, tempo}}},
        {"ConnectChannelElsewhere",
         ids::layers,
         {E::ConnectChannel{kick_out, ids::layers_main}},
         {C::ChannelConnected{kick_out, ids::layers_main}},
         {E::ConnectChannel{kick_out, ids::layers_drums}}},
        {"ConnectChannelNew",
         ids::layers,
         {E::ConnectChannel{unrouted, ids::layers_drums}},
         {C::ChannelConnected{unrouted, ids::layers_drums}},
         {E::DisconnectChannel{unrouted, ids::layers_drums}}},
        {"DisconnectChannel",
         ids::layers,
         {E::DisconnectChannel{lead_out, ids::layers_main}},
         {C::ChannelDisconnected{lead_out, ids::layers_main}},
         {E::ConnectChannel{lead_out, ids::layers_main}}},
    };
}

// Runs each row through apply, undo and apply again, comparing the saved text at every stage. The
// second apply would expose an undo that looks complete but leaves the document behaving
// differently.
TEST(ClipEditApply, AppliesEachKindAndItsInverseRestoresTheSavedForm)
{
    for (const AppliedRow& row : applied_rows())
    {
        SCOPED_TRACE(row.name);
        // A fresh document for each row, because the expected inverses name the fixture's own
        // values and the last step leaves the edit applied.
        cd::Document document = edit_document();
        const std::string before = stored_text(document);

        EditOutcome outcome = apply_clip_edit(document, row.clip, row.edit);
        // A failed ASSERT returns from the whole test, so rows after the failing one don't run;
        // the trace names the row that stopped it.
        ASSERT_NE(applied_of(outcome), nullptr);
        EXPECT_EQ(clip_change_of(outcome), row.change);
        EXPECT_EQ(inverse_of(outcome), row.inverse);
        const std::string after = stored_text(document);
        // Guards against a row that reports a change without touching what is saved; without this,
        // the comparison after the undo would pass trivially.
        EXPECT_NE(after, before);

        // Applies the inverse the applier handed out, not the row's expected copy, so what is
        // tested is the edit a real undo would use.
        ASSERT_NE(applied_of(apply_clip_edit(document, row.clip, *inverse_of(outcome))), nullptr);
        // Both comparisons are needed. Document equality treats -0.0 and 0.0 as the same number,
        // as floats do, while the text compares what would be written out.
        EXPECT_EQ(stored_text(document), before);
        EXPECT_TRUE(document == edit_document());

        // Redo from the restored document must report the same change as the first time, including
        // a resolved index, and end in the same saved text.
        EditOutcome again = apply_clip_edit(document, row.clip, row.edit);
        EXPECT_EQ(clip_change_of(again), row.change);
        EXPECT_EQ(stored_text(document), after);
    }
}

// An edit that asks for what the clip already holds. It needs no expected result of its own, since
// every row has to answer with the same unchanged outcome.
struct HeldRow
{
    const char* name;
    cd::ClipId clip;
    ClipEdit edit;
};

// Setting an equal value, and removing something that isn't there, must come back as unchanged:
// neither a change with an empty effect nor a refusal.
TEST(ClipEditApply, TheHeldValueChangesNothing)
{
    const InputPath gain = lead_gain_target();
    const InputPath bpm = lead_bpm_target();
    // Removal is lenient here, unlike a mapping edit, which is refused when the source isn't
    // connected. A disconnect must match the whole route: lead_out feeds layers_main, so
    // disconnecting it from layers_drums leaves it alone. A missing entry, as for lfo_frequency,
    // counts the same as an entry without the source or base.
    const HeldRow rows[] = {
        {"Rename", ids::lead, {E::Rename{"Lead"}}},
        {"SetDescription", ids::lead, {E::SetDescription{"A plucked lead"}}},
        {"SetColor", ids::kick, {E::SetColor{{3}}}},
        {"SetPublic", ids::lead, {E::SetPublic{true}}},
        {"DisconnectSourceNotConnected", ids::lead, {E::DisconnectSource{gain, tempo}}},
        {"DisconnectSourceWithoutEntry", ids::lead, {E::DisconnectSource{lfo_frequency, tempo}}},
        {"SetCoreInputValue", ids::lead, {E::SetInputValue{bpm, ScalarValue::decimal(120.0f)}}},
        {"SetInstanceInputValue",
         ids::layers,
         {E::SetInputValue{lead_layer_cutoff_target(), ScalarValue::decimal(0.75f)}}},
        {"SetInstanceContextValue",
         ids::layers,
         {E::SetInputValue{kick_layer_tempo_target(), ScalarValue::decimal(140.0f)}}},
        {"SetDeviceParam", ids::layers, {E::SetInputValue{layers_drums_gain, ScalarValue::decimal(-6.0f)}}},
        // Held as 0.0: writing the -0.0 that compares equal would leave a difference no undo removes.
        {"SetDeviceParamNegativeZero",
         ids::lead,
         {E::SetInputValue{device_target(ids::lead_out, ids::lead_gain, "gain"),
                           ScalarValue::decimal(-0.0f)}}},
        {"SetModulatorParam", ids::lead, {E::SetInputValue{lfo_frequency, ScalarValue::decimal(2.0f)}}},
        {"ClearInputValueNotHeld", ids::layers, {E::ClearInputValue{kick_layer_level}}},
        {"SetModulationMapping",
         ids::lead,
         {E::SetModulationMapping{gain, Source::modulator(ids::lead_lfo), depth(0.25f)}}},
        {"SetInputBase", ids::lead, {E::SetInputBase{bpm, tempo}}},
        {"ClearInputBaseNotSet", ids::lead, {E::ClearInputBase{gain}}},
        {"ClearInputBaseWithoutEntry", ids::lead, {E::ClearInputBase{lfo_frequency}}},
        {"ConnectChannel",
         ids::layers,
         {E::ConnectChannel{layer_output(ids::kick_layer, ids::kick_out), ids::layers_drums}}},
        {"DisconnectChannelFeedingAnother",
         ids::layers,
         {E::DisconnectChannel{layer_output(ids::lead_layer, ids::lead_out), ids::layers_drums}}},
        {"DisconnectChannelNotRouted",
         ids::layers,
         {E::DisconnectChannel{layer_output(ids::kick_layer, ids::layers_main), ids::layers_drums}}},
    };
    for (const HeldRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        cd::Document document = edit_document();
        const std::string before = stored_text(document);
        // Compares the full outcome, so an edit reported as applied with an identical value would
        // fail here even though the document stays equal.
        EXPECT_EQ(apply_clip_edit(document, row.clip, row.edit), EditOutcome::unchanged());
        // The text comparison matters for the -0.0 row, where document equality alone could not
        // notice that the sign had been written.
        EXPECT_EQ(stored_text(document), before);
        EXPECT_TRUE(document == edit_document());
    }
}

// The reverse of the negative zero row above: here -0.0 is held first and 0.0 is set over it. The
// held number has to stay as it is, once for an input value and once for a mapping depth.
TEST(ClipEditApply, NegativeZeroHeldStaysWhenZeroIsSet)
{
    cd::Document document = edit_document();
    // The target holds no value in the fixture, so there is nothing for the -0.0 to compare equal
    // to and it is written as a change.
    ASSERT_NE(applied_of(apply_clip_edit(document, ids::layers,
                                         {E::SetInputValue{kick_layer_level, ScalarValue::decimal(-0.0f)}})),
              nullptr);
    const std::string held = stored_text(document);
    // 0.0 equals the held -0.0, so this is no change.
    EXPECT_EQ(apply_clip_edit(document, ids::layers,
                              {E::SetInputValue{kick_layer_level, ScalarValue::decimal(0.0f)}}),
              EditOutcome::unchanged());
    // Had the 0.0 been written in spite of the unchanged outcome, the sign would be lost with no
    // undo to bring it back.
    EXPECT_EQ(stored_text(document), held);

    // The LFO's depth goes from 0.25 to -0.0, a real change, which sets up the same situation in a
    // mapping.
    ASSERT_NE(
        applied_of(apply_clip_edit(
            document, ids::lead,
            {E::SetModulationMapping{lead_gain_target(), Source::modulator(ids::lead_lfo), depth(-0.0f)}})),
        nullptr);
    const std::string mapped = stored_text(document);
    EXPECT_EQ(apply_clip_edit(document, ids::lead,
                              {E::SetModulationMapping{lead_gain_target(), Source::modulator(ids::lead_lfo),
                                                       depth(0.0f)}}),
              EditOutcome::unchanged());
    EXPECT_EQ(stored_text(document), mapped);
}

// An edit the applier must turn down, with the complete message expected for it.
struct RefusedRow
{
    const char* name;
    cd::ClipId clip;
    ClipEdit edit;
    // An owned string, because several messages are put together from ids when the test runs.
    std::string text;
};

// A refusal has to come before the first write and has to return the edit, so that the caller
// still has it. Each row checks the message, the returned edit and the untouched document.
TEST(ClipEditApply, RefusesBeforeWritingAndHandsTheEditBack)
{
    const InputPath gain = lead_gain_target();
    // An id that no instance in the layers clip has; the rows rely on the fixture not using it.
    const cd::InstanceId missing_instance = ids::id<cd::InstanceId>(0x99);
    // The input part is a real id from the lead, so the instance is what makes the lookup fail.
    const InputPath missing_instance_input{InputPath::InstanceInput{missing_instance, ids::lead_cutoff}};
    const InputPath missing_instance_tempo{InputPath::InstanceContext{missing_instance, ContextKind::tempo}};
    // Messages print targets in a debug form with the type name around the id; this is the piece
    // that the instance rows share.
    const std::string instance_text = "InstanceId(" + missing_instance.to_string() + ")";
    // Spells out the debug form of a device parameter path. The rows need it in full because the
    // message is compared as a whole, including braces, quotes and spacing.
    const auto device_text = [](cd::ChannelId channel, cd::StepId step, std::string_view key)
    {
        return "DeviceParam(DeviceParamPath { channel: ChannelId(" + channel.to_string() +
               "), step: StepId(" + step.to_string() + "), param: DeviceParamId(\"" + std::string(key) +
               "\") })";
    };
    // Index 3 is refused for an input with two sources although 2 is accepted, as 2 means "after
    // the last"; for an empty input 1 is already too far. A missing instance, channel, step or
    // modulator gives "not found", and so does a send step. Once the device or modulator is found,
    // an unknown key and a value of the wrong type share one message. Device and modulator
    // parameters refuse a clear, while instance inputs and core inputs accept it.
    const RefusedRow rows[] = {
        {"ConnectSourcePastTheEnd",
         ids::lead,
         {E::ConnectSource{gain, tempo, depth(0.1f), 3}},
         "Connection index 3 is past the end of an input with 2 sources"},
        {"ConnectSourcePastAnEmptyTarget",
         ids::lead,
         {E::ConnectSource{lfo_frequency, tempo, depth(0.1f), 1}},
         "Connection index 1 is past the end of an input with 0 sources"},
        {"ConnectSourceTwice",
         ids::lead,
         {E::ConnectSource{gain, Source::modulator(ids::lead_lfo), depth(0.1f), std::nullopt}},
         "This source is already connected to that input"},
        {"ValueOnAMissingInstance",
         ids::layers,
         {E::SetInputValue{missing_instance_input, ScalarValue::decimal(0.5f)}},
         "Input target not found: InstanceInput { instance: " + instance_text + ", input: ClipInputId(" +
             ids::lead_cutoff.to_string() + ") }"},
        {"ContextOnAMissingInstance",
         ids::layers,
         {E::SetInputValue{missing_instance_tempo, ScalarValue::decimal(120.0f)}},
         "Input target not found: InstanceContext { instance: " + instance_text + ", context: Tempo }"},
        {"ClearOnAMissingInstance",
         ids::layers,
         {E::ClearInputValue{missing_instance_input}},
         "Input target not found: InstanceInput { instance: " + instance_text + ", input: ClipInputId(" +
             ids::lead_cutoff.to_string() + ") }"},
        {"ValueOnAMissingChannel",
         ids::lead,
         {E::SetInputValue{device_target(ids::layers_main, ids::lead_gain, "gain"),
                           ScalarValue::decimal(1.0f)}},
         "Input target not found: " + device_text(ids::layers_main, ids::lead_gain, "gain")},
        {"ValueOnAStepOfAnotherChannel",
         ids::layers,
         {E::SetInputValue{device_target(ids::layers_main, ids::layers_drums_gain, "gain"),
                           ScalarValue::decimal(1.0f)}},
         "Input target not found: " + device_text(ids::layers_main, ids::layers_drums_gain, "gain")},
        {"ValueOnASend",
         ids::layers,
         {E::SetInputValue{device_target(ids::layers_drums, ids::layers_send, "gain"),
                           ScalarValue::decimal(1.0f)}},
         "Input target not found: " + device_text(ids::layers_drums, ids::layers_send, "gain")},
        {"ValueOnAMissingModulator",
         ids::layers,
         {E::SetInputValue{modulator_target(ids::lead_lfo, "bipolar"), ScalarValue::boolean(true)}},
         "Input target not found: ModulatorParam { modulator: ModulatorId(" + ids::lead_lfo.to_string() +
             "), param: ModulatorParamId(\"bipolar\") }"},
        {"BoolOnADecimalParam",
         ids::lead,
         {E::SetInputValue{lead_filter_cutoff, ScalarValue::boolean(true)}},
         "Invalid value type for target"},
        {"KeyTheDeviceLacks",
         ids::lead,
         {E::SetInputValue{device_target(ids::lead_out, ids::lead_filter, "drive"),
                           ScalarValue::decimal(1.0f)}},
         "Invalid value type for target"},
        {"FrequencyOfARandomModulator",
         ids::layers,
         {E::SetInputValue{modulator_target(ids::layers_random, "frequency"), ScalarValue::decimal(1.0f)}},
         "Invalid value type for target"},
        {"DecimalOnABipolarFlag",
         ids::lead,
         {E::SetInputValue{lfo_bipolar, ScalarValue::decimal(1.0f)}},
         "Invalid value type for target"},
        {"ClearADeviceParam",
         ids::lead,
         {E::ClearInputValue{lead_filter_cutoff}},
         "Input target " + device_text(ids::lead_out, ids::lead_filter, "cutoff") + " always holds a value"},
        {"ClearAModulatorParam",
         ids::lead,
         {E::ClearInputValue{lfo_frequency}},
         "Input target ModulatorParam { modulator: ModulatorId(" + ids::lead_lfo.to_string() +
             "), param: ModulatorParamId(\"frequency\") } always holds a value"},
        {"MappingOfASourceNotConnected",
         ids::lead,
         {E::SetModulationMapping{gain, tempo, depth(1.0f)}},
         "The context Tempo is not connected to that input"},
    };
    for (const RefusedRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        cd::Document document = edit_document();
        const std::string before = stored_text(document);
        EditOutcome outcome = apply_clip_edit(document, row.clip, row.edit);
        // Points into outcome, which is a named variable here so that the pointer stays valid for
        // the checks below.
        const auto* refused = std::get_if<EditOutcome::Refused>(&outcome.value);
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(refused->error.message(), row.text);
        // The edit comes back wrapped with its clip id as a document edit. The extra parentheses
        // keep the macro from splitting its arguments at the comma inside the braces.
        EXPECT_EQ(refused->edit, (DocumentEdit{DocumentEdit::Clip{row.clip, row.edit}}));
        // Compared as text too, so that a partial write before the refusal shows up even where
        // equality would overlook it.
        EXPECT_EQ(stored_text(document), before);
        EXPECT_TRUE(document == edit_document());
    }
}

// Whether a source is already connected is decided by the source alone. A second connect of tempo
// is refused although it brings another depth and asks for another position.
TEST(ClipEditApply, AnyContextSourceMatchesAContextSource)
{
    cd::Document document = edit_document();
    const InputPath gain = lead_gain_target();
    ASSERT_NE(
        applied_of(apply_clip_edit(document, ids::lead, {E::ConnectSource{gain, tempo, depth(0.1f), 0}})),
        nullptr);
    const std::string connected = stored_text(document);
    // Depth 0.9 instead of 0.1, and at the end instead of at index 0; neither makes it a different
    // connection.
    EditOutcome again =
        apply_clip_edit(document, ids::lead, {E::ConnectSource{gain, tempo, depth(0.9f), std::nullopt}});
    ASSERT_TRUE(std::holds_alternative<EditOutcome::Refused>(again.value));
    EXPECT_EQ(std::get<EditOutcome::Refused>(again.value).error.message(),
              "This source is already connected to that input");
    // The first connection keeps its depth of 0.1; a repeated connect doesn't act as a mapping
    // edit.
    EXPECT_EQ(stored_text(document), connected);
}

// Order among an input's sources is part of the document. Removing the first of two and undoing
// must put it back in front, where a plain append would leave it second.
TEST(ClipEditApply, UndoingADisconnectPutsTheSourceBackAtItsPosition)
{
    cd::Document document = edit_document();
    const InputPath gain = lead_gain_target();
    // The helper applies the listed edits and then undoes them, so the document is expected back
    // in its starting state after this call. The lambda is called on the spot and its vector
    // passed on.
    auto run =
        apply_and_undo(document,
                       [&]
                       {
                           std::vector<DocumentEdit> edits;
                           edits.push_back(DocumentEdit{DocumentEdit::Clip{
                               ids::lead, {E::DisconnectSource{gain, Source::modulator(ids::lead_lfo)}}}});
                           return edits;
                       }());
    // One edit went in, so one undo step is expected; a disconnect must not need a second edit to
    // restore the order.
    ASSERT_EQ(run.undo_outcomes.size(), 1u);
    const auto sources = document.clip(ids::lead)->modulation_sources(gain);
    // Fatal on purpose, as the lines below index both elements.
    ASSERT_EQ(sources.size(), 2u);
    // Index 0 again, ahead of the cutoff input that moved up while the LFO was gone.
    EXPECT_EQ(sources[0].source, Source::modulator(ids::lead_lfo));
    // The depth was removed together with the source, so it can only come back through the
    // inverse.
    EXPECT_EQ(sources[0].mapping, depth(0.25f));
    EXPECT_EQ(sources[1].source, Source::input(ids::lead_cutoff));
}

// An entry in the modulation map exists as long as its target has a base or a source. An empty
// entry left behind would make the document differ from one that never had it.
TEST(ClipEditApply, ATargetLeftWithoutBaseOrSourceLosesItsEntry)
{
    cd::Document document = edit_document();
    // A reference to the live map, not a copy, so each later lookup sees the result of the edits
    // made in between.
    const auto& modulations = document.clip(ids::lead)->connections.modulations;
    // Makes sure the entry was there to begin with; otherwise its absence below would prove
    // nothing.
    ASSERT_TRUE(modulations.contains(lead_bpm_target()));
    // The bpm input has a base and no sources, so clearing the base empties its entry.
    ASSERT_NE(applied_of(apply_clip_edit(document, ids::lead, {E::ClearInputBase{lead_bpm_target()}})),
              nullptr);
    EXPECT_FALSE(modulations.contains(lead_bpm_target()));

    const auto& layer_modulations = document.clip(ids::layers)->connections.modulations;
    // The same rule from the other side: this target has one source and no base.
    ASSERT_NE(applied_of(apply_clip_edit(
                  document, ids::layers,
                  {E::DisconnectSource{lead_layer_cutoff_target(), Source::input(ids::layers_mix)}})),
              nullptr);
    EXPECT_FALSE(layer_modulations.contains(lead_layer_cutoff_target()));

    // A base keeps the entry while its sources go, and the sources keep it while its base goes.
    const InputPath gain = lead_gain_target();
    // Adds a base beside the two sources, so the entry has three things to lose, one by one.
    ASSERT_NE(applied_of(apply_clip_edit(document, ids::lead, {E::SetInputBase{gain, tempo}})), nullptr);
    ASSERT_NE(applied_of(apply_clip_edit(document, ids::lead,
                                         {E::DisconnectSource{gain, Source::modulator(ids::lead_lfo)}})),
              nullptr);
    ASSERT_NE(applied_of(apply_clip_edit(document, ids::lead,
                                         {E::DisconnectSource{gain, Source::input(ids::lead_cutoff)}})),
              nullptr);
    // Both sources are gone and the base alone holds the entry.
    EXPECT_TRUE(modulations.contains(gain));
    // With the base cleared as well, nothing is left and the entry goes.
    ASSERT_NE(applied_of(apply_clip_edit(document, ids::lead, {E::ClearInputBase{gain}})), nullptr);
    EXPECT_FALSE(modulations.contains(gain));
}

TEST(ClipEditApply, AValueThatClampsToTheHeldMaximumChangesNothing)
{
    cd::Document document = edit_document();
    // Moves the gain from -6.0 to the upper limit: 100.0 is stored as 12.0.
    ASSERT_NE(
        applied_of(apply_clip_edit(document, ids::layers,
                                   {E::SetInputValue{layers_drums_gain, ScalarValue::decimal(100.0f)}})),
        nullptr);
    const std::string clamped = stored_text(document);
    // 40.0 also clamps to 12.0, which is what the device holds by now.
    EXPECT_EQ(apply_clip_edit(document, ids::layers,
                              {E::SetInputValue{layers_drums_gain, ScalarValue::decimal(40.0f)}}),
              EditOutcome::unchanged());
    EXPECT_EQ(stored_text(document), clamped);
}

// NaN is unequal to itself, so a NaN depth can't be recognised as the held one and the edit counts
// as a change each time.
TEST(ClipEditApply, ADepthThatIsNotANumberAlwaysChanges)
{
    cd::Document document = edit_document();
    const ClipEdit edit{E::SetModulationMapping{lead_gain_target(), Source::modulator(ids::lead_lfo),
                                                depth(std::numeric_limits<float>::quiet_NaN())}};
    // From 0.25 to NaN. The test looks just at whether the edit applied, since comparing a change
    // that holds a NaN would fail even against itself.
    EXPECT_NE(applied_of(apply_clip_edit(document, ids::lead, edit)), nullptr);
    // NaN is held and NaN is set, and the answer is still applied.
    EXPECT_NE(applied_of(apply_clip_edit(document, ids::lead, edit)), nullptr);
}

} // namespace workspace_project_document_clip_edit_test
