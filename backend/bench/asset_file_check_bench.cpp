// One asset-file check pass over a generated project of 1,000 assets whose files have not changed since the
// last pass, against its plain floor: the same number of stat calls and of empty job round trips through a
// running state thread, which is what such a pass cannot avoid.

#include "backend/bench/bench_back_end.h"
#include "backend/src/asset_file_checks/asset_file_check.h"
#include "backend/src/vessik/handle.h"
#include "backend/src/vessik/vessik.h"
#include "backend/src/vessik/workspace_subscriber.h"
#include "backend/src/workspace/workspace_store.h"
#include "base/src/stop.h"
#include "corvane/src/document/storage/records/document.h"
#include "corvane/src/document/storage/save.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

namespace asset_file_check_bench
{

namespace cd = corvane::document;
namespace fs = std::filesystem;
namespace state_thread = backend::state_thread;
using backend::asset_file_checks::RunningChecks;
using backend::protocol::ProjectId;

// Sets both the number of files made and the items counted per iteration, so the two benchmarks
// report time for the same amount of work.
constexpr int asset_count = 1000;

// `kind` in the first byte keeps the project's id apart from the assets' even when `n` is equal.
// Bytes 6 and 8 carry the version 4 and variant marks of a UUID. The last four bytes hold `n`
// big-endian: 300 gives 0, 0, 1, 44.
template <class Id> Id bench_id(std::uint32_t n, std::uint8_t kind)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = kind;
    bytes[6] = 0x40;
    bytes[8] = 0x80;
    bytes[12] = static_cast<std::uint8_t>(n >> 24);
    bytes[13] = static_cast<std::uint8_t>(n >> 16);
    bytes[14] = static_cast<std::uint8_t>(n >> 8);
    bytes[15] = static_cast<std::uint8_t>(n);
    return Id{base::Uuid(bytes)};
}

const ProjectId project = bench_id<ProjectId>(1, 0x01);

// Sends an operation as one job and waits for what it returns.
template <class Operation> auto on_state_thread(backend::vessik::JobSender& sender, Operation operation)
{
    using Reply = std::invoke_result_t<Operation&, backend::vessik::Vessik&>;
    // The sending half moves into the job together with the operation, and the caller blocks on
    // the receiving half. The operation therefore runs on the state thread, where it may use the
    // `Vessik` it is given, and calls from one thread follow one another.
    auto [reply_sender, reply_receiver] = state_thread::make_channel<Reply>();
    (void)sender.send(backend::vessik::Job(
        [operation = std::move(operation), reply = std::move(reply_sender)](
            backend::vessik::Vessik& vessik) mutable { (void)reply.send(operation(vessik)); }));
    return state_thread::await_reply(reply_receiver);
}

