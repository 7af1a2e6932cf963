// Writing one process snapshot of 1,000 readings (stereo levels, stereo peaks, positions and 50 note readings
// with a few held pitches) as the window's update text: mapped and written into the sender's reused buffer,
// against copying the finished text of the same snapshot into a reused buffer. Refilling the snapshot, which
// the sender receives by value, is not timed in either.

#include "backend/bench/process_readings.h"
#include "bridge/src/process_updates/process_update_text.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace process_updates_bench
{

namespace pc = backend::process_conflation;

using backend_bench::address_of;
using backend_bench::level_readings;
using backend_bench::note_readings;
using backend_bench::peak_readings;
using backend_bench::position_readings;
using backend_bench::reading_count;
// The same moment goes into the snapshot's positions and into the writer, so a position always
// lies 23 ms ahead of the time it is written for.
const auto& now = backend_bench::reading_now;

// One index runs through all four loops, and each loop ends at the running total of the groups so
// far. Readings therefore keep one continuous numbering for address_of, and the last loop fills
// whatever is left up to reading_count.
pc::ProcessSnapshot one_snapshot()
{
    pc::ProcessSnapshot snapshot;
    snapshot.sequence = 42;
    snapshot.readings.reserve(reading_count);
    std::size_t i = 0;
    for (; i < level_readings; ++i)
        snapshot.readings.push_back(
            {address_of(i, pc::ReadingKind::channel_rms), pc::reading::ChannelValues{{0.4821f, 0.2513f}}});
    for (; i < level_readings + peak_readings; ++i)
        snapshot.readings.push_back(
            {address_of(i, pc::ReadingKind::channel_peak), pc::reading::ChannelValues{{0.9134f, 0.8071f}}});
    for (; i < level_readings + peak_readings + position_readings; ++i)
        snapshot.readings.push_back({address_of(i, pc::ReadingKind::notes_beat_position),
                                     pc::reading::Position{static_cast<float>(i) * 0.37f, 2.0f,
                                                           now + std::chrono::milliseconds(23)}});
    // Every lane starts as {2, 0}; then pitches 48, 52, 56, 60, 64 and 68 become {1, 100}, since
    // 72 is past the end. All note readings carry a copy of these same lanes.
    pc::NoteActivityLanes lanes;
    lanes.fill({2, 0});
    for (std::size_t pitch = 48; pitch < 72; pitch += 4)
        lanes[pitch] = {1, 100};
    for (; i < reading_count; ++i)
        snapshot.readings.push_back(
            {address_of(i, pc::ReadingKind::channel_notes), pc::reading::NoteCells{lanes}});
    return snapshot;
}

void BM_snapshot_json_baseline(benchmark::State& state)
{
    std::string text;
    // The text is written once, outside the loop. A refused snapshot aborts here, since the
    // baseline would otherwise time the copy of an empty or partial text.
    if (!bridge::process_updates::write_process_update(text, one_snapshot(), now).ok())
        std::abort();
    std::vector<char> buffer(text.size());
    for (auto _ : state)
    {
        std::memcpy(buffer.data(), text.data(), text.size());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * reading_count));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_snapshot_json_baseline);

void BM_snapshot_json(benchmark::State& state)
{
    // `full` stays untouched as the source of each refill, because the writer takes its snapshot
    // by move and may leave nothing usable in it.
    const pc::ProcessSnapshot full = one_snapshot();
    pc::ProcessSnapshot snapshot;
    // Lives across passes, so later passes can write into storage that earlier ones allocated.
    std::string buffer;
    for (auto _ : state)
    {
        state.PauseTiming();
        snapshot = full;
        state.ResumeTiming();
        if (!bridge::process_updates::write_process_update(buffer, std::move(snapshot), now).ok())
            state.SkipWithError("the writer refused the snapshot");
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * reading_count));
    // The buffer holds the last pass's text; each pass writes the same readings at the same `now`,
    // so its size stands for all of them.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_snapshot_json);

} // namespace process_updates_bench
