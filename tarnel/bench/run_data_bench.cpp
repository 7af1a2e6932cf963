// Dense port views and the bump arena against the plain memory calls they stand in for: fill against
// memset, copy_from against memcpy, arena allocate-and-zero against memset of the same bytes.

#include "tarnel/src/run/allocator.h"
#include "tarnel/src/run/io/data.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace run_data_bench
{

using namespace tarnel::run::io;

// Stereo frames per block.
void frame_ladder(benchmark::internal::Benchmark* bench)
{
    // Both fill and copy pairs use these block sizes, so a baseline and its counterpart line up
    // row by row. The largest, 65536 stereo frames, is 131072 floats or 512 KiB per buffer.
    bench->Arg(64)->Arg(512)->Arg(4096)->Arg(65536);
}

void BM_fill_baseline(benchmark::State& state)
{
    // The argument counts frames and the buffer holds two floats for each, so 64 frames make 128
    // floats and 128 items per iteration.
    std::vector<float> buffer(2 * static_cast<std::size_t>(state.range(0)), 1.0f);
    for (auto _ : state)
    {
        // Zero bytes are exactly 0.0f in IEEE floats, which is what lets memset stand for a fill
        // with 0.0f.
        std::memset(buffer.data(), 0, buffer.size() * sizeof(float));
        benchmark::DoNotOptimize(buffer.data());
        // The pair of calls makes the compiler assume the buffer is read after each pass. Without
        // them it could drop the stores as dead.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(buffer.size()));
}

void BM_fill(benchmark::State& state)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    std::vector<float> buffer(2 * frames, 1.0f);
    // The view is built once, outside the timed loop, so only the fill itself is measured. The
    // buffer must keep its size while the view is in use.
    StreamDataMut<float> view{buffer, StreamDataShape::interleaved(2, frames)};
    for (auto _ : state)
    {
        view.fill(0.0f);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(buffer.size()));
}

void BM_copy_from_baseline(benchmark::State& state)
{
    std::vector<float> source(2 * static_cast<std::size_t>(state.range(0)), 0.5f);
    std::vector<float> target(source.size());
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), source.size() * sizeof(float));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}

void BM_copy_from(benchmark::State& state)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    std::vector<float> source(2 * frames, 0.5f);
    std::vector<float> target(source.size());
    StreamDataShape shape = StreamDataShape::interleaved(2, frames);
    // Both untyped views take the same shape and element type, so source and target agree in
    // channels, frames and total size.
    UntypedStreamMut destination{ElementSliceMut::of<float>(target), shape};
    UntypedStreamRef from{ElementSlice::of<float>(source), shape};
    for (auto _ : state)
    {
        destination.copy_from(from);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}

// Floats per request; 1024 is one 4 KiB block buffer.
void float_ladder(benchmark::internal::Benchmark* bench)
{
    bench->Arg(256)->Arg(1024)->Arg(4096);
}

void BM_arena_zeroed_baseline(benchmark::State& state)
{
    std::size_t count = static_cast<std::size_t>(state.range(0));
    std::vector<float> buffer(count, 1.0f);
    for (auto _ : state)
    {
        std::memset(buffer.data(), 0, count * sizeof(float));
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

void BM_arena_zeroed(benchmark::State& state)
{
    std::size_t count = static_cast<std::size_t>(state.range(0));
    tarnel::run::Arena arena(1 << 20);
    for (auto _ : state)
    {
        std::span<float> block = arena.allocate_zeroed<float>(count);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
        // The reset is part of the timed work. Without it the blocks of successive iterations
        // would pile up in the arena. It comes after the block has been marked as used, because
        // the block must not be touched once the arena is reset.
        arena.reset();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

BENCHMARK(BM_fill_baseline)->Apply(frame_ladder);
BENCHMARK(BM_fill)->Apply(frame_ladder);
BENCHMARK(BM_copy_from_baseline)->Apply(frame_ladder);
BENCHMARK(BM_copy_from)->Apply(frame_ladder);
BENCHMARK(BM_arena_zeroed_baseline)->Apply(float_ladder);
BENCHMARK(BM_arena_zeroed)->Apply(float_ladder);

} // namespace run_data_bench
