// Connecting an instance's outputs: new channels by the types the holder lacks, named after the child, mono
// upmixed into stereo, the routes in the child's output order, each plan applied and undone; the refusals in
// order.

#include "backend/src/planner/instance_outputs.h"

#include "backend/tests/planner/planning_fixture.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "corvane/src/document/clip/core/output_id_of.h"
#include "corvane/src/document/clip/core/stack/stack_core.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace planner_instance_outputs_test
{

namespace cd = corvane::document;
namespace edits = backend::workspace::project::document;
using backend::planner::plan_instance_outputs;
using backend::workspace::project::PlannedEdit;
using cd::clip::mixer::ChannelSource;
using cd::clip::mixer::MixerChannel;
using cd::data_type::ChannelLayout;
using cd::data_type::ChannelType;
using edits::ClipEdit;
using edits::DocumentEdit;
using edits::MixerEdit;

// All ids share the first part and differ only in `n`, so every number used in these tests has to
// be distinct among ids of the same type.
template <class Id> Id id(std::uint64_t n)
{
    return corvane_test::id_with<Id>(0x10, n);
}

const cd::ClipId holder = id<cd::ClipId>(0x01);
const cd::ClipId child = id<cd::ClipId>(0x02);
const cd::InstanceId layer = id<cd::InstanceId>(0x03);
// The ids handed out by the scripted draws, in this order. The first channel a plan creates is
// expected under first_new and the next under second_new.
const cd::ChannelId first_new = id<cd::ChannelId>(0x04);
const cd::ChannelId second_new = id<cd::ChannelId>(0x05);

constexpr ChannelType mono = ChannelType::audio(ChannelLayout::mono);
constexpr ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);
constexpr ChannelType notes = ChannelType::notes();

// Holder channels count up from 0x50 and child outputs from 0x60. Both are channel ids, so a list
// of more than 16 holder channels would run into the child's: 0x50 + 16 is 0x60.
cd::ChannelId holder_channel(std::uint64_t k)
{
    return id<cd::ChannelId>(0x50 + k);
}

cd::ChannelId child_output(std::uint64_t k)
{
    return id<cd::ChannelId>(0x60 + k);
}

// The holder "Song" plays the child through `layer`; each list gives channels in order, the child's all
// marked outputs. Channels without steps carry their input type out.
cd::Document connect_document(const std::vector<ChannelType>& holder_channels,
                              std::optional<std::string> child_name,
                              const std::vector<ChannelType>& child_outputs)
{
    // Builds the smallest document in which a plan can be made: a holder, a child and one instance
    // between them.
    cd::Document document;
    document.sample_rate = 48000;
    document.context_values.emplace(cd::clip::context::ContextKind::tempo, cd::ScalarValue::decimal(120.0f));
    cd::clip::Clip song = cd::clip::Clip::create(
        "Song", cd::clip::core::AnyClipCore(cd::clip::core::stack::StackCore{{layer}}));
    // The layer is named twice, in the stack core above and here with the clip it plays. The
    // planner needs this entry to get from the instance to the child.
    song.instances.emplace(layer, cd::clip::ClipInstance{child, {}, {}});
    for (std::size_t k = 0; k < holder_channels.size(); ++k)
        song.mixer.push_channel(holder_channel(k), MixerChannel{{}, "Main", holder_channels[k]});
    // With no name given, the child can only be named by its kind, which is a stack here; hence
    // "Stack" in one of the rows.
    cd::clip::Clip played = cd::clip::Clip::create(
        std::move(child_name), cd::clip::core::AnyClipCore(cd::clip::core::stack::StackCore{}));
    for (std::size_t k = 0; k < child_outputs.size(); ++k)
    {
        played.mixer.push_channel(child_output(k), MixerChannel{{}, std::nullopt, child_outputs[k]});
        // Pushing a channel does not make it an output. Without the mark the planner would find
        // nothing to route.
        played.mixer.mark_output(child_output(k));
    }
    // The child goes in first, so the holder's instance names a clip the document already has.
    // These are EXPECT checks because the ASSERT forms cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(document.insert_clip(child, cd::tree::TreeLocation{}, std::move(played)).ok());
    EXPECT_TRUE(document.insert_clip(holder, cd::tree::TreeLocation{}, std::move(song)).ok());
    return document;
}

