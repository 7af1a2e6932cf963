// Moving devices to the parent clip on the edit fixture's kick, whose output the stack "Layers" takes into
// its drums channel: every refusal from a document changed in one place, the order in which the reasons are
// looked at, the driven-parameter count, and the moves that plan, applied and undone.

#include "backend/src/planner/mixer_arms.h"
#include "backend/src/planner/move_to_parent.h"

#include "backend/src/planner/paste_preview.h"
#include "backend/tests/planner/planning_fixture.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "corvane/src/document/clip/core/output_id_of.h"
#include "corvane/src/document/clip/core/stack/stack_core.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace planner_move_to_parent_test
{

namespace cd = corvane::document;
namespace mixer = cd::clip::mixer;
namespace edits = backend::workspace::project::document;
namespace pm = backend::protocol::project_mutation;
namespace ids = document_edit_fixture::ids;
using backend::planner::PlanResult;
using backend::workspace::project::MoveToParentRefusal;
using backend::workspace::project::MoveToParentRefusalKind;
using backend::workspace::project::MutationError;
using backend::workspace::project::PlannedEdit;
using cd::data_type::ChannelLayout;
using cd::data_type::ChannelType;
using edits::MixerEdit;
using mixer::ChannelSource;
using mixer::device::DeviceKind;
using planning_fixture::on;

// These are spelled out once because the cases compare and assign whole channel types. Mono
// against stereo decides whether an upmix is planned, and notes stand for the input a synthesiser
// takes.
const ChannelType mono = ChannelType::audio(ChannelLayout::mono);
const ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);
const ChannelType notes = ChannelType::notes();

// The kick's output channel reads gain, filter, delay; the move takes the filter and the delay.
const cd::StepId kick_filter = ids::id<cd::StepId>(0xa1);
const cd::StepId kick_delay = ids::id<cd::StepId>(0xa2);
// Shared by many cases as the id of whatever step they add. That works because each case starts
// from a fresh document and adds at most one step under this id.
const cd::StepId added_step = ids::id<cd::StepId>(0xa3);
// The id every move hands over for a possible upmix step. The plan uses it when mono devices land
// in front of a stereo parent channel; otherwise it appears nowhere in the planned edits.
const cd::StepId to_stereo = ids::id<cd::StepId>(0xa4);
const cd::ChannelId kick_aux = ids::id<cd::ChannelId>(0xa5);
const cd::StepId aux_gain = ids::id<cd::StepId>(0xa6);
const cd::ChannelId layers_extra = ids::id<cd::ChannelId>(0xa7);
const cd::ModulatorId kick_lfo = ids::id<cd::ModulatorId>(0xa8);
const cd::ClipId twin = ids::id<cd::ClipId>(0xa9);
const cd::InstanceId twin_a = ids::id<cd::InstanceId>(0xaa);
const cd::InstanceId twin_b = ids::id<cd::InstanceId>(0xab);
const cd::ChannelId twin_in = ids::id<cd::ChannelId>(0xac);
const cd::ClipId echo = ids::id<cd::ClipId>(0xad);
const cd::InstanceId echo_self = ids::id<cd::InstanceId>(0xae);
const cd::ChannelId echo_out = ids::id<cd::ChannelId>(0xaf);
const cd::StepId echo_gain = ids::id<cd::StepId>(0xb0);
const cd::ChannelId echo_in = ids::id<cd::ChannelId>(0xb1);
// In the refusal table this instance belongs to no clip. The test of a clip routed into itself
// later gives it an entry in Layers, so it counts as unknown only where that entry is absent.
const cd::InstanceId stranger = ids::id<cd::InstanceId>(0xb2);
const cd::ClipId missing_clip = ids::id<cd::ClipId>(0xb3);
const cd::ChannelId missing_channel = ids::id<cd::ChannelId>(0xb4);

// The caller picks the id, so a test can name the same step in the mutation and in the expected
// edits. Bypassing defaults to off, since the cases about position and type depend on that flag
// being set deliberately.
mixer::Step device(DeviceKind kind, const cd::StepId& id, bool bypassed = false)
{
    return mixer::Step{std::nullopt, std::nullopt, mixer::StepKind::device(mixer::device::Device(kind)), id,
                       bypassed};
}

mixer::Step send(const cd::ChannelId& target, const cd::StepId& id)
{
    return mixer::Step{std::nullopt, std::nullopt, mixer::StepKind::send(target), id, false};
}

