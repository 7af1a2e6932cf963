// The mixer mutations' plans on the planning fixture: each simple mutation as its one checked edit, the
// groups with their edits in order and their labels, the refusals in the order the arms look, and every plan
// applied and undone back to the stored text.

#include "backend/src/planner/mixer_arms.h"

#include "backend/tests/planner/planning_fixture.h"
#include "backend/tests/workspace/project/document/core_edit_fixture.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "corvane/src/document/storage/clipboard/clipboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace planner_mixer_arms_test
{

namespace cd = corvane::document;
namespace mixer = cd::clip::mixer;
namespace edits = backend::workspace::project::document;
namespace pm = backend::protocol::project_mutation;
namespace request = backend::protocol::request;
namespace fixture_ids = document_edit_fixture::ids;
namespace ids = planning_fixture::ids;
using backend::planner::PlanResult;
using backend::workspace::project::MutationError;
using backend::workspace::project::PlannedEdit;
using cd::data_type::ChannelLayout;
using cd::data_type::ChannelType;
using edits::ClipEdit;
using edits::DocumentEdit;
using edits::MixerEdit;
using mixer::device::DeviceKind;

// These types pick the outcome in later tests: the type of a new channel decides its default
// steps, and a notes channel is what makes a pasted compressor fail.
const ChannelType mono = ChannelType::audio(ChannelLayout::mono);
const ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);
const ChannelType notes = ChannelType::notes();
// The two missing ids must stay out of the planning fixture, since the refusal cases expect them
// to be unknown. Each id here has its own number, so an error that carries an id shows which of
// them was at fault.
const cd::ClipId missing_clip = fixture_ids::id<cd::ClipId>(0x7f);
const cd::ChannelId missing_channel = fixture_ids::id<cd::ChannelId>(0x7e);
// The document must not hold this id yet: the plan that inserts the channel is also applied, not
// only compared.
const cd::ChannelId new_channel = fixture_ids::id<cd::ChannelId>(0x7d);
// Unlike its neighbours this id does exist in the test documents, because arms_document adds it.
// It stands for a channel that is found but has no steps.
const cd::ChannelId empty_channel = fixture_ids::id<cd::ChannelId>(0x7c);
// The id a caller names for a step it adds. The move cases use it the other way round, as a step
// the channel does not hold.
const cd::StepId new_step = fixture_ids::id<cd::StepId>(0x7b);

// The planning fixture with an empty notes channel on the lead.
cd::Document arms_document()
{
    // Each call builds a new document with the same content, so a plan made on one can be applied
    // to another.
    cd::Document document = planning_fixture::planning_document();
    // The clip pointer is used without a check, so the planning fixture has to contain the lead.
    // The braces left empty are the channel's steps, which gives a move no last position to stop
    // at.
    document.clip(fixture_ids::lead)
        ->mixer.push_channel(empty_channel, mixer::MixerChannel{{}, "Empty", notes});
    return document;
}

// Plans one mutation on a document taken by value. A caller that passes its own document by copy
// keeps it as it was and can apply the plan to it afterwards.
template <class Mutation> PlanResult plan_on(cd::Document document, const Mutation& mutation)
{
    // The script of draws is empty here, so a case that has to fix the drawn ids in advance builds
    // its own inputs, as the Connect Outputs case does.
    planning_fixture::PlanningInputs held{
        std::move(document), {}, std::nullopt, {}, planning_fixture::ScriptedDraws{}};
    return backend::planner::plan(mutation, held.inputs());
}

// Wraps an edit of one clip as a plan with a single edit and no label. Connecting and
// disconnecting are edits of the clip itself, so those rows pass a ClipEdit and land in this
// overload.
PlannedEdit one(const cd::ClipId& clip, ClipEdit edit)
{
    return PlannedEdit{PlannedEdit::One{DocumentEdit{DocumentEdit::Clip{clip, std::move(edit)}}}};
}

// Takes the bare mixer edits, such as RenameChannel, and adds the MixerEdit layer. The explicit
// ClipEdit is what sends the call on to the overload above instead of back into this one.
PlannedEdit one(const cd::ClipId& clip, MixerEdit::Value edit)
{
    return one(clip, ClipEdit{MixerEdit{std::move(edit)}});
}

// In a request the output is plain text, which lets a test send a name that cannot become an
// OutputId.
request::ChannelSource layer_output(const cd::InstanceId& instance, std::string output)
{
    return request::ChannelSource{request::channel_source::InstanceOutput{instance, std::move(output)}};
}

// The form expected inside a plan. A layer's output is named by the text of the channel's id, so a
// request with kick_out.to_string() and this source with kick_out must come out equal.
mixer::ChannelSource model_layer_output(const cd::InstanceId& instance, const cd::ChannelId& channel)
{
    return mixer::ChannelSource{
        mixer::ChannelSource::InstanceOutput{instance, cd::OutputId::checked(channel.to_string())}};
}

