// A rebuild compiles only the clips an edit reached and takes the others from the build state: after each
// kind of edit, its module (printed function by function), its parameters and its tables equal those of a
// build from scratch of the edited document with the same parameter ids, and the clips the edit left alone
// were not compiled again.

#include "corvane/src/build/build.h"
#include "corvane/src/build/build_checks.h"
#include "corvane/src/build/function_ids.h"

#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/document/generated_live_document.h"
#include "tarnel/src/mir/print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace build_kept_clips_test
{

using namespace corvane::document;
using clip::core::notes::Note;
using clip::core::notes::NotesCore;
using clip::core::timeline::Beats;
using corvane::build::Build;
using corvane::build::BuildState;

constexpr std::int64_t beat = Beats::ticks_per_beat;

// A notes clip and the three stacks above it, each playing the one before.
struct Group
{
    ClipId notes;
    std::vector<ClipId> stacks;

    std::vector<ClipId> all() const
    {
        std::vector<ClipId> ids{notes};
        ids.insert(ids.end(), stacks.begin(), stacks.end());
        return ids;
    }
};

// The clip that plays `child`.
ClipId holder_of(const Document& document, const ClipId& child)
{
    for (const auto& [id, clip] : document.clips)
        for (const auto& [instance, record] : clip.instances)
            if (record.clip == child)
                return id;
    ADD_FAILURE() << "no clip plays " << child.to_string();
    return child;
}

// Two groups; each notes clip holds a note, so that its core has a field to edit. The second group's note
// starts before the body, so that its clips have head functions (a function of the tempo).
struct Fixture
{
    Fixture() : document(corvane_test::generated_live_document(8))
    {
        for (auto& [id, clip] : document.clips)
            if (auto* notes = std::get_if<NotesCore>(&clip.core.value()))
            {
                notes->notes().emplace(clip::core::notes::NoteId::new_v4(),
                                       Note{Beats{0}, Beats{beat / 2}, 60.0f, 0.8f});
                groups.push_back(Group{id, {}});
            }
        std::sort(groups.begin(), groups.end(),
                  [](const Group& a, const Group& b) { return a.notes < b.notes; });
        for (Group& group : groups)
            for (ClipId child = group.notes; group.stacks.size() < 3;)
                group.stacks.push_back(child = holder_of(document, child));
        note(groups[1].notes).start_beats = Beats{-beat / 2};
    }

    clip::Clip& clip(const ClipId& id) { return document.clips.at(id); }
    Note& note(const ClipId& id)
    {
        return std::get<NotesCore>(clip(id).core.value()).notes().begin()->second;
    }

    Document document;
    std::vector<Group> groups;
};

std::map<std::uint64_t, std::string> printed(const tarnel::mir::MirModule& module)
{
    std::map<std::uint64_t, std::string> out;
    for (const auto& [id, function] : module.functions)
        out.emplace(id.value, tarnel::mir::print_function(*function));
    return out;
}

// The build's clip records by value.
std::unordered_map<ClipId, corvane::build::CompiledClipRecord> records(const Build& build)
{
    std::unordered_map<ClipId, corvane::build::CompiledClipRecord> out;
    for (const auto& [id, record] : build.compiled_clips)
        out.emplace(id, *record);
    return out;
}

void expect_same_build(const Build& rebuilt, const Build& scratch)
{
    EXPECT_EQ(printed(rebuilt.module), printed(scratch.module));
    EXPECT_EQ(rebuilt.module.params, scratch.module.params);
    EXPECT_EQ(rebuilt.hir.parameters, scratch.hir.parameters);
    std::vector<std::uint64_t> rebuilt_ids;
    std::vector<std::uint64_t> scratch_ids;
    for (const auto& [id, function] : rebuilt.hir.functions())
        rebuilt_ids.push_back(id.value);
    for (const auto& [id, function] : scratch.hir.functions())
        scratch_ids.push_back(id.value);
    EXPECT_EQ(rebuilt_ids, scratch_ids);
    EXPECT_EQ(rebuilt.probes, scratch.probes);
    EXPECT_EQ(rebuilt.clip_functions, scratch.clip_functions);
    EXPECT_EQ(records(rebuilt), records(scratch));
    EXPECT_EQ(rebuilt.input_defaults, scratch.input_defaults);
    EXPECT_EQ(rebuilt.heads, scratch.heads);
    EXPECT_EQ(rebuilt.own_tempo_clips, scratch.own_tempo_clips);
    EXPECT_EQ(*rebuilt.device_params, *scratch.device_params);
    EXPECT_EQ(*rebuilt.depth_params, *scratch.depth_params);
    EXPECT_EQ(*rebuilt.modulator_params, *scratch.modulator_params);
    EXPECT_EQ(rebuilt.left_out, scratch.left_out);
    EXPECT_EQ(*rebuilt.timings, *scratch.timings);
}

Build build_of(const Document& document, BuildState& state)
{
    auto build = corvane::build::compile_document(document, state);
    EXPECT_TRUE(build.ok());
    if (!build.ok())
        return {};
    state.generation += 1;
    return std::move(*build);
}

// The first modulation of a device parameter in `clip` that has a number mapping.
clip::modulation::ModulationMapping::Number& device_depth(clip::Clip& clip)
{
    for (auto& [target, modulation] : clip.connections.modulations)
        if (std::holds_alternative<InputPath::DeviceParam>(target.value))
            for (clip::modulation::ModulationSource& source : modulation.sources)
                if (auto* number =
                        std::get_if<clip::modulation::ModulationMapping::Number>(&source.mapping.value))
                    return *number;
    ADD_FAILURE() << "no modulated device parameter";
    static clip::modulation::ModulationMapping::Number none{0.0f};
    return none;
}

TEST(BuildReuse, ARebuildEqualsABuildFromScratchAndCompilesOnlyWhatTheEditReached)
{
    struct Case
    {
        const char* name;
        // Edits the document or the options; gives the clips that must be compiled again and those that must
        // be taken from the state (the others may go either way).
        std::function<std::pair<std::vector<ClipId>, std::vector<ClipId>>(Fixture&, BuildState&)> edit;
    };
    const std::vector<Case> cases = {
        {"a core field",
         [](Fixture& f, BuildState&)
         {
             f.note(f.groups[0].notes).velocity = 0.3f;
             std::vector<ClipId> kept = f.groups[0].stacks;
             for (const ClipId& id : f.groups[1].all())
                 kept.push_back(id);
             return std::pair{std::vector<ClipId>{f.groups[0].notes}, kept};
         }},
        {"a device parameter's value",
         [](Fixture& f, BuildState&)
         {
             clip::Clip& stack = f.clip(f.groups[0].stacks[0]);
             clip::mixer::device::Device* gain =
                 stack.mixer.channel(stack.mixer.channels.front())->steps.front().kind.as_device();
             EXPECT_TRUE(gain->set_param_value(DeviceParamId::checked("gain"), ScalarValue::decimal(-6.0f)));
             return std::pair{std::vector<ClipId>{f.groups[0].stacks[0]}, f.groups[1].all()};
         }},
        {"a device parameter's modulation depth",
         [](Fixture& f, BuildState&)
         {
             device_depth(f.clip(f.groups[0].stacks[1])).depth = 0.125f;
             return std::pair{
                 std::vector<ClipId>{f.groups[0].stacks[1]},
                 std::vector<ClipId>{f.groups[0].notes, f.groups[0].stacks[0], f.groups[1].notes}};
         }},
        {"an instance's input binding",
         [](Fixture& f, BuildState&)
         {
             for (auto& [id, instance] : f.clip(f.groups[0].stacks[2]).instances)
                 for (auto& [input, value] : instance.input_values)
                     value = ScalarValue::decimal(0.75f);
             return std::pair{std::vector<ClipId>{f.groups[0].stacks[2]},
                              std::vector<ClipId>{f.groups[0].stacks[1], f.groups[1].stacks[2]}};
         }},
        {"a child's output type",
         [](Fixture& f, BuildState&)
         {
             // One of its channels made an output too, so that the holder gets one more instance output; no
             // channel or device is added, so no later clip's probe ids move.
             clip::Clip& notes = f.clip(f.groups[0].notes);
             notes.mixer.mark_output(notes.mixer.channels[2]);
             return std::pair{std::vector<ClipId>{f.groups[0].notes, f.groups[0].stacks[0]},
                              f.groups[1].all()};
         }},
        {"a child's head",
         [](Fixture& f, BuildState&)
         {
             f.note(f.groups[0].notes).start_beats = Beats{-beat};
             return std::pair{f.groups[0].all(), f.groups[1].all()};
         }},
        {"a head function's constant",
         [](Fixture& f, BuildState&)
         {
             f.note(f.groups[1].notes).start_beats = Beats{-beat};
             return std::pair{f.groups[1].all(), f.groups[0].all()};
         }},
        {"the tempo",
         [](Fixture& f, BuildState&)
         {
             f.document.context_values.begin()->second = ScalarValue::decimal(90.0f);
             std::vector<ClipId> kept = f.groups[0].all();
             for (const ClipId& id : f.groups[1].all())
                 kept.push_back(id);
             return std::pair{std::vector<ClipId>{}, kept};
         }},
        {"probes off",
         [](Fixture& f, BuildState& state)
         {
             state.options.collect_probes = false;
             std::vector<ClipId> all = f.groups[0].all();
             for (const ClipId& id : f.groups[1].all())
                 all.push_back(id);
             return std::pair{all, std::vector<ClipId>{}};
         }},
        {"a device more, whose meters move the later clips' probe ids",
         [](Fixture& f, BuildState&)
         {
             clip::Clip& notes = f.clip(f.groups[0].notes);
             auto& steps = notes.mixer.channel(notes.mixer.outputs.front())->steps;
             steps.push_back(clip::mixer::Step{std::nullopt, std::nullopt,
                                               clip::mixer::StepKind::device(clip::mixer::device::Device(
                                                   clip::mixer::device::DeviceKind::gain)),
                                               StepId::new_v4(), false});
             return std::pair{std::vector<ClipId>{f.groups[0].notes}, std::vector<ClipId>{}};
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fixture f;
        BuildState state;
        const Build first = build_of(f.document, state);
        // The second group's clips have head functions.
        ASSERT_TRUE(first.module.functions.contains(corvane::build::head_function_id(f.groups[1].stacks[2])));
        const corvane::build::ParamRegistry registry = state.param_registry;
        const auto [compiled, kept] = c.edit(f, state);

        const std::uint64_t generation = state.generation;
        const Build rebuilt = build_of(f.document, state);
        BuildState scratch_state;
        scratch_state.options = state.options;
        scratch_state.param_registry = registry;
        const Build scratch = build_of(f.document, scratch_state);
        expect_same_build(rebuilt, scratch);
        EXPECT_FALSE(rebuilt.module.functions.empty());

        for (const ClipId& id : compiled)
        {
            ASSERT_TRUE(state.kept_clips.contains(id)) << id.to_string();
            EXPECT_EQ(state.kept_clips.at(id).generation, generation) << id.to_string();
        }
        for (const ClipId& id : kept)
        {
            ASSERT_TRUE(state.kept_clips.contains(id)) << id.to_string();
            EXPECT_LT(state.kept_clips.at(id).generation, generation) << id.to_string();
            // Its optimised function is the earlier module's, shared rather than copied.
            const tarnel::hir::FunctionId function = corvane::build::clip_function_id(id);
            EXPECT_EQ(rebuilt.module.functions.at(function), first.module.functions.at(function))
                << id.to_string();
            // So is its head function's, when it has one.
            const tarnel::hir::FunctionId head = corvane::build::head_function_id(id);
            EXPECT_EQ(first.module.functions.contains(head), rebuilt.module.functions.contains(head));
            if (first.module.functions.contains(head))
            {
                EXPECT_EQ(rebuilt.module.functions.at(head), first.module.functions.at(head))
                    << id.to_string();
            }
        }
    }
}

// The timings are taken from the last build only while every clip is timed as it was then: an edit of a
// mixer, or of notes that keeps where they start and end, keeps them, also when it compiles clips again; any
// other edit a timing reads, a clip gone, a clip left out now or in the build before, or another tempo times
// every clip again. Each rebuild's timings
// equal those of a build from scratch.
TEST(BuildReuse, KeepsTheTimingsOnlyWhileEveryClipIsTimedAsBefore)
{
    struct Case
    {
        const char* name;
        // Edits the document; a build of the edited document follows, then `second`, if any, and a build of
        // its result.
        std::function<void(Fixture&)> edit;
        std::function<void(Fixture&)> second;
        // Whether each of those builds keeps the timings.
        std::vector<bool> kept;
    };
    const auto device_value = [](Fixture& f)
    {
        clip::Clip& stack = f.clip(f.groups[0].stacks[0]);
        EXPECT_TRUE(stack.mixer.channel(stack.mixer.channels.front())
                        ->steps.front()
                        .kind.as_device()
                        ->set_param_value(DeviceParamId::checked("gain"), ScalarValue::decimal(-6.0f)));
    };
    std::optional<std::pair<ClipId, clip::Clip>> removed;
    const auto remove_child = [&](Fixture& f)
    {
        // Its holder, playing a missing clip, is left out.
        const ClipId id = f.groups[1].stacks[1];
        removed.emplace(id, f.clip(id));
        f.document.clips.erase(id);
    };
    const auto restore_child = [&](Fixture& f) { f.document.clips.emplace(removed->first, removed->second); };
    const std::vector<Case> cases = {
        {"a device parameter's value", device_value, device_value, {true, true}},
        {"a channel made an output, which compiles its holder again",
         [](Fixture& f)
         {
             clip::Clip& notes = f.clip(f.groups[0].notes);
             notes.mixer.mark_output(notes.mixer.channels[2]);
         },
         {},
         {true}},
        {"a note's velocity and pitch, which timing does not read",
         [](Fixture& f)
         {
             f.note(f.groups[0].notes).velocity = 0.25f;
             f.note(f.groups[0].notes).pitch = 67.0f;
         },
         {},
         {true}},
        {"a note's start",
         [](Fixture& f) { f.note(f.groups[0].notes).start_beats = Beats{-beat}; },
         {},
         {false}},
        {"an instance's input value",
         [](Fixture& f)
         {
             for (auto& [id, instance] : f.clip(f.groups[0].stacks[2]).instances)
                 for (auto& [input, value] : instance.input_values)
                     value = ScalarValue::decimal(0.75f);
         },
         {},
         {false}},
        {"the tempo, then a mixer",
         [](Fixture& f) { f.document.context_values.begin()->second = ScalarValue::decimal(90.0f); },
         device_value,
         {false, true}},
        {"a clip nobody plays removed",
         [](Fixture& f) { f.document.clips.erase(f.groups[1].stacks[2]); },
         {},
         {false}},
        {"a child removed, then put back", remove_child, restore_child, {false, false}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fixture f;
        BuildState state;
        corvane::build::BuildPhaseTimes times;
        state.phase_times = &times;
        build_of(f.document, state);
        EXPECT_FALSE(times.timings_kept);
        const corvane::build::ParamRegistry registry = state.param_registry;
        std::vector<std::function<void(Fixture&)>> edits{c.edit};
        if (c.second)
            edits.push_back(c.second);
        ASSERT_EQ(edits.size(), c.kept.size());
        for (std::size_t i = 0; i < edits.size(); ++i)
        {
            SCOPED_TRACE(i);
            edits[i](f);
            const Build rebuilt = build_of(f.document, state);
            EXPECT_EQ(times.timings_kept, c.kept[i]);
            BuildState scratch_state;
            scratch_state.param_registry = registry;
            expect_same_build(rebuilt, build_of(f.document, scratch_state));
        }
    }
}

// 0 and -0 are equal numbers but different constants: a clip where a number's zero only changes its sign is
// compiled again, wherever the clip holds the number.
TEST(BuildReuse, AZeroThatChangesItsSignIsCompiledAgain)
{
    using Decimal = clip::inputs::InputSettings::Decimal;
    struct Case
    {
        const char* name;
        // Which clip holds the number.
        ClipId (*clip)(const Fixture&);
        // Sets the number to `zero`.
        std::function<void(Fixture&, float zero)> set;
    };
    const auto notes = [](const Fixture& f) { return f.groups[0].notes; };
    const auto stack = [](const Fixture& f) { return f.groups[0].stacks[0]; };
    const auto level = [](Fixture& f) -> Decimal&
    {
        clip::inputs::ClipInputs& inputs = f.clip(f.groups[0].notes).inputs;
        for (auto& [id, input] : inputs.records)
            if (auto* decimal = std::get_if<Decimal>(&input.settings.value))
                return *decimal;
        ADD_FAILURE() << "no decimal input";
        static Decimal none{};
        return none;
    };
    const std::vector<Case> cases = {
        {"a device parameter", stack,
         [](Fixture& f, float zero)
         {
             clip::Clip& clip = f.clip(f.groups[0].stacks[0]);
             EXPECT_TRUE(clip.mixer.channel(clip.mixer.channels.front())
                             ->steps.front()
                             .kind.as_device()
                             ->set_param_value(DeviceParamId::checked("gain"), ScalarValue::decimal(zero)));
         }},
        {"an instance's input value", stack,
         [](Fixture& f, float zero)
         {
             for (auto& [id, instance] : f.clip(f.groups[0].stacks[0]).instances)
                 for (auto& [input, value] : instance.input_values)
                     value = ScalarValue::decimal(zero);
         }},
        {"a modulation depth", stack,
         [](Fixture& f, float zero) { device_depth(f.clip(f.groups[0].stacks[0])).depth = zero; }},
        {"a note's pitch", notes, [](Fixture& f, float zero) { f.note(f.groups[0].notes).pitch = zero; }},
        {"a note's velocity", notes,
         [](Fixture& f, float zero) { f.note(f.groups[0].notes).velocity = zero; }},
        {"an input's default", notes, [&](Fixture& f, float zero) { level(f).default_value = zero; }},
        {"an input's smallest value", notes, [&](Fixture& f, float zero) { level(f).min = zero; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fixture f;
        c.set(f, 0.0f);
        BuildState state;
        build_of(f.document, state);
        const corvane::build::ParamRegistry registry = state.param_registry;

        c.set(f, -0.0f);
        const std::uint64_t generation = state.generation;
        const Build rebuilt = build_of(f.document, state);
        BuildState scratch_state;
        scratch_state.param_registry = registry;
        expect_same_build(rebuilt, build_of(f.document, scratch_state));
        ASSERT_TRUE(state.kept_clips.contains(c.clip(f)));
        EXPECT_EQ(state.kept_clips.at(c.clip(f)).generation, generation);
        EXPECT_LT(state.kept_clips.at(f.groups[1].stacks[0]).generation, generation);
    }
}

// The state keeps the clips of the document it last built: a clip removed from the document, and one left
// out of the build, keep nothing, and their parameters are gone from the build's and the state's maps; a clip
// compiled again replaces its entry.
TEST(BuildReuse, KeepsOnlyTheClipsTheLastBuildCompiled)
{
    Fixture f;
    BuildState state;
    build_of(f.document, state);
    EXPECT_EQ(state.kept_clips.size(), 8u);
    const corvane::build::ParamRegistry registry = state.param_registry;

    const ClipId removed = f.groups[1].stacks[2];
    f.document.clips.erase(removed);
    // An instance of a missing clip leaves its holder out.
    const ClipId left_out = f.groups[0].stacks[2];
    f.clip(left_out).instances.begin()->second.clip = removed;
    const Build build = build_of(f.document, state);
    EXPECT_EQ(build.left_out.size(), 1u);
    EXPECT_EQ(state.kept_clips.size(), 6u);
    EXPECT_FALSE(state.kept_clips.contains(removed));
    EXPECT_FALSE(state.kept_clips.contains(left_out));
    EXPECT_EQ(state.last_functions.size(), build.module.functions.size());

    BuildState scratch_state;
    scratch_state.param_registry = registry;
    expect_same_build(build, build_of(f.document, scratch_state));
    EXPECT_EQ(state.last_device_params, build.device_params);
    EXPECT_EQ(state.last_depth_params, build.depth_params);
    EXPECT_EQ(state.last_modulator_params, build.modulator_params);
}

// A rebuild shares with the last build every table it would make alike: the records of the clips it kept, the
// timings it kept, and the parameter maps while the clips it compiles hold the keys they held. A device that
// keeps its kind but not its step id holds as many parameters under other keys, so the maps are made again.
TEST(BuildReuse, SharesTheLastTablesOnlyWhileTheyStand)
{
    Fixture f;
    clip::Clip& notes = f.clip(f.groups[0].notes);
    auto& steps = notes.mixer.channel(notes.mixer.outputs.front())->steps;
    steps.push_back(clip::mixer::Step{
        std::nullopt, std::nullopt,
        clip::mixer::StepKind::device(clip::mixer::device::Device(clip::mixer::device::DeviceKind::gain)),
        StepId::new_v4(), false});
    BuildState state;
    const Build first = build_of(f.document, state);
    const auto device = [&]() -> clip::mixer::Step&
    { return f.clip(f.groups[0].notes).mixer.channel(notes.mixer.outputs.front())->steps.back(); };
    const auto expect_as_from_scratch = [&](const Build& rebuilt)
    {
        BuildState scratch_state;
        scratch_state.param_registry = state.param_registry;
        expect_same_build(rebuilt, build_of(f.document, scratch_state));
        EXPECT_EQ(state.last_device_params, rebuilt.device_params);
        EXPECT_EQ(state.last_depth_params, rebuilt.depth_params);
        EXPECT_EQ(state.last_modulator_params, rebuilt.modulator_params);
        EXPECT_EQ(state.last_params, rebuilt.module.params);
    };

    EXPECT_TRUE(device().kind.as_device()->set_param_value(DeviceParamId::checked("gain"),
                                                           ScalarValue::decimal(-3.0f)));
    const Build valued = build_of(f.document, state);
    expect_as_from_scratch(valued);
    EXPECT_EQ(valued.device_params, first.device_params);
    EXPECT_EQ(valued.depth_params, first.depth_params);
    EXPECT_EQ(valued.modulator_params, first.modulator_params);
    EXPECT_EQ(valued.timings, first.timings);
    EXPECT_NE(valued.compiled_clips.at(f.groups[0].notes), first.compiled_clips.at(f.groups[0].notes));
    for (const ClipId& id : f.groups[1].all())
        EXPECT_EQ(valued.compiled_clips.at(id), first.compiled_clips.at(id)) << id.to_string();

    device().id = StepId::new_v4();
    const Build moved = build_of(f.document, state);
    expect_as_from_scratch(moved);
    EXPECT_NE(moved.device_params, valued.device_params);
    EXPECT_EQ(moved.device_params->size(), valued.device_params->size());
}

// The parameters a rebuild keeps: the last table without the gone ids, with the added entries wherever their
// ids fall, a gone id added again taking its new value.
TEST(BuildReuse, ChangesTheLastParametersInOnePass)
{
    using tarnel::data_type::Scalar;
    using tarnel::hir::ParamId;
    using tarnel::hir::ParamTable;
    const auto f = [](float value) { return Scalar::f32(value); };
    const ParamTable last{{ParamId(2), f(2)}, {ParamId(4), f(4)}, {ParamId(6), f(6)}};
    struct Case
    {
        const char* name;
        std::vector<ParamId> gone;
        std::vector<std::pair<ParamId, Scalar>> added;
        ParamTable expected;
    };
    const Case cases[] = {
        {"nothing changed", {}, {}, last},
        {"a value changed in place",
         {ParamId(4)},
         {{ParamId(4), f(40)}},
         {{ParamId(2), f(2)}, {ParamId(4), f(40)}, {ParamId(6), f(6)}}},
        {"added before, between and after, unsorted",
         {},
         {{ParamId(7), f(7)}, {ParamId(1), f(1)}, {ParamId(3), f(3)}},
         {{ParamId(1), f(1)},
          {ParamId(2), f(2)},
          {ParamId(3), f(3)},
          {ParamId(4), f(4)},
          {ParamId(6), f(6)},
          {ParamId(7), f(7)}}},
        {"gone first and last, one not held", {ParamId(6), ParamId(5), ParamId(2)}, {}, {{ParamId(4), f(4)}}},
        {"all gone, others added",
         {ParamId(2), ParamId(4), ParamId(6)},
         {{ParamId(5), f(5)}},
         {{ParamId(5), f(5)}}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(corvane::build::changed_parameters(last, test.gone, test.added), test.expected);
    }
    EXPECT_EQ(corvane::build::changed_parameters({}, {ParamId(9)}, {{ParamId(8), f(8)}, {ParamId(1), f(1)}}),
              (ParamTable{{ParamId(1), f(1)}, {ParamId(8), f(8)}}));
}

} // namespace build_kept_clips_test
