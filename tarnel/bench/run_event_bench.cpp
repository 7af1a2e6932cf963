// Event buffers against the plain work they stand in for: out-of-order appends plus sealing against a stable
// sort of the same (offset, index) pairs, and in-order appends plus sealing against copying the events with
// their window and order checked.

#include "tarnel/src/run/allocator.h"
#include "tarnel/src/run/io/event.h"
#include "tarnel/src/run/io/event_appends.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace run_event_bench
{

using namespace tarnel::run::io;

void event_ladder(benchmark::internal::Benchmark* bench)
{
    bench->Arg(64)->Arg(1000)->Arg(4096);
}

std::vector<std::uint32_t> random_frames(std::size_t count)
{
    std::mt19937 random(42);
    std::uniform_int_distribution<std::uint32_t> frame(0, 4095);
    std::vector<std::uint32_t> frames(count);
    for (std::uint32_t& f : frames)
        f = frame(random);
    return frames;
}

// One buffer for every iteration: emptied in place rather than allocated anew.
struct Buffer
{
    tarnel::run::Arena arena;
    EventDataMut events;

    explicit Buffer(std::size_t capacity)
        : arena(1 << 20),
          events(*tarnel::run::alloc_atom_events(arena, DataShape::event({false, 1, capacity}),
                                                 tarnel::data_type::PrimitiveType::f32)
                      .events())
    {
    }
    void empty() noexcept { *events.envelope().cells = EventCells{}; }
};

void BM_event_seal_baseline(benchmark::State& state)
{
    std::vector<std::uint32_t> frames = random_frames(static_cast<std::size_t>(state.range(0)));
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs(frames.size());
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < frames.size(); ++i)
            pairs[i] = {frames[i], static_cast<std::uint32_t>(i)};
        std::stable_sort(pairs.begin(), pairs.end(), [](auto& a, auto& b) { return a.first < b.first; });
        benchmark::DoNotOptimize(pairs.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_event_seal(benchmark::State& state)
{
    std::vector<std::uint32_t> frames = random_frames(static_cast<std::size_t>(state.range(0)));
    Buffer buffer(frames.size());
    for (auto _ : state)
    {
        buffer.empty();
        for (std::size_t i = 0; i < frames.size(); ++i)
            buffer.events.push(frames[i], static_cast<float>(i));
        EventDataRef sealed = buffer.events.into_ref();
        benchmark::DoNotOptimize(sealed.offsets().data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The plain loop does what any writer of a block's events must besides copying frames and values: it checks
// each frame against the block's window (here the buffer's whole range, as the engine's buffer has) and notes
// whether the events came in order, which sealing needs to know.
void BM_event_in_order_baseline(benchmark::State& state)
{
    std::vector<std::uint32_t> frames = random_frames(static_cast<std::size_t>(state.range(0)));
    std::sort(frames.begin(), frames.end());
    std::vector<std::uint32_t> offsets(frames.size());
    std::vector<float> values(frames.size());
    std::uint32_t window = UINT32_MAX;
    benchmark::DoNotOptimize(window);
    auto append_run = [&]
    {
        bool in_order = true;
        std::uint32_t before = 0;
        for (std::size_t i = 0; i < frames.size(); ++i)
        {
            const std::uint32_t frame = frames[i];
            if (frame >= window)
                return false;
            if (frame < before)
                in_order = false;
            before = frame;
            offsets[i] = frame;
            values[i] = static_cast<float>(i);
        }
        return in_order;
    };
    // Untimed: the run is inside the window and in order.
    if (!append_run())
    {
        state.SkipWithError("the run is outside the window or out of order");
        return;
    }
    for (auto _ : state)
    {
        bool in_order = append_run();
        benchmark::DoNotOptimize(in_order);
        benchmark::DoNotOptimize(offsets.data());
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Appended as a run, the way the engine's loops that append many events (casts, extend_from, the mapped
// extensions) do: the whole run admitted in one pass when it fits the window and the buffer, event by event
// otherwise.
void BM_event_in_order(benchmark::State& state)
{
    std::vector<std::uint32_t> frames = random_frames(static_cast<std::size_t>(state.range(0)));
    std::sort(frames.begin(), frames.end());
    Buffer buffer(frames.size());
    float* values = buffer.events.values().typed<float>().data();
    auto append_run = [&]
    {
        buffer.empty();
        EventAppends appends(buffer.events.envelope());
        if (std::size_t first = appends.admit_all(frames.data(), frames.size(), 0);
            first != EventEnvelopeMut::rejected)
            for (std::size_t i = 0; i < frames.size(); ++i)
                values[first + i] = static_cast<float>(i);
        else
            for (std::size_t i = 0; i < frames.size(); ++i)
                if (std::size_t index = appends.admit(frames[i]); index != EventEnvelopeMut::rejected)
                    values[index] = static_cast<float>(i);
    };
    // Untimed: the sealed run holds the frames in order, each with its own index as its value.
    append_run();
    EventDataRef sealed = buffer.events.into_ref();
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (sealed.offsets()[i] != frames[i] || sealed.values().typed<float>()[i] != static_cast<float>(i))
        {
            state.SkipWithError("the appended run differs from its frames");
            return;
        }
    for (auto _ : state)
    {
        append_run();
        sealed = buffer.events.into_ref();
        benchmark::DoNotOptimize(sealed.offsets().data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_event_seal_baseline)->Apply(event_ladder);
BENCHMARK(BM_event_seal)->Apply(event_ladder);
// One push per event, through the buffer's shared cells, as a processor emitting events one at a time
// appends them: a reference beside the pair, not its baseline.
void BM_event_in_order_each_push(benchmark::State& state)
{
    std::vector<std::uint32_t> frames = random_frames(static_cast<std::size_t>(state.range(0)));
    std::sort(frames.begin(), frames.end());
    Buffer buffer(frames.size());
    for (auto _ : state)
    {
        buffer.empty();
        for (std::size_t i = 0; i < frames.size(); ++i)
            buffer.events.push(frames[i], static_cast<float>(i));
        EventDataRef sealed = buffer.events.into_ref();
        benchmark::DoNotOptimize(sealed.offsets().data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_event_in_order_baseline)->Apply(event_ladder);
BENCHMARK(BM_event_in_order)->Apply(event_ladder);
BENCHMARK(BM_event_in_order_each_push)->Apply(event_ladder);

} // namespace run_event_bench
