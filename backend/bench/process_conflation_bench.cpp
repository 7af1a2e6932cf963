// Taking a process snapshot as one block of reports leaves the conflation: 1,000 readings (stereo levels with
// their sums, stereo peaks, positions, and 50 note readings the window has not seen), taken and mapped to
// payload records, against moving the readings out and copying their addresses and values into plain arrays.
// Draining: 10^6 reports over 1,000 addresses folded by their kinds' rules, against an unordered_map upsert
// loop over the same keys; and an instance ending among 10^4 readings, against erasing the same readings
// from a plain list and indexing the rest. Refilling between iterations is not timed.

#include "backend/bench/process_readings.h"
#include "backend/src/process_conflation/fold.h"
#include "backend/src/process_conflation/process_conflation.h"
#include "backend/src/process_conflation/snapshot_payload.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace process_conflation_bench
{

namespace cd = corvane::document;
namespace pc = backend::process_conflation;

using backend_bench::address_of;
using backend_bench::level_readings;
using backend_bench::note_readings;
using backend_bench::numbered;
using backend_bench::peak_readings;
using backend_bench::position_readings;
using backend_bench::reading_count;
// A reference to the shared instant, not a clock reading: readings are built and mapped against
// the same fixed time, so each iteration does the same work.
const auto& now = backend_bench::reading_now;

// The readings after one block, in the order their addresses first arrived.
std::vector<pc::ConflatedReading> one_block()
{
    // One counter runs through all four loops, so each reading gets its own index for address_of,
    // and the last loop fills whatever remains up to reading_count.
    std::vector<pc::ConflatedReading> readings;
    readings.reserve(reading_count);
    std::size_t i = 0;
    // The sums agree with the levels beside them: 0.5 squared over 512 frames is 128, and 0.25
    // squared over 512 frames is 32. Change a level or the frame count and the sums must follow.
    for (; i < level_readings; ++i)
        readings.push_back({address_of(i, pc::ReadingKind::channel_rms),
                            pc::reading::ChannelValues{{0.5f, 0.25f}}, 512,
                            pc::LevelSums{{128.0, 32.0}, 512}});
    for (; i < level_readings + peak_readings; ++i)
        readings.push_back({address_of(i, pc::ReadingKind::channel_peak),
                            pc::reading::ChannelValues{{0.9f, 0.8f}},
                            512,
                            {}});
    // The instant of each position lies 20 ms after the one later passed to the mapping.
    for (; i < level_readings + peak_readings + position_readings; ++i)
        readings.push_back(
            {address_of(i, pc::ReadingKind::notes_beat_position),
             pc::reading::Position{static_cast<float>(i), 2.0f, now + std::chrono::milliseconds(20)},
             512,
             {}});
    // One pattern is shared by all note readings: every lane starts as {2, 0}, then the six
    // pitches 48, 52, 56, 60, 64 and 68 are set to {1, 100}.
    pc::NoteActivityLanes lanes;
    lanes.fill({2, 0});
    for (std::size_t pitch = 48; pitch < 72; pitch += 4)
        lanes[pitch] = {1, 100};
    for (; i < reading_count; ++i)
        readings.push_back(
            {address_of(i, pc::ReadingKind::channel_notes), pc::reading::NoteCells{lanes}, 512, {}});
    return readings;
}

// Restores the state before a take. Replacing the readings directly leaves the index describing
// the old ones, so it has to be rebuilt afterwards; clearing the sent notes makes the note
// readings count as new again in every iteration.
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
    // Declared outside the loop and only cleared between iterations, so they keep their capacity
    // and, after the first pass, the copying is timed without growth.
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
        // Timed on purpose, since a take also has to empty the index along with the readings.
        conflation.reading_index.clear();
        // Moves the whole vector out and leaves an empty one. The taken readings are destroyed at
        // the end of the iteration, inside the timing, as the snapshot is in the measured
        // benchmark.
        std::vector<pc::ConflatedReading> taken = std::exchange(conflation.readings, {});
        for (const pc::ConflatedReading& reading : taken)
        {
            voices.push_back(reading.address.voice);
            clips.push_back(reading.address.clip);
            // Paths of all readings are flattened into one array; their lengths are not recorded.
            steps.insert(steps.end(), reading.address.path.segments.begin(),
                         reading.address.path.segments.end());
            // Channel values add one number per channel and a position adds two, its instant being
            // left out. A value of a type not tested here would add nothing but its address.
            if (const auto* values = std::get_if<pc::reading::ChannelValues>(&reading.value))
                numbers.insert(numbers.end(), values->values.begin(), values->values.end());
            else if (const auto* position = std::get_if<pc::reading::Position>(&reading.value))
                numbers.insert(numbers.end(), {position->position, position->rate});
            else if (const auto* notes = std::get_if<pc::reading::NoteCells>(&reading.value))
            {
                // Appends the lanes as raw bytes. sizeof covers their contents only while they are
                // stored inline, so a lane type that kept them on the heap would break this copy.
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
        // Dereferenced below without a check, which holds because refill has just put a full block
        // of readings in place.
        std::optional<pc::ProcessSnapshot> snapshot = pc::take_process_snapshot(conflation);
        pc::SnapshotPayload payload = pc::map_snapshot_events(std::move(*snapshot), now);
        benchmark::DoNotOptimize(payload.readings.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(reading_count));
}

constexpr std::size_t drained_reports = 1'000'000;
constexpr std::size_t drained_addresses = 1'000;
// Both the records and the fold calls carry this run id, so they must be changed together.
constexpr pc::LoopRunId drained_run = 1;

// Report i reads address i mod 1,000: stereo levels, stereo peaks, meters and positions in turn.
std::vector<pc::ProcessRecord> drained_records()
{
    // The kind follows from the address and not from the report number, so an address keeps its
    // kind in every round. Each of the four kinds gets 250 of the 1,000 addresses; report 1,001
    // goes to address 1 and is a peak.
    constexpr pc::ReadingKind kinds[] = {pc::ReadingKind::channel_rms, pc::ReadingKind::channel_peak,
                                         pc::ReadingKind::device_meter, pc::ReadingKind::audio_position};
    std::vector<pc::ProcessRecord> records;
    records.reserve(drained_reports);
    for (std::size_t i = 0; i < drained_reports; ++i)
    {
        const std::size_t at = i % drained_addresses;
        const pc::ReadingKind kind = kinds[at % std::size(kinds)];
        // Runs from 0 to 96/97. Since 97 and 1,000 share no factor, successive reports to one
        // address differ: address 0 gets 0, then 30/97 from report 1,000.
        const auto level = static_cast<float>(i % 97) / 97.0f;
        // Stands for both levels and peaks; the branches below replace it for the other two kinds.
        pc::ReadingValue value = pc::reading::ChannelValues{{level, level / 2}};
        if (kind == pc::ReadingKind::device_meter)
            value = pc::reading::MeterValue{level};
        else if (kind == pc::ReadingKind::audio_position)
            value = pc::reading::Position{static_cast<float>(i), 1.0f, now};
        records.push_back({drained_run, pc::ReadingReport{address_of(at, kind), std::move(value), 256}});
    }
    return records;
}

struct UpsertedReading
{
    float first = 0.0f;
    float second = 0.0f;
    std::uint64_t frames = 0;
};

void BM_drain_baseline(benchmark::State& state)
{
    const std::vector<pc::ProcessRecord> records = drained_records();
    std::unordered_map<pc::ReadingAddress, UpsertedReading, pc::ReadingAddressHash> readings;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Emptied outside the timing, so each iteration inserts 1,000 addresses and finds them
        // again for the other 999,000 reports.
        readings.clear();
        state.ResumeTiming();
        for (const pc::ProcessRecord& record : records)
        {
            // Throws if a record holds anything but a reading report; drained_records creates no
            // other type.
            const auto& report = std::get<pc::ReadingReport>(record.report);
            // A single lookup serves both cases: the first report to an address creates a zeroed
            // entry, and later ones return the existing entry.
            UpsertedReading& reading = readings.try_emplace(report.address).first->second;
            // Meters and positions skip this and add only their frames. Indexing two values is
            // valid because drained_records makes all channel values stereo.
            if (const auto* values = std::get_if<pc::reading::ChannelValues>(&report.value))
            {
                reading.first = std::max(reading.first, values->values[0]);
                reading.second += values->values[1] * values->values[1];
            }
            // Ends at 256,000 for each address, from 1,000 reports of 256 frames.
            reading.frames += report.frames;
        }
        benchmark::DoNotOptimize(readings.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(drained_reports));
}

void BM_drain(benchmark::State& state)
{
    const std::vector<pc::ProcessRecord> records = drained_records();
    pc::ProcessConflation conflation;
    // Filled again in its own storage, as the drain's buffer is.
    std::vector<pc::ProcessRecord> batch;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Copied anew, so that each fold gets the same million reports whatever the previous one
        // left in the batch.
        batch = records;
        // Called only to empty the conflation of the last iteration's readings; the snapshot is
        // dropped, and on the first pass there is nothing to take.
        pc::take_process_snapshot(conflation);
        state.ResumeTiming();
        pc::fold_process_records(conflation, drained_run, batch, {});
        benchmark::DoNotOptimize(conflation.readings.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(drained_reports));
}

constexpr std::size_t held_readings = 10'000;

// 10,000 readings of 16 voices, each below its own pair of instances; voice 3's outer instance 3 ends.
std::vector<pc::ConflatedReading> held_block()
{
    std::vector<pc::ConflatedReading> readings;
    readings.reserve(held_readings);
    for (std::size_t i = 0; i < held_readings; ++i)
    {
        pc::ReadingAddress at = address_of(i, pc::ReadingKind::channel_peak);
        // Replaces the outermost instance, so the path must already have a segment. The numbers
        // repeat every 32 readings: instance 3 falls on readings 3, 35 and so on up to 9,987,
        // which makes 313 in all.
        at.path.segments[0].instance_id = numbered<cd::InstanceId>(i % 32);
        readings.push_back({std::move(at), pc::reading::ChannelValues{{0.5f, 0.5f}}, 256, {}});
    }
    return readings;
}

// Has only the outer segment, while the readings' paths may go deeper, so it stands for everything
// below that instance.
const pc::InstancePath ended_path{{{numbered<cd::InstanceId>(3), std::nullopt}}};

void BM_instance_ended_baseline(benchmark::State& state)
{
    const std::vector<pc::ConflatedReading> block = held_block();
    std::vector<pc::ConflatedReading> readings;
    std::unordered_map<pc::ReadingAddress, std::size_t, pc::ReadingAddressHash> index;
    for (auto _ : state)
    {
        state.PauseTiming();
        readings = block;
        state.ResumeTiming();
        // Keeps the order of the remaining readings. Both conditions count, as an instance ends
        // for one voice only, and the segment is compared whole, including its optional part.
        std::erase_if(readings,
                      [](const pc::ConflatedReading& reading) {
                          return reading.address.voice == 3 &&
                                 reading.address.path.segments[0] == ended_path.segments[0];
                      });
        // Erasing shifts the readings that follow, so the old positions are stale and the index is
        // rebuilt in full, within the timing.
        index.clear();
        for (std::size_t i = 0; i < readings.size(); ++i)
            index.emplace(readings[i].address, i);
        benchmark::DoNotOptimize(index.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(held_readings));
}

void BM_instance_ended(benchmark::State& state)
{
    const std::vector<pc::ConflatedReading> block = held_block();
    pc::ProcessConflation conflation;
    // Set to the run that the event and the fold call name, so that the ending belongs to the
    // current run.
    conflation.run_id = drained_run;
    for (auto _ : state)
    {
        state.PauseTiming();
        conflation.readings = block;
        // The readings were assigned directly, so the index must be rebuilt before the fold looks
        // anything up in it.
        pc::reindex_readings(conflation);
        // Dropped with the ended list below, so that the previous iteration's ending neither piles
        // up nor affects this one.
        conflation.events.clear();
        conflation.ended.clear();
        // Built anew while the timing is paused, as the fold receives it as a modifiable batch.
        // The event names voice 3 and the same path that the baseline erases.
        std::vector<pc::ProcessRecord> ended = {
            {drained_run, pc::ProcessEvent{3, {}, ended_path, pc::ProcessEventKind::instance_ended}}};
        state.ResumeTiming();
        pc::fold_process_records(conflation, drained_run, ended, {});
        benchmark::DoNotOptimize(conflation.readings.data());
        benchmark::ClobberMemory();
    }
    // Counts the readings held, not those removed, so the rate compares directly with the
    // baseline's.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(held_readings));
}

BENCHMARK(BM_take_snapshot_baseline);
BENCHMARK(BM_take_snapshot);
BENCHMARK(BM_drain_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_drain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_instance_ended_baseline);
BENCHMARK(BM_instance_ended);

} // namespace process_conflation_bench
