// Edits of a clip's mixer on the fixture document: each kind applied and undone to the same saved form, the
// no-op rows, every refusal at the boundary of its list and past it, an output channel removed only after
// its output and brought back by two undos, a middle output restored to the middle, and a customised device
// step removed and restored whole.

#include "backend/src/workspace/project/document/mixer_edit.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "backend/tests/workspace/project/document/part_edit_checks.h"
#include "corvane/src/document/clip/mixer/device/device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace workspace_project_document_mixer_edit_test
{

using namespace backend::workspace::project::document;
using namespace document_edit_fixture;
using namespace part_edit_checks;
using cd::clip::mixer::MixerChannel;
using cd::clip::mixer::Step;
using cd::clip::mixer::StepKind;
using cd::clip::mixer::device::Device;
using cd::clip::mixer::device::DeviceKind;
using cd::data_type::ChannelLayout;
using cd::data_type::ChannelType;
using C = MixerChange;
using E = MixerEdit;

const cd::ChannelId new_channel = ids::id<cd::ChannelId>(0x90);
const cd::ChannelId missing_channel = ids::id<cd::ChannelId>(0x91);
const cd::StepId new_step = ids::id<cd::StepId>(0x92);
const cd::StepId missing_step = ids::id<cd::StepId>(0x93);
const ChannelType mono = ChannelType::audio(ChannelLayout::mono);
const ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);

Step device_step(cd::StepId id, Device device)
{
    return Step{std::nullopt, std::nullopt, StepKind::device(std::move(device)), id, false};
}

Device drums_gain_device()
{
    Device device(DeviceKind::gain);
    EXPECT_TRUE(device.set_param_value(cd::DeviceParamId::checked("gain"), cd::ScalarValue::decimal(-6.0f)));
    return device;
}

// The steps of the fixture's drums channel, as the inverses of their removals carry them.
Step drums_gain()
{
    return device_step(ids::layers_drums_gain, drums_gain_device());
}

Step drums_send()
{
    return Step{"To main", std::nullopt, StepKind::send(ids::layers_main), ids::layers_send, false};
}

EditOutcome apply_mixer(cd::Document& document, cd::ClipId clip, MixerEdit::Value edit)
{
    return apply_document_entry(document, clip_entry(clip, {MixerEdit{std::move(edit)}}));
}

bool is_applied(const EditOutcome& outcome)
{
    return std::holds_alternative<EditOutcome::Applied>(outcome.value);
}

