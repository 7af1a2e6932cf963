// How many blocks of 128 frames pass between an edit made through the back end's own API and the first block
// of sound that carries it, in a project of 1,000 clips whose tone clip plays: the in-process baseline of the
// window's edit-to-sound benchmark (frontend/bench/window/edit_heard.run.ts), which prints these figures
// beside its own. The back end runs on its state thread with a fake host whose stream a thread of this file
// plays at the device's pace, one block every 128 / 48,000 s, so that the state thread's work costs blocks as
// it would on a real device. Each edit is sent as one job between two blocks; the count runs from the first
// block played after the send (1: heard in that block). A gain move and an added device are heard in the
// output, as the first block that differs from the one before it (the tone repeats every block); an added
// note sounds only when the playhead reaches it, so its count runs to the block that first plays the program
// holding it (the audio thread's swap report, read from the runtime's debug log line). The counters are the
// median and the worst of the iterations, in blocks; the time is the mean in seconds. The stages of the
// edit's way, from the same debug lines the window's benchmark reads, stamped here as they are written, and
// the start of the block that carries the edit ("heard") give each a counter "stage_<stage>": its median in
// milliseconds after the send.

#include "backend/bench/bench_back_end.h"
#include "backend/bench/edit_heard_project.h"
#include "backend/bench/round_trip.h"
#include "backend/src/vessik/handle.h"
#include "backend/src/vessik/vessik.h"
#include "base/src/log.h"
#include "base/src/stop.h"
#include "corvane/src/document/storage/records/document_v14.h"
#include "corvane/src/document/storage/save.h"
#include "parvo/src/host/fake_host.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace edit_heard_bench
{

namespace cd = corvane::document;
namespace eh = backend_bench::edit_heard;
namespace fs = std::filesystem;
namespace pm = backend::protocol::project_mutation;
using backend_bench::round_trip;
namespace request = backend::protocol::request;
namespace state_thread = backend::state_thread;
using backend::vessik::Vessik;
using backend_bench::channel_of;
using backend_bench::clip_at;
using Clock = std::chrono::steady_clock;

const backend::protocol::ProjectId project = backend_bench::bench_id<backend::protocol::ProjectId>(1, 9);
constexpr std::uint64_t block = eh::block_frames;
// A sample that moved by more than this against the one a period (one block) before is a change; the steady
// tone's blocks differ by rounding only.
constexpr float change_threshold = 0.01f;
constexpr auto give_up = std::chrono::seconds(10);

// The middle value (the upper one of an even count); 0 for none.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2),
                     values.end());
    return values[values.size() / 2];
}

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The stages of an edit's way that the window's benchmark reads from the program's log, by their debug lines;
// "mutation started" is stamped by the edit's job itself, as the shell's job logs it there.
constexpr std::array<std::string_view, 7> stage_messages = {
    "mutation started", "mutation planned",  "project built",
    "build prepared",   "build handed over", "parameter writes handed over",
    "program in use"};

// A stage's time, the first after an edit was sent, in milliseconds after it, by stage (and "heard").
using Stages = std::map<std::string, double>;