// A project folder of `asset_count` small files registered as audio assets, open in a running back end, and
// examined once, so that every file is unchanged for the passes timed.
class CheckedProject
{
public:
    // The steps depend on their order: the files and the document must be on disk before the
    // project is opened from that folder, and the back end's own check must be over before the
    // first pass here. Any failure on the way stops the benchmark, so that it never times a
    // half-made project.
    CheckedProject() : spawned_(backend::vessik::spawn_state_thread(backend_bench::bench_start_arguments()))
    {
        // `mkdtemp` replaces the six X characters in place, so it needs a writable string, and
        // `pattern` holds the real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "vessik-asset-check-XXXXXX").string();
        base::check(::mkdtemp(pattern.data()) != nullptr, "asset_file_check_bench: no temporary folder");
        folder_ = pattern;
        cd::Document document = cd::Document::new_with_fresh_id(44100);
        document.context_values.emplace(cd::clip::context::ContextKind::tempo,
                                        cd::ScalarValue::decimal(120.0f));
        fs::create_directories(folder_ / "assets");
        for (std::uint32_t n = 0; n < asset_count; ++n)
        {
            const std::string name = "take_" + std::to_string(n) + ".wav";
            files_.push_back(folder_ / "assets" / name);
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement. Each file is 256 copies of the low byte of `n`, so files 0 and 256 have
            // the same content.
            std::ofstream(files_.back(), std::ios::binary) << std::string(256, static_cast<char>(n));
            cd::asset::AudioAssetMeta meta;
            meta.sample_rate = 48000;
            meta.duration_frames = 64;
            // The 256 in the entry is the size in bytes of the file just written; change the two
            // together.
            document.assets.insert(
                bench_id<cd::AssetId>(n, 0x02),
                cd::asset::AssetEntry{*cd::asset::BundlePath::from_text(name), name, {}, {}, 256, meta});
        }
        auto written = cd::storage::write_bundle(folder_, document.collect_for_save(), {"bench", "1"});
        base::check(written.ok(), "asset_file_check_bench: the project was not written");
        const bool opened = on_state_thread(
            job_sender(),
            [folder = folder_](backend::vessik::Vessik& vessik)
            {
                return backend::workspace::mutate_workspace_store(
                           vessik.workspace,
                           {backend::workspace::WorkspaceRequest::OpenProject{folder, project}},
                           backend::settings::Settings{})
                    .ok();
            });
        base::check(opened, "asset_file_check_bench: the project did not open");
        // Opening started the back end's own check; the passes timed run alone.
        while (on_state_thread(job_sender(),
                               [](backend::vessik::Vessik& vessik)
                               {
                                   // `again` is shared with the running check, so it is read under
                                   // its mutex. The lock is released before the sleep, which
                                   // leaves the check free to finish.
                                   std::lock_guard lock(vessik.running_asset_file_checks->mutex);
                                   return !vessik.running_asset_file_checks->again.empty();
                               }))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The constructor runs before the timed loop, so this first examination of the files is
        // not measured.
        run_pass();
    }
    ~CheckedProject()
    {
        // With an error code the removal does not throw on a file system error, which would end
        // the program if it left a destructor.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    backend::vessik::JobSender& job_sender() { return spawned_.handle.job_sender; }
    const std::vector<fs::path>& files() const { return files_; }

    // The project is entered in `again` before the loop is called, as the request the loop is to
    // serve. The inner block releases the mutex first, because the loop is handed the same
    // `running_`. The loop is called directly on the benchmark's thread, so the time of this call
    // is the time measured.
    void run_pass()
    {
        {
            std::lock_guard lock(running_->mutex);
            running_->again.emplace(project, false);
        }
        backend::asset_file_checks::asset_file_check_loop(backend::vessik::check_job_sender(job_sender()),
                                                          running_, project, hash_);
    }

private:
    fs::path folder_;
    std::vector<fs::path> files_;
    // Separate from the back end's own `running_asset_file_checks`, which the constructor waits
    // on, so the timed passes keep their own record of what is running.
    std::shared_ptr<RunningChecks> running_ = std::make_shared<RunningChecks>();
    backend::asset_file_checks::HashFile hash_ = &cd::asset::ContentHash::of_file;
    backend::vessik::SpawnedStateThread spawned_;
};

// The project is built in full here too, although the floor needs little more than its files and
// the state thread, so that both benchmarks run under the same conditions.
void BM_asset_check_pass_baseline(benchmark::State& state)
{
    CheckedProject checked;
    for (auto _ : state)
    {
        for (const fs::path& file : checked.files())
        {
            struct stat info
            {
            };
            // `DoNotOptimize` keeps the compiler from dropping calls and reads whose results are
            // not used.
            benchmark::DoNotOptimize(::stat(file.c_str(), &info));
            benchmark::DoNotOptimize(info.st_mtim);
            // One round trip per file, each awaited before the next file, so an iteration makes
            // 1,000 of them in turn.
            benchmark::DoNotOptimize(
                on_state_thread(checked.job_sender(), [](backend::vessik::Vessik&) { return true; }));
        }
    }
    state.SetItemsProcessed(state.iterations() * asset_count);
}

void BM_asset_check_pass(benchmark::State& state)
{
    CheckedProject checked;
    for (auto _ : state)
        checked.run_pass();
    // The iteration count is complete only after the loop. Twenty iterations count as 20,000
    // items, which gives a rate per asset beside the time per pass.
    state.SetItemsProcessed(state.iterations() * asset_count);
}

// Times are shown in milliseconds for both, so that the pass can be read directly against its
// floor.
BENCHMARK(BM_asset_check_pass_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_asset_check_pass)->Unit(benchmark::kMillisecond);

} // namespace asset_file_check_bench
