// The input, modulator and modulation arms on the planning fixture: each plan with its edits in order and
// its label, applied and undone; the defaults of new inputs and modulators; and the refusals in the order
// the arms make them.

#include "backend/src/planner/input_arms.h"

#include "backend/src/workspace/project/document/undo_label.h"
#include "backend/tests/planner/planning_fixture.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "corvane/tests/build/support/document_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace planner_input_arms_test
{

namespace cd = corvane::document;
namespace edits = backend::workspace::project::document;
namespace pm = backend::protocol::project_mutation;
namespace wire = backend::protocol::request;
namespace fixture_ids = document_edit_fixture::ids;
namespace core_ids = core_edit_fixture::ids;
using backend::workspace::project::MutationError;
using backend::workspace::project::PlannedEdit;
using cd::InputPath;
using cd::ScalarValue;
using cd::Source;
using cd::clip::inputs::Input;
using cd::clip::inputs::InputSetting;
using cd::clip::inputs::InputSettings;
using cd::clip::modulation::ModulationMapping;
using edits::ClipEdit;
using edits::DocumentEdit;
using edits::InputEdit;
using edits::ModulatorEdit;
using Plan = base::Result<PlannedEdit, MutationError>;
using Planning = std::function<Plan(const backend::planner::PlanInputs&)>;

// Ids the insert mutations bring with them. The expected edits insert under the same ids, so a row
// also shows that the planner keeps the id it was given and draws none of its own.
const cd::ClipInputId new_input = fixture_ids::id<cd::ClipInputId>(0xa0);
const cd::ModulatorId new_modulator = fixture_ids::id<cd::ModulatorId>(0xa1);
// Held by the document from the start, unlike the two ids above: held_inputs puts it on the lead
// so that a removal can be planned for a modulator without references.
const cd::ModulatorId idle_modulator = fixture_ids::id<cd::ModulatorId>(0xa2);
// Ids that must stay out of the planning document. The refusal rows need the look-ups to fail on
// them, and compare the id carried in the error.
const cd::ClipId missing = fixture_ids::id<cd::ClipId>(0x7f);
const cd::ClipInputId missing_input = fixture_ids::id<cd::ClipInputId>(0x7e);
// In the planning document this source drives the lead's cutoff and gain and is the base of its
// resonance, so removing the modulator has three references to clear.
const Source lfo = Source::modulator(fixture_ids::lead_lfo);

using planning_fixture::group;
using planning_fixture::label_of;
using planning_fixture::list;
using planning_fixture::on;
using planning_fixture::one;

// A mapping that is a plain number. Passing infinity or NaN here is how the refusal rows build a
// depth that is not finite.
ModulationMapping depth(float value)
{
    return ModulationMapping{ModulationMapping::Number{value}};
}

// The planning document with the lead's gate named "Gate" and a random modulator on the lead that nothing
// refers to.
planning_fixture::PlanningInputs held_inputs(std::vector<std::uint64_t> seeds = {})
{
    cd::Document document = planning_fixture::planning_document();
    // Goes in at index 1, behind a modulator the lead already has, so the fixture must keep at
    // least one there.
    document.clip(fixture_ids::lead)
        ->modulators.insert_modulator_at(idle_modulator, corvane_test::random_modulator(5, false), 1);
    // The gate needs a name for the row that renames it to an empty one: going from "Gate" to no
    // name is a real change, and the undo has a name to bring back.
    document.clip(fixture_ids::lead)->input_entry(fixture_ids::lead_gate)->name = "Gate";
    return {std::move(document),
            backend::settings::Settings{},
            std::nullopt,
            {},
            planning_fixture::ScriptedDraws{{}, std::move(seeds)}};
}

// Hides the mutation's type behind one function type, so a table can hold rows of different
// mutations. The mutation is captured by value because the temporary built in the row is gone by
// the time the loop runs the plan, and nothing is planned until the loop passes in that row's
// inputs.
template <class Mutation> Planning planning(Mutation mutation)
{
    return [mutation](const backend::planner::PlanInputs& inputs)
    { return backend::planner::plan(mutation, inputs); };
}

// The wire form of the lead's gain, filter cutoff and resonance, and the document's form of its gain.
wire::InputPath wire_param(cd::StepId step, std::string param)
{
    // The parameter is a string of unrestricted length here, while the document's id has a fixed
    // capacity. That gap is what lets the refusal test build a path that cannot be converted.
    return wire::InputPath{wire::input_path::DeviceParam{fixture_ids::lead_out, step, std::move(param)}};
}
const wire::InputPath wire_gain = wire_param(fixture_ids::lead_gain, "gain");
const wire::InputPath wire_cutoff = wire_param(fixture_ids::lead_filter, "cutoff");
const wire::InputPath wire_resonance = wire_param(fixture_ids::lead_filter, "resonance");

// An inserted input starts without a name and with an empty description; only the settings depend
// on the value kind asked for.
Input new_input_of(InputSettings settings)
{
    return Input{std::nullopt, "", std::move(settings)};
}

// One mutation with the complete plan it must give. The name is printed by the trace when a row
// fails.
struct Case
{
    const char* name;
    Planning plan;
    // Built only when the loop reaches the row. The lambdas capture the test's local paths by
    // reference, so the table must not outlive the test body.
    std::function<PlannedEdit()> expected;
    // Checked apart from the plan, because an edit built with `one` is given no label in the
    // table; label_of has to find it from the edit. A group states its label itself, and the two
    // must agree.
    std::string label;
};

TEST(InputArms, PlanEveryMutationAppliedAndUndone)
{
    const cd::ClipId lead = fixture_ids::lead;
    const cd::ClipId layers = fixture_ids::layers;
    // The document's forms of the wire paths above. The mutations name the wire form and the
    // expected edits this one, so each row with a target checks the conversion too.
    const InputPath gain = document_edit_fixture::lead_gain_target();
    const InputPath cutoff = planning_fixture::lead_cutoff_param_target();
    const InputPath resonance = planning_fixture::lead_resonance_param_target();
    // Clearing an instance's context value has no edit of its own: it is planned as
    // ClearInputValue on this path, and the label "Inherit Tempo" comes from the context kind in
    // it.
    const InputPath kick_a_tempo{
        InputPath::InstanceContext{core_ids::kick_a, cd::clip::context::ContextKind::tempo}};
    const Case cases[] = {
        {"insert a bool input: false", planning(pm::InsertInput{lead, new_input, cd::ValueKind::bool_, 0}),
         [&]
         {
             // The mutation carries only a value kind, so the starting settings are the planner's
             // choice. Id and index pass through unchanged.
             return one(on(lead, InputEdit{InputEdit::Insert{new_input_of({InputSettings::Bool{false}}),
                                                             new_input, 0}}));
         },
         "Add Input"},
        {"insert an integer input: 0 in 0 to 10, not bipolar",
         planning(pm::InsertInput{lead, new_input, cd::ValueKind::integer, 2}),
         [&]
         {
             // The numbers are the default, the minimum and the maximum, in that order, followed
             // by the bipolar flag.
             return one(
                 on(lead, InputEdit{InputEdit::Insert{new_input_of({InputSettings::Integer{0, 0, 10, false}}),
                                                      new_input, 2}}));
         },
         "Add Input"},
        {"insert a decimal input: 0.0 in 0.0 to 1.0, not bipolar",
         planning(pm::InsertInput{lead, new_input, cd::ValueKind::decimal, 1}),
         [&]
         {
             return one(on(
                 lead, InputEdit{InputEdit::Insert{
                           new_input_of({InputSettings::Decimal{0.0f, 0.0f, 1.0f, false}}), new_input, 1}}));
         },
         "Add Input"},
        {"remove an input: the sources it drives, then the bases it is, then the input",
         planning(pm::RemoveInput{layers, fixture_ids::layers_mix}),
         [&]
         {
             // The order is part of what is compared. References go before the input they name, so
             // no step leaves the document pointing at an input that is gone. The first edit
             // reaches a parameter inside an instance of the clip, so a search of the clip's own
             // parameters alone would miss it.
             return group(
                 "Remove Input",
                 list(on(layers, ClipEdit::DisconnectSource{document_edit_fixture::lead_layer_cutoff_target(),
                                                            Source::input(fixture_ids::layers_mix)}),
                      on(layers, ClipEdit::ClearInputBase{planning_fixture::bus_gain_target()}),
                      on(layers, InputEdit{InputEdit::Remove{fixture_ids::layers_mix}})));
         },
         "Remove Input"},
        {"remove an input nothing refers to: a group of one",
         planning(pm::RemoveInput{lead, fixture_ids::lead_gate}),
         [&] {
             // Still a group, although it holds a single edit. A plan made with `one` would not
             // match here, so the removal arm must not shortcut the case without references.
             return group("Remove Input",
                          list(on(lead, InputEdit{InputEdit::Remove{fixture_ids::lead_gate}})));
         },
         "Remove Input"},
        {"move an input", planning(pm::MoveInput{lead, fixture_ids::lead_gate, 0}),
         [&] {
             return one(on(lead, InputEdit{InputEdit::Move{fixture_ids::lead_gate, 0}}));
         },
         "Move Input"},
        {"rename an input: trimmed", planning(pm::RenameInput{lead, fixture_ids::lead_cutoff, "\tBright "}),
         [&] {
             // Only the whitespace around the name goes: "\tBright " becomes "Bright".
             return one(on(lead, InputEdit{InputEdit::Rename{fixture_ids::lead_cutoff, "Bright"}}));
         },
         "Rename Input"},
        {"rename an input to an empty name: no name",
         planning(pm::RenameInput{lead, fixture_ids::lead_gate, ""}),
         [&] {
             // An empty name is stored as no name at all and not as an empty string, so there is
             // one way to be unnamed.
             return one(on(lead, InputEdit{InputEdit::Rename{fixture_ids::lead_gate, std::nullopt}}));
         },
         "Rename Input"},
        {"describe an input: trimmed",
         planning(pm::SetInputDescription{lead, fixture_ids::lead_cutoff, " How bright \n"}),
         [&] {
             // Trimmed at both ends, with the space between the words kept.
             return one(
                 on(lead, InputEdit{InputEdit::SetDescription{fixture_ids::lead_cutoff, "How bright"}}));
         },
         "Edit Input Description"},
        {"a setting merged into the input's settings, the default clamped into the range",
         planning(pm::SetInputSetting{lead, fixture_ids::lead_cutoff,
                                      InputSetting{InputSetting::Max{ScalarValue::decimal(0.25f)}}}),
         [&]
         {
             // The edit carries the whole settings after the merge and not just the maximum that
             // was sent. With the maximum lowered to 0.25 the default has to come down to 0.25 as
             // well, since it must lie between minimum and maximum; the minimum and the bipolar
             // flag keep their values.
             return one(on(
                 lead, InputEdit{InputEdit::SetSetting{
                           fixture_ids::lead_cutoff, {InputSettings::Decimal{0.25f, 0.0f, 0.25f, false}}}}));
         },
         "Set Input Setting"},
        {"insert an LFO: 1 Hz, bipolar",
         planning(pm::InsertModulator{lead, new_modulator, wire::ModulatorKind::lfo, 1}),
         [&]
         {
             return one(
                 on(lead,
                    ModulatorEdit{ModulatorEdit::Insert{
                        {std::nullopt, cd::clip::modulation::LfoModulator{1.0f, true}}, new_modulator, 1}}));
         },
         "Add Modulator"},
        {"remove a modulator: the sources it drives, then the bases it is, then the modulator",
         planning(pm::RemoveModulator{lead, fixture_ids::lead_lfo}),
         [&]
         {
             // Three references and the removal make four edits: both driven targets, cutoff
             // before gain, then the resonance base, then the modulator. The comparison is
             // ordered, so swapping the first two would fail the row even if the final document
             // were the same.
             return group("Remove Modulator",
                          list(on(lead, ClipEdit::DisconnectSource{cutoff, lfo}),
                               on(lead, ClipEdit::DisconnectSource{gain, lfo}),
                               on(lead, ClipEdit::ClearInputBase{resonance}),
                               on(lead, ModulatorEdit{ModulatorEdit::Remove{fixture_ids::lead_lfo}})));
         },
         "Remove Modulator"},
        {"remove a modulator nothing refers to: a group of one",
         planning(pm::RemoveModulator{lead, idle_modulator}),
         [&] {
             return group("Remove Modulator",
                          list(on(lead, ModulatorEdit{ModulatorEdit::Remove{idle_modulator}})));
         },
         "Remove Modulator"},
        {"rename a modulator: whitespace leaves it unnamed",
         planning(pm::RenameModulator{lead, fixture_ids::lead_lfo, " \n"}),
         [&] {
             // Trimming comes before the test for emptiness: " \n" becomes an empty string, which
             // then becomes no name.
             return one(on(lead, ModulatorEdit{ModulatorEdit::Rename{fixture_ids::lead_lfo, std::nullopt}}));
         },
         "Rename Modulator"},
        {"connect a source: appended",
         planning(
             pm::ConnectSource{lead, Source::input(fixture_ids::lead_cutoff), wire_cutoff, depth(-0.5f)}),
         [&]
         {
             // The edit puts the target first and the source second, the reverse of the mutation.
             // The last member is the position, and leaving it empty appends the source.
             return one(on(lead, ClipEdit::ConnectSource{cutoff, Source::input(fixture_ids::lead_cutoff),
                                                         depth(-0.5f), std::nullopt}));
         },
         "Connect Source"},
        {"disconnect a source", planning(pm::DisconnectSource{lead, lfo, wire_gain}),
         [&] { return one(on(lead, ClipEdit::DisconnectSource{gain, lfo})); }, "Disconnect Source"},
        {"set a modulation mapping", planning(pm::SetModulationMapping{lead, lfo, wire_cutoff, depth(0.75f)}),
         [&] {
             // Target and source change places here too, as they do for connecting and
             // disconnecting.
             return one(on(lead, ClipEdit::SetModulationMapping{cutoff, lfo, depth(0.75f)}));
         },
         "Set Modulation"},
        {"set an input value",
         planning(pm::SetInputValue{lead, wire_resonance, ScalarValue::decimal(0.125f)}),
         [&] { return one(on(lead, ClipEdit::SetInputValue{resonance, ScalarValue::decimal(0.125f)})); },
         "Set Input Value"},
        {"set a base", planning(pm::SetInputBase{lead, wire_cutoff, Source::input(fixture_ids::lead_cutoff)}),
         [&] {
             // The mutation already names the target before the source, so this arm keeps the
             // order, unlike the three modulation arms.
             return one(on(lead, ClipEdit::SetInputBase{cutoff, Source::input(fixture_ids::lead_cutoff)}));
         },
         "Set Base"},
        {"clear an instance's context value",
         planning(pm::ClearInstanceContext{core_ids::arrangement, core_ids::kick_a,
                                           cd::clip::context::ContextKind::tempo}),
         [&] { return one(on(core_ids::arrangement, ClipEdit::ClearInputValue{kick_a_tempo})); },
         "Inherit Tempo"},
        {"clear a base", planning(pm::ClearInputBase{lead, wire_resonance}),
         [&] { return one(on(lead, ClipEdit::ClearInputBase{resonance})); }, "Clear Base"},
    };
    // Rows are independent of one another; each gets its own document.
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        // No seeds are scripted, as no row in this table inserts a random modulator.
        planning_fixture::PlanningInputs held = held_inputs();
        Plan plan = row.plan(held.inputs());
        // A failed plan has no value to read, so the test stops here instead of going on to the
        // comparisons below.
        ASSERT_TRUE(plan.ok()) << plan.error().user_message();
        EXPECT_EQ(*plan, row.expected());
        EXPECT_EQ(label_of(*plan), row.label);
        // Takes the plan by move and therefore comes last, after the plan and its label have been
        // compared.
        planning_fixture::expect_applies_and_undoes(held.document, std::move(*plan));
    }
}