TEST(MixerEditApply, AppliesEachKindAndItsInverseRestoresTheSavedForm)
{
    const MixerChannel fx{{device_step(new_step, Device(DeviceKind::delay))}, "Fx", stereo};
    const Step chorus = device_step(new_step, Device(DeviceKind::chorus));
    const Step send = Step{std::nullopt, "Wet", StepKind::send(ids::layers_main), new_step, true};
    // The record's own id is replaced by the edit's.
    const Step chorus_elsewhere = device_step(missing_step, Device(DeviceKind::chorus));
    expect_applied<MixerEdit, MixerChange>({
        {"InsertChannelFirst",
         ids::layers,
         {E::InsertChannel{new_channel, 0, fx}},
         {C::ChannelInserted{new_channel, 0}},
         {E::RemoveChannel{new_channel}}},
        // An index equal to the number of channels appends.
        {"InsertChannelAtTheEnd",
         ids::layers,
         {E::InsertChannel{new_channel, 2, fx}},
         {C::ChannelInserted{new_channel, 2}},
         {E::RemoveChannel{new_channel}}},
        {"RemoveChannel",
         ids::layers,
         {E::RemoveChannel{ids::layers_drums}},
         {C::ChannelRemoved{ids::layers_drums}},
         {E::InsertChannel{ids::layers_drums, 1, MixerChannel{{drums_gain(), drums_send()}, "Drums", mono}}}},
        {"SetChannelDataType",
         ids::layers,
         {E::SetChannelDataType{ids::layers_drums, stereo}},
         {C::ChannelDataTypeSet{ids::layers_drums, stereo}},
         {E::SetChannelDataType{ids::layers_drums, mono}}},
        {"InsertDeviceFirst",
         ids::layers,
         {E::InsertDevice{ids::layers_drums, new_step, 0, chorus}},
         {C::DeviceInserted{ids::layers_drums, new_step, 0, DeviceKind::chorus}},
         {E::RemoveStep{ids::layers_drums, new_step}}},
        {"InsertDeviceUnderTheEditsId",
         ids::layers,
         {E::InsertDevice{ids::layers_drums, new_step, 1, chorus_elsewhere}},
         {C::DeviceInserted{ids::layers_drums, new_step, 1, DeviceKind::chorus}},
         {E::RemoveStep{ids::layers_drums, new_step}}},
        // Step ids are unique within a channel only.
        {"InsertDeviceWithAStepIdOfAnotherChannel",
         ids::layers,
         {E::InsertDevice{ids::layers_drums, ids::layers_pan, 2, chorus}},
         {C::DeviceInserted{ids::layers_drums, ids::layers_pan, 2, DeviceKind::chorus}},
         {E::RemoveStep{ids::layers_drums, ids::layers_pan}}},
        {"InsertSendAtTheEnd",
         ids::layers,
         {E::InsertDevice{ids::layers_drums, new_step, 2, send}},
         {C::SendInserted{ids::layers_drums, new_step, 2, ids::layers_main}},
         {E::RemoveStep{ids::layers_drums, new_step}}},
        {"RemoveDevice",
         ids::layers,
         {E::RemoveStep{ids::layers_drums, ids::layers_drums_gain}},
         {C::DeviceRemoved{ids::layers_drums, ids::layers_drums_gain, DeviceKind::gain}},
         {E::InsertDevice{ids::layers_drums, ids::layers_drums_gain, 0, drums_gain()}}},
        {"RemoveSend",
         ids::layers,
         {E::RemoveStep{ids::layers_drums, ids::layers_send}},
         {C::SendRemoved{ids::layers_drums, ids::layers_send}},
         {E::InsertDevice{ids::layers_drums, ids::layers_send, 1, drums_send()}}},
        {"MoveStepToTheLastPosition",
         ids::lead,
         {E::MoveStep{ids::lead_out, ids::lead_synth, 2}},
         {C::StepMoved{ids::lead_out, ids::lead_synth, 2}},
         {E::MoveStep{ids::lead_out, ids::lead_synth, 0}}},
        {"MoveStepToTheFront",
         ids::lead,
         {E::MoveStep{ids::lead_out, ids::lead_gain, 0}},
         {C::StepMoved{ids::lead_out, ids::lead_gain, 0}},
         {E::MoveStep{ids::lead_out, ids::lead_gain, 2}}},
        {"RenameChannel",
         ids::layers,
         {E::RenameChannel{ids::layers_main, "Bus"}},
         {C::ChannelNameSet{ids::layers_main, "Bus"}},
         {E::RenameChannel{ids::layers_main, "Main"}}},
        {"RenameChannelFromNoName",
         ids::lead,
         {E::RenameChannel{ids::lead_out, "Synth"}},
         {C::ChannelNameSet{ids::lead_out, "Synth"}},
         {E::RenameChannel{ids::lead_out, std::nullopt}}},
        {"InsertOutputAtTheEnd",
         ids::layers,
         {E::InsertOutput{ids::layers_drums, std::nullopt}},
         {C::OutputInserted{ids::layers_drums, 1}},
         {E::RemoveOutput{ids::layers_drums}}},
        {"InsertOutputFirst",
         ids::layers,
         {E::InsertOutput{ids::layers_drums, 0}},
         {C::OutputInserted{ids::layers_drums, 0}},
         {E::RemoveOutput{ids::layers_drums}}},
        {"InsertOutputAtTheCount",
         ids::layers,
         {E::InsertOutput{ids::layers_drums, 1}},
         {C::OutputInserted{ids::layers_drums, 1}},
         {E::RemoveOutput{ids::layers_drums}}},
        {"RemoveOutput",
         ids::layers,
         {E::RemoveOutput{ids::layers_main}},
         {C::OutputRemoved{ids::layers_main}},
         {E::InsertOutput{ids::layers_main, 0}}},
        {"BypassAStep",
         ids::lead,
         {E::SetStepBypassed{ids::lead_out, ids::lead_filter, true}},
         {C::BypassSet{ids::lead_out, ids::lead_filter, true}},
         {E::SetStepBypassed{ids::lead_out, ids::lead_filter, false}}},
        {"LabelAStep",
         ids::layers,
         {E::SetStepLabel{ids::layers_drums, ids::layers_send, "Wet"}},
         {C::LabelSet{ids::layers_drums, ids::layers_send, "Wet"}},
         {E::SetStepLabel{ids::layers_drums, ids::layers_send, std::nullopt}}},
    });
}

