// The reference collectors, row by removed part on the planning fixture: the edits in order, the part then
// removed with nothing left naming it, and the undo restoring the saved form; the copy of an instance's
// connections applied to a new layer.

#include "backend/src/planner/references.h"

#include "backend/tests/planner/planning_fixture.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "base/src/overloaded.h"
#include "corvane/src/document/clip/core/choice/choice_core.h"
#include "corvane/src/document/clip/core/stack/stack_core.h"
#include "corvane/src/document/diagnostic.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace planner_references_test
{

namespace cd = corvane::document;
namespace edits = backend::workspace::project::document;
namespace fixture_ids = document_edit_fixture::ids;
namespace core_ids = core_edit_fixture::ids;
namespace ids = planning_fixture::ids;
using backend::planner::collect_reference_edits;
using backend::planner::copy_instance_connections;
using backend::planner::ReferenceTarget;
using backend::workspace::project::PlannedEdit;
using cd::InputPath;
using cd::Source;
using cd::clip::mixer::ChannelSource;
using edits::ClipEdit;
using edits::DocumentEdit;
using edits::MixerEdit;
using T = ReferenceTarget;

using planning_fixture::list;
using planning_fixture::on;

// Returns the bare edit value, because on() adds the clip id and the wrapping that make it a
// document edit.
ClipEdit::Value disconnect(const InputPath& target, Source source)
{
    return ClipEdit::DisconnectSource{target, source};
}

ClipEdit::Value clear_base(const InputPath& target)
{
    return ClipEdit::ClearInputBase{target};
}

// Edits are move-only, so lists of them are built rather than brace-initialised.
ChannelSource layer_output(cd::InstanceId layer, cd::ChannelId channel)
{
    // The fixture's function of the same name is local to its own source file, so the tests build
    // the key again here.
    return ChannelSource{ChannelSource::InstanceOutput{layer, cd::OutputId::checked(channel.to_string())}};
}

const Source lfo = Source::modulator(fixture_ids::lead_lfo);
const Source random_modulator = Source::modulator(fixture_ids::layers_random);
const Source mix = Source::input(fixture_ids::layers_mix);
const Source sway = Source::modulator(ids::dice_sway);

// One removed part and what its removal must produce. The same row drives the comparison, the
// applied group and the undo, so a new kind of reference needs only a row here and a matching link
// in the fixture.
struct Case
{
    const char* name;
    // Used both to look the clip up and to address the edits, so it has to be the clip that holds
    // the references, not the child clip an instance plays.
    cd::ClipId clip;
    ReferenceTarget target;
    // Compared as a whole list, so the order counts as much as the content.
    std::vector<DocumentEdit> expected;
    // The edit that removes the part once the references are gone; none for a core input, which leaves with
    // its core's change.
    std::optional<ClipEdit::Value> removal;
};

// Across the rows the expected order is the same: sources are disconnected first, then bases
// cleared, then channel routes dropped, then sends removed. A collector that finds the same
// references in another order fails.
std::vector<Case> cases()
{
    using planning_fixture::bus_gain_target;
    using planning_fixture::dice_b_cutoff_target;
    using planning_fixture::dice_b_weight_target;
    using planning_fixture::lead_cutoff_param_target;
    using planning_fixture::lead_layer_enabled_target;
    using planning_fixture::lead_resonance_param_target;
    const cd::ClipId lead = fixture_ids::lead;
    const cd::ClipId layers = fixture_ids::layers;
    const InputPath lead_gain = document_edit_fixture::lead_gain_target();
    const InputPath lead_layer_cutoff = document_edit_fixture::lead_layer_cutoff_target();
    std::vector<Case> rows;
    // The cutoff is listed before the gain although planning_document connects it later, so the
    // list follows the targets and not the time of connection. The base comes last even though it
    // sits on the same filter as the cutoff.
    rows.push_back(
        Case{"a modulator driving two parameters and the base of a third",
             lead,
             {T::Modulator{fixture_ids::lead_lfo}},
             list(on(lead, disconnect(lead_cutoff_param_target(), lfo)), on(lead, disconnect(lead_gain, lfo)),
                  on(lead, clear_base(lead_resonance_param_target()))),
             edits::ModulatorEdit{edits::ModulatorEdit::Remove{fixture_ids::lead_lfo}}});
    // Covers four ways to refer to a channel in one row. The bus's own steps get no edit, because
    // they leave with the channel; only the send that Drums holds has to be removed separately.
    rows.push_back(
        Case{"a channel with a driven parameter, fed by a route and sent into",
             layers,
             {T::Channel{ids::layers_bus}},
             list(on(layers, disconnect(bus_gain_target(), random_modulator)),
                  on(layers, clear_base(bus_gain_target())),
                  on(layers,
                     ClipEdit::DisconnectChannel{layer_output(fixture_ids::lead_layer, fixture_ids::lead_out),
                                                 ids::layers_bus}),
                  on(layers,
                     MixerEdit{MixerEdit::RemoveStep{fixture_ids::layers_drums, ids::layers_drums_to_bus}})),
             MixerEdit{MixerEdit::RemoveChannel{ids::layers_bus}}});
    // Both sources of the one target are listed, the LFO before the clip input. The LFO also
    // drives the filter's cutoff in the same channel, and that connection must stay, which tells a
    // step's match from a channel's match.
    rows.push_back(Case{"a step whose parameter two sources drive; the other steps' targets stay",
                        lead,
                        {T::Step{fixture_ids::lead_out, fixture_ids::lead_gain}},
                        list(on(lead, disconnect(lead_gain, lfo)),
                             on(lead, disconnect(lead_gain, Source::input(fixture_ids::lead_cutoff)))),
                        MixerEdit{MixerEdit::RemoveStep{fixture_ids::lead_out, fixture_ids::lead_gain}}});
    // A layer is named in three places: a core input of the stack whose id comes from the layer,
    // the layer's own inputs, and its output. The enable input is easy to miss, since its target
    // does not carry the instance as a field of its own.
    rows.push_back(
        Case{"a stack layer: its enable input, its inputs and its output's route",
             layers,
             {T::Instance{fixture_ids::lead_layer}},
             list(on(layers, disconnect(lead_layer_enabled_target(), Source::input(ids::layers_solo))),
                  on(layers, disconnect(lead_layer_cutoff, mix)),
                  on(layers,
                     ClipEdit::DisconnectChannel{layer_output(fixture_ids::lead_layer, fixture_ids::lead_out),
                                                 ids::layers_bus})),
             edits::StackEdit{edits::StackEdit::RemoveLayer{fixture_ids::lead_layer}}});
    // The weight belongs to the choice's core and the cutoff to the option, so removing one option
    // touches both kinds of target. One has a source and the other a base, giving one edit each.
    rows.push_back(Case{"a random choice's option: its weight input and its input's base",
                        core_ids::dice,
                        {T::Instance{core_ids::dice_b}},
                        list(on(core_ids::dice, disconnect(dice_b_weight_target(), sway)),
                             on(core_ids::dice, clear_base(dice_b_cutoff_target()))),
                        edits::ChoiceEdit{edits::ChoiceEdit::RemoveOption{core_ids::dice_b}}});
    // Here the part is the origin of the references and not their target. The bus gain keeps its
    // random modulator, because only the base came from this input.
    rows.push_back(
        Case{"a clip input serving as a source and as a base",
             layers,
             {T::ClipInput{fixture_ids::layers_mix}},
             list(on(layers, disconnect(lead_layer_cutoff, mix)), on(layers, clear_base(bus_gain_target()))),
             edits::InputEdit{edits::InputEdit::Remove{fixture_ids::layers_mix}}});
    // There is no removal to append, so the group holds the single base clearing, and the search
    // for the part's name is skipped: the core still has the input after the edit.
    rows.push_back(Case{"a core input with a base",
                        lead,
                        {T::CoreInput{cd::CoreInputId::checked("bpm")}},
                        list(on(lead, clear_base(document_edit_fixture::lead_bpm_target()))),
                        std::nullopt});
    // An empty collection is a valid answer. The group then holds the removal alone, which still
    // changes the saved form and has an undo.
    rows.push_back(Case{"a clip input nothing refers to",
                        lead,
                        {T::ClipInput{fixture_ids::lead_gate}},
                        list(),
                        edits::InputEdit{edits::InputEdit::Remove{fixture_ids::lead_gate}}});
    return rows;
}

// Whether the saved clip still names the part: its id's text, or for a core input its name in quotes.
bool saved_form_names(const cd::Document& document, const ReferenceTarget& target)
{
    // The search runs over the whole saved document and not just the row's clip, so a leftover in
    // another clip would count too.
    const std::string text = document_edit_fixture::stored_text(document);
    // One lambda for each kind of part; a kind added to the target's variant without a lambda here
    // does not compile.
    const std::string name = std::visit(
        base::Overloaded{
            [](const T::Channel& part) { return part.channel.to_string(); },
            [](const T::Step& part) { return part.step.to_string(); },
            [](const T::ClipInput& part) { return part.input.to_string(); },
            [](const T::Modulator& part) { return part.modulator.to_string(); },
            [](const T::Instance& part) { return part.instance.to_string(); },
            [](const T::CoreInput& part) { return "\"" + part.input.to_string() + "\""; },
        },
        target.value);
    return text.find(name) != std::string::npos;
}

// Checks each row twice over: the list against the expected edits, then the effect of applying it.
// The second half would catch an expected list that is itself incomplete.
TEST(CollectReferenceEdits, DropsEveryReferenceBeforeTheRemoval)
{
    const cd::Document fixture = planning_fixture::planning_document();
    // Establishes that the fixture has no diagnostics, so one found after a row's edits must come
    // from those edits.
    ASSERT_EQ(fixture.validate(nullptr), std::vector<cd::Diagnostic>{});
    for (const Case& row : cases())
    {
        SCOPED_TRACE(row.name);
        const std::vector<DocumentEdit> collected =
            collect_reference_edits(*fixture.clip(row.clip), row.clip, row.target);
        EXPECT_EQ(collected, row.expected);

        // Collected a second time because the removal is appended to this list and its edits are
        // moved into the plan, while the first list is kept for the comparison.
        std::vector<DocumentEdit> group =
            collect_reference_edits(*fixture.clip(row.clip), row.clip, row.target);
        if (row.removal)
            group.push_back(on(row.clip, *row.removal));
        // Each row works on its own copy, so no row sees what an earlier one changed.
        cd::Document document = fixture;
        const std::string before = document_edit_fixture::stored_text(document);
        planning_fixture::AppliedPlan run = planning_fixture::apply_plan(
            document, PlannedEdit{PlannedEdit::Group{"Remove", std::move(group)}});
        // A refusal here ends the whole test, so the rows after it do not run.
        ASSERT_FALSE(run.refusal.has_value()) << run.refusal->message();
        // Running the collector on the result must find nothing. The clip is looked up again in
        // the changed document, as the fixture's clip still has its references.
        EXPECT_EQ(collect_reference_edits(*document.clip(row.clip), row.clip, row.target),
                  std::vector<DocumentEdit>{});
        if (row.removal)
        {
            // The text search does not depend on the collector, so it also finds a reference of a
            // kind the collector does not know about.
            EXPECT_FALSE(saved_form_names(document, row.target));
        }
        // Nothing left dangling.
        EXPECT_EQ(document.validate(nullptr), std::vector<cd::Diagnostic>{});

        // The undo covers the whole group, so the part comes back together with its references.
        planning_fixture::undo_plan(document, std::move(run.undo));
        EXPECT_EQ(document_edit_fixture::stored_text(document), before);
    }
}

// Shows that dropping the references and removing the part stand or fall together.
TEST(CollectReferenceEdits, AGroupRefusedWhileAppliedChangesNothing)
{
    // Main is still an output, so its removal is refused after its references were dropped.
    cd::Document document = planning_fixture::planning_document();
    const std::string before = document_edit_fixture::stored_text(document);
    const cd::clip::Clip& layers = *document.clip(fixture_ids::layers);
    std::vector<DocumentEdit> group =
        collect_reference_edits(layers, fixture_ids::layers, T{T::Channel{fixture_ids::layers_main}});
    // If nothing were collected, the refused removal would be the first edit and the test would
    // pass without any rollback taking place.
    ASSERT_FALSE(group.empty());
    // Placed last on purpose: by then the reference edits have been applied and have to be taken
    // back.
    group.push_back(on(fixture_ids::layers, MixerEdit{MixerEdit::RemoveChannel{fixture_ids::layers_main}}));

    planning_fixture::AppliedPlan run = planning_fixture::apply_plan(
        document, PlannedEdit{PlannedEdit::Group{"Remove Channel", std::move(group)}});
    ASSERT_TRUE(run.refusal.has_value());
    EXPECT_EQ(run.refusal->message(), "Channel is still an output: " + fixture_ids::layers_main.to_string());
    // The inverses were used up by the rollback, so there must be nothing left for a caller to
    // undo.
    EXPECT_TRUE(run.undo.empty());
    // Equal text shows that the dropped references are back, in the form they had before.
    EXPECT_EQ(document_edit_fixture::stored_text(document), before);
}

// The overloads that take a list must give the same edits as one call per part, joined in the
// order of the list.
TEST(CollectReferenceEdits, ListsConcatenateInListOrder)
{
    const cd::Document fixture = planning_fixture::planning_document();
    const cd::clip::Clip& layers = *fixture.clip(fixture_ids::layers);
    const std::vector<cd::InstanceId> instances = {fixture_ids::lead_layer, fixture_ids::kick_layer};
    // The expected value comes from the single-part overload, whose own results the row test above
    // checks.
    std::vector<DocumentEdit> expected =
        collect_reference_edits(layers, fixture_ids::layers, T{T::Instance{fixture_ids::lead_layer}});
    std::vector<DocumentEdit> kick =
        collect_reference_edits(layers, fixture_ids::layers, T{T::Instance{fixture_ids::kick_layer}});
    // With an empty second part the joined list would equal the first alone, and the order would
    // go untested.
    ASSERT_FALSE(kick.empty());
    expected.insert(expected.end(), std::make_move_iterator(kick.begin()),
                    std::make_move_iterator(kick.end()));
    EXPECT_EQ(collect_reference_edits(layers, fixture_ids::layers, instances), expected);

    const cd::clip::Clip& dice = *fixture.clip(core_ids::dice);
    // Only dice_b's weight is driven, so two inputs give one edit: an input without references
    // adds nothing, not even a placeholder.
    const std::vector<cd::CoreInputId> inputs = {
        cd::clip::core::choice::ChoiceCore::weight_input_id(core_ids::dice_a),
        cd::clip::core::choice::ChoiceCore::weight_input_id(core_ids::dice_b)};
    EXPECT_EQ(collect_reference_edits(dice, core_ids::dice, inputs),
              list(on(core_ids::dice, disconnect(planning_fixture::dice_b_weight_target(), sway))));
}

TEST(CopyInstanceConnections, GivesTheCopyBasesThenSourcesThenRoutes)
{
    cd::Document document = planning_fixture::planning_document();
    cd::clip::Clip& layers = *document.clip(fixture_ids::layers);
    const InputPath cutoff = document_edit_fixture::lead_layer_cutoff_target();
    const InputPath tempo{
        InputPath::InstanceContext{fixture_ids::lead_layer, cd::clip::context::ContextKind::tempo}};
    const cd::clip::modulation::ModulationMapping quarter{
        cd::clip::modulation::ModulationMapping::Number{0.25f}};
    // The fixture already has the mix input at index 0, so index 1 puts the random modulator after
    // it. Two sources are needed to show that the copy keeps their order.
    ASSERT_FALSE(layers.connect_modulation_source(cutoff, 1, {random_modulator, quarter}).has_value());
    layers.set_modulation_base(cutoff, random_modulator);
    // Adds a base on a context target, so that the copy is checked for the layer's context as well
    // as for its clip inputs.
    layers.set_modulation_base(tempo, Source::context(cd::clip::context::ContextKind::tempo));

    // No layer has this id yet. The connections are planned from the source layer alone, so the
    // copy need not exist at that point.
    const cd::InstanceId copy = document_edit_fixture::ids::id<cd::InstanceId>(0x99);
    const InputPath copy_cutoff{InputPath::InstanceInput{copy, fixture_ids::lead_cutoff}};
    const InputPath copy_tempo{InputPath::InstanceContext{copy, cd::clip::context::ContextKind::tempo}};
    const cd::ClipId clip = fixture_ids::layers;
    // The mappings 1.0 and 0.25 and the sources themselves carry over; only the instance in each
    // target changes. The route leads to the same bus. The solo connection on the source layer's
    // enable input is not in the list, as that target belongs to the stack's core.
    const std::vector<DocumentEdit> expected = list(
        on(clip, ClipEdit::SetInputBase{copy_cutoff, random_modulator}),
        on(clip, ClipEdit::SetInputBase{copy_tempo, Source::context(cd::clip::context::ContextKind::tempo)}),
        on(clip,
           ClipEdit::ConnectSource{
               copy_cutoff, mix, {cd::clip::modulation::ModulationMapping::Number{1.0f}}, std::nullopt}),
        on(clip, ClipEdit::ConnectSource{copy_cutoff, random_modulator, quarter, std::nullopt}),
        on(clip, ClipEdit::ConnectChannel{layer_output(copy, fixture_ids::lead_out), ids::layers_bus}));
    std::vector<DocumentEdit> copied = copy_instance_connections(layers, clip, fixture_ids::lead_layer, copy);
    EXPECT_EQ(copied, expected);

    // As a copy is planned: the new layer first, then its connections.
    std::vector<DocumentEdit> group =
        list(on(clip, edits::StackEdit{edits::StackEdit::InsertLayer{
                          copy, 2, layers.instances.at(fixture_ids::lead_layer), std::nullopt}}));
    // The copied edits are moved out here, which is why they are compared before this line.
    group.insert(group.end(), std::make_move_iterator(copied.begin()), std::make_move_iterator(copied.end()));
    // Undoing the group has to remove the connections before the layer, which the reversed order
    // of the inverses provides.
    planning_fixture::expect_applies_and_undoes(
        document, PlannedEdit{PlannedEdit::Group{"Copy Item", std::move(group)}});
}

// The first option has no connection of its own; the fixture wires only dice_b. The result has to
// be empty although the same clip holds references to another option.
TEST(CopyInstanceConnections, AnInstanceWithoutConnectionsGivesNothing)
{
    const cd::Document document = planning_fixture::planning_document();
    const cd::clip::Clip& dice = *document.clip(core_ids::dice);
    EXPECT_TRUE(copy_instance_connections(dice, core_ids::dice, core_ids::dice_a,
                                          document_edit_fixture::ids::id<cd::InstanceId>(0x99))
                    .empty());
}

} // namespace planner_references_test