// The step an insertion is expected to carry: no name, no label, the device built from its kind
// alone, and not bypassed. If the planner gave a new device any of these, the comparison of whole
// edits would fail.
mixer::Step plain_device(DeviceKind kind, const cd::StepId& id)
{
    return mixer::Step{std::nullopt, std::nullopt, mixer::StepKind::device(mixer::device::Device(kind)), id,
                       false};
}

// A row holds a function rather than a finished plan, so that the loop chooses the document and a
// failure while planning is reported under the row's name.
struct OneCase
{
    const char* name;
    std::function<PlanResult(cd::Document)> plan;
    PlannedEdit expected;
};

// Each row is compared as a whole edit, which also proves that the mutation gives a single edit
// and not a group. The plan is then run on a document to show that the edit really applies.
TEST(MixerArms, PlansTheSimpleMutationsAsOneCheckedEdit)
{
    const cd::ClipId lead = fixture_ids::lead;
    const cd::ClipId layers = fixture_ids::layers;
    std::vector<OneCase> cases;
    // Blanks go from both ends, tabs included: \" Kicks\\t\" is planned as \"Kicks\".
    cases.push_back({"rename, the name tidied",
                     [](cd::Document d)
                     {
                         return plan_on(std::move(d),
                                        pm::MixerRenameChannel{fixture_ids::layers, fixture_ids::layers_drums,
                                                               " Kicks\t"});
                     },
                     one(layers, MixerEdit::RenameChannel{fixture_ids::layers_drums, "Kicks"})});
    // Two blanks tidy down to nothing, and that is planned as no name at all, not as an empty
    // string.
    cases.push_back({"rename to blanks removes the name",
                     [](cd::Document d)
                     {
                         return plan_on(
                             std::move(d),
                             pm::MixerRenameChannel{fixture_ids::layers, fixture_ids::layers_drums, "  "});
                     },
                     one(layers, MixerEdit::RenameChannel{fixture_ids::layers_drums, std::nullopt})});
    cases.push_back({"set the data type",
                     [](cd::Document d)
                     {
                         return plan_on(std::move(d),
                                        pm::MixerSetChannelDataType{fixture_ids::layers,
                                                                    fixture_ids::layers_drums, stereo});
                     },
                     one(layers, MixerEdit::SetChannelDataType{fixture_ids::layers_drums, stereo})});
    // An edit without a position means the end of the list. The request carries no position
    // either, so the planner does not have to count the outputs.
    cases.push_back({"add an output, appended",
                     [](cd::Document d) {
                         return plan_on(std::move(d), pm::MixerInsertOutput{fixture_ids::layers,
                                                                            fixture_ids::layers_drums});
                     },
                     one(layers, MixerEdit::InsertOutput{fixture_ids::layers_drums, std::nullopt})});
    // Position 1 lies inside the channel's three steps and passes through unchanged. The id the
    // caller chose appears twice in the edit, beside the position and inside the step, and both
    // must agree.
    cases.push_back({"add a device within the channel",
                     [](cd::Document d)
                     {
                         return plan_on(std::move(d),
                                        pm::MixerInsertDevice{fixture_ids::lead, fixture_ids::lead_out,
                                                              DeviceKind::chorus, 1, new_step});
                     },
                     one(lead, MixerEdit::InsertDevice{fixture_ids::lead_out, new_step, 1,
                                                       plain_device(DeviceKind::chorus, new_step)})});
    // With three steps a new one can go to positions 0 to 3, where 3 is behind the last. The 99 is
    // therefore brought down to 3, the number of steps.
    cases.push_back({"add a device past the end of three steps: position 3",
                     [](cd::Document d)
                     {
                         return plan_on(std::move(d),
                                        pm::MixerInsertDevice{fixture_ids::lead, fixture_ids::lead_out,
                                                              DeviceKind::delay, 99, new_step});
                     },
                     one(lead, MixerEdit::InsertDevice{fixture_ids::lead_out, new_step, 3,
                                                       plain_device(DeviceKind::delay, new_step)})});
    cases.push_back({"move a step within the channel",
                     [](cd::Document d)
                     {
                         return plan_on(std::move(d),
                                        pm::MixerMoveStep{fixture_ids::lead, fixture_ids::lead_out,
                                                          fixture_ids::lead_gain, 1});
                     },
                     one(lead, MixerEdit::MoveStep{fixture_ids::lead_out, fixture_ids::lead_gain, 1})});
    // A move has one position fewer than an insertion, because the step being moved is already
    // counted. Three steps give positions 0 to 2, so 99 becomes 2 here where an insertion gets 3.
    cases.push_back({"move past the last of three steps: position 2",
                     [](cd::Document d)
                     {
                         return plan_on(std::move(d),
                                        pm::MixerMoveStep{fixture_ids::lead, fixture_ids::lead_out,
                                                          fixture_ids::lead_synth, 99});
                     },
                     one(lead, MixerEdit::MoveStep{fixture_ids::lead_out, fixture_ids::lead_synth, 2})});
    cases.push_back(
        {"bypass",
         [](cd::Document d)
         {
             return plan_on(std::move(d), pm::MixerSetStepBypassed{fixture_ids::lead, fixture_ids::lead_out,
                                                                   fixture_ids::lead_filter, true});
         },
         one(lead, MixerEdit::SetStepBypassed{fixture_ids::lead_out, fixture_ids::lead_filter, true})});
    // Labels are tidied like channel names. The line break in front goes as well as the blanks,
    // leaving \"warm\".
    cases.push_back(
        {"label, tidied",
         [](cd::Document d)
         {
             return plan_on(std::move(d), pm::MixerSetStepLabel{fixture_ids::lead, fixture_ids::lead_out,
                                                                fixture_ids::lead_filter, "\n warm "});
         },
         one(lead, MixerEdit::SetStepLabel{fixture_ids::lead_out, fixture_ids::lead_filter, "warm"})});
    // The source changes form on the way: the request names the output as text, the edit holds a
    // checked OutputId. The target channel is passed on as it is.
    cases.push_back({"connect a layer's output",
                     [](cd::Document d)
                     {
                         return plan_on(std::move(d),
                                        pm::ConnectChannel{fixture_ids::layers,
                                                           layer_output(fixture_ids::kick_layer,
                                                                        fixture_ids::kick_out.to_string()),
                                                           fixture_ids::layers_main});
                     },
                     one(layers, ClipEdit{ClipEdit::ConnectChannel{
                                     model_layer_output(fixture_ids::kick_layer, fixture_ids::kick_out),
                                     fixture_ids::layers_main}})});
    // The drums already receive this output in the fixture, so the edit has a route to take away
    // when it is applied.
    cases.push_back({"disconnect a layer's output",
                     [](cd::Document d)
                     {
                         return plan_on(std::move(d),
                                        pm::DisconnectChannel{fixture_ids::layers,
                                                              layer_output(fixture_ids::kick_layer,
                                                                           fixture_ids::kick_out.to_string()),
                                                              fixture_ids::layers_drums});
                     },
                     one(layers, ClipEdit{ClipEdit::DisconnectChannel{
                                     model_layer_output(fixture_ids::kick_layer, fixture_ids::kick_out),
                                     fixture_ids::layers_drums}})});

    for (OneCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        auto plan = row.plan(arms_document());
        // The check has to stop the test here, because the next lines read the plan, which a
        // refusal does not have.
        ASSERT_TRUE(plan.ok()) << plan.error().user_message();
        EXPECT_EQ(*plan, row.expected);
        // The plan is moved away, so this comes after the comparison. It runs on a second document
        // equal to the one that was planned on.
        planning_fixture::expect_applies_and_undoes(arms_document(), std::move(*plan));
    }
}

