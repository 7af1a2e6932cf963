// Per-frame cost of an audio clip's playback against memcpy of the same frames: a loaded clip copying from
// its buffer (mono into one channel, stereo into two interleaved ones), and a streamed mono or stereo clip
// taking frames from its lane into its output. The streamed clip's worker passes run untimed, often enough
// that the lane never runs dry. Single-threaded. Each baseline does plainly what the clip must write each
// block: the audio copied, a tail distance per frame beside it, the playhead and the activity flag. Each
// reports its time per_frame besides its time per block: at the largest block the fixed cost per call no
// longer dominates, so that counter is the cost per frame.

#include "corvane/src/ops/audio_clip.h"
#include "corvane/src/ops/kinds.h"
#include "corvane/src/ops/run_host.h"
#include "tarnel/src/ops/engine.h"
#include "tarnel/src/ops/operator.h"
#include "tarnel/src/run/context.h"
#include "tarnel/src/run/processor.h"
#include "wobrix/src/io/stream/pool/rt.h"
#include "wobrix/tests/io/stream/pool/pool_fakes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace ops_audio_clip_bench
{

namespace io = tarnel::run::io;
namespace pool = wobrix::io::stream::pool;
namespace fakes = wobrix::io::stream::pool::testing;
using tarnel::run::Processor;
using tarnel::run::ProcessorState;

constexpr std::size_t asset_frames = std::size_t{1} << 18;

std::vector<float> asset_samples(std::size_t count)
{
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(i % 1000) / 1000.0f;
    return samples;
}

std::shared_ptr<const wobrix::core::AudioBuffer> asset_buffer(std::size_t channels, std::size_t frames)
{
    auto buffer = std::make_shared<wobrix::core::AudioBuffer>(channels, frames);
    std::vector<float> samples = asset_samples(channels * frames);
    std::copy(samples.begin(), samples.end(), buffer->samples_mut().begin());
    return buffer;
}

tarnel::ops::AudioOperator clip_operator(bool streamed, bool stereo)
{
    tarnel::ops::LoadMode mode = tarnel::ops::InMemoryLoad{};
    if (streamed)
        mode = tarnel::ops::StreamLoad{100, 0, 0};
    return {mode, base::Uuid{}, 0, 0, asset_frames, asset_frames, 48000, stereo};
}

// One audio clip stage as a voice runs it: started at once (body distance 0, no head), blocks of `frames`.
struct ClipStage
{
    ClipStage(const tarnel::ops::AudioOperator& op, std::shared_ptr<const void> asset, std::size_t frames,
              std::size_t channels)
        : resource(std::move(asset)), processor(convert(op, resource, frames)),
          state(ProcessorState::new_state(processor)), arena(4096), context(arena, 1, 4), tail(frames),
          audio(frames * channels), frames(frames)
    {
        host.sample_period = 1.0f / 48000.0f;
        context.host = &host;
        context.call_stack.push(
            tarnel::run::CallFrame{std::nullopt, tarnel::run::PipelineIndex{0}, {0, frames}});
        inputs.push_back(io::DataRef::uniform(io::ElementSlice::of(std::span<const float>(body))));
        outputs = {io::DataMut::stream(io::ElementSliceMut::of(std::span<float>(tail)),
                                       io::StreamDataShape::interleaved(1, frames)),
                   io::DataMut::uniform(io::ElementSliceMut::of(std::span<bool>(active))),
                   io::DataMut::stream(
                       io::ElementSliceMut::of(std::span<float>(audio)),
                       io::StreamDataShape::interleaved(static_cast<std::uint16_t>(channels), frames)),
                   io::DataMut::uniform(io::ElementSliceMut::of(std::span<float>(position)))};
    }

    static Processor convert(const tarnel::ops::AudioOperator& op,
                             const std::shared_ptr<const void>& resource, std::size_t frames)
    {
        corvane::ops::install_engine_kinds();
        tarnel::run::EngineContext engine{std::max<std::size_t>(4096, frames), 48000.0f};
        return tarnel::ops::Operator(op).processor(tarnel::run::BuildContext{engine, &resource});
    }

    corvane::ops::AudioClipState& clip() { return static_cast<corvane::ops::AudioClipState&>(*state); }

    // One block; back to the head first when the next would run past the asset.
    void block()
    {
        if (clip().playhead + frames > asset_frames)
            clip().reset();
        tarnel::run::ProcessorCtx ctx{inputs, 0, frames, outputs, 0, frames};
        benchmark::DoNotOptimize(processor.process(ctx, state.get(), context));
        context.emitted_events.clear();
        benchmark::DoNotOptimize(audio.data());
        benchmark::ClobberMemory();
    }

    std::shared_ptr<const void> resource;
    Processor processor;
    std::unique_ptr<ProcessorState> state;
    corvane::ops::RunHost host;
    tarnel::run::Arena arena;
    tarnel::run::RunContext context;
    std::array<float, 1> body{0.0f};
    std::vector<float> tail;
    bool active[1] = {false};
    std::vector<float> audio;
    std::array<float, 2> position{};
    std::vector<io::DataRef> inputs;
    std::vector<io::DataMut> outputs;
    std::size_t frames;
};

// Frames per second as items, and the time per frame.
void count_frames(benchmark::State& state)
{
    const auto frames = static_cast<double>(state.iterations()) * static_cast<double>(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

typedef std::int32_t Ints4 __attribute__((vector_size(16)));
typedef float Floats4 __attribute__((vector_size(16)));

// `count` tail distances from `top` down by one a frame, four at a time (the build's base instruction set): a
// per-frame float loop stays scalar at -O2. The caller keeps the run within i32.
void tail_distances(float* tail, std::size_t count, std::int32_t top)
{
    Ints4 values = {top, top - 1, top - 2, top - 3};
    std::size_t k = 0;
    for (; k + 4 <= count; k += 4)
    {
        const Floats4 floats = __builtin_convertvector(values, Floats4);
        std::memcpy(tail + k, &floats, sizeof floats);
        values -= 4;
    }
    for (; k < count; ++k)
        tail[k] = static_cast<float>(top - static_cast<std::int32_t>(k));
}

// What a started clip that plays from memory must write each block, done plainly: the audio copied from the
// playhead on, the tail distance of every frame, the playhead moved and reported with its rate, the activity
// flag.
void copy_baseline(benchmark::State& state, std::size_t channels)
{
    const std::size_t frames = static_cast<std::size_t>(state.range(0));
    const std::vector<float> asset = asset_samples(asset_frames * channels);
    std::vector<float> out(frames * channels);
    std::vector<float> tail(frames);
    std::array<float, 2> position{};
    bool active = false;
    std::uint64_t at = 0;
    const std::uint64_t end = asset_frames;
    for (auto _ : state)
    {
        if (at + frames > asset_frames)
            at = 0;
        const std::uint64_t played = std::min<std::uint64_t>(frames, end - at);
        std::memcpy(out.data(), asset.data() + at * channels, played * channels * sizeof(float));
        tail_distances(tail.data(), frames, static_cast<std::int32_t>(end - at));
        at += played;
        const std::uint64_t last = at - 1;
        active = last < end;
        position = {static_cast<float>(static_cast<double>(static_cast<float>(last)) * 1.0), 48000.0f};
        benchmark::DoNotOptimize(tail.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(position.data());
        benchmark::DoNotOptimize(active);
        benchmark::ClobberMemory();
    }
    count_frames(state);
}

void BM_audio_clip_loaded_mono_baseline(benchmark::State& state)
{
    copy_baseline(state, 1);
}

// Untimed: the first block of a loaded clip holds the buffer's first frames, interleaved, to the bit; the
// clip is back at its head afterwards.
bool plays_buffer(ClipStage& stage, const wobrix::core::AudioBuffer& buffer)
{
    stage.block();
    const std::size_t channels = buffer.channels();
    std::vector<float> expected(stage.frames * channels);
    for (std::size_t c = 0; c < channels; ++c)
        for (std::size_t f = 0; f < stage.frames; ++f)
            expected[f * channels + c] = buffer.channel(c)[f];
    stage.clip().reset();
    return std::memcmp(expected.data(), stage.audio.data(), expected.size() * sizeof(float)) == 0;
}

void BM_audio_clip_loaded_mono(benchmark::State& state)
{
    const std::size_t frames = static_cast<std::size_t>(state.range(0));
    const auto buffer = asset_buffer(1, asset_frames);
    ClipStage stage(clip_operator(false, false), buffer, frames, 1);
    if (!plays_buffer(stage, *buffer))
    {
        state.SkipWithError("the clip's audio differs from its buffer's frames");
        return;
    }
    for (auto _ : state)
        stage.block();
    count_frames(state);
}

void BM_audio_clip_loaded_stereo_baseline(benchmark::State& state)
{
    copy_baseline(state, 2);
}

void BM_audio_clip_loaded_stereo(benchmark::State& state)
{
    const std::size_t frames = static_cast<std::size_t>(state.range(0));
    const auto buffer = asset_buffer(2, asset_frames);
    ClipStage stage(clip_operator(false, true), buffer, frames, 2);
    if (!plays_buffer(stage, *buffer))
    {
        state.SkipWithError("the clip's audio differs from its buffer's frames");
        return;
    }
    for (auto _ : state)
        stage.block();
    count_frames(state);
}

void BM_audio_clip_streamed_baseline(benchmark::State& state)
{
    copy_baseline(state, 1);
}

void BM_audio_clip_streamed_stereo_baseline(benchmark::State& state)
{
    copy_baseline(state, 2);
}

// A streamed clip of `channels` channels, as the lane feeds it.
void streamed_clip(benchmark::State& state, std::size_t channels)
{
    const std::size_t frames = static_cast<std::size_t>(state.range(0));
    fakes::CarriedAudioBackend backend;
    auto [made_pool, worker] = pool::StreamPool::make_without_thread(1, backend);
    pool::StreamPool streams(std::move(made_pool));
    auto files = std::make_shared<fakes::FakeFileSystem>();
    files->add("assets/a.wav", fakes::make_audio(channels, asset_frames, 48000, 3));
    pool::StreamResolver resolver =
        fakes::make_resolver(files,
                             {{wobrix::core::AssetId{}, pool::ResolvedAsset{"assets/a.wav", "wav", 48000,
                                                                            channels == 2, asset_frames}}},
                             {48000}, 48000);
    if (!streams.try_install_resolver_rt(resolver))
    {
        state.SkipWithError("the resolver could not be installed");
        return;
    }
    ClipStage stage(clip_operator(true, channels == 2), asset_buffer(channels, 4096), frames, channels);
    corvane::ops::StreamHost& host = stage.host.streams;
    host.lanes = streams.lanes().data();
    host.lane_count = 1;
    host.claim_words_share = &streams.claim_words_share();
    // The ring holds 24,576 mono frames (half as many stereo ones): the worker tops it up whenever half of it
    // may have been played.
    // The blocks between two worker passes are timed as one run on the wall clock: pausing the timer for each
    // pass costs more than a block (it reads the process's CPU time through the kernel), so this one is timed
    // by hand; each run's time is booked on its last block.
    const std::size_t blocks_per_pass =
        std::max<std::size_t>(1, pool::sample_ring_capacity / channels / 2 / frames);
    std::size_t since_pass = blocks_per_pass;
    using Clock = std::chrono::steady_clock;
    Clock::time_point run_start;
    for (auto _ : state)
    {
        if (since_pass >= blocks_per_pass || stage.clip().playhead + frames > asset_frames)
        {
            if (stage.clip().playhead + frames > asset_frames)
                stage.block(); // back to the head: the new request needs the worker
            for (int i = 0; i < 4; ++i)
                worker.run_pass();
            since_pass = 0;
            run_start = Clock::now();
        }
        stage.block();
        ++since_pass;
        const bool run_ends = since_pass >= blocks_per_pass || stage.clip().playhead + frames > asset_frames;
        state.SetIterationTime(run_ends ? std::chrono::duration<double>(Clock::now() - run_start).count()
                                        : 0.0);
    }
    count_frames(state);
}

void BM_audio_clip_streamed(benchmark::State& state)
{
    streamed_clip(state, 1);
}

void BM_audio_clip_streamed_stereo(benchmark::State& state)
{
    streamed_clip(state, 2);
}

BENCHMARK(BM_audio_clip_loaded_mono_baseline)->Arg(64)->Arg(512)->Arg(4096)->Arg(16384);
BENCHMARK(BM_audio_clip_loaded_mono)->Arg(64)->Arg(512)->Arg(4096)->Arg(16384);
BENCHMARK(BM_audio_clip_loaded_stereo_baseline)->Arg(64)->Arg(512)->Arg(4096)->Arg(16384);
BENCHMARK(BM_audio_clip_loaded_stereo)->Arg(64)->Arg(512)->Arg(4096)->Arg(16384);
BENCHMARK(BM_audio_clip_streamed_baseline)->Arg(64)->Arg(512)->Arg(4096)->Arg(16384);
BENCHMARK(BM_audio_clip_streamed)->Arg(64)->Arg(512)->Arg(4096)->Arg(16384)->UseManualTime();
BENCHMARK(BM_audio_clip_streamed_stereo_baseline)->Arg(64)->Arg(512)->Arg(4096)->Arg(8192);
// The ring holds fewer stereo frames than the largest mono block: 8,192 is the largest stereo block it feeds
// whole.
BENCHMARK(BM_audio_clip_streamed_stereo)->Arg(64)->Arg(512)->Arg(4096)->Arg(8192)->UseManualTime();

} // namespace ops_audio_clip_bench