// Keeps the frame of every "program in use" line of the audio runtime and the time of every stage's line;
// warnings and errors go to stderr.
class SwapLog final : public base::log::Sink
{
public:
    bool enabled(base::log::Level level, std::string_view target) const override
    {
        return level <= base::log::Level::warn ||
               (level == base::log::Level::debug &&
                (target == "audio_runtime" || target == "vessik::audio_engine" || target == "vessik" ||
                 target == "vessik::workspace::project"));
    }
    void write(const base::log::Record& record) override
    {
        const Clock::time_point now = Clock::now();
        if (record.level != base::log::Level::debug)
        {
            std::fprintf(stderr, "%s\n", base::log::format_plain(record).c_str());
            return;
        }
        if (std::find(stage_messages.begin(), stage_messages.end(), record.message) == stage_messages.end())
            return;
        if (record.message == "parameter writes handed over")
            ++writes;
        Stamp stamp{std::string(record.message), now, std::nullopt, std::nullopt};
        for (const base::log::Field& field : record.fields)
            if (field.key == "frame")
                stamp.frame = std::strtoull(field.value.c_str(), nullptr, 10);
            else if (field.key == "generation")
                stamp.generation = std::strtoull(field.value.c_str(), nullptr, 10);
        std::lock_guard lock(mutex_);
        if (record.message == "program in use" && stamp.frame)
        {
            frames_.push_back(*stamp.frame);
            changed_.notify_all();
        }
        stamps_.push_back(std::move(stamp));
    }
    // Stamps a stage that has no line of its own here.
    void stamp(std::string_view message)
    {
        std::lock_guard lock(mutex_);
        stamps_.push_back(Stamp{std::string(message), Clock::now(), std::nullopt, std::nullopt});
    }
    // The frame of the first swap at or after `frame`, waiting for it a bounded time.
    std::optional<std::uint64_t> swap_from(std::uint64_t frame)
    {
        std::unique_lock lock(mutex_);
        std::optional<std::uint64_t> found;
        changed_.wait_for(lock, give_up,
                          [&]
                          {
                              for (std::uint64_t at : frames_)
                                  if (at >= frame)
                                      return (found = at).has_value();
                              return false;
                          });
        return found;
    }
    // The stages of the edit sent at `sent`, as the window's benchmark takes them: each stage's first line
    // after it, and the swap of the build it handed over, at the time its block started to play (the swap's
    // line comes from the report worker, which may be behind the block it names).
    template <class BlockTime> Stages stages_since(Clock::time_point sent, BlockTime block_time)
    {
        std::lock_guard lock(mutex_);
        Stages stages;
        std::optional<std::uint64_t> handed_over;
        for (const Stamp& stamp : stamps_)
            if (stamp.at >= sent && stamp.message == "build handed over")
            {
                handed_over = stamp.generation;
                break;
            }
        for (const Stamp& stamp : stamps_)
        {
            if (stamp.message == "program in use")
            {
                if (handed_over && stamp.generation == handed_over && stamp.frame)
                    stages.emplace(stamp.message, milliseconds(block_time(*stamp.frame / block) - sent));
            }
            else if (stamp.at >= sent && !stages.contains(stamp.message))
                stages.emplace(stamp.message, milliseconds(stamp.at - sent));
        }
        return stages;
    }

    std::atomic<std::uint64_t> writes = 0; // "parameter writes handed over" lines

private:
    struct Stamp
    {
        std::string message;
        Clock::time_point at;
        std::optional<std::uint64_t> generation;
        std::optional<std::uint64_t> frame;
    };

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::uint64_t> frames_;
    std::vector<Stamp> stamps_;
};

// Plays the stream one block at a time at the device's pace and watches the left channel: a block whose
// samples differ from the block before is a change.
class Player
{
public:
    explicit Player(std::shared_ptr<parvo::host::FakeStreamControl> stream)
        : stream_(std::move(stream)), thread_([this] { run(); })
    {
    }
    ~Player()
    {
        stop_ = true;
        thread_.join();
    }

