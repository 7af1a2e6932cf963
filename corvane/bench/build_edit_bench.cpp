// What one edit costs the build. A timeline's program grows with its items: building a document with a
// 500-item timeline against ten builds of one with a 50-item timeline (the same children). A rebuild of the
// 1,000-clip build benchmark document after one device parameter's edit, and after one notes clip's core
// edit, against a twentieth of a full build of that document from a fresh state, as when a project opens.
// Only the builds are timed, by the processor time of the thread that runs them: the edits, the fresh states
// and the release of the results are not. Every build here runs on a warm heap, as a full build after a
// sample rate or tempo change and every rebuild does: untimed builds first map the pages the timed ones
// reuse. A process's first builds cost several times more, touching those pages for the first time;
// build_document_bench's full build measures that cold case, as when a project opens.

#include "base/src/log.h"
#include "base/src/thread_clock.h"
#include "corvane/bench/build_document_parts.h"
#include "corvane/src/build/build.h"
#include "corvane/src/document/clip/clip.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace build_edit_bench
{

using build_document_parts::make_document;
using build_document_parts::make_sequence_document;
using build_document_parts::make_timeline_document;
using corvane::build::Build;
using corvane::build::BuildError;
using corvane::build::BuildState;
using corvane::document::ClipId;
using corvane::document::Document;
using BuildResult = base::Result<Build, BuildError>;

class SilentSink final : public base::log::Sink
{
public:
    bool enabled(base::log::Level, std::string_view) const override { return true; }
    void write(const base::log::Record&) override {}
};

// The calling thread's processor time in seconds: the machine is shared, and the time the build waits for a
// core is not its own cost. The build runs on the calling thread alone.
double thread_seconds()
{
    return std::chrono::duration<double>(base::ThreadCpuClock::now().time_since_epoch()).count();
}

// The build's processor time in seconds; `result` keeps the build so that its release is not timed.
double timed_build(const Document& document, BuildState& state, std::optional<BuildResult>& result)
{
    result.reset();
    const double start = thread_seconds();
    result.emplace(corvane::build::compile_document(document, state));
    const double seconds = thread_seconds() - start;
    benchmark::DoNotOptimize(*result);
    return seconds;
}

bool builds_whole(const std::optional<BuildResult>& result, const Document& document)
{
    return result && result->ok() && (*result)->left_out.empty() &&
           (*result)->compiled_clips.size() == document.clips.size();
}

// Untimed full builds from fresh states until later ones no longer touch new pages: the first builds of a
// process cost several times what the later ones do.
constexpr int warming_builds = 4;

// A full build from a fresh state, `builds` times per iteration, on a warm heap.
void full_builds(benchmark::State& state, const Document& document, int builds, double divisor)
{
    SilentSink sink;
    base::log::set_sink(&sink);
    std::optional<BuildResult> result;
    for (int n = 0; n < warming_builds; ++n)
    {
        BuildState fresh;
        timed_build(document, fresh, result);
        result.reset();
    }
    for (auto _ : state)
    {
        double seconds = 0.0;
        for (int n = 0; n < builds; ++n)
        {
            BuildState fresh;
            seconds += timed_build(document, fresh, result);
            result.reset();
        }
        state.SetIterationTime(seconds / divisor);
    }
    BuildState check;
    timed_build(document, check, result);
    if (!builds_whole(result, document))
        state.SkipWithError("every clip of the benchmark's document is expected to build");
    base::log::set_sink(nullptr);
}

// Ten builds of the 50-item timeline's document.
void BM_timeline_build_baseline(benchmark::State& state)
{
    const Document document = make_timeline_document(state.range(0) / 10);
    full_builds(state, document, 10, 1.0);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One build of the 500-item timeline's document.
void BM_timeline_build(benchmark::State& state)
{
    const Document document = make_timeline_document(state.range(0));
    full_builds(state, document, 1, 1.0);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A full build of the 1,000-clip document, divided by 20: the same for either edit, given the edit's argument
// so that each pair reads by its names.
void BM_rebuild_baseline(benchmark::State& state)
{
    const Document document = make_document(1000);
    full_builds(state, document, 1, 20.0);
}

// The edit of one clip, made and undone in turn.
enum class Edit : std::int64_t
{
    device_parameter = 0,
    notes_core = 1,
};

// The first clip in id order whose core is `Core`.
template <class Core> ClipId first_clip_with(const Document& document)
{
    std::vector<ClipId> ids;
    for (const auto& [id, clip] : document.clips)
        if (std::holds_alternative<Core>(clip.core.value()))
            ids.push_back(id);
    return *std::min_element(ids.begin(), ids.end());
}

// The notes clip the core edit changes, given a note at the body start (the generated clips have none).
void add_note(Document& document)
{
    corvane::document::clip::Clip& clip =
        document.clips.at(first_clip_with<corvane::document::clip::core::notes::NotesCore>(document));
    std::get<corvane::document::clip::core::notes::NotesCore>(clip.core.value())
        .notes()
        .emplace(corvane::document::clip::core::notes::NoteId::new_v4(),
                 corvane::document::clip::core::notes::Note{
                     corvane::document::clip::core::timeline::Beats{0},
                     corvane::document::clip::core::timeline::Beats{
                         corvane::document::clip::core::timeline::Beats::ticks_per_beat},
                     60.0f, 0.8f});
}

// The gain of a sequence's first channel's first device moves by a tenth, or back; the note of the notes
// clip changes its velocity, or back. Neither changes what another clip sees of the edited one.
void edit(Document& document, Edit kind, bool forth)
{
    if (kind == Edit::device_parameter)
    {
        corvane::document::clip::Clip& clip = document.clips.at(
            first_clip_with<corvane::document::clip::core::sequence::SequenceCore>(document));
        corvane::document::clip::mixer::MixerChannel* channel =
            clip.mixer.channel(clip.mixer.channels.front());
        corvane::document::clip::mixer::device::Device* device = channel->steps.front().kind.as_device();
        const auto gain = corvane::document::DeviceParamId::checked("gain");
        const float value = *device->param_value(gain)->as_decimal();
        device->set_param_value(gain,
                                corvane::document::ScalarValue::decimal(value + (forth ? 0.1f : -0.1f)));
        return;
    }
    corvane::document::clip::Clip& clip =
        document.clips.at(first_clip_with<corvane::document::clip::core::notes::NotesCore>(document));
    auto& notes = std::get<corvane::document::clip::core::notes::NotesCore>(clip.core.value()).notes();
    auto note = std::min_element(notes.begin(), notes.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
    note->second.velocity = forth ? note->second.velocity * 0.5f : note->second.velocity * 2.0f;
}

// Rebuilds of `document` after each edit of `kind`, with the steps' mean times as counters.
void rebuilds(benchmark::State& state, Document document, Edit kind)
{
    SilentSink sink;
    base::log::set_sink(&sink);
    BuildState build_state;
    std::optional<BuildResult> result;
    timed_build(document, build_state, result);
    bool forth = true;
    // The rebuild's steps, as the build times them.
    corvane::build::BuildPhaseTimes once;
    std::map<std::string, double> sums;
    build_state.phase_times = &once;
    for (auto _ : state)
    {
        edit(document, kind, forth);
        forth = !forth;
        state.SetIterationTime(timed_build(document, build_state, result));
        sums["graph_ms"] += once.graph_ms;
        sums["hir_ms"] += once.hir_ms;
        sums["lowering_ms"] += once.lowering_ms;
        sums["passes_ms"] += once.passes_ms;
        sums["timing_ms"] += once.timing_ms;
        sums["other_ms"] += once.other_ms;
        sums["reused_clips"] += static_cast<double>(once.reused_clips);
        sums["timings_kept"] += once.timings_kept ? 1.0 : 0.0;
    }
    build_state.phase_times = nullptr;
    for (const auto& [name, sum] : sums)
        state.counters[name] = sum / static_cast<double>(state.iterations());
    if (!builds_whole(result, document))
        state.SkipWithError("every clip of the benchmark's document is expected to build");
    state.SetLabel(kind == Edit::device_parameter ? "device parameter" : "notes core");
    base::log::set_sink(nullptr);
}

void BM_rebuild(benchmark::State& state)
{
    Document document = make_document(1000);
    add_note(document);
    rebuilds(state, std::move(document), static_cast<Edit>(state.range(0)));
}

// The share of the device edit's rebuild that compiles the edited clip again (a sequence of 8 channels of 6
// devices), to profile: the document holds that sequence and the eight clips it plays, which are kept.
void BM_sequence_rebuild(benchmark::State& state)
{
    rebuilds(state, make_sequence_document(), Edit::device_parameter);
}

BENCHMARK(BM_timeline_build_baseline)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_timeline_build)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rebuild_baseline)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rebuild)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sequence_rebuild)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace build_edit_bench