TEST(MixerEditApply, TheHeldValueChangesNothing)
{
    expect_unchanged<MixerEdit>({
        {"SetTheSameDataType", ids::layers, {E::SetChannelDataType{ids::layers_drums, mono}}},
        {"MoveStepToItsOwnPosition", ids::lead, {E::MoveStep{ids::lead_out, ids::lead_filter, 1}}},
        {"RenameChannelToItsName", ids::layers, {E::RenameChannel{ids::layers_main, "Main"}}},
        {"RenameChannelFromNoNameToNoName", ids::lead, {E::RenameChannel{ids::lead_out, std::nullopt}}},
        // Already an output, wherever the index points within the outputs.
        {"InsertAnOutputAtTheEnd", ids::layers, {E::InsertOutput{ids::layers_main, std::nullopt}}},
        {"InsertAnOutputFirst", ids::layers, {E::InsertOutput{ids::layers_main, 0}}},
        {"InsertAnOutputAtTheCount", ids::layers, {E::InsertOutput{ids::layers_main, 1}}},
        {"RemoveOutputOfANonOutput", ids::layers, {E::RemoveOutput{ids::layers_drums}}},
        {"SetTheSameBypass", ids::lead, {E::SetStepBypassed{ids::lead_out, ids::lead_gain, false}}},
        {"SetNoLabelOnNoLabel", ids::lead, {E::SetStepLabel{ids::lead_out, ids::lead_gain, std::nullopt}}},
    });
}

TEST(MixerEditApply, TheSameLabelChangesNothing)
{
    cd::Document document = edit_document();
    ASSERT_TRUE(
        is_applied(apply_mixer(document, ids::lead, E::SetStepLabel{ids::lead_out, ids::lead_gain, "Out"})));
    const std::string labelled = stored_text(document);
    EXPECT_EQ(apply_mixer(document, ids::lead, E::SetStepLabel{ids::lead_out, ids::lead_gain, "Out"}),
              EditOutcome::unchanged());
    EXPECT_EQ(stored_text(document), labelled);
}