// The step ids are drawn while planning, so the expected edit cannot be written out in full as in
// the simple cases. The test opens the edit and compares it field by field, then plans twice to
// see that the ids differ.
TEST(MixerArms, NewChannelHasItsTypesDefaultStepsWithFreshIds)
{
    struct Case
    {
        ChannelType type;
        std::vector<DeviceKind> kinds;
    };
    // The order of the kinds counts: a stereo channel gets pan before gain, a mono channel gain
    // alone, and a notes channel no steps.
    for (const Case& row :
         {Case{mono, {DeviceKind::gain}}, Case{stereo, {DeviceKind::pan, DeviceKind::gain}}, Case{notes, {}}})
    {
        // The rows have no names, but their step counts of 1, 2 and 0 differ, so the count is
        // enough to tell which one failed.
        SCOPED_TRACE(row.kinds.size());
        // The same mutation serves both plans, so a difference between them can only come from
        // what the planner draws. The blanks around the name check that a new channel's name is
        // tidied too.
        const pm::MixerInsertChannel mutation{fixture_ids::layers, new_channel, "  Pads ", 1, row.type};
        auto first = plan_on(arms_document(), mutation);
        auto second = plan_on(arms_document(), mutation);
        ASSERT_TRUE(first.ok()) << first.error().user_message();
        ASSERT_TRUE(second.ok());

        // std::get throws when the plan is a group or the edit is of another sort, which fails the
        // test. The references taken here point into the first plan and must not be used after it
        // is moved below.
        const auto& edit = std::get<DocumentEdit::Clip>(std::get<PlannedEdit::One>(first->value).edit.value);
        EXPECT_EQ(edit.clip, fixture_ids::layers);
        const auto& insert = std::get<MixerEdit::InsertChannel>(std::get<MixerEdit>(edit.edit.value).value);
        EXPECT_EQ(insert.channel, new_channel);
        EXPECT_EQ(insert.index, 1u);
        EXPECT_EQ(insert.record.name, "Pads");
        EXPECT_EQ(insert.record.input_type, row.type);
        std::vector<DeviceKind> kinds;
        for (const mixer::Step& step : insert.record.steps)
        {
            // as_device gives null for a step that is not a device, so this has to stop the test
            // before the kind is read.
            ASSERT_NE(step.kind.as_device(), nullptr);
            kinds.push_back(step.kind.as_device()->kind());
            EXPECT_FALSE(step.bypassed);
            EXPECT_EQ(step.name, std::nullopt);
            EXPECT_EQ(step.label, std::nullopt);
        }
        EXPECT_EQ(kinds, row.kinds);
        // A notes channel has no steps and so no drawn ids. Its two plans would be equal, and the
        // comparison would fail for no reason.
        if (!row.kinds.empty())
        {
            EXPECT_NE(*first, *second) << "step ids are drawn anew on every plan";
        }
        planning_fixture::expect_applies_and_undoes(arms_document(), std::move(*first));
    }
}