// A route is keyed by the instance and by an output id derived from the channel's id, not by the
// channel id itself. Nothing is looked up here, so a case can also build a source for an instance
// that no clip holds.
ChannelSource output_of(const cd::InstanceId& instance, const cd::ChannelId& channel)
{
    return ChannelSource{ChannelSource::InstanceOutput{instance, cd::clip::core::output_id_of(channel)}};
}

cd::InputPath param(const cd::ChannelId& channel, const cd::StepId& step, const char* key)
{
    return cd::InputPath{
        cd::InputPath::DeviceParam{cd::DeviceParamPath{channel, step, cd::DeviceParamId::checked(key)}}};
}

// Returns a reference into the document, so a change through it is made in place. The document
// must hold the fixture's kick.
cd::clip::Clip& kick(cd::Document& document)
{
    return *document.clip(ids::kick);
}

cd::clip::Clip& layers(cd::Document& document)
{
    return *document.clip(ids::layers);
}

mixer::MixerChannel& kick_out(cd::Document& document)
{
    return *kick(document).mixer.channel(ids::kick_out);
}

mixer::MixerChannel& drums(cd::Document& document)
{
    return *layers(document).mixer.channel(ids::layers_drums);
}

// Adds the source behind those the target already has: the first call connects at index 0 and a
// second call for the same parameter at index 1. A value returned from the connection counts as a
// failure, so a case with broken wiring is reported here and not as a puzzling plan.
void drive(cd::clip::Clip& clip, const cd::InputPath& target, cd::Source source)
{
    const std::size_t end = clip.modulation_sources(target).size();
    const cd::clip::modulation::ModulationMapping depth{
        cd::clip::modulation::ModulationMapping::Number{0.5f}};
    EXPECT_FALSE(clip.connect_modulation_source(target, end, {std::move(source), depth}).has_value());
}

// The two pushes go behind the fixture's gain, which puts the filter at index 1 and the delay at
// index 2. The expected positions in the planning test rely on that order.
cd::Document move_document()
{
    cd::Document document = document_edit_fixture::edit_document();
    kick_out(document).steps.push_back(device(DeviceKind::filter, kick_filter));
    kick_out(document).steps.push_back(device(DeviceKind::delay, kick_delay));
    return document;
}

// A top-level stack playing the kick through each instance, every one routing the kick's output into its mono
// channel "In", whose id a copied clip may share with the original's channel.
void add_kick_player(cd::Document& document, const std::vector<cd::InstanceId>& layers_of_kick,
                     const cd::ChannelId& in = twin_in)
{
    // The stack's core lists the instance ids, and the loop below gives each one its entry and its
    // route. The clip goes in under the fixed id twin, so a document can take one such player.
    cd::clip::Clip player = cd::clip::Clip::create(
        "Twin", cd::clip::core::AnyClipCore(cd::clip::core::stack::StackCore{layers_of_kick}));
    player.mixer.push_channel(in, mixer::MixerChannel{{}, "In", mono});
    for (const cd::InstanceId& instance : layers_of_kick)
    {
        player.instances.emplace(instance, cd::clip::ClipInstance{ids::kick, {}, {}});
        // The map is keyed by source, so two instances give two separate routes with the same
        // target channel.
        player.connections.outputs.insert_or_assign(output_of(instance, ids::kick_out), in);
    }
    EXPECT_TRUE(
        document.insert_clip(twin, cd::tree::TreeLocation{std::nullopt, std::nullopt}, std::move(player))
            .ok());
}

// A top-level stack that plays itself and takes its own output into its channel "In".
void add_self_player(cd::Document& document)
{
    cd::clip::Clip clip = cd::clip::Clip::create(
        "Echo", cd::clip::core::AnyClipCore(cd::clip::core::stack::StackCore{{echo_self}}));
    // The instance names the clip's own id before the clip is inserted. It holds just an id, so
    // the self reference becomes real once the insertion below uses that same id.
    clip.instances.emplace(echo_self, cd::clip::ClipInstance{echo, {}, {}});
    clip.mixer.push_channel(echo_out,
                            mixer::MixerChannel{{device(DeviceKind::gain, echo_gain)}, "Out", mono});
    // The channel has to be marked as an output: a device on an unmarked channel is refused as
    // not_on_output, and this document is meant to reach the routing check.
    clip.mixer.mark_output(echo_out);
    clip.mixer.push_channel(echo_in, mixer::MixerChannel{{}, "In", mono});
    clip.connections.outputs.insert_or_assign(output_of(echo_self, echo_out), echo_in);
    EXPECT_TRUE(
        document.insert_clip(echo, cd::tree::TreeLocation{std::nullopt, std::nullopt}, std::move(clip)).ok());
}