TEST(MixerEditApply, RefusesBeforeWriting)
{
    const Step chorus = device_step(new_step, Device(DeviceKind::chorus));
    const MixerChannel fx{{}, "Fx", stereo};
    const std::string channel_not_found = "Channel not found: " + missing_channel.to_string();
    const std::string step_not_found = "Step not found: " + missing_step.to_string();
    const cd::ChannelId drums_id = ids::layers_drums;
    expect_refused<MixerEdit>({
        {"InsertAnExistingChannel",
         ids::layers,
         {E::InsertChannel{ids::layers_drums, 0, fx}},
         "Channel already exists: " + drums_id.to_string()},
        {"InsertAnExistingChannelPastTheEnd",
         ids::layers,
         {E::InsertChannel{ids::layers_drums, 5, fx}},
         "Channel already exists: " + drums_id.to_string()},
        {"InsertChannelOnePastTheEnd",
         ids::layers,
         {E::InsertChannel{new_channel, 3, fx}},
         "Channel index 3 is past the end of a mixer with 2 channels"},
        {"RemoveMissingChannel", ids::layers, {E::RemoveChannel{missing_channel}}, channel_not_found},
        {"RemoveAnOutputChannel",
         ids::layers,
         {E::RemoveChannel{ids::layers_main}},
         "Channel is still an output: " + ids::layers_main.to_string()},
        {"SetTheTypeOfAMissingChannel",
         ids::layers,
         {E::SetChannelDataType{missing_channel, mono}},
         channel_not_found},
        {"InsertDeviceIntoAMissingChannel",
         ids::layers,
         {E::InsertDevice{missing_channel, new_step, 0, chorus}},
         channel_not_found},
        {"InsertAnExistingStep",
         ids::layers,
         {E::InsertDevice{ids::layers_drums, ids::layers_send, 0, chorus}},
         "Step already exists: " + ids::layers_send.to_string()},
        {"InsertAnExistingStepPastTheEnd",
         ids::layers,
         {E::InsertDevice{ids::layers_drums, ids::layers_send, 9, chorus}},
         "Step already exists: " + ids::layers_send.to_string()},
        {"InsertDeviceOnePastTheEnd",
         ids::layers,
         {E::InsertDevice{ids::layers_drums, new_step, 3, chorus}},
         "Step index 3 is past the end of a channel with 2 steps"},
        {"RemoveStepOfAMissingChannel",
         ids::layers,
         {E::RemoveStep{missing_channel, ids::layers_send}},
         channel_not_found},
        {"RemoveMissingStep", ids::layers, {E::RemoveStep{ids::layers_drums, missing_step}}, step_not_found},
        {"RemoveAStepOfAnotherChannel",
         ids::layers,
         {E::RemoveStep{ids::layers_main, ids::layers_send}},
         "Step not found: " + ids::layers_send.to_string()},
        {"MoveStepOfAMissingChannel",
         ids::lead,
         {E::MoveStep{missing_channel, ids::lead_gain, 0}},
         channel_not_found},
        // The step is tested before the index.
        {"MoveMissingStepPastTheEnd",
         ids::lead,
         {E::MoveStep{ids::lead_out, missing_step, 9}},
         step_not_found},
        {"MoveStepToTheCount",
         ids::lead,
         {E::MoveStep{ids::lead_out, ids::lead_gain, 3}},
         "Step index 3 is past the end of a channel with 3 steps"},
        {"MoveStepOnePastTheCount",
         ids::lead,
         {E::MoveStep{ids::lead_out, ids::lead_gain, 4}},
         "Step index 4 is past the end of a channel with 3 steps"},
        {"RenameMissingChannel", ids::layers, {E::RenameChannel{missing_channel, "X"}}, channel_not_found},
        {"InsertOutputOfAMissingChannel",
         ids::layers,
         {E::InsertOutput{missing_channel, std::nullopt}},
         channel_not_found},
        {"InsertOutputOnePastTheEnd",
         ids::layers,
         {E::InsertOutput{ids::layers_drums, 2}},
         "Output index 2 is past the end of a mixer with 1 outputs"},
        // Refused before the already-an-output test.
        {"InsertAnOutputAgainPastTheEnd",
         ids::layers,
         {E::InsertOutput{ids::layers_main, 2}},
         "Output index 2 is past the end of a mixer with 1 outputs"},
        {"RemoveOutputOfAMissingChannel", ids::layers, {E::RemoveOutput{missing_channel}}, channel_not_found},
        {"BypassInAMissingChannel",
         ids::lead,
         {E::SetStepBypassed{missing_channel, ids::lead_gain, true}},
         channel_not_found},
        {"BypassAMissingStep",
         ids::lead,
         {E::SetStepBypassed{ids::lead_out, missing_step, true}},
         step_not_found},
        {"LabelInAMissingChannel",
         ids::lead,
         {E::SetStepLabel{missing_channel, ids::lead_gain, "X"}},
         channel_not_found},
        {"LabelAMissingStep", ids::lead, {E::SetStepLabel{ids::lead_out, missing_step, "X"}}, step_not_found},
    });
}

