// What an edit costs a project's build, on a generated document of 200 clips (notes clips through a synth, a
// filter and a gain, modulated by an LFO, in groups of four under stacks mixing them): the baseline rebuilds
// after a change that asks for a compile (the document's tempo), the subject after one device value change,
// which becomes a pending parameter write. Both alternate between two change lists made beforehand, so only
// the build decision and its work are timed.

#include "backend/bench/bench_ids.h"
#include "backend/src/workspace/project/build/build_system.h"
#include "base/src/stop.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/core/notes/notes_core.h"
#include "corvane/src/document/clip/core/stack/stack_core.h"
#include "corvane/src/document/clip/mixer/device/device.h"
#include "corvane/src/document/document.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace project_build_bench
{

using backend_bench::bench_id;
using backend_bench::channel_of;
using backend_bench::clip_at;
using backend_bench::device_step;
namespace cd = corvane::document;
namespace core = cd::clip::core;
using backend::workspace::project::build::BuildSystem;
using backend::workspace::project::document::ClipChange;
using backend::workspace::project::document::DocumentChange;
using cd::clip::mixer::ChannelSource;
using cd::clip::mixer::MixerChannel;
using cd::clip::mixer::Step;
using cd::clip::mixer::StepKind;
using cd::clip::mixer::device::Device;
using cd::clip::mixer::device::DeviceKind;
using core::timeline::Beats;

constexpr std::uint32_t clip_count = 200;
// Every fifth clip is a stack of the four before it.
constexpr std::uint32_t group = 5;

cd::StepId step_of(std::uint32_t n, std::uint32_t step)
{
    return bench_id<cd::StepId>(n * 4 + step, 3);
}
cd::InstanceId instance_of(std::uint32_t n)
{
    return bench_id<cd::InstanceId>(n, 4);
}

cd::DeviceParamPath cutoff_of(std::uint32_t n)
{
    return {channel_of(n), step_of(n, 1), cd::DeviceParamId::checked("cutoff")};
}

cd::clip::Clip notes_clip(std::uint32_t n)
{
    std::unordered_map<core::notes::NoteId, core::notes::Note> notes;
    for (std::uint32_t i = 0; i < 16; ++i)
        notes.emplace(bench_id<core::notes::NoteId>(n * 16 + i, 5),
                      core::notes::Note{Beats{i * Beats::ticks_per_beat / 4},
                                        Beats{Beats::ticks_per_beat / 4}, 48.0f + static_cast<float>(i),
                                        0.8f});
    auto notes_core = core::notes::NotesCore::create(Beats{4 * Beats::ticks_per_beat}, std::move(notes));
    base::check(notes_core.ok(), "project_build_bench: the notes fit their body");
    cd::clip::Clip clip = cd::clip::Clip::create("Notes " + std::to_string(n), std::move(*notes_core));
    const cd::ModulatorId lfo = bench_id<cd::ModulatorId>(n, 6);
    clip.modulators.insert_modulator_at(lfo, {"LFO", cd::clip::modulation::LfoModulator{2.0f, true}}, 0);
    clip.mixer.push_channel(channel_of(n),
                            MixerChannel{{device_step(step_of(n, 0), Device(DeviceKind::subtractive)),
                                          device_step(step_of(n, 1), Device(DeviceKind::filter)),
                                          device_step(step_of(n, 2), Device(DeviceKind::gain))},
                                         std::nullopt,
                                         cd::data_type::ChannelType::notes()});
    clip.mixer.mark_output(channel_of(n));
    clip.connections.outputs.insert_or_assign(
        ChannelSource{ChannelSource::CoreOutput{cd::OutputId::checked("output")}}, channel_of(n));
    (void)clip.connect_modulation_source(
        cd::InputPath{
            cd::InputPath::DeviceParam{{channel_of(n), step_of(n, 2), cd::DeviceParamId::checked("gain")}}},
        0, {cd::Source::modulator(lfo), {cd::clip::modulation::ModulationMapping::Number{0.25f}}});
    return clip;
}

// A stack of the `group - 1` notes clips before it, mixed into one stereo channel.
cd::clip::Clip stack_clip(std::uint32_t n)
{
    std::vector<cd::InstanceId> layers;
    for (std::uint32_t child = n - (group - 1); child < n; ++child)
        layers.push_back(instance_of(child));
    cd::clip::Clip clip = cd::clip::Clip::create("Stack " + std::to_string(n),
                                                 core::AnyClipCore(core::stack::StackCore{layers}));
    clip.mixer.push_channel(
        channel_of(n), MixerChannel{{device_step(step_of(n, 0), Device(DeviceKind::pan)),
                                     device_step(step_of(n, 1), Device(DeviceKind::filter)),
                                     device_step(step_of(n, 2), Device(DeviceKind::gain))},
                                    "Main",
                                    cd::data_type::ChannelType::audio(cd::data_type::ChannelLayout::stereo)});
    clip.mixer.mark_output(channel_of(n));
    for (std::uint32_t child = n - (group - 1); child < n; ++child)
    {
        clip.instances.emplace(instance_of(child), cd::clip::ClipInstance{clip_at(child), {}, {}});
        clip.connections.outputs.insert_or_assign(
            ChannelSource{ChannelSource::InstanceOutput{
                instance_of(child), cd::OutputId::checked(channel_of(child).to_string())}},
            channel_of(n));
    }
    return clip;
}

cd::Document generated_document()
{
    cd::Document document;
    document.name = "Benchmark";
    document.sample_rate = 48000;
    document.context_values.emplace(cd::clip::context::ContextKind::tempo, cd::ScalarValue::decimal(120.0f));
    for (std::uint32_t n = 0; n < clip_count; ++n)
    {
        document.clips.emplace(clip_at(n), n % group == group - 1 ? stack_clip(n) : notes_clip(n));
        (void)document.clip_tree.insert_clip(clip_at(n), {});
    }
    return document;
}

std::vector<DocumentChange> tempo_changed(float bpm)
{
    return {DocumentChange{DocumentChange::ContextValueChanged{cd::ScalarValue::decimal(bpm)}}};
}

std::vector<DocumentChange> cutoff_changed(float hertz)
{
    return {DocumentChange{DocumentChange::Clip{
        clip_at(0),
        ClipChange{ClipChange::InputValueChanged{cd::InputPath{cd::InputPath::DeviceParam{cutoff_of(0)}},
                                                 cd::ScalarValue::decimal(hertz)}}}}};
}

// Rebuilds after each of the two change lists in turn; `compiles` tells what every rebuild must answer.
void run_rebuilds(benchmark::State& state, const std::array<std::vector<DocumentChange>, 2>& changes,
                  bool compiles)
{
    const cd::Document document = generated_document();
    BuildSystem system = backend::workspace::project::build::rebuild_after_open(document);
    base::check(system.build.has_value(), "project_build_bench: the generated document builds");
    std::size_t turn = 0;
    for (auto _ : state)
    {
        const bool rebuilt =
            backend::workspace::project::build::build_document(system, document, changes[turn]);
        benchmark::DoNotOptimize(rebuilt);
        base::check(rebuilt == compiles, "project_build_bench: the rebuild decided as expected");
        turn ^= 1;
    }
    benchmark::DoNotOptimize(system.pending_writes);
    state.SetItemsProcessed(state.iterations());
}

void BM_rebuild_value_edit_baseline(benchmark::State& state)
{
    run_rebuilds(state, {tempo_changed(121.0f), tempo_changed(120.0f)}, true);
}

void BM_rebuild_value_edit(benchmark::State& state)
{
    run_rebuilds(state, {cutoff_changed(800.0f), cutoff_changed(900.0f)}, false);
}

BENCHMARK(BM_rebuild_value_edit_baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_rebuild_value_edit)->Unit(benchmark::kMicrosecond);

} // namespace project_build_bench