// Covers moves that start on the kick's output channel. Cases about another clip or channel spell
// out all four fields themselves.
pm::MixerMoveToParent move_of(const cd::StepId& step)
{
    return pm::MixerMoveToParent{ids::kick, ids::kick_out, step, to_stereo};
}

// Takes the document by value, so planning can't alter the caller's copy. Callers that still need
// the document pass it plainly, the others move it in.
PlanResult plan_on(cd::Document document, const pm::MixerMoveToParent& mutation)
{
    planning_fixture::PlanningInputs held{
        std::move(document), {}, std::nullopt, {}, planning_fixture::ScriptedDraws{}};
    return backend::planner::plan(mutation, held.inputs());
}

// Fits the refusals that carry nothing but a kind. The one for driven parameters also holds a
// count and is built with its own function where it is tested.
MutationError refused(MoveToParentRefusalKind kind)
{
    return MutationError{MutationError::MoveToParent{MoveToParentRefusal{kind}}};
}

// One row changes a fresh document, plans the mutation on it and compares the error. The expected
// value is a whole MutationError because some rows fail on a missing clip, channel, step or
// instance and not with a move refusal.
struct RefusalCase
{
    const char* name;
    std::function<void(cd::Document&)> change;
    pm::MixerMoveToParent mutation;
    MutationError expected;
};