// Every expected edit is made on the holder; connecting an instance never edits the child it
// plays.
DocumentEdit on_holder(ClipEdit::Value edit)
{
    return DocumentEdit{DocumentEdit::Clip{holder, ClipEdit{std::move(edit)}}};
}

// A new channel's steps carry fresh ids, which the comparison leaves out.
DocumentEdit insert(const cd::ChannelId& channel, std::size_t index, std::string name, ChannelType type)
{
    // The index is the number of channels the holder has at that moment, since new channels are
    // appended: 1 after one existing channel, 3 after three.
    return on_holder(
        MixerEdit{MixerEdit::InsertChannel{channel, index, MixerChannel::with_default_steps(name, type)}});
}

// Follows the insert of the same channel directly, as the mark names a channel that has to exist
// by then.
DocumentEdit mark(const cd::ChannelId& channel)
{
    return on_holder(MixerEdit{MixerEdit::InsertOutput{channel, std::nullopt}});
}

// `output` counts the child's outputs and `channel` is the holder's. The child's channel id is
// turned into an output id, which is the form an instance's output is named by.
DocumentEdit route(std::uint64_t output, const cd::ChannelId& channel)
{
    return on_holder(ClipEdit::ConnectChannel{ChannelSource{ChannelSource::InstanceOutput{
                                                  layer, cd::clip::core::output_id_of(child_output(output))}},
                                              channel});
}

// Blanks the step ids of inserted channels and leaves all other edits as they are. Both sides of a
// comparison must go through it; the names, types and remaining contents of the steps are still
// compared.
std::vector<DocumentEdit> without_step_ids(std::vector<DocumentEdit> plan)
{
    for (DocumentEdit& edit : plan)
        if (auto* clip = std::get_if<DocumentEdit::Clip>(&edit.value))
            if (auto* mixer = std::get_if<MixerEdit>(&clip->edit.value))
                if (auto* inserted = std::get_if<MixerEdit::InsertChannel>(&mixer->value))
                    for (cd::clip::mixer::Step& step : inserted->record.steps)
                        step.id = cd::StepId{};
    return plan;
}

using planning_fixture::list;

struct Case
{
    const char* name;
    std::vector<ChannelType> holder_channels;
    std::optional<std::string> child_name;
    std::vector<ChannelType> child_outputs;
    std::vector<DocumentEdit> expected;
};

std::vector<Case> cases()
{
    std::vector<Case> rows;
    // The mono output fits the stereo channel, so only the notes output needs a new one, placed at
    // index 1. All inserts and marks come before the first route, because routes name the new
    // channels.
    rows.push_back({"mono upmixes into the stereo channel; notes get a channel named after the child",
                    {stereo},
                    "Keys",
                    {mono, notes},
                    list(insert(first_new, 1, "Keys", notes), mark(first_new), route(0, holder_channel(0)),
                         route(1, first_new))});
    rows.push_back({"two outputs of a type the holder lacks share one new channel",
                    {stereo},
                    "Keys",
                    {notes, notes},
                    list(insert(first_new, 1, "Keys", notes), mark(first_new), route(0, first_new),
                         route(1, first_new))});
    // The mono output comes first, yet no mono channel is made for it, as the stereo channel
    // needed by the second output can take both.
    rows.push_back({"mono and stereo into a holder without channels: one stereo channel, no number",
                    {},
                    "Pads",
                    {mono, stereo},
                    list(insert(first_new, 0, "Pads", stereo), mark(first_new), route(0, first_new),
                         route(1, first_new))});
    // Numbers appear once there is more than one new channel. The mono output waits for the stereo
    // channel, so notes is the first to need one and becomes "Pads 1" at index 0, and stereo
    // becomes "Pads 2" at index 1. The routes still follow the child's order, 0, 1, 2.
    rows.push_back(
        {"with notes as well: two channels numbered in the order the outputs need them",
         {},
         "Pads",
         {mono, notes, stereo},
         list(insert(first_new, 0, "Pads 1", notes), mark(first_new), insert(second_new, 1, "Pads 2", stereo),
              mark(second_new), route(0, second_new), route(1, first_new), route(2, second_new))});
    // Of the two mono channels the first, index 1, is taken. Upmixing works one way only: the
    // stereo output is not put into a mono channel but gets a new one at index 3.
    rows.push_back({"outputs into the first channel of their type; an unnamed child named by its kind",
                    {notes, mono, mono},
                    std::nullopt,
                    {mono, stereo, notes},
                    list(insert(first_new, 3, "Stack", stereo), mark(first_new), route(0, holder_channel(1)),
                         route(1, first_new), route(2, holder_channel(0)))});
    rows.push_back({"a child without outputs", {stereo}, "Keys", {}, list()});
    return rows;
}

