// The clip property and clip core arms on the planning fixture: every kind planned into its edit or group,
// then applied and undone to the byte; the refusals in the order the arms check; the mode changes with the
// references they drop and the seed they keep or draw; the notes' beat conversion.

#include "backend/src/planner/clip_arms.h"

#include "backend/src/planner/references.h"
#include "backend/tests/planner/planning_fixture.h"
#include "backend/tests/workspace/project/document/core_edit_fixture.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "corvane/src/document/clip/core/choice/choice_core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace planner_clip_arms_test
{

namespace cd = corvane::document;
namespace edits = backend::workspace::project::document;
namespace pm = backend::protocol::project_mutation;
namespace fixture_ids = document_edit_fixture::ids;
namespace core_ids = core_edit_fixture::ids;
namespace ids = planning_fixture::ids;
namespace choice = cd::clip::core::choice;
using backend::planner::collect_reference_edits;
using backend::planner::PlanResult;
using backend::planner::ReferenceTarget;
using backend::protocol::request::ChoiceMode;
using backend::workspace::project::MutationError;
using backend::workspace::project::PlannedEdit;
using cd::clip::core::loop::LoopMode;
using cd::clip::core::timeline::Beats;
using edits::AudioEdit;
using edits::ChoiceEdit;
using edits::ClipEdit;
using edits::DocumentEdit;
using edits::EditErrorKind;
using edits::LoopEdit;
using edits::NotesEdit;
using edits::SequenceEdit;
using edits::StackEdit;
using planning_fixture::PlanningInputs;
using planning_fixture::ScriptedDraws;

using Mutation =
    std::variant<pm::ClipRename, pm::ClipSetDescription, pm::ClipSetColor, pm::ClipSetPublic,
                 pm::AudioSetHeadStart, pm::AudioSetBodyStart, pm::AudioSetTailStart, pm::AudioSetTailEnd,
                 pm::AudioSetLoadMode, pm::NotesInsert, pm::NotesRemove, pm::NotesMove, pm::NotesResize,
                 pm::NotesSetVelocity, pm::NotesSetBodyLength, pm::SequenceInsertStage,
                 pm::SequenceRemoveStage, pm::SequenceMoveStage, pm::ChoiceInsertOption,
                 pm::ChoiceRemoveOption, pm::ChoiceMoveOption, pm::ChoiceSetMode, pm::LoopSetMode,
                 pm::LoopReplaceChild, pm::StackInsertLayer, pm::StackRemoveLayer, pm::StackMoveLayer>;

// Runs the planner overload that matches the record held in the variant. The generic lambda is
// instantiated for each alternative, so a kind added to `Mutation` without a matching `plan`
// overload stops the build.
PlanResult plan_on(PlanningInputs& held, Mutation mutation)
{
    const backend::planner::PlanInputs inputs = held.inputs();
    return std::visit([&](auto record) { return backend::planner::plan(std::move(record), inputs); },
                      std::move(mutation));
}

// Sets only the document and the scripted seeds and leaves the other inputs empty. A test that
// passes no seeds and still finds one in its plan has therefore got it from the document.
PlanningInputs planning_inputs(cd::Document document, std::vector<std::uint64_t> seeds = {})
{
    return PlanningInputs{std::move(document), {}, std::nullopt, {}, ScriptedDraws{{}, std::move(seeds)}};
}

using planning_fixture::on;

// Expected value for a mutation that plans to a single edit. It is a different alternative of
// `PlannedEdit` from a group with one edit in it, so a table row must use the same form as the
// planner does.
PlannedEdit one(const cd::ClipId& clip, ClipEdit::Value edit)
{
    return PlannedEdit{PlannedEdit::One{on(clip, std::move(edit))}};
}

// The collected references of `targets` on `clip`, then `own`.
PlannedEdit group(const cd::Document& document, std::string label, const cd::ClipId& clip,
                  const std::vector<ReferenceTarget>& targets, ClipEdit::Value own)
{
    // The targets are collected from the same unedited document, in the order given, and the
    // clip's own edit goes last, so the references are gone by the time their target is removed.
    // The clip must exist in `document`, because the look-up result is dereferenced directly.
    std::vector<DocumentEdit> edits_in_order;
    for (const ReferenceTarget& target : targets)
        for (DocumentEdit& edit : collect_reference_edits(*document.clip(clip), clip, target))
            edits_in_order.push_back(std::move(edit));
    edits_in_order.push_back(on(clip, std::move(own)));
    return PlannedEdit{PlannedEdit::Group{std::move(label), std::move(edits_in_order)}};
}

// A single edit counts as 1, the same as a group holding only its own edit, so a count above 1
// means that at least one reference edit precedes the clip's own.
std::size_t edit_count(const PlannedEdit& plan)
{
    const auto* planned = std::get_if<PlannedEdit::Group>(&plan.value);
    return planned == nullptr ? 1 : planned->edits.size();
}

// Insertions are expected to create the child with nothing but its clip set; the other two members
// start empty.
cd::clip::ClipInstance child(const cd::ClipId& clip)
{
    return cd::clip::ClipInstance{clip, {}, {}};
}

ReferenceTarget instance_target(const cd::InstanceId& instance)
{
    return ReferenceTarget{ReferenceTarget::Instance{instance}};
}

ReferenceTarget core_input_target(std::string_view input)
{
    return ReferenceTarget{ReferenceTarget::CoreInput{cd::CoreInputId::checked(input)}};
}

// Weight inputs have no fixed name, as `selection` and `count` do. The id is derived from the
// option's instance, so each option needs a target of its own.
ReferenceTarget weight_target(const cd::InstanceId& option)
{
    return ReferenceTarget{ReferenceTarget::CoreInput{choice::ChoiceCore::weight_input_id(option)}};
}

// `missing` must name no clip in the planning document, and `fresh` no instance there: the refusal
// rows rely on the first and the insertion rows on the second. A fixture that took one of these
// ids would change what the rows test.
const cd::ClipId missing = fixture_ids::id<cd::ClipId>(0xa0);
const cd::clip::core::notes::NoteId note = fixture_ids::id<cd::clip::core::notes::NoteId>(0xa1);
const cd::InstanceId fresh = fixture_ids::id<cd::InstanceId>(0xa2);

// Ticks are the count times the ticks in a beat, and the cast drops any fraction of a tick towards
// zero. Use it for counts that give whole ticks, such as the halves and quarters in these tests.
Beats beats(double count)
{
    return Beats{static_cast<std::int64_t>(count * Beats::ticks_per_beat)};
}

// The planning fixture with a note on the lead clip (one beat long at beat 1, pitch 60, velocity 0.5) and the
// kick's body starting at frame 100, so that every range point can move without passing another.
cd::Document document_with_note()
{
    PlanningInputs held = planning_inputs(planning_fixture::planning_document());
    // Both changes go through the planner, like the mutations under test, instead of being written
    // into the document directly. The second is planned on the document that already holds the
    // first.
    for (Mutation mutation : {Mutation{pm::NotesInsert{fixture_ids::lead, note, 1.0, 1.0, 60.0f, 0.5f}},
                              Mutation{pm::AudioSetBodyStart{fixture_ids::kick, 100}}})
    {
        auto plan = plan_on(held, std::move(mutation));
        // These are expectations and not assertions because GoogleTest's fatal assertions can only
        // be used in functions that return void, and this one returns the document.
        EXPECT_TRUE(plan.ok());
        planning_fixture::AppliedPlan run = planning_fixture::apply_plan(held.document, std::move(*plan));
        EXPECT_FALSE(run.refusal.has_value());
    }
    // `held.document` is a member and not a local variable, so without the explicit move the
    // return would copy it. Returning it also relies on `apply_plan` having changed this same
    // object.
    return std::move(held.document);
}

struct Case
{
    const char* name;
    // Left non-const so that the table test can move the mutation into the planner; each row is
    // used once.
    Mutation mutation;
    PlannedEdit expected;
};

// Builds the table against the document the plans are made on, since a group's collected references come
// from it.
std::vector<Case> every_kind(const cd::Document& document)
{
    const cd::clip::core::audio::LoadMode streamed{cd::clip::core::audio::LoadMode::Stream{250}};
    std::vector<Case> cases;
    auto add = [&](const char* name, Mutation mutation, PlannedEdit expected) {
        cases.push_back(Case{name, std::move(mutation), std::move(expected)});
    };

    // Blanks are stripped at both ends: two spaces in front and a space and a tab behind leave
    // `Solo`. A name made of nothing but blanks becomes no name at all in the next row, not an
    // empty string.
    add("rename, trimmed", pm::ClipRename{fixture_ids::lead, "  Solo \t"},
        one(fixture_ids::lead, ClipEdit::Rename{"Solo"}));
    add("rename to blanks leaves no name", pm::ClipRename{fixture_ids::lead, " \n "},
        one(fixture_ids::lead, ClipEdit::Rename{std::nullopt}));
    add("description, trimmed", pm::ClipSetDescription{fixture_ids::lead, " Bright \n"},
        one(fixture_ids::lead, ClipEdit::SetDescription{"Bright"}));
    // An index outside the palette falls back to 0 and is not clamped to the highest entry: 20
    // becomes 0, while 15 in the next row is still inside and stays 15.
    add("colour past the palette", pm::ClipSetColor{fixture_ids::kick, {20}},
        one(fixture_ids::kick, ClipEdit::SetColor{{0}}));
    add("colour in the palette", pm::ClipSetColor{fixture_ids::kick, {15}},
        one(fixture_ids::kick, ClipEdit::SetColor{{15}}));
    add("visibility", pm::ClipSetPublic{fixture_ids::lead, false},
        one(fixture_ids::lead, ClipEdit::SetPublic{false}));

    // Each row is planned and applied on its own copy of the document, so the moves do not add up.
    // Here the head goes to 10 while the body still starts at 100; in the next row the body goes
    // to 20 with the head where the fixture put it.
    add("head start", pm::AudioSetHeadStart{fixture_ids::kick, 10},
        one(fixture_ids::kick, AudioEdit{AudioEdit::SetHeadStart{10}}));
    add("body start", pm::AudioSetBodyStart{fixture_ids::kick, 20},
        one(fixture_ids::kick, AudioEdit{AudioEdit::SetBodyStart{20}}));
    add("tail start", pm::AudioSetTailStart{fixture_ids::kick, 40000},
        one(fixture_ids::kick, AudioEdit{AudioEdit::SetTailStart{40000}}));
    add("tail end", pm::AudioSetTailEnd{fixture_ids::kick, 46000},
        one(fixture_ids::kick, AudioEdit{AudioEdit::SetTailEnd{46000}}));
    add("load mode", pm::AudioSetLoadMode{fixture_ids::kick, streamed},
        one(fixture_ids::kick, AudioEdit{AudioEdit::SetLoadMode{streamed}}));

    // A second id is needed because `note` is already on the lead clip in the document this table
    // is planned on.
    const cd::clip::core::notes::NoteId second = fixture_ids::id<cd::clip::core::notes::NoteId>(0xa3);
    // The start is written in ticks and not through `beats()`, which pins the conversion itself:
    // 1.5 beats must give exactly 1,862,784,000 ticks, so a beat has 1,241,856,000. With the
    // helper on the expected side, a change of the tick rate would go unnoticed.
    add("note inserted, a fractional start exact",
        pm::NotesInsert{fixture_ids::lead, second, 1.5, 0.25, 64.0f, 0.75f},
        one(fixture_ids::lead,
            NotesEdit{NotesEdit::Insert{second, Beats{1'862'784'000}, beats(0.25), 64.0f, 0.75f}}));
    add("note removed", pm::NotesRemove{fixture_ids::lead, note},
        one(fixture_ids::lead, NotesEdit{NotesEdit::Remove{note}}));
    add("note moved", pm::NotesMove{fixture_ids::lead, note, 2.0, 67.0f},
        one(fixture_ids::lead, NotesEdit{NotesEdit::Move{note, beats(2.0), 67.0f}}));
    add("note resized", pm::NotesResize{fixture_ids::lead, note, 0.5},
        one(fixture_ids::lead, NotesEdit{NotesEdit::Resize{note, beats(0.5)}}));
    add("note velocity", pm::NotesSetVelocity{fixture_ids::lead, note, 0.25f},
        one(fixture_ids::lead, NotesEdit{NotesEdit::SetVelocity{note, 0.25f}}));
    add("body length", pm::NotesSetBodyLength{fixture_ids::lead, 8.0},
        one(fixture_ids::lead, NotesEdit{NotesEdit::SetBodyLength{beats(8.0)}}));

    // The argument order differs between the two sides: the mutation gives the child clip, then
    // the new instance and the index, while the edit takes the instance, the index and then the
    // child. The new instance's id comes from the request, so the planner does not draw one.
    add("stage inserted", pm::SequenceInsertStage{core_ids::verses, fixture_ids::lead, fresh, 1},
        one(core_ids::verses, SequenceEdit{SequenceEdit::InsertStage{fresh, 1, child(fixture_ids::lead)}}));
    // Inserting or moving a stage plans to one edit. A removal plans to a labelled group instead,
    // in which the edits that drop references to the stage stand before the removal that would
    // leave them without a target.
    add("stage removed", pm::SequenceRemoveStage{core_ids::verses, core_ids::verse_b},
        group(document, "Remove Stage", core_ids::verses, {instance_target(core_ids::verse_b)},
              SequenceEdit{SequenceEdit::RemoveStage{core_ids::verse_b}}));
    add("stage moved", pm::SequenceMoveStage{core_ids::verses, core_ids::verse_a, 2},
        one(core_ids::verses, SequenceEdit{SequenceEdit::MoveStage{core_ids::verse_a, 2}}));

    // Whether a new option gets a weight depends on the mode of the choice: none for `pick`, a
    // decimal 1 for the random `dice`. The planner therefore has to read the clip first, and a
    // missing choice is refused there as `UnknownClip`, unlike a missing sequence on stage
    // insertion, which reaches the check.
    add("option of a selection choice, no weight",
        pm::ChoiceInsertOption{core_ids::pick, fixture_ids::kick, fresh, 0},
        one(core_ids::pick, ChoiceEdit{ChoiceEdit::InsertOption{fresh, 0, child(fixture_ids::kick),
                                                                std::nullopt, std::nullopt}}));
    add("option of a random choice weighs 1",
        pm::ChoiceInsertOption{core_ids::dice, fixture_ids::kick, fresh, 3},
        one(core_ids::dice,
            ChoiceEdit{ChoiceEdit::InsertOption{fresh, 3, child(fixture_ids::kick),
                                                cd::ScalarValue::decimal(1.0f), std::nullopt}}));
    // Only the option's instance is named as a target, not its weight input as well. What the
    // collector returns for the instance must be enough for the removal to apply.
    add("option removed", pm::ChoiceRemoveOption{core_ids::dice, core_ids::dice_b},
        group(document, "Remove Option", core_ids::dice, {instance_target(core_ids::dice_b)},
              ChoiceEdit{ChoiceEdit::RemoveOption{core_ids::dice_b}}));
    add("option moved", pm::ChoiceMoveOption{core_ids::pick, core_ids::pick_c, 0},
        one(core_ids::pick, ChoiceEdit{ChoiceEdit::MoveOption{core_ids::pick_c, 0}}));

    // No input is lost in this direction, so there are no targets and the group holds the mode
    // change alone. It is still a `Group` with its label, not a `One`. The opposite change in the
    // next row has to clear references to `count` first, since a loop that runs forever does not
    // use it.
    add("loop forever to count, the mode alone", pm::LoopSetMode{core_ids::idle, LoopMode::count},
        group(document, "Set Loop Mode", core_ids::idle, {},
              LoopEdit{LoopEdit::SetMode{LoopMode::count, std::nullopt}}));
    add("loop count to forever drops count", pm::LoopSetMode{core_ids::repeat, LoopMode::forever},
        group(document, "Set Loop Mode", core_ids::repeat, {core_input_target("count")},
              LoopEdit{LoopEdit::SetMode{LoopMode::forever, std::nullopt}}));
    // The idle loop has no content yet, so there is no old instance to clean up after. In the next
    // row the loop already plays `repeated`; references to that instance go first, because the new
    // content arrives under a different instance id and cannot take them over.
    add("content of an empty loop", pm::LoopReplaceChild{core_ids::idle, fixture_ids::kick, fresh},
        group(document, "Replace Loop Content", core_ids::idle, {},
              LoopEdit{LoopEdit::ReplaceChild{std::pair{fresh, child(fixture_ids::kick)}}}));
    add("content replaced", pm::LoopReplaceChild{core_ids::repeat, fixture_ids::kick, fresh},
        group(document, "Replace Loop Content", core_ids::repeat, {instance_target(core_ids::repeated)},
              LoopEdit{LoopEdit::ReplaceChild{std::pair{fresh, child(fixture_ids::kick)}}}));

    // The request carries no enabled state, so the `true` here is a value the planner supplies
    // itself.
    add("layer inserted, enabled", pm::StackInsertLayer{fixture_ids::layers, fixture_ids::lead, fresh, 2},
        one(fixture_ids::layers, StackEdit{StackEdit::InsertLayer{fresh, 2, child(fixture_ids::lead),
                                                                  cd::ScalarValue::boolean(true)}}));
    add("layer removed", pm::StackRemoveLayer{fixture_ids::layers, fixture_ids::lead_layer},
        group(document, "Remove Layer", fixture_ids::layers, {instance_target(fixture_ids::lead_layer)},
              StackEdit{StackEdit::RemoveLayer{fixture_ids::lead_layer}}));
    add("layer moved", pm::StackMoveLayer{fixture_ids::layers, fixture_ids::lead_layer, 0},
        one(fixture_ids::layers, StackEdit{StackEdit::MoveLayer{fixture_ids::lead_layer, 0}}));
    return cases;
}

TEST(ClipArms, PlanEveryKindThenApplyAndUndo)
{
    const cd::Document document = document_with_note();
    // The loop keeps the returned vector alive to its end, so the rows can be taken by mutable
    // reference and their mutations moved out.
    for (Case& row : every_kind(document))
    {
        SCOPED_TRACE(row.name);
        PlanningInputs held = planning_inputs(document);
        auto plan = plan_on(held, std::move(row.mutation));
        ASSERT_TRUE(plan.ok()) << plan.error().user_message();
        // This comparison has to come before the next statement, which moves the plan away. The
        // two steps cover different mistakes: equality shows that the planner built the expected
        // edits, and applying and undoing shows that the document accepts them.
        EXPECT_EQ(*plan, row.expected);
        planning_fixture::expect_applies_and_undoes(document, std::move(*plan));
    }
}

// The removals whose instance is modulated, based, routed or owns a core input carry those references first;
// the table above compares them with the collector, this shows they are there.
TEST(ClipArms, RemovalsOfReferencedChildrenDropTheirReferencesFirst)
{
    const struct
    {
        const char* name;
        Mutation mutation;
    } cases[] = {
        {"a layer feeding a channel, switched by a modulator",
         pm::StackRemoveLayer{fixture_ids::layers, fixture_ids::lead_layer}},
        {"an option whose weight is modulated and input based",
         pm::ChoiceRemoveOption{core_ids::dice, core_ids::dice_b}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        PlanningInputs held = planning_inputs(planning_fixture::planning_document());
        auto plan = plan_on(held, row.mutation);
        ASSERT_TRUE(plan.ok()) << plan.error().user_message();
        // If the collector returned nothing, the table test would still match, since both sides
        // would shrink to the removal alone. Here the count would then be 1 and the row would
        // fail.
        EXPECT_GT(edit_count(*plan), 1u);
    }
}

TEST(ClipArms, ChoiceModeChangesDrawOrKeepTheSeedAndDropTheOldInputs)
{
    const cd::Document document = planning_fixture::planning_document();
    {
        SCOPED_TRACE("selection to random draws a seed and drops the selection's references first");
        // The value 99 is supplied only by this script, so finding it in the planned mode shows
        // that the seed was drawn and passed on unchanged.
        PlanningInputs held = planning_inputs(document, {99});
        auto plan = plan_on(held, pm::ChoiceSetMode{core_ids::pick, ChoiceMode::random});
        ASSERT_TRUE(plan.ok()) << plan.error().user_message();
        EXPECT_EQ(*plan,
                  group(document, "Set Choice Mode", core_ids::pick, {core_input_target("selection")},
                        ChoiceEdit{ChoiceEdit::SetMode{{choice::ChoiceMode::Random{99}}, std::nullopt}}));
        planning_fixture::expect_applies_and_undoes(document, std::move(*plan));
    }
    {
        SCOPED_TRACE("random to selection drops every option's weight in option order");
        PlanningInputs held = planning_inputs(document);
        auto plan = plan_on(held, pm::ChoiceSetMode{core_ids::dice, ChoiceMode::selection});
        ASSERT_TRUE(plan.ok()) << plan.error().user_message();
        // There are three weight targets, in the order a, b, c. The reference edits are joined in
        // that order, so a planner that walked the options differently would build another group
        // as soon as more than one weight has references.
        const PlannedEdit expected =
            group(document, "Set Choice Mode", core_ids::dice,
                  {weight_target(core_ids::dice_a), weight_target(core_ids::dice_b),
                   weight_target(core_ids::dice_c)},
                  ChoiceEdit{ChoiceEdit::SetMode{{choice::ChoiceMode::Selection{}}, std::nullopt}});
        EXPECT_EQ(*plan, expected);
        // Sway drives dice_b's weight: its disconnection comes before the mode change.
        EXPECT_GT(edit_count(*plan), 1u);
        planning_fixture::expect_applies_and_undoes(document, std::move(*plan));
    }
    {
        SCOPED_TRACE("random to random keeps the seed and draws none");
        // No seed is scripted here, so the 7 expected below is the one the dice clip already
        // carries. The weights keep their use when the mode stays random, which is why the target
        // list is empty.
        PlanningInputs held = planning_inputs(document);
        auto plan = plan_on(held, pm::ChoiceSetMode{core_ids::dice, ChoiceMode::random});
        ASSERT_TRUE(plan.ok()) << plan.error().user_message();
        EXPECT_EQ(*plan,
                  group(document, "Set Choice Mode", core_ids::dice, {},
                        ChoiceEdit{ChoiceEdit::SetMode{{choice::ChoiceMode::Random{7}}, std::nullopt}}));
    }
}

// The planner's own refusal whole, or the kind of the check's refusal.
using Refusal = std::variant<MutationError, EditErrorKind>;

// A refusal by the planner must match completely, payload included: `WrongClipKind` with `Loop`
// does not match one with `Choice`. A refusal by the check is matched by its kind alone. If the
// planner refuses where the check was expected to, `got` holds no `Refused` and the result is
// false.
bool refused_as(const MutationError& got, const Refusal& expected)
{
    if (const auto* planner_refusal = std::get_if<MutationError>(&expected))
        return got == *planner_refusal;
    const auto* check_refusal = std::get_if<MutationError::Refused>(&got.value);
    // The pointer is tested first, so the kind is read only when there is a check error.
    // `std::get` cannot throw here, because the other alternative has already returned above.
    return check_refusal != nullptr && check_refusal->error.kind() == std::get<EditErrorKind>(expected);
}

TEST(ClipArms, RefusalsComeFromThePlannerOrTheCheckInTheirOrder)
{
    // Casting NaN, an infinity or a number outside the 64-bit range to an integer is undefined in
    // C++, so such values must be refused before they become ticks. In the rows below, 1e300 and
    // -1e19 are finite and fail by size alone: a signed 64-bit integer ends near 9.2e18.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const MutationError unknown_missing{MutationError::UnknownClip{missing}};
    const MutationError not_a_loop{MutationError::WrongClipKind{"Loop"}};
    const MutationError not_a_choice{MutationError::WrongClipKind{"Choice"}};
    const EditErrorKind invalid = EditErrorKind::invalid_value;
    const EditErrorKind clip_not_found = EditErrorKind::clip_not_found;
    const EditErrorKind wrong_kind = EditErrorKind::wrong_clip_kind;
    const EditErrorKind child_not_found = EditErrorKind::child_clip_not_found;
    // The expected value tells who refuses. Where a missing clip reaches the check, the row
    // expects an error kind; where the planner looks the clip up itself, as in removals and mode
    // changes, it expects `UnknownClip`. A wrong kind is split too: removing a layer from a
    // sequence passes the planner's look-up and is refused by the check, while setting a loop mode
    // on a choice is refused by the planner.
    const struct
    {
        const char* name;
        Mutation mutation;
        Refusal expected;
    } cases[] = {
        {"rename of a missing clip, left to the check", pm::ClipRename{missing, "A"}, clip_not_found},
        {"audio edit of a notes clip, worded by the check", pm::AudioSetBodyStart{fixture_ids::lead, 1},
         wrong_kind},
        {"notes edit of a missing clip", pm::NotesRemove{missing, note}, clip_not_found},
        {"stage inserted into a missing sequence",
         pm::SequenceInsertStage{missing, fixture_ids::kick, fresh, 0}, clip_not_found},
        {"stage playing a missing clip", pm::SequenceInsertStage{core_ids::verses, missing, fresh, 0},
         child_not_found},
        {"option playing a missing clip", pm::ChoiceInsertOption{core_ids::pick, missing, fresh, 0},
         child_not_found},
        {"layer playing a missing clip", pm::StackInsertLayer{fixture_ids::layers, missing, fresh, 0},
         child_not_found},
        {"loop content playing a missing clip", pm::LoopReplaceChild{core_ids::idle, missing, fresh},
         child_not_found},
        {"option inserted into a stack, worded by the check",
         pm::ChoiceInsertOption{fixture_ids::layers, fixture_ids::kick, fresh, 0}, wrong_kind},
        {"layer removed from a sequence, worded by the check",
         pm::StackRemoveLayer{core_ids::verses, core_ids::verse_a}, wrong_kind},
        {"stage removed from a missing sequence", pm::SequenceRemoveStage{missing, core_ids::verse_a},
         unknown_missing},
        {"option inserted into a missing choice",
         pm::ChoiceInsertOption{missing, fixture_ids::kick, fresh, 0}, unknown_missing},
        {"option removed from a missing choice", pm::ChoiceRemoveOption{missing, core_ids::dice_a},
         unknown_missing},
        {"layer removed from a missing stack", pm::StackRemoveLayer{missing, fixture_ids::kick_layer},
         unknown_missing},
        {"mode of a missing choice", pm::ChoiceSetMode{missing, ChoiceMode::random}, unknown_missing},
        {"mode of a loop as a choice", pm::ChoiceSetMode{core_ids::repeat, ChoiceMode::random}, not_a_choice},
        {"mode of a missing loop", pm::LoopSetMode{missing, LoopMode::count}, unknown_missing},
        {"mode of a choice as a loop", pm::LoopSetMode{core_ids::dice, LoopMode::count}, not_a_loop},
        {"content of a notes clip as a loop",
         pm::LoopReplaceChild{fixture_ids::lead, fixture_ids::kick, fresh}, not_a_loop},
        {"content of a missing loop", pm::LoopReplaceChild{missing, fixture_ids::kick, fresh},
         unknown_missing},
        // The number rule runs before any look-up: these name a missing clip.
        {"note start not a number", pm::NotesInsert{missing, note, nan, 1.0, 60.0f, 0.5f}, invalid},
        {"note length past the tick range", pm::NotesInsert{missing, note, 0.0, 1e300, 60.0f, 0.5f}, invalid},
        {"note pitch infinite", pm::NotesInsert{missing, note, 0.0, 1.0, infinity, 0.5f}, invalid},
        {"note velocity not a number", pm::NotesInsert{missing, note, 0.0, 1.0, 60.0f, std::nanf("")},
         invalid},
        {"moved start infinite",
         pm::NotesMove{missing, note, -std::numeric_limits<double>::infinity(), 60.0f}, invalid},
        {"moved pitch not a number", pm::NotesMove{missing, note, 1.0, std::nanf("")}, invalid},
        {"resized length past the tick range", pm::NotesResize{missing, note, -1e19}, invalid},
        {"velocity infinite", pm::NotesSetVelocity{missing, note, -infinity}, invalid},
        {"body length not a number", pm::NotesSetBodyLength{missing, nan}, invalid},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        PlanningInputs held = planning_inputs(planning_fixture::planning_document());
        auto plan = plan_on(held, row.mutation);
        // Stops at a plan that was accepted by mistake, because the next statement reads the
        // error, which only a refusal has.
        ASSERT_FALSE(plan.ok());
        EXPECT_TRUE(refused_as(plan.error(), row.expected)) << plan.error().user_message();
    }
}

// Finite notes values are the notes edit's to judge: the planner passes a pitch past the MIDI range through.
TEST(ClipArms, FiniteNoteValuesAreStoredAsSent)
{
    PlanningInputs held = planning_inputs(planning_fixture::planning_document());
    // Start -0.5, pitch 200.5 and velocity 7 are unusual but finite, so they must come out
    // unclamped and unrounded; the negative start becomes a negative tick count. The plan is
    // compared and not applied, so this says nothing about whether the document would accept these
    // values.
    auto plan = plan_on(held, pm::NotesInsert{fixture_ids::lead, note, -0.5, 3.0, 200.5f, 7.0f});
    ASSERT_TRUE(plan.ok()) << plan.error().user_message();
    EXPECT_EQ(*plan, one(fixture_ids::lead,
                         NotesEdit{NotesEdit::Insert{note, beats(-0.5), beats(3.0), 200.5f, 7.0f}}));
}

} // namespace planner_clip_arms_test