std::vector<RefusalCase> refusal_cases()
{
    using K = MoveToParentRefusalKind;
    const auto nothing = [](cd::Document&) {};
    // The channel is pushed before the send that targets it. The kick's output is looked up after
    // that push, so no reference is held while the mixer grows.
    const auto send_at_end = [](cd::Document& d)
    {
        kick(d).mixer.push_channel(kick_aux, mixer::MixerChannel{{}, "Aux", mono});
        kick_out(d).steps.push_back(send(kick_aux, added_step));
    };
    std::vector<RefusalCase> cases;
    cases.push_back({"an unknown clip",
                     nothing,
                     {missing_clip, ids::kick_out, kick_filter, to_stereo},
                     MutationError{MutationError::UnknownClip{missing_clip}}});
    // The drums channel does exist, but in Layers. The channel is looked up within the clip the
    // mutation names, so it is reported as unknown.
    cases.push_back({"a channel of another clip",
                     nothing,
                     {ids::kick, ids::layers_drums, kick_filter, to_stereo},
                     MutationError{MutationError::UnknownChannel{ids::layers_drums}}});
    cases.push_back({"a step of another channel", nothing, move_of(ids::lead_gain),
                     MutationError{MutationError::UnknownStep{ids::lead_gain}}});
    // This row and the next use the same steps: gain, filter, delay, send. Choosing the send
    // itself gives send, while choosing the filter gives send_after, because everything from the
    // chosen step to the end would move.
    cases.push_back({"the step is a send", send_at_end, move_of(added_step), refused(K::send)});
    cases.push_back({"a send after the device", send_at_end, move_of(kick_filter), refused(K::send_after)});
    // The subtractive device needs notes, as the planning test shows by giving its channel a notes
    // input, but here the delay in front of it hands on audio.
    cases.push_back({"a synthesiser after the device breaks the chain",
                     [](cd::Document& d)
                     { kick_out(d).steps.push_back(device(DeviceKind::subtractive, added_step)); },
                     move_of(kick_filter), refused(K::channel_type_error)});
    // The pan goes to index 0, ahead of the filter, so it would stay behind, and it is bypassed as
    // well. The refusal shows that the type check covers the channel's staying steps and doesn't
    // pass over bypassed ones.
    cases.push_back({"a bypassed pan before the device would change the type",
                     [](cd::Document& d)
                     {
                         auto& steps = kick_out(d).steps;
                         steps.insert(steps.begin(), device(DeviceKind::pan, added_step, true));
                     },
                     move_of(kick_filter), refused(K::channel_type_error)});
    // The chosen step is the filter and the tremolo sits two places behind it, so the check must
    // look at all the moving steps. Bypassed, the same three kinds of device are let through, as a
    // later test shows.
    cases.push_back({"an unbypassed tremolo among the moving steps",
                     [](cd::Document& d)
                     { kick_out(d).steps.push_back(device(DeviceKind::tremolo, added_step)); },
                     move_of(kick_filter), refused(K::reads_position)});
    cases.push_back({"an unbypassed chorus moving",
                     [](cd::Document& d)
                     { kick_out(d).steps.push_back(device(DeviceKind::chorus, added_step)); },
                     move_of(kick_filter), refused(K::reads_position)});
    cases.push_back({"an unbypassed flanger moving",
                     [](cd::Document& d)
                     { kick_out(d).steps.push_back(device(DeviceKind::flanger, added_step)); },
                     move_of(kick_filter), refused(K::reads_position)});
    cases.push_back({"a public child", [](cd::Document& d) { kick(d).is_public = true; },
                     move_of(kick_filter), refused(K::public_clip)});
    // Layers holds the one route of the kick's output, so erasing it leaves no parent to move to.
    cases.push_back({"no clip routes the output",
                     [](cd::Document& d)
                     { layers(d).connections.outputs.erase(output_of(ids::kick_layer, ids::kick_out)); },
                     move_of(kick_filter), refused(K::not_routed)});
    // The route from Layers stays, so Layers and Twin now both take the output and there is no
    // single parent channel to receive the devices.
    cases.push_back({"a second clip routes the output too",
                     [](cd::Document& d) { add_kick_player(d, {twin_a}); }, move_of(kick_filter),
                     refused(K::routed_to_several_channels)});
    // Here both routes end in equal channel ids, but in different clips. Comparing channel ids
    // alone would take them for one destination.
    cases.push_back({"a second clip routes the output into a channel of the same id",
                     [](cd::Document& d) { add_kick_player(d, {twin_a}, ids::layers_drums); },
                     move_of(kick_filter), refused(K::routed_to_several_channels)});
    // Moved devices go in front of the parent channel's own steps and would therefore also process
    // whatever else feeds that channel. This source has a new key, so it is added beside the
    // kick's route and doesn't replace it.
    cases.push_back({"the parent's channel also takes the parent's core output",
                     [](cd::Document& d)
                     {
                         layers(d).connections.outputs.insert_or_assign(
                             ChannelSource{ChannelSource::CoreOutput{cd::OutputId::checked("output")}},
                             ids::layers_drums);
                     },
                     move_of(kick_filter), refused(K::shared_channel)});
    // The second source comes from the same instance, so matching by instance alone would miss it;
    // the output id has to be compared too.
    cases.push_back({"the parent's channel also takes another output of the same instance",
                     [](cd::Document& d)
                     {
                         kick(d).mixer.push_channel(kick_aux, mixer::MixerChannel{{}, "Aux", mono});
                         kick(d).mixer.mark_output(kick_aux);
                         layers(d).connections.outputs.insert_or_assign(output_of(ids::kick_layer, kick_aux),
                                                                        ids::layers_drums);
                     },
                     move_of(kick_filter), refused(K::shared_channel)});
    // Which clip the source plays can't be told when the parent has no entry for its instance. The
    // answer is then the missing instance, not shared_channel.
    cases.push_back({"the parent's channel takes a route from an instance the parent lacks",
                     [](cd::Document& d) {
                         layers(d).connections.outputs.insert_or_assign(output_of(stranger, ids::kick_out),
                                                                        ids::layers_drums);
                     },
                     move_of(kick_filter), MutationError{MutationError::UnknownInstance{stranger}}});
    // A send is another way for signal to reach the parent's channel, and it doesn't show up among
    // the clip's output routes, so it needs a check of its own.
    cases.push_back({"another channel of the parent sends into the parent's channel",
                     [](cd::Document& d)
                     {
                         layers(d).mixer.push_channel(
                             layers_extra,
                             mixer::MixerChannel{{send(ids::layers_drums, added_step)}, "Extra", mono});
                     },
                     move_of(kick_filter), refused(K::sent_into)});
    // The kick's own chain is intact here. The synthesiser goes behind the steps of the drums
    // channel, where audio arrives, and the refusal kind says that the parent's side is at fault.
    cases.push_back({"the parent's channel breaks its chain",
                     [](cd::Document& d)
                     { drums(d).steps.push_back(device(DeviceKind::subtractive, added_step)); },
                     move_of(kick_filter), refused(K::parent_channel_type_error)});
    // Gain, filter and delay then work in stereo and end in a mono channel. The move adds an upmix
    // from mono to stereo, but it has no counterpart for the other direction.
    cases.push_back({"stereo output into a mono parent channel",
                     [](cd::Document& d) { kick_out(d).input_type = stereo; }, move_of(kick_filter),
                     refused(K::incompatible_parent_channel)});
    cases.push_back({"audio output into a notes parent channel",
                     [](cd::Document& d)
                     {
                         // The drums channel's steps are replaced along with its input type. A
                         // synthesiser makes a valid chain on notes, so the refusal comes from
                         // audio meeting a notes channel and not from a broken parent chain.
                         drums(d).input_type = notes;
                         drums(d).steps = {device(DeviceKind::subtractive, added_step)};
                     },
                     move_of(kick_filter), refused(K::incompatible_parent_channel)});
    // A file can hold a route into a channel its clip lacks; the move refuses it instead of stopping.
    cases.push_back({"the route targets a channel the parent lacks",
                     [](cd::Document& d)
                     {
                         // The key is the kick's existing route, so insert_or_assign redirects it
                         // instead of adding a second one. The output still has a single
                         // destination, and that destination doesn't exist.
                         layers(d).connections.outputs.insert_or_assign(
                             output_of(ids::kick_layer, ids::kick_out), missing_channel);
                     },
                     move_of(kick_filter), MutationError{MutationError::UnknownChannel{missing_channel}}});
    // Two reasons at once: the earlier one in the order of the checks is given.
    cases.push_back({"a channel that is no output, though its routing is fine",
                     [](cd::Document& d)
                     {
                         // Unlike the earlier row with an auxiliary channel, this one leaves out
                         // mark_output. The channel has a valid route into Extra, so the missing
                         // mark is what causes the refusal.
                         kick(d).mixer.push_channel(
                             kick_aux,
                             mixer::MixerChannel{{device(DeviceKind::gain, aux_gain)}, "Aux", mono});
                         layers(d).mixer.push_channel(layers_extra, mixer::MixerChannel{{}, "Extra", mono});
                         layers(d).connections.outputs.insert_or_assign(output_of(ids::kick_layer, kick_aux),
                                                                        layers_extra);
                     },
                     {ids::kick, kick_aux, aux_gain, to_stereo},
                     refused(K::not_on_output)});
    // The helper is captured by copy because the rows are returned and run after this function's
    // locals are gone.
    cases.push_back({"a send after the device on a public clip",
                     [send_at_end](cd::Document& d)
                     {
                         send_at_end(d);
                         kick(d).is_public = true;
                     },
                     move_of(kick_filter), refused(K::send_after)});
    // Pins the order of two checks: being public is looked at before routing, so the answer is
    // public_clip although not_routed would apply as well.
    cases.push_back({"a public clip whose output nobody routes",
                     [](cd::Document& d)
                     {
                         kick(d).is_public = true;
                         layers(d).connections.outputs.erase(output_of(ids::kick_layer, ids::kick_out));
                     },
                     move_of(kick_filter), refused(K::public_clip)});
    return cases;
}

