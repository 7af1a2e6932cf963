// The planner tests' draws, plan runs and fixture document.

#include "backend/tests/planner/planning_fixture.h"

#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "corvane/src/document/clip/core/choice/choice_core.h"
#include "corvane/src/document/clip/core/stack/stack_core.h"
#include "corvane/src/document/clip/mixer/device/device.h"

#include <gtest/gtest.h>

#include <utility>
#include <variant>

namespace planning_fixture
{

namespace
{

namespace fixture_ids = document_edit_fixture::ids;
namespace core_ids = core_edit_fixture::ids;
using cd::InputPath;
using cd::Source;
using cd::clip::mixer::ChannelSource;
using cd::clip::mixer::MixerChannel;
using cd::clip::mixer::Step;
using cd::clip::mixer::StepKind;
using cd::clip::modulation::ModulationMapping;
using cd::data_type::ChannelLayout;
using cd::data_type::ChannelType;

// Appends the source by passing the current source count as the index, so sources keep the order
// of the calls. The removal and copy tests compare that order. A returned value is a refusal,
// reported without stopping the fixture.
void connect(cd::clip::Clip& clip, const InputPath& target, Source source, ModulationMapping mapping)
{
    const std::size_t end = clip.modulation_sources(target).size();
    EXPECT_FALSE(clip.connect_modulation_source(target, end, {source, mapping}).has_value());
}

ModulationMapping depth(float value)
{
    return ModulationMapping{ModulationMapping::Number{value}};
}

Step device_step(cd::StepId id, cd::clip::mixer::device::DeviceKind kind)
{
    return Step{std::nullopt, std::nullopt, StepKind::device(cd::clip::mixer::device::Device(kind)), id,
                false};
}

Step send_step(cd::StepId id, cd::ChannelId target)
{
    return Step{std::nullopt, std::nullopt, StepKind::send(target), id, false};
}

// The output id is the text of a channel id from the layer's own clip, so the pair reads as "that
// channel of this instance", not as a channel of the clip that holds the layer.
ChannelSource layer_output(cd::InstanceId layer, cd::ChannelId channel)
{
    return ChannelSource{ChannelSource::InstanceOutput{layer, cd::OutputId::checked(channel.to_string())}};
}

void add_lead_references(cd::clip::Clip& lead)
{
    // One modulator serves both as a source and as a base here, so removing it has to yield two
    // different kinds of edit.
    connect(lead, lead_cutoff_param_target(), Source::modulator(fixture_ids::lead_lfo), depth(0.5f));
    lead.set_modulation_base(lead_resonance_param_target(), Source::modulator(fixture_ids::lead_lfo));
}

void add_layers_references(cd::clip::Clip& layers)
{
    using cd::clip::mixer::device::DeviceKind;
    // The bus goes in before the Drums send, the route and the gain target that name it below. Its
    // own send into Main leaves with it when the channel is removed, whereas the send from Drums
    // sits in another channel and needs an edit of its own.
    layers.mixer.push_channel(ids::layers_bus,
                              MixerChannel{{device_step(ids::layers_bus_gain, DeviceKind::gain),
                                            send_step(ids::layers_bus_send, fixture_ids::layers_main)},
                                           "Bus",
                                           ChannelType::audio(ChannelLayout::stereo)});
    layers.mixer.channel(fixture_ids::layers_drums)
        ->steps.push_back(send_step(ids::layers_drums_to_bus, ids::layers_bus));
    // The map holds one channel per output, so this assignment moves the lead layer's route to the
    // bus instead of adding a second one.
    layers.connections.outputs.insert_or_assign(layer_output(fixture_ids::lead_layer, fixture_ids::lead_out),
                                                ids::layers_bus);
    connect(layers, bus_gain_target(), Source::modulator(fixture_ids::layers_random), depth(3.0f));
    layers.set_modulation_base(bus_gain_target(), Source::input(fixture_ids::layers_mix));
    // The input has to exist before the next call names it as a source. It is a bool input, hence
    // the Bool mapping where the other connections carry a Number.
    layers.insert_input_at(ids::layers_solo, corvane_test::bool_input(false), 1);
    connect(layers, lead_layer_enabled_target(), Source::input(ids::layers_solo),
            ModulationMapping{ModulationMapping::Bool{}});
}

void add_dice_references(cd::clip::Clip& dice)
{
    // Inserted before the two calls that refer to it, so the finished clip holds no reference to
    // an absent modulator.
    dice.modulators.insert_modulator_at(ids::dice_sway, corvane_test::lfo(0.5f, false, "Sway"), 0);
    connect(dice, dice_b_weight_target(), Source::modulator(ids::dice_sway), depth(0.5f));
    dice.set_modulation_base(dice_b_cutoff_target(), Source::modulator(ids::dice_sway));
}

} // namespace

// The lists are copied into deques because each draw takes from the front.
ScriptedDraws::ScriptedDraws(std::vector<base::Uuid> uuids, std::vector<std::uint64_t> seeds)
    : uuids_(uuids.begin(), uuids.end()), seeds_(seeds.begin(), seeds.end())
{
}

base::Uuid ScriptedDraws::uuid()
{
    if (uuids_.empty())
    {
        // The failure is recorded without ending the test, so a value still has to be returned for
        // the planning call to finish.
        ADD_FAILURE() << "the plan draws more ids than the test scripted";
        return base::Uuid{};
    }
    // Copied out first, since front() returns a reference that pop_front() invalidates.
    base::Uuid next = uuids_.front();
    uuids_.pop_front();
    return next;
}

std::uint64_t ScriptedDraws::seed()
{
    if (seeds_.empty())
    {
        ADD_FAILURE() << "the plan draws more seeds than the test scripted";
        return 0;
    }
    std::uint64_t next = seeds_.front();
    seeds_.pop_front();
    return next;
}

// Brings both plan shapes to one list, then applies it front to back. A single edit is a list of
// one, so both share the same refusal and undo handling. The document is changed in place.
AppliedPlan apply_plan(cd::Document& document, backend::workspace::project::PlannedEdit plan)
{
    std::vector<edits::DocumentEdit> planned;
    if (auto* one = std::get_if<backend::workspace::project::PlannedEdit::One>(&plan.value))
        planned.push_back(std::move(one->edit));
    else
        planned = std::move(std::get<backend::workspace::project::PlannedEdit::Group>(plan.value).edits);

    AppliedPlan run;
    for (edits::DocumentEdit& edit : planned)
    {
        edits::EditOutcome outcome = edits::apply_document_entry(document, std::move(edit));
        // Each inverse goes to the front: edits A, B, C leave the inverses of C, B, A. Undoing
        // then starts from the state the last edit left, which is the state its inverse was made
        // for.
        if (auto* applied = std::get_if<edits::EditOutcome::Applied>(&outcome.value))
            run.undo.insert(run.undo.begin(), std::move(applied->inverse));
        else if (auto* refused = std::get_if<edits::EditOutcome::Refused>(&outcome.value))
        {
            // The project rolls back what the group applied before the refusal.
            undo_plan(document, std::move(run.undo));
            // The inverses were moved into the rollback, so a refused plan reports no undo step.
            // Edits after the refused one are not tried.
            run.undo.clear();
            run.refusal = std::move(refused->error);
            return run;
        }
    }
    return run;
}

// Applies the list as it stands, so the caller must pass it already in reverse order, as
// apply_plan builds it. The inverses of these inverses are dropped, so there is no redo.
void undo_plan(cd::Document& document, std::vector<edits::DocumentEdit> undo)
{
    for (edits::DocumentEdit& inverse : undo)
    {
        edits::EditOutcome outcome = edits::apply_document_entry(document, std::move(inverse));
        EXPECT_TRUE(std::holds_alternative<edits::EditOutcome::Applied>(outcome.value))
            << "an inverse is not applied";
    }
}

// Takes the document by value, so the caller's copy stays unchanged and can be used again.
void expect_applies_and_undoes(cd::Document document, backend::workspace::project::PlannedEdit plan)
{
    const std::string before = document_edit_fixture::stored_text(document);
    AppliedPlan run = apply_plan(document, std::move(plan));
    // A fatal assertion leaves only this helper; the calling test goes on with its next statement.
    ASSERT_FALSE(run.refusal.has_value()) << run.refusal->message();
    // Without this check a plan that changes nothing would pass the comparison after the undo.
    EXPECT_NE(document_edit_fixture::stored_text(document), before);
    undo_plan(document, std::move(run.undo));
    EXPECT_EQ(document_edit_fixture::stored_text(document), before);
}

InputPath lead_cutoff_param_target()
{
    return InputPath{InputPath::DeviceParam{cd::DeviceParamPath{
        fixture_ids::lead_out, fixture_ids::lead_filter, cd::DeviceParamId::checked("cutoff")}}};
}

InputPath lead_resonance_param_target()
{
    return InputPath{InputPath::DeviceParam{cd::DeviceParamPath{
        fixture_ids::lead_out, fixture_ids::lead_filter, cd::DeviceParamId::checked("resonance")}}};
}

InputPath bus_gain_target()
{
    return InputPath{InputPath::DeviceParam{
        cd::DeviceParamPath{ids::layers_bus, ids::layers_bus_gain, cd::DeviceParamId::checked("gain")}}};
}

InputPath lead_layer_enabled_target()
{
    // The enable switch is an input of the stack's core, with an id derived from the layer's. It
    // is therefore a CoreInput target and not an InstanceInput, although it belongs to one layer.
    return InputPath{
        InputPath::CoreInput{cd::clip::core::stack::StackCore::layer_input_id(fixture_ids::lead_layer)}};
}

InputPath dice_b_weight_target()
{
    return InputPath{
        InputPath::CoreInput{cd::clip::core::choice::ChoiceCore::weight_input_id(core_ids::dice_b)}};
}

InputPath dice_b_cutoff_target()
{
    return InputPath{InputPath::InstanceInput{core_ids::dice_b, fixture_ids::lead_cutoff}};
}

// Writes the references straight into the clips and not through edits, so no undo step exists for
// them. The collector test validates the result before using it.
cd::Document planning_document()
{
    cd::Document document = core_edit_fixture::child_core_document();
    add_lead_references(*document.clip(fixture_ids::lead));
    add_layers_references(*document.clip(fixture_ids::layers));
    add_dice_references(*document.clip(core_ids::dice));
    return document;
}

} // namespace planning_fixture