// Opens a plan that must be a group and checks its label. The list returned is a reference into
// the plan, so callers finish with it before they move the plan on. A wrong label is reported
// without stopping, while a plan with a single edit makes std::get throw.
const std::vector<DocumentEdit>& group_edits(const PlannedEdit& plan, const std::string& label)
{
    const auto& group = std::get<PlannedEdit::Group>(plan.value);
    EXPECT_EQ(group.label, label);
    return group.edits;
}

// Gives the mixer edit inside a document edit, or null when the edit is of another sort, such as a
// ClipEdit that disconnects a channel. The groups mix both, so a search has to pass over the
// others.
const MixerEdit::Value* mixer_edit_of(const DocumentEdit& edit)
{
    const auto* clip = std::get_if<DocumentEdit::Clip>(&edit.value);
    if (clip == nullptr)
        return nullptr;
    const auto* mixer_edit = std::get_if<MixerEdit>(&clip->edit.value);
    return mixer_edit == nullptr ? nullptr : &mixer_edit->value;
}

// Finds the first mixer edit of one type and gives its position, or -1 when there is none. The
// result is signed so that it can be compared with iterator differences.
template <class Edit> std::ptrdiff_t position_of(const std::vector<DocumentEdit>& list)
{
    const auto found = std::find_if(list.begin(), list.end(),
                                    [](const DocumentEdit& edit)
                                    {
                                        const MixerEdit::Value* value = mixer_edit_of(edit);
                                        return value != nullptr && std::holds_alternative<Edit>(*value);
                                    });
    return found == list.end() ? -1 : found - list.begin();
}

// A send from another channel would be left pointing at nothing once its target is gone. The plan
// therefore removes the send steps first and the channel last, all in one group that is undone
// together.
TEST(MixerArms, RemovingAChannelDropsTheSendsIntoItInTheSameGroup)
{
    auto plan = plan_on(arms_document(), pm::MixerRemoveChannel{fixture_ids::layers, ids::layers_bus});
    ASSERT_TRUE(plan.ok()) << plan.error().user_message();
    // The label is the text the group carries as a whole; the edits inside have none of their own.
    const std::vector<DocumentEdit>& list = group_edits(*plan, "Remove Channel");
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.back(),
              (DocumentEdit{DocumentEdit::Clip{
                  fixture_ids::layers, ClipEdit{MixerEdit{MixerEdit::RemoveChannel{ids::layers_bus}}}}}));
    // The send is a step of the drums channel that leads to the bus, so its removal names the
    // drums and not the channel being removed.
    const DocumentEdit drop_send{DocumentEdit::Clip{
        fixture_ids::layers,
        ClipEdit{MixerEdit{MixerEdit::RemoveStep{fixture_ids::layers_drums, ids::layers_drums_to_bus}}}}};
    // The search leaves out the last edit, which was just shown to be the removal of the channel.
    // Finding the send before it proves the order. The list is known not to be empty, so stepping
    // back from its end is valid.
    EXPECT_NE(std::find(list.begin(), list.end() - 1, drop_send), list.end() - 1);

    planning_fixture::expect_applies_and_undoes(arms_document(), std::move(*plan));

    cd::Document document = arms_document();
    // The first plan was moved into the helper, so a second one is made. It is planned on a copy
    // and then applied to this document, whose channels can be looked at afterwards.
    auto again = plan_on(document, pm::MixerRemoveChannel{fixture_ids::layers, ids::layers_bus});
    ASSERT_TRUE(again.ok());
    const auto applied = planning_fixture::apply_plan(document, std::move(*again));
    ASSERT_EQ(applied.refusal, std::nullopt);
    // The pointers are followed without a check because removing the bus must leave both the clip
    // and its drums channel in place.
    const mixer::MixerChannel& drums =
        *document.clip(fixture_ids::layers)->mixer.channel(fixture_ids::layers_drums);
    for (const mixer::Step& step : drums.steps)
        EXPECT_NE(step.id, ids::layers_drums_to_bus);
}