TEST(MoveToParent, RefusesWithTheFirstReasonItFinds)
{
    // The document is built anew for each row, so changes don't add up. A plan that unexpectedly
    // succeeds ends the whole test at the ASSERT, and the trace names the row it stopped at.
    for (const RefusalCase& row : refusal_cases())
    {
        SCOPED_TRACE(row.name);
        cd::Document document = move_document();
        row.change(document);
        auto plan = plan_on(std::move(document), row.mutation);
        ASSERT_FALSE(plan.ok());
        EXPECT_EQ(plan.error(), row.expected) << plan.error().user_message();
    }
}

TEST(MoveToParent, RefusesAnOutputRoutedIntoItsOwnClip)
{
    cd::Document document = move_document();
    add_self_player(document);
    // The document is copied into the call because it is changed and planned on again below.
    auto plan = plan_on(document, pm::MixerMoveToParent{echo, echo_out, echo_gain, to_stereo});
    ASSERT_FALSE(plan.ok());
    EXPECT_EQ(plan.error(), refused(MoveToParentRefusalKind::routed_into_itself));

    // A second route of the same output elsewhere makes the routing ambiguous first.
    layers(document).mixer.push_channel(layers_extra, mixer::MixerChannel{{}, "Extra", mono});
    // The instance entry has to say that it plays Echo: a route from an instance without an entry
    // isn't taken as a route of Echo's output. Echo's output now goes to its own "In" and to Extra
    // in Layers.
    layers(document).instances.emplace(stranger, cd::clip::ClipInstance{echo, {}, {}});
    layers(document).connections.outputs.insert_or_assign(output_of(stranger, echo_out), layers_extra);
    plan = plan_on(document, pm::MixerMoveToParent{echo, echo_out, echo_gain, to_stereo});
    ASSERT_FALSE(plan.ok());
    EXPECT_EQ(plan.error(), refused(MoveToParentRefusalKind::routed_to_several_channels));
}