    // Waits a bounded time until `count` blocks in a row played unchanged and sounding; whether they did.
    bool wait_steady(std::uint64_t count, Clock::duration limit = give_up)
    {
        std::unique_lock lock(mutex_);
        return played_.wait_for(lock, limit, [&] { return steady_ >= count; });
    }
    // Watches for a change from the next block on; the number of blocks played so far.
    std::uint64_t arm()
    {
        std::lock_guard lock(mutex_);
        armed_ = true;
        changed_.reset();
        return blocks_;
    }
    // The median time the stream took to play one block since the last call, in microseconds: a block lasts
    // 2,667, so a median near it says the device could not be kept fed in time.
    double take_play_median_us()
    {
        std::lock_guard lock(mutex_);
        return median(std::exchange(play_us_, {}));
    }
    // When the block of this index started to play.
    Clock::time_point block_time(std::uint64_t index)
    {
        std::lock_guard lock(mutex_);
        return started_.at(index);
    }
    // The index of the first block that changed since `arm`, waiting for it a bounded time.
    std::optional<std::uint64_t> changed()
    {
        std::unique_lock lock(mutex_);
        played_.wait_for(lock, give_up, [&] { return changed_.has_value(); });
        armed_ = false;
        return changed_;
    }

private:
    void run()
    {
        const auto period = std::chrono::nanoseconds(block * 1'000'000'000 / eh::sample_rate);
        auto next = Clock::now();
        std::vector<float> before(block, 0.0f);
        while (!stop_)
        {
            const Clock::time_point started = Clock::now();
            base::check(stream_->pump(block), "edit_heard_bench: the stream did not play");
            const double played_us =
                std::chrono::duration<double, std::micro>(Clock::now() - started).count();
            const std::vector<float> samples = stream_->last_buffer();
            float moved = 0.0f;
            float peak = 0.0f;
            for (std::uint64_t i = 0; i < block; ++i)
            {
                const float left = samples[i * 2];
                moved = std::max(moved, std::abs(left - before[i]));
                peak = std::max(peak, std::abs(left));
                before[i] = left;
            }
            {
                std::lock_guard lock(mutex_);
                play_us_.push_back(played_us);
                started_.push_back(started);
                steady_ = moved <= change_threshold && peak > change_threshold ? steady_ + 1 : 0;
                if (armed_ && !changed_ && moved > change_threshold)
                    changed_ = blocks_;
                ++blocks_;
            }
            played_.notify_all();
            next += period;
            std::this_thread::sleep_until(next);
        }
    }

    std::shared_ptr<parvo::host::FakeStreamControl> stream_;
    std::mutex mutex_;
    std::condition_variable played_;
    std::uint64_t blocks_ = 0;
    std::uint64_t steady_ = 0;
    bool armed_ = false;
    std::optional<std::uint64_t> changed_;
    std::vector<double> play_us_;
    std::vector<Clock::time_point> started_; // by block
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

std::shared_ptr<parvo::host::FakeHost> speakers_host()
{
    parvo::host::FakeDeviceScript device;
    device.id = "speakers";
    device.name = "Speakers";
    device.default_config =
        parvo::host::DefaultOutputConfig{2, eh::sample_rate, parvo::host::BufferRange{64, 2048}};
    device.ranges = std::vector<parvo::host::OutputConfigRange>{{2, eh::sample_rate, eh::sample_rate,
                                                                 parvo::host::BufferRange{64, 2048},
                                                                 parvo::host::SampleFormat::f32}};
    device.reported_buffer_size = block;
    return std::make_shared<parvo::host::FakeHost>(parvo::host::FakeHostScript{{device}, 0, std::nullopt});
}

// The generated project open in a back end on its state thread, its tone clip playing.
class PlayingProject
{
public:
    PlayingProject() : host_(speakers_host()), spawned_(spawn())
    {
        base::log::set_sink(&log);
        std::string pattern = (fs::temp_directory_path() / "vessik-edit-heard-XXXXXX").string();
        base::check(::mkdtemp(pattern.data()) != nullptr, "edit_heard_bench: no temporary folder");
        folder_ = pattern;
        const cd::Document document = eh::document();
        base::check(cd::storage::write_bundle(folder_, document.collect_for_save(), {"bench", "1"}).ok(),
                    "edit_heard_bench: the project was not written");
        // The first project opened plays at once.
        const bool opened = round_trip(
            sender(),
            [folder = folder_](Vessik& vessik)
            {
                const auto settings = vessik.settings.read();
                return backend::workspace::mutate_workspace_store(
                           vessik.workspace,
                           {backend::workspace::WorkspaceRequest::OpenProject{folder, project}}, *settings)
                           .ok() &&
                       vessik.audio_engine.read()->state.is_active_on(project);
            });
        base::check(opened && !host_->streams().empty(),
                    "edit_heard_bench: the project did not open and play");
        player_.emplace(host_->streams().back());
        play_tone();
    }
    ~PlayingProject()
    {
        player_.reset();
        base::log::set_sink(nullptr);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    backend::vessik::JobSender& sender() { return spawned_.handle.job_sender; }

    // Triggers the tone clip and waits for its steady sound.
    void play_tone()
    {
        const bool triggered =
            round_trip(sender(),
                       [](Vessik& vessik)
                       {
                           auto outcome = vessik.command(request::AudioEngineCommand{
                               request::audio_engine_command::TriggerClip{clip_at(0), {}}});
                           return outcome.ok() && outcome->sent;
                       });
        base::check(triggered, "edit_heard_bench: the tone clip was not triggered");
        base::check(player_->wait_steady(40), "edit_heard_bench: the tone is not steady");
    }
    // Waits for the tone's steady sound, triggering the clip again when an edit ended its voice.
    void steady_tone()
    {
        if (!player_->wait_steady(20, std::chrono::milliseconds(500)))
            play_tone();
    }
    Player& player() { return *player_; }

    struct Sent
    {
        std::uint64_t blocks; // played before the edit was sent
        Clock::time_point at;
    };
    // Sends the edit as one job without waiting for it.
    Sent send(const pm::ProjectMutation& mutation)
    {
        const Sent sent{player_->arm(), Clock::now()};
        (void)sender().send(backend::vessik::Job(
            [this, mutation](Vessik& vessik)
            {
                log.stamp("mutation started");
                auto outcome = vessik.mutate(request::mutation_scope::Project{project, mutation});
                base::check(outcome.ok() && outcome->changed, "edit_heard_bench: the edit did not apply");
            }));
        return sent;
    }
    // Applies the edit and waits until the state thread is done with it.
    void apply(const pm::ProjectMutation& mutation)
    {
        const bool changed =
            round_trip(sender(),
                       [mutation](Vessik& vessik)
                       {
                           auto outcome = vessik.mutate(request::mutation_scope::Project{project, mutation});
                           return outcome.ok() && outcome->changed;
                       });
        base::check(changed, "edit_heard_bench: the edit did not apply");
    }

    SwapLog log;

private:
    backend::vessik::SpawnedStateThread spawn()
    {
        state_thread::StartArguments arguments = backend_bench::bench_start_arguments();
        arguments.audio_host = host_;
        return backend::vessik::spawn_state_thread(std::move(arguments));
    }

    std::shared_ptr<parvo::host::FakeHost> host_;
    backend::vessik::SpawnedStateThread spawned_;
    fs::path folder_;
    std::optional<Player> player_;
};

PlayingProject& playing()
{
    static PlayingProject project;
    return project;
}

// The edit's stages, once the state thread is done with it, and the time the first block that carries it
// (of this index) started to play.
Stages stages_heard(PlayingProject& project, const PlayingProject::Sent& sent, std::uint64_t heard)
{
    (void)round_trip(project.sender(), [](Vessik&) { return true; });
    Player& player = project.player();
    Stages stages =
        project.log.stages_since(sent.at, [&](std::uint64_t index) { return player.block_time(index); });
    stages.emplace("heard", milliseconds(player.block_time(heard) - sent.at));
    return stages;
}

// Each stage's median as "stage_<stage, spaced by underscores>", in milliseconds after the send.
void report(benchmark::State& state, std::vector<double> blocks, const std::vector<Stages>& stages)
{
    state.counters["play_us_median"] = playing().player().take_play_median_us();
    std::sort(blocks.begin(), blocks.end());
    state.counters["blocks_median"] = blocks.empty() ? 0.0 : blocks[blocks.size() / 2];
    state.counters["blocks_worst"] = blocks.empty() ? 0.0 : blocks.back();
    std::map<std::string, std::vector<double>> by_stage;
    for (const Stages& one : stages)
        for (const auto& [stage, ms] : one)
            by_stage[stage].push_back(ms);
    for (auto& [stage, ms] : by_stage)
    {
        std::string name = "stage_" + stage;
        std::replace(name.begin(), name.end(), ' ', '_');
        state.counters[name] = median(std::move(ms));
    }
}

void set_time(benchmark::State& state, double blocks)
{
    state.SetIterationTime(blocks * block / eh::sample_rate);
}

pm::ProjectMutation set_gain(float decibels)
{
    return pm::SetInputValue{
        clip_at(0),
        request::InputPath{request::input_path::DeviceParam{channel_of(0), eh::step_of(0, 1), "gain"}},
        cd::ScalarValue::decimal(decibels)};
}

// The tone's gain moved between 0 and -6 dB: heard as the first block at the new level.
void BM_gain_moved(benchmark::State& state)
{
    PlayingProject& project = playing();
    std::vector<double> samples;
    std::vector<Stages> stages;
    float level = -6.0f;
    for (auto _ : state)
    {
        project.steady_tone();
        const std::uint64_t writes = project.log.writes;
        const PlayingProject::Sent sent = project.send(set_gain(level));
        const std::optional<std::uint64_t> heard = project.player().changed();
        base::check(heard.has_value(), "edit_heard_bench: the gain move was never heard");
        base::check(project.log.writes > writes,
                    "edit_heard_bench: the gain move was heard before it was sent");
        samples.push_back(static_cast<double>(*heard + 1 - sent.blocks));
        set_time(state, samples.back());
        state.PauseTiming();
        stages.push_back(stages_heard(project, sent, *heard));
        state.ResumeTiming();
        level = level == 0.0f ? -6.0f : 0.0f;
    }
    report(state, samples, stages);
}

// A distortion added after the tone's gain: heard as the first block of the changed wave. Removed again
// (unmeasured) before the next iteration.
void BM_device_added(benchmark::State& state)
{
    PlayingProject& project = playing();
    std::vector<double> samples;
    std::vector<Stages> stages;
    std::uint32_t added = 0;
    for (auto _ : state)
    {
        project.steady_tone();
        const cd::StepId step = eh::added_step(added++);
        const PlayingProject::Sent sent = project.send(pm::MixerInsertDevice{
            clip_at(0), channel_of(0), cd::clip::mixer::device::DeviceKind::distortion, 2, step});
        const std::optional<std::uint64_t> heard = project.player().changed();
        base::check(heard.has_value(), "edit_heard_bench: the added device was never heard");
        samples.push_back(static_cast<double>(*heard + 1 - sent.blocks));
        set_time(state, samples.back());
        state.PauseTiming();
        // The swap's line too, which the report worker may write after the block played.
        (void)project.log.swap_from(sent.blocks * block);
        stages.push_back(stages_heard(project, sent, *heard));
        project.apply(pm::MixerRemoveStep{clip_at(0), channel_of(0), step});
        state.ResumeTiming();
    }
    report(state, samples, stages);
}

// A note added far ahead of the playhead: counted to the first block that plays the program holding it.
// Removed again (unmeasured) long before the playhead reaches it.
void BM_note_added(benchmark::State& state)
{
    PlayingProject& project = playing();
    std::vector<double> samples;
    std::vector<Stages> stages;
    std::uint32_t added = 0;
    for (auto _ : state)
    {
        project.steady_tone();
        const cd::clip::core::notes::NoteId note = eh::added_note(added++);
        const PlayingProject::Sent sent =
            project.send(pm::NotesInsert{clip_at(0), note, 2000.0, 0.25, eh::tone_pitch + 7.0f, 0.8f});
        const std::optional<std::uint64_t> swapped = project.log.swap_from(sent.blocks * block);
        base::check(swapped.has_value(), "edit_heard_bench: no program held the added note");
        samples.push_back(static_cast<double>(*swapped / block + 1 - sent.blocks));
        set_time(state, samples.back());
        state.PauseTiming();
        stages.push_back(stages_heard(project, sent, *swapped / block));
        project.apply(pm::NotesRemove{clip_at(0), note});
        state.ResumeTiming();
    }
    report(state, samples, stages);
}

BENCHMARK(BM_gain_moved)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_note_added)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_device_added)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace edit_heard_bench