// The channel is also an output of the kick clip, and the layers clip uses that output. The group
// reaches across clips: first the route in the layers, then the output mark, then the channel.
TEST(MixerArms, RemovingAnOutputChannelRemovesTheOutputFirst)
{
    auto plan = plan_on(arms_document(), pm::MixerRemoveChannel{fixture_ids::kick, fixture_ids::kick_out});
    ASSERT_TRUE(plan.ok()) << plan.error().user_message();
    const std::vector<DocumentEdit>& list = group_edits(*plan, "Remove Channel");
    // The kick's output is reached in the layers through the instance kick_layer, so the route is
    // named by that instance and not by the kick clip.
    const DocumentEdit route_in_layers{DocumentEdit::Clip{
        fixture_ids::layers,
        ClipEdit{ClipEdit::DisconnectChannel{
            model_layer_output(fixture_ids::kick_layer, fixture_ids::kick_out), fixture_ids::layers_drums}}}};
    // If the route is missing, std::find gives the end and this becomes the size of the list. That
    // is larger than any position, so the first comparison below fails.
    const auto route = std::find(list.begin(), list.end(), route_in_layers) - list.begin();
    const auto unmark = position_of<MixerEdit::RemoveOutput>(list);
    const auto removal = position_of<MixerEdit::RemoveChannel>(list);
    // The route's position is at least 0, so a missing output removal, reported as -1, fails here
    // too.
    EXPECT_LT(route, unmark);
    EXPECT_LT(unmark, removal);
    // With five edits, for instance, the removal must be at position 4: nothing may follow it.
    EXPECT_EQ(removal, static_cast<std::ptrdiff_t>(list.size()) - 1);
    planning_fixture::expect_applies_and_undoes(arms_document(), std::move(*plan));
}

// Each block plans on a new document and checks one label. The blocks keep their plans and lists
// apart, since a list refers into its own plan.
TEST(MixerArms, PlansTheOtherGroupsUnderTheirLabels)
{
    {
        auto plan = plan_on(arms_document(), pm::MixerRemoveOutput{fixture_ids::kick, fixture_ids::kick_out});
        ASSERT_TRUE(plan.ok()) << plan.error().user_message();
        const std::vector<DocumentEdit>& list = group_edits(*plan, "Remove Output");
        EXPECT_EQ(position_of<MixerEdit::RemoveOutput>(list), static_cast<std::ptrdiff_t>(list.size()) - 1);
        planning_fixture::expect_applies_and_undoes(arms_document(), std::move(*plan));
    }
    {
        // The bus gain is driven by the random modulator and based on the mix input: both go first.
        auto plan = plan_on(arms_document(),
                            pm::MixerRemoveStep{fixture_ids::layers, ids::layers_bus, ids::layers_bus_gain});
        ASSERT_TRUE(plan.ok()) << plan.error().user_message();
        const std::vector<DocumentEdit>& list = group_edits(*plan, "Remove Step");
        // At least two edits have to come before the removal, one for the modulator and one for
        // the mix input. The bound leaves room for more, and only the last edit is compared in
        // full.
        EXPECT_GE(list.size(), 3u);
        EXPECT_EQ(list.back(),
                  (DocumentEdit{DocumentEdit::Clip{
                      fixture_ids::layers,
                      ClipEdit{MixerEdit{MixerEdit::RemoveStep{ids::layers_bus, ids::layers_bus_gain}}}}}));
        planning_fixture::expect_applies_and_undoes(arms_document(), std::move(*plan));
    }
    {
        // Two ids are scripted for this plan, which plan_on has no way to pass, so the inputs are
        // put together by hand.
        planning_fixture::PlanningInputs held{
            arms_document(),
            {},
            std::nullopt,
            {},
            planning_fixture::ScriptedDraws{
                {fixture_ids::id<cd::ChannelId>(0x70).uuid, fixture_ids::id<cd::ChannelId>(0x71).uuid}}};
        auto plan = backend::planner::plan(
            pm::ConnectInstanceOutputs{core_edit_fixture::ids::arrangement, core_edit_fixture::ids::kick_a},
            held.inputs());
        ASSERT_TRUE(plan.ok()) << plan.error().user_message();
        // Only the label and the presence of edits are checked here. Whether they fit the document
        // is left to applying and undoing them.
        EXPECT_FALSE(group_edits(*plan, "Connect Outputs").empty());
        planning_fixture::expect_applies_and_undoes(arms_document(), std::move(*plan));
    }
}

// Like OneCase, but the planner must return an error, so there is no plan to apply and only the
// error is compared.
struct RefusalCase
{
    const char* name;
    std::function<PlanResult(cd::Document)> plan;
    MutationError expected;
};