TEST(MoveToParent, CountsDistinctDrivenParametersOfTheMovingSteps)
{
    // Each row wires parameters inside the kick, then checks both the count and the message.
    // Counts of 1 and 2 cover the singular and the plural wording.
    struct Case
    {
        const char* name;
        std::function<void(cd::clip::Clip&)> wire;
        std::uint64_t count;
        const char* text;
    };
    const auto lfo = cd::Source::modulator(kick_lfo);
    const auto level = cd::Source::input(ids::kick_level);
    const std::vector<Case> cases{
        {"a parameter driven by a modulator and based on an input",
         [&](cd::clip::Clip& clip)
         {
             drive(clip, param(ids::kick_out, kick_filter, "cutoff"), lfo);
             clip.set_modulation_base(param(ids::kick_out, kick_filter, "cutoff"), level);
         },
         1,
         "A parameter that would move is driven from inside this clip, which the parent can't reach. "
         "Disconnect "
         "it first."},
        {"two parameters, one of them only based; the staying gain's is not counted",
         [&](cd::clip::Clip& clip)
         {
             // The cutoff gets two sources but counts once, the delay's mix counts through its
             // base alone, and the gain stays behind, so four connections come to 2.
             drive(clip, param(ids::kick_out, kick_filter, "cutoff"), lfo);
             drive(clip, param(ids::kick_out, kick_filter, "cutoff"), level);
             clip.set_modulation_base(param(ids::kick_out, kick_delay, "mix"), level);
             drive(clip, param(ids::kick_out, ids::kick_gain, "gain"), lfo);
         },
         2,
         "2 parameters that would move are driven from inside this clip, which the parent can't reach. "
         "Disconnect them first."},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        cd::Document document = move_document();
        // The modulator goes in before the row's wiring, so it exists when a connection names it
        // as a source.
        kick(document).modulators.insert_modulator_at(kick_lfo, corvane_test::lfo(1.0f, false, "Pulse"), 0);
        row.wire(kick(document));
        auto plan = plan_on(std::move(document), move_of(kick_filter));
        ASSERT_FALSE(plan.ok());
        EXPECT_EQ(
            plan.error(),
            (MutationError{MutationError::MoveToParent{MoveToParentRefusal::driven_params(row.count)}}));
        EXPECT_EQ(plan.error().user_message(), row.text);
    }

    // Only the staying gain is driven: nothing that moves is.
    cd::Document document = move_document();
    kick(document).modulators.insert_modulator_at(kick_lfo, corvane_test::lfo(1.0f, false, "Pulse"), 0);
    drive(kick(document), param(ids::kick_out, ids::kick_gain, "gain"), lfo);
    EXPECT_TRUE(plan_on(std::move(document), move_of(kick_filter)).ok());
}

TEST(MoveToParent, PassesBypassedPositionDevicesAndSeveralInstancesIntoOneChannel)
{
    struct Case
    {
        const char* name;
        std::function<void(cd::Document&)> change;
    };
    const std::vector<Case> cases{
        {"a bypassed chorus, flanger and tremolo",
         [](cd::Document& d)
         {
             // Adding the kind's numeric value to 0xc0 gives each of the three devices its own
             // step id, beyond the range of the constants at the top.
             for (DeviceKind kind : {DeviceKind::chorus, DeviceKind::flanger, DeviceKind::tremolo})
                 kick_out(d).steps.push_back(
                     device(kind, ids::id<cd::StepId>(0xc0 + static_cast<std::uint64_t>(kind)), true));
         }},
        {"two instances of the kick feeding one channel of the only parent",
         [](cd::Document& d)
         {
             // Without this removal Layers would still take the output and the plan would be
             // refused as routed to several channels. With Twin as the single parent, its two
             // routes carry the same output of the same clip into one channel, which doesn't count
             // as sharing it.
             layers(d).connections.outputs.erase(output_of(ids::kick_layer, ids::kick_out));
             add_kick_player(d, {twin_a, twin_b});
         }},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        cd::Document document = move_document();
        row.change(document);
        auto plan = plan_on(document, move_of(kick_filter));
        ASSERT_TRUE(plan.ok()) << plan.error().user_message();
        planning_fixture::expect_applies_and_undoes(std::move(document), std::move(*plan));
    }
}

// A row gives the move and its outcome twice over: as the positions and flags from which the
// expected edits are built, and as the step ids that must stand in both channels once the plan is
// applied.
struct MoveCase
{
    const char* name;
    std::function<void(cd::Document&)> change;
    cd::StepId moved;
    // The moved step's position in the child's channel.
    std::size_t first;
    // The steps expected in the child's channel after the move, and those of the parent's channel.
    std::vector<cd::StepId> child_after;
    std::vector<cd::StepId> parent_after;
    // The parent channel's type after the move, when it changes.
    std::optional<ChannelType> retyped;
    // True when a to_stereo step must follow the moved ones, so that the parent's own steps still
    // get stereo.
    bool upmix;
};

