// Taking a process snapshot as one block of reports leaves the conflation: 1,000 readings (stereo levels with
// their sums, stereo peaks, positions, and 50 note readings the window has not seen), taken and mapped to
// payload records, against moving the readings out and copying their addresses and values into plain arrays.
// Refilling the conflation between iterations is not timed.

#include "backend/src/process_conflation/process_conflation.h"
#include "backend/src/process_conflation/snapshot_payload.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace process_conflation_bench
{

namespace cd = corvane::document;
namespace pc = backend::process_conflation;

constexpr std::size_t level_readings = 300;
constexpr std::size_t peak_readings = 300;
constexpr std::size_t position_readings = 350;
constexpr std::size_t note_readings = 50;
constexpr std::size_t reading_count = level_readings + peak_readings + position_readings + note_readings;

const pc::WallInstant now{std::chrono::seconds(1000)};

template <class Id> Id numbered(std::uint64_t n)
{
    std::array<std::uint8_t, 16> bytes{};
    for (int i = 0; i < 8; ++i)
        bytes[15 - i] = static_cast<std::uint8_t>(n >> (8 * i));
    return Id{base::Uuid(bytes)};
}

pc::ReadingAddress address_of(std::size_t i, pc::ReadingKind kind)
{
    const auto n = static_cast<std::uint32_t>(i);
    return pc::ReadingAddress{
        n % 16,
        numbered<cd::ClipId>(n % 64),
        {{{numbered<cd::InstanceId>(n), std::nullopt}, {numbered<cd::InstanceId>(n + 1), n}}},
        kind,
        numbered<cd::ChannelId>(n),
        {},
        {}};
}

// The readings after one block, in the order their addresses first arrived.
std::vector<pc::ConflatedReading> one_block()
{
    std::vector<pc::ConflatedReading> readings;
    readings.reserve(reading_count);
    std::size_t i = 0;
    for (; i < level_readings; ++i)
        readings.push_back({address_of(i, pc::ReadingKind::channel_rms),
                            pc::reading::ChannelValues{{0.5f, 0.25f}}, 512,
                            pc::LevelSums{{128.0, 32.0}, 512}});
    for (; i < level_readings + peak_readings; ++i)
        readings.push_back({address_of(i, pc::ReadingKind::channel_peak),
                            pc::reading::ChannelValues{{0.9f, 0.8f}},
                            512,
                            {}});
    for (; i < level_readings + peak_readings + position_readings; ++i)
        readings.push_back(
            {address_of(i, pc::ReadingKind::notes_beat_position),
             pc::reading::Position{static_cast<float>(i), 2.0f, now + std::chrono::milliseconds(20)},
             512,
             {}});
    pc::NoteActivityLanes lanes;
    lanes.fill({2, 0});
    for (std::size_t pitch = 48; pitch < 72; pitch += 4)
        lanes[pitch] = {1, 100};
    for (; i < reading_count; ++i)
        readings.push_back(
            {address_of(i, pc::ReadingKind::channel_notes), pc::reading::NoteCells{lanes}, 512, {}});
    return readings;
}

void refill(pc::ProcessConflation& conflation, const std::vector<pc::ConflatedReading>& block)
{
    conflation.readings = block;
    pc::reindex_readings(conflation);
    conflation.sent_notes.clear();
}

void BM_take_snapshot_baseline(benchmark::State& state)
{
    const std::vector<pc::ConflatedReading> block = one_block();
    pc::ProcessConflation conflation;
    std::vector<std::uint32_t> voices;
    std::vector<cd::ClipId> clips;
    std::vector<backend::protocol::answer::InstancePathStep> steps;
    std::vector<float> numbers;
    std::vector<std::uint8_t> cells;
    for (auto _ : state)
    {
        state.PauseTiming();
        refill(conflation, block);
        voices.clear();
        clips.clear();
        steps.clear();
        numbers.clear();
        cells.clear();
        state.ResumeTiming();
        conflation.reading_index.clear();
        std::vector<pc::ConflatedReading> taken = std::exchange(conflation.readings, {});
        for (const pc::ConflatedReading& reading : taken)
        {
            voices.push_back(reading.address.voice);
            clips.push_back(reading.address.clip);
            steps.insert(steps.end(), reading.address.path.segments.begin(),
                         reading.address.path.segments.end());
            if (const auto* values = std::get_if<pc::reading::ChannelValues>(&reading.value))
                numbers.insert(numbers.end(), values->values.begin(), values->values.end());
            else if (const auto* position = std::get_if<pc::reading::Position>(&reading.value))
                numbers.insert(numbers.end(), {position->position, position->rate});
            else if (const auto* notes = std::get_if<pc::reading::NoteCells>(&reading.value))
            {
                const std::size_t at = cells.size();
                cells.resize(at + sizeof(notes->lanes));
                std::memcpy(cells.data() + at, notes->lanes.data(), sizeof(notes->lanes));
            }
        }
        benchmark::DoNotOptimize(voices.data());
        benchmark::DoNotOptimize(clips.data());
        benchmark::DoNotOptimize(steps.data());
        benchmark::DoNotOptimize(numbers.data());
        benchmark::DoNotOptimize(cells.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(reading_count));
}

void BM_take_snapshot(benchmark::State& state)
{
    const std::vector<pc::ConflatedReading> block = one_block();
    pc::ProcessConflation conflation;
    for (auto _ : state)
    {
        state.PauseTiming();
        refill(conflation, block);
        state.ResumeTiming();
        std::optional<pc::ProcessSnapshot> snapshot = pc::take_process_snapshot(conflation);
        pc::SnapshotPayload payload = pc::map_snapshot_events(std::move(*snapshot), now);
        benchmark::DoNotOptimize(payload.readings.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(reading_count));
}

BENCHMARK(BM_take_snapshot_baseline);
BENCHMARK(BM_take_snapshot);

} // namespace process_conflation_bench