TEST(MixerArms, RefusesBeforePlanning)
{
    // An output name of 47 bytes still converts to an OutputId and one of 48 does not. The rows
    // add one more letter to reach 48, and the end of the test uses the 47 as they are.
    const std::string longest(47, 'o');
    std::vector<RefusalCase> cases;
    // The channel named is a real one of the lead, so the clip is the only thing that can be
    // missing.
    cases.push_back({"a device on a missing clip",
                     [](cd::Document d)
                     {
                         return plan_on(std::move(d),
                                        pm::MixerInsertDevice{missing_clip, fixture_ids::lead_out,
                                                              DeviceKind::gain, 0, new_step});
                     },
                     MutationError{MutationError::UnknownClip{missing_clip}}});
    // An insertion needs the channel's step count to limit its position, so a missing channel is
    // noticed while planning and not when the edit is applied.
    cases.push_back({"a device on a missing channel",
                     [](cd::Document d)
                     {
                         return plan_on(std::move(d),
                                        pm::MixerInsertDevice{fixture_ids::lead, missing_channel,
                                                              DeviceKind::gain, 0, new_step});
                     },
                     MutationError{MutationError::UnknownChannel{missing_channel}}});
    // A move limits its position by the step count as well, and so meets the same error. The step
    // named is a real one of another channel, and the missing channel is reported before it.
    cases.push_back({"a move on a missing channel",
                     [](cd::Document d)
                     {
                         return plan_on(std::move(d), pm::MixerMoveStep{fixture_ids::lead, missing_channel,
                                                                        fixture_ids::lead_gain, 0});
                     },
                     MutationError{MutationError::UnknownChannel{missing_channel}}});
    cases.push_back(
        {"removing a channel of a missing clip",
         [](cd::Document d) {
             return plan_on(std::move(d), pm::MixerRemoveChannel{missing_clip, fixture_ids::lead_out});
         },
         MutationError{MutationError::UnknownClip{missing_clip}}});
    cases.push_back({"removing a step of a missing clip",
                     [](cd::Document d)
                     {
                         return plan_on(std::move(d), pm::MixerRemoveStep{missing_clip, fixture_ids::lead_out,
                                                                          fixture_ids::lead_gain});
                     },
                     MutationError{MutationError::UnknownClip{missing_clip}}});
    // The layer and the target channel both exist, so the length of the name is the only fault.
    // The error carries no id, since the name could not be turned into one.
    cases.push_back({"connecting an output named one byte too long",
                     [longest](cd::Document d)
                     {
                         return plan_on(std::move(d), pm::ConnectChannel{fixture_ids::layers,
                                                                         layer_output(fixture_ids::kick_layer,
                                                                                      longest + "o"),
                                                                         fixture_ids::layers_main});
                     },
                     MutationError{MutationError::UnaddressableId{}}});
    // The other kind of source, a core's output, goes through the same limit, and disconnecting
    // checks it just as connecting does.
    cases.push_back({"disconnecting a core output named one byte too long",
                     [longest](cd::Document d)
                     {
                         return plan_on(
                             std::move(d),
                             pm::DisconnectChannel{
                                 fixture_ids::kick,
                                 request::ChannelSource{request::channel_source::CoreOutput{longest + "o"}},
                                 fixture_ids::kick_out});
                     },
                     MutationError{MutationError::UnaddressableId{}}});
    for (RefusalCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        auto plan = row.plan(arms_document());
        ASSERT_FALSE(plan.ok());
        // Whole errors are compared, including the id they carry, so reporting the right kind of
        // error for the wrong clip or channel would fail.
        EXPECT_EQ(plan.error(), row.expected) << plan.error().user_message();
    }

    // The longest name that converts reaches the check, which finds no such output of the layer's clip.
    auto longest_plan =
        plan_on(arms_document(),
                pm::ConnectChannel{fixture_ids::layers, layer_output(fixture_ids::kick_layer, longest),
                                   fixture_ids::layers_main});
    // This case is refused as well, but for another reason than the 48 bytes above: the name is
    // accepted and the output it names does not exist.
    ASSERT_FALSE(longest_plan.ok());
    // The refusal wraps the error of the edit check. Only its kind is compared, so its details may
    // change without breaking this test.
    const auto* refused = std::get_if<MutationError::Refused>(&longest_plan.error().value);
    ASSERT_NE(refused, nullptr) << longest_plan.error().user_message();
    EXPECT_EQ(refused->error.kind(), edits::EditErrorKind::channel_source_not_found);
}

// Some faults are not seen while planning: the plan is made, and applying it is refused. These
// cases show where that line runs and that a refused plan leaves the document as it was.
TEST(MixerArms, WhatOnlyTheApplierRefusesChangesNothing)
{
    struct Case
    {
        const char* name;
        std::function<PlanResult(cd::Document)> plan;
        edits::EditErrorKind refusal;
    };
    // In the first row the channel exists but lacks the step, and in the second the channel itself
    // is absent. Inserting into or moving within an absent channel is refused earlier, while
    // removing it gets as far as a plan.
    const std::vector<Case> cases{
        {"a move on a channel without steps plans position 0",
         [](cd::Document d) {
             return plan_on(std::move(d), pm::MixerMoveStep{fixture_ids::lead, empty_channel, new_step, 5});
         },
         edits::EditErrorKind::step_not_found},
        {"removing a channel the mixer lacks",
         [](cd::Document d) {
             return plan_on(std::move(d), pm::MixerRemoveChannel{fixture_ids::lead, missing_channel});
         },
         edits::EditErrorKind::channel_not_found},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        cd::Document document = arms_document();
        // The stored text is taken before the plan is applied, so that any change to what would be
        // saved shows up, not just one in the lead.
        const std::string before = document_edit_fixture::stored_text(document);
        auto plan = row.plan(document);
        ASSERT_TRUE(plan.ok()) << plan.error().user_message();
        const auto applied = planning_fixture::apply_plan(document, std::move(*plan));
        // This stops the test when the plan was applied after all, because the next line reads the
        // refusal.
        ASSERT_TRUE(applied.refusal.has_value());
        EXPECT_EQ(applied.refusal->kind(), row.refusal);
        EXPECT_EQ(document_edit_fixture::stored_text(document), before);
    }
    // The loop sees only that the step was not found, which would be the same for any position.
    // Here the plan itself is compared: with no steps there is no last position, and the 5 becomes
    // 0.
    auto plan = plan_on(arms_document(), pm::MixerMoveStep{fixture_ids::lead, empty_channel, new_step, 5});
    ASSERT_TRUE(plan.ok());
    EXPECT_EQ(*plan, one(fixture_ids::lead, MixerEdit::MoveStep{empty_channel, new_step, 0}));
}