std::vector<cd::StepId> step_ids(const mixer::MixerChannel& channel)
{
    std::vector<cd::StepId> out;
    for (const mixer::Step& step : channel.steps)
        out.push_back(step.id);
    return out;
}

// Gives null when no step has the id. The pointer leads into the channel's own list and holds as
// long as those steps aren't changed.
const mixer::Step* step_in(const mixer::MixerChannel& channel, const cd::StepId& id)
{
    for (const mixer::Step& step : channel.steps)
        if (step.id == id)
            return &step;
    return nullptr;
}

TEST(MoveToParent, PlansRemovalsRetypingInsertionsAndUpmix)
{
    const std::vector<MoveCase> cases{
        {"mono into mono: neither retyped nor upmixed",
         [](cd::Document&) {},
         kick_filter,
         1,
         {ids::kick_gain},
         {kick_filter, kick_delay, ids::layers_drums_gain, ids::layers_send},
         std::nullopt,
         false},
        {"mono into stereo: the parent channel takes mono, then an upmix",
         [](cd::Document& d) { drums(d).input_type = stereo; },
         kick_filter,
         1,
         {ids::kick_gain},
         {kick_filter, kick_delay, to_stereo, ids::layers_drums_gain, ids::layers_send},
         mono,
         true},
        {"the whole channel, a synthesiser first, into mono: the parent channel takes notes",
         [](cd::Document& d)
         {
             // The input becomes notes so that the synthesiser at index 0 starts a valid chain.
             // Moving from index 0 takes all four steps: the kick's channel is left empty, and the
             // parent channel must now accept notes.
             kick_out(d).input_type = notes;
             kick_out(d).steps.insert(kick_out(d).steps.begin(), device(DeviceKind::subtractive, added_step));
         },
         added_step,
         0,
         {},
         {added_step, ids::kick_gain, kick_filter, kick_delay, ids::layers_drums_gain, ids::layers_send},
         notes,
         false},
    };
    for (const MoveCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        cd::Document document = move_document();
        row.change(document);
        // Both channels are copied as they stand before the move; the expected edits and the later
        // comparisons are built from these copies.
        const mixer::MixerChannel child_before = kick_out(document);
        const mixer::MixerChannel parent_before = drums(document);

        auto plan = plan_on(document, move_of(row.moved));
        ASSERT_TRUE(plan.ok()) << plan.error().user_message();
        EXPECT_EQ(planning_fixture::label_of(*plan), "Move Device to Parent");

        std::vector<edits::DocumentEdit> expected;
        const std::size_t first = row.first;
        // The order of the edits is part of the expectation: removals from the child, the retyping
        // if there is one, insertions into the parent, and the upmix last. With first at 1 and
        // three steps, the steps at 1 and 2 are inserted at 0 and 1, and an upmix goes to 3 - 1 =
        // 2, just ahead of the parent's own steps.
        for (std::size_t k = first; k < child_before.steps.size(); ++k)
            expected.push_back(
                on(ids::kick, MixerEdit{MixerEdit::RemoveStep{ids::kick_out, child_before.steps[k].id}}));
        if (row.retyped)
            expected.push_back(
                on(ids::layers, MixerEdit{MixerEdit::SetChannelDataType{ids::layers_drums, *row.retyped}}));
        for (std::size_t k = first; k < child_before.steps.size(); ++k)
            expected.push_back(
                on(ids::layers, MixerEdit{MixerEdit::InsertDevice{ids::layers_drums, child_before.steps[k].id,
                                                                  k - first, child_before.steps[k]}}));
        if (row.upmix)
            expected.push_back(on(
                ids::layers, MixerEdit{MixerEdit::InsertDevice{ids::layers_drums, to_stereo,
                                                               child_before.steps.size() - first,
                                                               device(DeviceKind::to_stereo, to_stereo)}}));
        EXPECT_EQ(*plan, planning_fixture::group("Move Device to Parent", std::move(expected)));

        cd::Document moved = document;
        // Applying consumes a plan, so a second one is made from the same unchanged document. The
        // first is kept for the check of applying and undoing at the end.
        auto again = plan_on(document, move_of(row.moved));
        ASSERT_TRUE(again.ok());
        ASSERT_EQ(planning_fixture::apply_plan(moved, std::move(*again)).refusal, std::nullopt);
        EXPECT_EQ(step_ids(kick_out(moved)), row.child_after);
        EXPECT_EQ(step_ids(drums(moved)), row.parent_after);
        EXPECT_EQ(drums(moved).input_type, row.retyped.value_or(parent_before.input_type));
        // The moved steps arrive unchanged, and the parent's channel passes the same signal on.
        for (std::size_t k = first; k < child_before.steps.size(); ++k)
            EXPECT_EQ(*step_in(drums(moved), child_before.steps[k].id), child_before.steps[k]);
        EXPECT_TRUE(
            backend::planner::channel_type_findings(drums(moved).input_type, drums(moved).steps).empty());
        EXPECT_EQ(drums(moved).output_type(), parent_before.output_type());
        // The parent's own steps still receive what they received before.
        ChannelType reaching_own = drums(moved).input_type;
        // The size difference is the number of steps put in front of the parent's own. In the
        // stereo row that is 5 - 2 = 3: mono passes the filter and the delay as mono, and
        // to_stereo turns it into the stereo that the parent's gain received before.
        for (std::size_t k = 0; k < drums(moved).steps.size() - parent_before.steps.size(); ++k)
            reaching_own = drums(moved).steps[k].output_type(reaching_own);
        EXPECT_EQ(reaching_own, parent_before.input_type);

        planning_fixture::expect_applies_and_undoes(document, std::move(*plan));
    }
}

