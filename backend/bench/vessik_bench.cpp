// What reaching the back end through its state thread costs over calling it directly, on a generated project
// of 200 clips (notes clips through a synth and a gain, one folder) open in a back end on a running state
// thread. The baselines call Vessik on the benchmark thread while a job holds the state thread parked, so the
// back end is the benchmark thread's alone; the round trips ask through the handle (a query) or send a job
// that writes the outcome to a reply channel (a mutation). An empty job's round trip is the fixed cost of the
// two thread hand-offs.

#include "backend/bench/bench_back_end.h"
#include "backend/bench/bench_ids.h"
#include "backend/bench/round_trip.h"
#include "backend/src/vessik/handle.h"
#include "backend/src/vessik/vessik.h"
#include "base/src/stop.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/core/notes/notes_core.h"
#include "corvane/src/document/clip/mixer/device/device.h"
#include "corvane/src/document/document.h"
#include "corvane/src/document/storage/records/document_v14.h"
#include "corvane/src/document/storage/save.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>

namespace vessik_bench
{

using backend_bench::bench_id;
using backend_bench::channel_of;
using backend_bench::clip_at;
using backend_bench::device_step;
namespace cd = corvane::document;
namespace core = cd::clip::core;
namespace fs = std::filesystem;
namespace pm = backend::protocol::project_mutation;
using backend_bench::round_trip;
namespace request = backend::protocol::request;
namespace state_thread = backend::state_thread;
using backend::vessik::Vessik;
using cd::clip::mixer::ChannelSource;
using cd::clip::mixer::MixerChannel;
using cd::clip::mixer::Step;
using cd::clip::mixer::StepKind;
using cd::clip::mixer::device::Device;
using cd::clip::mixer::device::DeviceKind;
using core::timeline::Beats;

constexpr std::uint32_t clip_count = 200;

const backend::protocol::ProjectId project = bench_id<backend::protocol::ProjectId>(1, 7);
const cd::FolderId folder = bench_id<cd::FolderId>(1, 8);

cd::StepId step_of(std::uint32_t n, std::uint32_t step)
{
    return bench_id<cd::StepId>(n * 2 + step, 3);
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
    base::check(notes_core.ok(), "vessik_bench: the notes fit their body");
    cd::clip::Clip clip = cd::clip::Clip::create("Notes " + std::to_string(n), std::move(*notes_core));
    clip.mixer.push_channel(channel_of(n),
                            MixerChannel{{device_step(step_of(n, 0), Device(DeviceKind::subtractive)),
                                          device_step(step_of(n, 1), Device(DeviceKind::gain))},
                                         std::nullopt,
                                         cd::data_type::ChannelType::notes()});
    clip.mixer.mark_output(channel_of(n));
    clip.connections.outputs.insert_or_assign(
        ChannelSource{ChannelSource::CoreOutput{cd::OutputId::checked("output")}}, channel_of(n));
    return clip;
}

// Half the clips at the top level, half in the one folder.
cd::Document generated_document()
{
    cd::Document document;
    document.name = "Benchmark";
    document.sample_rate = 48000;
    document.context_values.emplace(cd::clip::context::ContextKind::tempo, cd::ScalarValue::decimal(120.0f));
    base::check(document.clip_tree.insert_folder("Folder", folder, {}).ok(), "vessik_bench: the folder fits");
    for (std::uint32_t n = 0; n < clip_count; ++n)
    {
        document.clips.emplace(clip_at(n), notes_clip(n));
        const cd::tree::TreeLocation location{n % 2 == 0 ? std::nullopt : std::optional(folder),
                                              std::nullopt};
        base::check(document.clip_tree.insert_clip(clip_at(n), location).ok(), "vessik_bench: the clip fits");
    }
    return document;
}

// The generated project open in a back end on its state thread.
class OpenProject
{
public:
    OpenProject() : spawned_(backend::vessik::spawn_state_thread(backend_bench::bench_start_arguments()))
    {
        std::string pattern = (fs::temp_directory_path() / "vessik-bench-project-XXXXXX").string();
        base::check(::mkdtemp(pattern.data()) != nullptr, "vessik_bench: no temporary folder");
        folder_ = pattern;
        const cd::Document document = generated_document();
        auto written = cd::storage::write_bundle(folder_, document.collect_for_save(), {"bench", "1"});
        base::check(written.ok(), "vessik_bench: the project was not written");
        const bool opened = round_trip(
            job_sender(),
            [folder = folder_](Vessik& vessik)
            {
                const auto settings = vessik.settings.read();
                return backend::workspace::mutate_workspace_store(
                           vessik.workspace,
                           {backend::workspace::WorkspaceRequest::OpenProject{folder, project}}, *settings)
                    .ok();
            });
        base::check(opened, "vessik_bench: the project did not open");
    }
    ~OpenProject()
    {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    backend::vessik::JobSender& job_sender() { return spawned_.handle.job_sender; }
    backend::vessik::VessikHandle& handle() { return spawned_.handle; }

    // Runs `use` on the benchmark thread with the back end, while a job holds the state thread parked.
    template <class Use> void while_parked(Use use)
    {
        std::promise<void> done;
        auto [parked_sender, parked_receiver] = state_thread::make_channel<Vessik*>();
        (void)job_sender().send(backend::vessik::Job(
            [parked = std::move(parked_sender), resume = done.get_future()](Vessik& vessik) mutable
            {
                (void)parked.send(&vessik);
                resume.wait();
            }));
        use(*state_thread::await_reply(parked_receiver));
        done.set_value();
    }

private:
    fs::path folder_;
    backend::vessik::SpawnedStateThread spawned_;
};

request::Query project_query(request::ProjectQuery query)
{
    return request::Query{request::query_scope::Project{project, std::move(query)}};
}

void BM_query_baseline(benchmark::State& state, request::ProjectQuery query)
{
    OpenProject open;
    open.while_parked(
        [&](Vessik& vessik)
        {
            for (auto _ : state)
            {
                backend::protocol::answer::QueryResult answer = vessik.query(project_query(query));
                base::check(answer.ok(), "vessik_bench: the query is answered");
                benchmark::DoNotOptimize(answer);
            }
        });
    state.SetItemsProcessed(state.iterations());
}

void BM_query_round_trip(benchmark::State& state, request::ProjectQuery query)
{
    OpenProject open;
    for (auto _ : state)
    {
        backend::protocol::answer::QueryResult answer = open.handle().query(project_query(query))();
        base::check(answer.ok(), "vessik_bench: the query is answered");
        benchmark::DoNotOptimize(answer);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(BM_query_baseline, revision, request::ProjectQuery{request::project_query::Revision{}})
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_query_round_trip, revision, request::ProjectQuery{request::project_query::Revision{}})
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_query_baseline, document, request::ProjectQuery{request::project_query::Document{}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_query_round_trip, document, request::ProjectQuery{request::project_query::Document{}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// Two edits that each change the project, applied in turn.
using EditPair = std::array<pm::ProjectMutation, 2>;

EditPair device_value_edits()
{
    const auto set_gain = [](float value)
    {
        return pm::ProjectMutation{pm::SetInputValue{
            clip_at(0),
            request::InputPath{request::input_path::DeviceParam{channel_of(0), step_of(0, 1), "gain"}},
            cd::ScalarValue::decimal(value)}};
    };
    return {set_gain(0.5f), set_gain(0.25f)};
}

EditPair folder_renames()
{
    return {pm::ProjectMutation{pm::DocumentRenameFolder{folder, "Drums"}},
            pm::ProjectMutation{pm::DocumentRenameFolder{folder, "Keys"}}};
}

request::Mutation project_mutation(const pm::ProjectMutation& mutation)
{
    return request::mutation_scope::Project{project, mutation};
}

void BM_mutation_baseline(benchmark::State& state, EditPair (*edits)())
{
    OpenProject open;
    const EditPair pair = edits();
    std::size_t turn = 0;
    open.while_parked(
        [&](Vessik& vessik)
        {
            for (auto _ : state)
            {
                auto outcome = vessik.mutate(project_mutation(pair[turn]));
                base::check(outcome.ok(), "vessik_bench: the edit applies");
                benchmark::DoNotOptimize(outcome);
                turn ^= 1;
            }
        });
    state.SetItemsProcessed(state.iterations());
}

void BM_mutation_round_trip(benchmark::State& state, EditPair (*edits)())
{
    OpenProject open;
    const EditPair pair = edits();
    std::size_t turn = 0;
    for (auto _ : state)
    {
        auto outcome = round_trip(open.job_sender(), [mutation = project_mutation(pair[turn])](Vessik& vessik)
                                  { return vessik.mutate(mutation); });
        base::check(outcome.ok(), "vessik_bench: the edit applies");
        benchmark::DoNotOptimize(outcome);
        turn ^= 1;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(BM_mutation_baseline, device_value, &device_value_edits)->UseRealTime();
BENCHMARK_CAPTURE(BM_mutation_round_trip, device_value, &device_value_edits)->UseRealTime();
BENCHMARK_CAPTURE(BM_mutation_baseline, folder_rename, &folder_renames)->UseRealTime();
BENCHMARK_CAPTURE(BM_mutation_round_trip, folder_rename, &folder_renames)->UseRealTime();

// The fixed cost both round trips add: a job that does nothing but answer.
void BM_empty_job_round_trip(benchmark::State& state)
{
    OpenProject open;
    for (auto _ : state)
        benchmark::DoNotOptimize(round_trip(open.job_sender(), [](Vessik&) { return true; }));
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_empty_job_round_trip)->UseRealTime();

} // namespace vessik_bench