// The lead with a mono channel of five effects, numbered 0x91 to 0x95.
const cd::ChannelId strip = fixture_ids::id<cd::ChannelId>(0x90);
// Counts from 1 while positions count from 0: strip_step(2) is 0x92 and stands at position 1.
cd::StepId strip_step(std::uint64_t n)
{
    return fixture_ids::id<cd::StepId>(0x90 + n);
}

cd::Document strip_document()
{
    cd::Document document = arms_document();
    // The number of steps so far gives the next id: the first device sees 0 and takes
    // strip_step(1), the fifth sees 4 and takes strip_step(5).
    std::vector<mixer::Step> steps;
    for (DeviceKind kind :
         {DeviceKind::gain, DeviceKind::filter, DeviceKind::delay, DeviceKind::chorus, DeviceKind::tremolo})
        steps.push_back(plain_device(kind, strip_step(steps.size() + 1)));
    // The channel is mono audio, so the effects pasted into it in later tests are given a type
    // they accept.
    document.clip(fixture_ids::lead)
        ->mixer.push_channel(strip, mixer::MixerChannel{std::move(steps), "Strip", mono});
    return document;
}

// Makes the devices differ in more than their kind: the labels run \"of 0\", \"of 1\", \"of 2\",
// and the second device alone is bypassed. Labels or bypass states that were lost or swapped in a
// paste would show.
std::vector<mixer::CopiedDevice> copied_devices(std::initializer_list<DeviceKind> kinds)
{
    std::vector<mixer::CopiedDevice> devices;
    for (DeviceKind kind : kinds)
        devices.push_back(mixer::CopiedDevice{"Copy", "of " + std::to_string(devices.size()),
                                              mixer::device::Device(kind), devices.size() == 1});
    return devices;
}

// The text comes from the real clipboard writer, so a paste test covers writing and reading
// together and does not depend on how the text is laid out.
std::string clipboard(std::initializer_list<DeviceKind> kinds)
{
    return cd::storage::clipboard::write_devices(copied_devices(kinds));
}

TEST(MixerPasteDevices, RefusesInTheOrderItLooks)
{
    // Each row mends the fault of the row before, so that every later fault is still there when it is found.
    const std::string not_ours = "{\"devices\": []}";
    // All the faults are present from the start: no such clip, no such channel, a step of another
    // channel to paste after, text that is not a clipboard, and two ids for what will later be one
    // device.
    pm::MixerPasteDevices mutation{missing_clip,
                                   missing_channel,
                                   fixture_ids::layers_main_gain,
                                   not_ours,
                                   {new_step, fixture_ids::id<cd::StepId>(0x7a)}};
    // The expected error is taken from the reader itself, so the test checks that the planner
    // passes it on unchanged without repeating its content.
    const auto clipboard_error = cd::storage::clipboard::read_devices(not_ours);
    ASSERT_FALSE(clipboard_error.ok());

    auto plan = plan_on(arms_document(), mutation);
    ASSERT_FALSE(plan.ok());
    EXPECT_EQ(plan.error(), (MutationError{MutationError::UnknownClip{missing_clip}}));

    mutation.clip = fixture_ids::lead;
    plan = plan_on(arms_document(), mutation);
    ASSERT_FALSE(plan.ok());
    EXPECT_EQ(plan.error(), (MutationError{MutationError::UnknownChannel{missing_channel}}));

    // The channel is chosen for what comes later: it holds notes, which the compressor does not
    // accept, and it has no steps, so the step to paste after cannot be in it.
    mutation.channel = empty_channel;
    plan = plan_on(arms_document(), mutation);
    ASSERT_FALSE(plan.ok());
    EXPECT_EQ(plan.error(), (MutationError{MutationError::Clipboard{clipboard_error.error()}}));

    // One device now meets two ids. The error gives the number of devices first and the number of
    // ids second, 1 and 2.
    mutation.text = clipboard({DeviceKind::compressor});
    plan = plan_on(arms_document(), mutation);
    ASSERT_FALSE(plan.ok());
    EXPECT_EQ(plan.error(), (MutationError{MutationError::PasteIdCount{1, 2}}));

    // Dropping the last id leaves new_step for the one device. The counts agree, and the step to
    // paste after is looked for next.
    mutation.steps.pop_back();
    plan = plan_on(arms_document(), mutation);
    ASSERT_FALSE(plan.ok());
    EXPECT_EQ(plan.error(), (MutationError{MutationError::UnknownStep{fixture_ids::layers_main_gain}}));

    // Without a step to paste after, the last fault comes to light: the device would be fed the
    // channel's own notes. The error names the id meant for the pasted device.
    mutation.after = std::nullopt;
    plan = plan_on(arms_document(), mutation);
    ASSERT_FALSE(plan.ok());
    EXPECT_EQ(plan.error(), (MutationError{MutationError::PasteBreaksChain{
                                mixer::ChannelTypeError{mixer::ChannelTypeErrorKind::unsupported_input, notes,
                                                        DeviceKind::compressor, new_step}}}));
    EXPECT_EQ(plan.error().user_message(),
              "Pasting here would hand Compressor notes, which it does not accept.");

    // This device does accept notes, so the same mutation is now planned. A single device gives
    // the label \"Paste Device\"; three devices further down give \"Paste Devices\".
    mutation.text = clipboard({DeviceKind::subtractive});
    plan = plan_on(arms_document(), mutation);
    ASSERT_TRUE(plan.ok()) << plan.error().user_message();
    EXPECT_EQ(group_edits(*plan, "Paste Device").size(), 1u);
    planning_fixture::expect_applies_and_undoes(arms_document(), std::move(*plan));
}