TEST(MoveToParent, AnUpmixIdAlreadyInTheParentChannelChangesNothing)
{
    cd::Document document = move_document();
    // A stereo parent channel forces the upmix; into a mono one the clashing id would go unused
    // and the plan would apply.
    drums(document).input_type = stereo;
    const std::string before = document_edit_fixture::stored_text(document);
    auto plan = plan_on(document,
                        pm::MixerMoveToParent{ids::kick, ids::kick_out, kick_filter, ids::layers_drums_gain});
    // Planning itself succeeds: the clash with the parent's gain shows up when the plan is
    // applied. The upmix is the last edit of its group, so the removals, the retyping and the
    // insertions ahead of it must all be taken back for the stored text to match.
    ASSERT_TRUE(plan.ok()) << plan.error().user_message();
    const auto applied = planning_fixture::apply_plan(document, std::move(*plan));
    ASSERT_TRUE(applied.refusal.has_value());
    EXPECT_EQ(applied.refusal->kind(), edits::EditErrorKind::step_already_exists);
    EXPECT_EQ(document_edit_fixture::stored_text(document), before);
}

TEST(FindParentRouting, WalksEveryClipInIdOrder)
{
    const cd::OutputId kick_output = cd::clip::core::output_id_of(ids::kick_out);
    cd::Document document = move_document();
    auto found = backend::planner::find_parent_routing(document, ids::kick, kick_output);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found->id, ids::layers);
    // The result points at the clip inside the document and not at a copy, so it may be used only
    // as long as the document lives and keeps that clip.
    EXPECT_EQ(found->clip, document.clip(ids::layers));
    EXPECT_EQ(found->channel, ids::layers_drums);

    // Another output of the kick, or the output of another clip, is not routed.
    EXPECT_EQ(backend::planner::find_parent_routing(document, ids::kick,
                                                    cd::clip::core::output_id_of(ids::lead_out))
                  .error(),
              MoveToParentRefusal{MoveToParentRefusalKind::not_routed});
    // The clip and the output id have to match together: the kick's output id is routed, but from
    // an instance that plays the kick and not the lead.
    EXPECT_EQ(backend::planner::find_parent_routing(document, ids::lead, kick_output).error(),
              MoveToParentRefusal{MoveToParentRefusalKind::not_routed});

    // An instance of another clip routing an output of the same name is not the kick's.
    const ChannelSource foreign = output_of(ids::lead_layer, ids::kick_out);
    // The output id matches here, but the instance plays the lead. The instance's clip has to be
    // looked up as well, since output ids alone don't tell clips apart.
    EXPECT_FALSE(backend::planner::routes_child_output(layers(document), foreign, ids::kick, kick_output));
    EXPECT_TRUE(backend::planner::routes_child_output(
        layers(document), output_of(ids::kick_layer, ids::kick_out), ids::kick, kick_output));
    // For an instance the clip lacks, this function just answers no. Planning a move reports the
    // same kind of route as an unknown instance when it ends in the parent's channel.
    EXPECT_FALSE(backend::planner::routes_child_output(layers(document), output_of(stranger, ids::kick_out),
                                                       ids::kick, kick_output));
}

} // namespace planner_move_to_parent_test