TEST(MixerEditApply, AnOutputChannelIsRemovedAfterItsOutputAndComesBackInTwoUndos)
{
    cd::Document document = edit_document();
    const MixerChannel fx{{}, "Fx", stereo};
    for (E::Value setup : {E::Value(E::InsertChannel{new_channel, 2, fx}),
                           E::Value(E::InsertOutput{ids::layers_drums, std::nullopt}),
                           E::Value(E::InsertOutput{new_channel, std::nullopt})})
        ASSERT_TRUE(is_applied(apply_mixer(document, ids::layers, std::move(setup))));
    const cd::clip::mixer::Mixer& mixer = document.clip(ids::layers)->mixer;
    ASSERT_EQ(mixer.outputs, (std::vector<cd::ChannelId>{ids::layers_main, ids::layers_drums, new_channel}));
    const std::string three_outputs = stored_text(document);

    EditOutcome refused = apply_mixer(document, ids::layers, E::RemoveChannel{ids::layers_drums});
    ASSERT_TRUE(std::holds_alternative<EditOutcome::Refused>(refused.value));
    EXPECT_EQ(std::get<EditOutcome::Refused>(refused.value).error.message(),
              "Channel is still an output: " + ids::layers_drums.to_string());
    EXPECT_EQ(stored_text(document), three_outputs);

    EditOutcome unmarked = apply_mixer(document, ids::layers, E::RemoveOutput{ids::layers_drums});
    EditOutcome removed = apply_mixer(document, ids::layers, E::RemoveChannel{ids::layers_drums});
    ASSERT_TRUE(is_applied(unmarked));
    ASSERT_TRUE(is_applied(removed));
    EXPECT_EQ(mixer.channels, (std::vector<cd::ChannelId>{ids::layers_main, new_channel}));

    ASSERT_TRUE(is_applied(apply_document_entry(document, clip_entry(ids::layers, *inverse_of(removed)))));
    EXPECT_EQ(mixer.channels, (std::vector<cd::ChannelId>{ids::layers_main, ids::layers_drums, new_channel}));
    EXPECT_EQ(mixer.outputs, (std::vector<cd::ChannelId>{ids::layers_main, new_channel}));
    ASSERT_TRUE(is_applied(apply_document_entry(document, clip_entry(ids::layers, *inverse_of(unmarked)))));
    EXPECT_EQ(mixer.outputs, (std::vector<cd::ChannelId>{ids::layers_main, ids::layers_drums, new_channel}));
    EXPECT_EQ(stored_text(document), three_outputs);
}

TEST(MixerEditApply, AMiddleOutputComesBackInTheMiddle)
{
    cd::Document document = edit_document();
    for (E::Value setup : {E::Value(E::InsertChannel{new_channel, 2, MixerChannel{{}, "Fx", stereo}}),
                           E::Value(E::InsertOutput{ids::layers_drums, std::nullopt}),
                           E::Value(E::InsertOutput{new_channel, std::nullopt})})
        ASSERT_TRUE(is_applied(apply_mixer(document, ids::layers, std::move(setup))));
    const std::string three_outputs = stored_text(document);

    EditOutcome removed = apply_mixer(document, ids::layers, E::RemoveOutput{ids::layers_drums});
    ASSERT_TRUE(is_applied(removed));
    EXPECT_EQ(inverse_of(removed), (ClipEdit{MixerEdit{E::InsertOutput{ids::layers_drums, 1}}}));
    ASSERT_TRUE(is_applied(apply_document_entry(document, clip_entry(ids::layers, *inverse_of(removed)))));
    EXPECT_EQ(document.clip(ids::layers)->mixer.outputs,
              (std::vector<cd::ChannelId>{ids::layers_main, ids::layers_drums, new_channel}));
    EXPECT_EQ(stored_text(document), three_outputs);
}

TEST(MixerEditApply, ARemovedDeviceStepComesBackWhole)
{
    cd::Document document = edit_document();
    ASSERT_TRUE(is_applied(apply_mixer(document, ids::layers,
                                       E::SetStepBypassed{ids::layers_drums, ids::layers_drums_gain, true})));
    ASSERT_TRUE(is_applied(apply_mixer(document, ids::layers,
                                       E::SetStepLabel{ids::layers_drums, ids::layers_drums_gain, "Quiet"})));
    const std::string customised = stored_text(document);
    const std::vector<Step> steps = document.clip(ids::layers)->mixer.channel(ids::layers_drums)->steps;

    EditOutcome removed =
        apply_mixer(document, ids::layers, E::RemoveStep{ids::layers_drums, ids::layers_drums_gain});
    ASSERT_TRUE(is_applied(removed));
    EXPECT_EQ(document.clip(ids::layers)->mixer.channel(ids::layers_drums)->steps.size(), 1u);
    ASSERT_TRUE(is_applied(apply_document_entry(document, clip_entry(ids::layers, *inverse_of(removed)))));
    EXPECT_EQ(document.clip(ids::layers)->mixer.channel(ids::layers_drums)->steps, steps);
    EXPECT_EQ(steps.at(0).label, "Quiet");
    EXPECT_TRUE(steps.at(0).bypassed);
    EXPECT_EQ(stored_text(document), customised);
}

} // namespace workspace_project_document_mixer_edit_test