// Pastes three devices into the middle of five steps and checks both the edits and the order of
// the steps once they are applied.
TEST(MixerPasteDevices, LandsConsecutivelyAfterTheNamedStepWithTheNamedIds)
{
    const std::vector<cd::StepId> named{fixture_ids::id<cd::StepId>(0xa1), fixture_ids::id<cd::StepId>(0xa2),
                                        fixture_ids::id<cd::StepId>(0xa3)};
    const std::initializer_list<DeviceKind> kinds{DeviceKind::flanger, DeviceKind::distortion,
                                                  DeviceKind::bitcrusher};
    // The paste goes after the second step, at position 1, so the first new device belongs at
    // position 2.
    const pm::MixerPasteDevices mutation{fixture_ids::lead, strip, strip_step(2), clipboard(kinds), named};
    auto plan = plan_on(strip_document(), mutation);
    ASSERT_TRUE(plan.ok()) << plan.error().user_message();

    std::vector<mixer::CopiedDevice> devices = copied_devices(kinds);
    std::vector<DocumentEdit> expected;
    // The positions are 2, 3 and 4, because the edits are applied one after another and each finds
    // the earlier devices in place. Using 2 for all three would leave them in reverse order.
    for (std::size_t k = 0; k < devices.size(); ++k)
        expected.push_back(DocumentEdit{DocumentEdit::Clip{
            fixture_ids::lead,
            ClipEdit{MixerEdit{MixerEdit::InsertDevice{strip, named[k], 2 + k,
                                                       mixer::Step{devices[k].name, devices[k].label,
                                                                   mixer::StepKind::device(devices[k].device),
                                                                   named[k], devices[k].bypassed}}}}}});
    EXPECT_EQ(group_edits(*plan, "Paste Devices"), expected);

    cd::Document document = strip_document();
    auto again = plan_on(document, mutation);
    ASSERT_TRUE(again.ok());
    // Applied to a document that is kept, so the order of its steps can be read back.
    ASSERT_EQ(planning_fixture::apply_plan(document, std::move(*again)).refusal, std::nullopt);
    std::vector<cd::StepId> order;
    for (const mixer::Step& step : document.clip(fixture_ids::lead)->mixer.channel(strip)->steps)
        order.push_back(step.id);
    // The devices stand between the second and third of the old steps, and those after them have
    // moved up by three without changing order.
    EXPECT_EQ(order, (std::vector<cd::StepId>{strip_step(1), strip_step(2), named[0], named[1], named[2],
                                              strip_step(3), strip_step(4), strip_step(5)}));
    planning_fixture::expect_applies_and_undoes(strip_document(), std::move(*plan));
}

// The second id belongs to a step the channel already has. Planning does not notice it; the
// refusal comes when the group is applied.
TEST(MixerPasteDevices, AnIdAlreadyInTheChannelChangesNothing)
{
    const pm::MixerPasteDevices mutation{fixture_ids::lead,
                                         strip,
                                         std::nullopt,
                                         clipboard({DeviceKind::delay, DeviceKind::chorus}),
                                         {new_step, strip_step(4)}};
    cd::Document document = strip_document();
    const std::string before = document_edit_fixture::stored_text(document);
    auto plan = plan_on(document, mutation);
    ASSERT_TRUE(plan.ok()) << plan.error().user_message();
    const auto applied = planning_fixture::apply_plan(document, std::move(*plan));
    ASSERT_TRUE(applied.refusal.has_value());
    EXPECT_EQ(applied.refusal->kind(), edits::EditErrorKind::step_already_exists);
    // The first device has a free id and could be inserted by itself. The text must still be the
    // same, so a group that fails at its second edit may not leave the first one behind.
    EXPECT_EQ(document_edit_fixture::stored_text(document), before);
}

} // namespace planner_mixer_arms_test