// The seed is the one part of a new modulator that cannot be written down in advance, so it comes
// from the scripted draws and can be compared exactly.
TEST(InputArms, EachRandomModulatorGetsADrawnSeed)
{
    // One set of inputs serves both plans, because the draws have to advance between them: the
    // first plan takes 0x1234 and the second 0x5678. A seed that was fixed, or drawn once and
    // kept, would fail the second round.
    planning_fixture::PlanningInputs held = held_inputs({0x1234, 0x5678});
    for (std::uint64_t seed : {0x1234u, 0x5678u})
    {
        // The plan is never applied, so the document does not change and the same modulator id can
        // be inserted again in the next round.
        Plan plan = backend::planner::plan(
            pm::InsertModulator{fixture_ids::lead, new_modulator, wire::ModulatorKind::random, 0},
            held.inputs());
        ASSERT_TRUE(plan.ok()) << plan.error().user_message();
        EXPECT_EQ(
            *plan,
            one(on(
                fixture_ids::lead,
                ModulatorEdit{ModulatorEdit::Insert{
                    {std::nullopt, cd::clip::modulation::RandomModulator{seed, true}}, new_modulator, 0}})));
    }
}

// The planner's own refusals in the order it makes them, and the check's where the planner leaves it to it;
// nothing is planned, so nothing changes.
TEST(InputArms, RefusalsInTheOrderTheArmsMakeThem)
{
    using Kind = edits::EditErrorKind;
    // Wraps an error of the document's edits in the planner's error type. Refusals of the
    // planner's own, such as UnaddressableId and UnknownClip, are built without it.
    auto refused = [](Kind kind, edits::EditError::Detail detail) {
        return MutationError{MutationError::Refused{edits::EditError{kind, std::move(detail)}}};
    };
    const MutationError unaddressable{MutationError::UnaddressableId{}};
    // Used for values and mapping depths. A setting that is not finite is reported differently, as
    // input_setting_refused with its own detail, because the merge finds it.
    const MutationError not_finite = refused(Kind::invalid_value, {});
    // NaN never equals itself, but the errors carry no offending number, so they can still be
    // compared with ==.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // A device parameter id holds 31 bytes.
    const wire::InputPath too_long = wire_param(fixture_ids::lead_gain, std::string(32, 'g'));
    // The longest id that converts. With the same missing clip, 32 bytes gives UnaddressableId at
    // once, while 31 bytes gets past the conversion and is refused for the clip.
    const wire::InputPath longest = wire_param(fixture_ids::lead_gain, std::string(31, 'g'));
    const cd::ClipId lead = fixture_ids::lead;
    // The whole error is compared and not just its text, so a row tells apart two refusals that
    // both speak of a missing clip.
    struct Refusal
    {
        const char* name;
        Planning plan;
        MutationError error;
    };
    // A row with several faults fixes which one is reported. Missing clip, overlong target and
    // infinite value together give the value's refusal, so the value is tested first, then the
    // target, then the clip. A missing clip appears in two forms: UnknownClip where the arm itself
    // needs the clip, to merge a setting or collect references, and Refused with clip_not_found
    // where the arm leaves the look-up to the check.
    const Refusal cases[] = {
        {"a target id one byte too long, before the clip is looked up",
         planning(pm::SetInputValue{missing, too_long, ScalarValue::decimal(0.5f)}), unaddressable},
        {"a missing clip with a target that converts, by the check",
         planning(pm::SetInputValue{missing, longest, ScalarValue::decimal(0.5f)}),
         refused(Kind::clip_not_found, missing)},
        {"connect to a target too long", planning(pm::ConnectSource{lead, lfo, too_long, depth(0.5f)}),
         unaddressable},
        {"disconnect from a target too long", planning(pm::DisconnectSource{lead, lfo, too_long}),
         unaddressable},
        {"map on a target too long", planning(pm::SetModulationMapping{lead, lfo, too_long, depth(0.5f)}),
         unaddressable},
        {"base a target too long", planning(pm::SetInputBase{lead, too_long, lfo}), unaddressable},
        {"clear the base of a target too long", planning(pm::ClearInputBase{lead, too_long}), unaddressable},
        {"a decimal value that is not finite",
         planning(pm::SetInputValue{lead, wire_resonance, ScalarValue::decimal(nan)}), not_finite},
        {"a value that is not finite, before its target",
         planning(pm::SetInputValue{missing, too_long, ScalarValue::decimal(infinity)}), not_finite},
        {"a connection whose depth is not finite",
         planning(pm::ConnectSource{lead, lfo, wire_cutoff, depth(infinity)}), not_finite},
        {"a mapping whose depth is not finite",
         planning(pm::SetModulationMapping{lead, lfo, wire_cutoff, depth(nan)}), not_finite},
        {"a setting of a missing clip",
         planning(pm::SetInputSetting{missing, missing_input, InputSetting{InputSetting::Bipolar{true}}}),
         MutationError{MutationError::UnknownClip{missing}}},
        {"a setting of a missing input, after the clip was found",
         planning(pm::SetInputSetting{lead, missing_input, InputSetting{InputSetting::Bipolar{true}}}),
         refused(Kind::input_not_found, missing_input)},
        {"a setting the merge refuses",
         planning(
             pm::SetInputSetting{lead, fixture_ids::lead_gate, InputSetting{InputSetting::Bipolar{true}}}),
         refused(Kind::input_setting_refused, cd::clip::inputs::InputSettingError::wrong_kind)},
        {"a setting that is not finite",
         planning(pm::SetInputSetting{lead, fixture_ids::lead_cutoff,
                                      InputSetting{InputSetting::Min{ScalarValue::decimal(nan)}}}),
         refused(Kind::input_setting_refused, cd::clip::inputs::InputSettingError::not_finite)},
        {"remove an input of a missing clip", planning(pm::RemoveInput{missing, fixture_ids::lead_gate}),
         MutationError{MutationError::UnknownClip{missing}}},
        {"remove a modulator of a missing clip",
         planning(pm::RemoveModulator{missing, fixture_ids::lead_lfo}),
         MutationError{MutationError::UnknownClip{missing}}},
    };
    for (const Refusal& row : cases)
    {
        SCOPED_TRACE(row.name);
        planning_fixture::PlanningInputs held = held_inputs();
        Plan plan = row.plan(held.inputs());
        // Reading the error of a successful plan would be meaningless, so the test stops here if a
        // row is accepted.
        ASSERT_FALSE(plan.ok());
        EXPECT_EQ(plan.error(), row.error);
    }
}

} // namespace planner_input_arms_test