TEST(PlanInstanceOutputs, AddsTheMissingChannelsThenRoutesEveryOutput)
{
    // The rows are not const because the expected edits are moved out of them.
    for (Case& row : cases())
    {
        SCOPED_TRACE(row.name);
        const cd::Document document =
            connect_document(row.holder_channels, row.child_name, row.child_outputs);
        planning_fixture::ScriptedDraws draws({first_new.uuid, second_new.uuid});
        auto plan = plan_instance_outputs(document, holder, layer, draws);
        ASSERT_TRUE(plan.ok()) << plan.error().user_message();
        EXPECT_EQ(without_step_ids(std::move(*plan)), without_step_ids(std::move(row.expected)));
        // An empty plan has been compared already and leaves nothing to apply or undo.
        if (row.child_outputs.empty())
            continue;

        // Plans a second time with the same scripted ids, because the first plan was moved away
        // and its step ids blanked. The edits applied here keep the fresh step ids they were made
        // with.
        planning_fixture::ScriptedDraws again({first_new.uuid, second_new.uuid});
        auto applied = plan_instance_outputs(document, holder, layer, again);
        ASSERT_TRUE(applied.ok());
        // The planner returns a bare list of edits, so the test wraps it in a labelled group
        // before applying it.
        planning_fixture::expect_applies_and_undoes(
            document, PlannedEdit{PlannedEdit::Group{"Connect Outputs", std::move(*applied)}});
    }
}

TEST(PlanInstanceOutputs, RefusesInTheOrderItLooks)
{
    const cd::Document document = connect_document({stereo}, "Keys", {mono});
    const cd::ClipId missing_clip = id<cd::ClipId>(0x7f);
    const cd::InstanceId missing_instance = id<cd::InstanceId>(0x7e);

    cd::Document orphaned = document;
    // Erased straight from the map, which leaves the holder's instance pointing at a clip that is
    // gone.
    orphaned.clips.erase(child);
    cd::Document unlisted = document;
    // Appended after the child's valid output. That first output could be routed, but one bad
    // entry refuses the whole plan.
    unlisted.clip(child)->mixer.outputs.push_back(id<cd::ChannelId>(0x7d));

    struct Refusal
    {
        const char* name;
        // A reference, so the three documents above must outlive the table.
        const cd::Document& document;
        cd::ClipId clip;
        cd::InstanceId instance;
        std::string text;
    };
    // The rows follow the planner's path: clip, instance, the clip played, then its outputs. The
    // first row has both clip and instance missing and expects the clip to be reported.
    const Refusal rows[] = {
        {"no such clip, whatever the instance", document, missing_clip, missing_instance,
         "clip not found: " + missing_clip.to_string()},
        {"no such instance", document, holder, missing_instance,
         "instance not found: " + missing_instance.to_string()},
        {"the instance plays a clip the document lacks", orphaned, holder, layer,
         "clip not found: " + child.to_string()},
        {"an output naming no channel", unlisted, holder, layer,
         "channel not found: " + id<cd::ChannelId>(0x7d).to_string()},
    };
    for (const Refusal& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Nothing is scripted, since a refused plan should not get as far as drawing an id.
        planning_fixture::ScriptedDraws draws;
        auto plan = plan_instance_outputs(row.document, row.clip, row.instance, draws);
        ASSERT_FALSE(plan.ok());
        EXPECT_EQ(plan.error().user_message(), row.text);
    }
}

} // namespace planner_instance_outputs_test
