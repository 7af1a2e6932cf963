// Folding process reports into the conflation.

#include "backend/src/process_conflation/fold.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace backend::process_conflation
{

namespace
{

// The larger of two values; a NaN on one side keeps the other.
float larger_value(float previous, float next) noexcept
{
    // std::max compares with less-than, which is false for a NaN, so a NaN held first would win
    // against each later number; testing both sides makes the result independent of arrival order.
    // Two NaNs stay NaN.
    if (std::isnan(previous))
        return next;
    if (std::isnan(next))
        return previous;
    return std::max(previous, next);
}

// Updates only the running sums. The reading's visible value is replaced by the latest report
// afterwards in merge_reading, and the sums become the final level when a snapshot is taken.
void merge_levels(ConflatedReading& reading, const ReadingReport& report)
{
    const auto* channels = std::get_if<reading::ChannelValues>(&report.value);
    // Sums of different channel counts cannot be added, so the sums and their frame count start
    // again from this report. A report that holds no channel values leaves the reading without
    // sums.
    if (channels == nullptr || !reading.levels || reading.levels->squares.size() != channels->values.size())
    {
        reading.levels = level_sums_of(report);
        return;
    }
    // Summed in place: a report adds no allocation to a reading it only updates.
    const auto frames = static_cast<double>(report.frames);
    // Weighting by frames makes long reports count more: 0.5 over 100 frames adds 25 and 1.0 over
    // 300 frames adds 300, so 325 over 400 frames later gives a level of about 0.90. The product
    // is formed in double, as the braces widen the first factor.
    for (std::size_t i = 0; i < channels->values.size(); ++i)
        reading.levels->squares[i] += double{channels->values[i]} * channels->values[i] * frames;
    reading.levels->frames += report.frames;
}

// The reading keeps the larger peak per channel when the channel counts agree; otherwise the report's peaks
// replace it (false).
bool keep_larger_peaks(ReadingValue& kept, const ReadingValue& next)
{
    auto* old_values = std::get_if<reading::ChannelValues>(&kept);
    const auto* new_values = std::get_if<reading::ChannelValues>(&next);
    // Nothing has been changed when this returns false; merge_reading then lets the report's value
    // replace the kept one.
    if (old_values == nullptr || new_values == nullptr ||
        old_values->values.size() != new_values->values.size())
        return false;
    for (std::size_t i = 0; i < new_values->values.size(); ++i)
        old_values->values[i] = larger_value(old_values->values[i], new_values->values[i]);
    return true;
}

bool keep_larger_meter(ReadingValue& kept, const ReadingValue& next)
{
    auto* old_meter = std::get_if<reading::MeterValue>(&kept);
    const auto* new_meter = std::get_if<reading::MeterValue>(&next);
    if (old_meter == nullptr || new_meter == nullptr)
        return false;
    old_meter->value = larger_value(old_meter->value, new_meter->value);
    return true;
}

// A cell without a note takes the other side's; two notes combine their onsets and keep the louder.
bool combine_notes(ReadingValue& kept, const ReadingValue& next)
{
    auto* old_cells = std::get_if<reading::NoteCells>(&kept);
    const auto* new_cells = std::get_if<reading::NoteCells>(&next);
    if (old_cells == nullptr || new_cells == nullptr)
        return false;
    for (std::size_t i = 0; i < new_cells->lanes.size(); ++i)
    {
        NoteCell& old_cell = old_cells->lanes[i];
        const NoteCell& new_cell = new_cells->lanes[i];
        // The first byte of a cell is combined bit by bit and the second by maximum: {1, 40} and
        // {2, 90}, both holding a note, become {3, 90}. When only the old cell holds a note,
        // neither branch runs and it stays.
        if (!holds_note(old_cell))
            old_cell = new_cell;
        else if (holds_note(new_cell))
            old_cell = {static_cast<std::uint8_t>(old_cell[0] | new_cell[0]),
                        std::max(old_cell[1], new_cell[1])};
    }
    return true;
}

// The latest value stands. Channel values are copied into the reading's own list, which keeps its storage.
void take_latest(ReadingValue& kept, ReadingValue&& latest)
{
    auto* old_values = std::get_if<reading::ChannelValues>(&kept);
    const auto* new_values = std::get_if<reading::ChannelValues>(&latest);
    if (old_values != nullptr && new_values != nullptr)
        old_values->values = new_values->values;
    else
        kept = std::move(latest);
}

bool is_peak_kind(ReadingKind kind) noexcept
{
    return kind == ReadingKind::channel_input_peak || kind == ReadingKind::channel_peak ||
           kind == ReadingKind::device_peak;
}

// Removes every reading of the voice (below `path`, when given) and the note cells sent for it.
void forget_readings(ProcessConflation& conflation, VoiceId voice, const InstancePath* path)
{
    // A null path selects the whole voice; otherwise the instance at the path and everything under
    // it are selected.
    auto concerned = [&](const ReadingAddress& address)
    { return address.voice == voice && (path == nullptr || path_begins_with(address.path, *path)); };
    const auto removed =
        std::remove_if(conflation.readings.begin(), conflation.readings.end(),
                       [&](const ConflatedReading& reading) { return concerned(reading.address); });
    if (removed != conflation.readings.end())
    {
        // Erasing shifts the readings behind the gap, so the positions in the index must be
        // rebuilt before the next lookup.
        conflation.readings.erase(removed, conflation.readings.end());
        reindex_readings(conflation);
    }
    // With the sent cells gone, the next note reading at such an address counts as new and goes
    // out even if its cells are the same as before.
    std::erase_if(conflation.sent_notes, [&](const auto& entry) { return concerned(entry.first); });
}

bool below_ended_instance(const ProcessConflation& conflation, const ReadingAddress& address)
{
    return std::any_of(conflation.ended.begin(), conflation.ended.end(),
                       [&](const EndedInstance& ended) {
                           return ended.voice == address.voice && path_begins_with(address.path, ended.path);
                       });
}

void fold_event(ProcessConflation& conflation, ProcessEvent event)
{
    // A start lifts the block of each ended path that it equals or lies below. With [1, 2] ended,
    // a start at [1, 2, 5] lifts the block for all of [1, 2], while a start at [1] leaves it.
    if (event.kind == ProcessEventKind::instance_started)
        std::erase_if(conflation.ended, [&](const EndedInstance& ended)
                      { return ended.voice == event.voice && path_begins_with(event.path, ended.path); });
    else if (event.kind == ProcessEventKind::instance_ended)
    {
        forget_readings(conflation, event.voice, &event.path);
        conflation.ended.push_back(EndedInstance{event.voice, event.path});
    }
    // Moved last, because the branches above still read the event's voice and path. The end of an
    // instance is queued too, although its readings are dropped.
    conflation.events.push_back(std::move(event));
}

// Moves out of `report` only what the conflation keeps: a report that updates a reading leaves its address
// in place, untouched, for the batch's storage to release.
void fold_reading(ProcessConflation& conflation, ReadingReport& report)
{
    // Without this check a report arriving after the end would bring back a reading that was just
    // removed.
    if (!conflation.ended.empty() && below_ended_instance(conflation, report.address))
        return;
    const auto known = conflation.reading_index.find(report.address);
    if (known != conflation.reading_index.end())
    {
        merge_reading(conflation.readings[known->second], std::move(report));
        return;
    }
    // The sums are read from the report's value, so they must be taken before that value is moved
    // out below.
    std::optional<LevelSums> levels;
    if (is_level_kind(report.address.kind))
        levels = level_sums_of(report);
    // The current size is the position the new reading is about to get. The index copies the
    // address here, before the next statement moves it away.
    conflation.reading_index.emplace(report.address, conflation.readings.size());
    conflation.readings.push_back(ConflatedReading{std::move(report.address), std::move(report.value),
                                                   report.frames, std::move(levels)});
}

// The sequence, the awaited snapshot, the sender and the clock survive the change of run, so
// snapshot numbers continue across runs.
void reset_for_run(ProcessConflation& conflation, LoopRunId run)
{
    conflation.run_id = run;
    conflation.events.clear();
    conflation.readings.clear();
    conflation.reading_index.clear();
    conflation.ended.clear();
    conflation.sent_notes.clear();
}

} // namespace

bool path_begins_with(const InstancePath& path, const InstancePath& prefix) noexcept
{
    // The size test must come first: std::equal is given no end for the path and would read past a
    // path shorter than the prefix. [1, 2, 3] begins with [1, 2], but [1] does not.
    return prefix.segments.size() <= path.segments.size() &&
           std::equal(prefix.segments.begin(), prefix.segments.end(), path.segments.begin());
}

std::optional<LevelSums> level_sums_of(const ReadingReport& report)
{
    const auto* channels = std::get_if<reading::ChannelValues>(&report.value);
    if (channels == nullptr)
        return std::nullopt;
    // The squares start at zero, one per channel, and the frames are those of this single report.
    LevelSums sums{std::vector<double>(channels->values.size()), report.frames};
    const auto frames = static_cast<double>(report.frames);
    for (std::size_t i = 0; i < channels->values.size(); ++i)
        sums.squares[i] = double{channels->values[i]} * channels->values[i] * frames;
    return sums;
}

// Merged into the reading's own value, so that the report is only read: its storage goes with the batch.
void merge_reading(ConflatedReading& reading, ReadingReport&& report)
{
    const ReadingKind kind = reading.address.kind;
    bool merged = false;
    // Levels leave `merged` false, so the latest values are stored as well; they are what remains
    // if the sums cover no frames. The sums have to be updated first, since take_latest may move
    // the value out of the report.
    if (is_level_kind(kind))
        merge_levels(reading, report);
    else if (is_peak_kind(kind))
        merged = keep_larger_peaks(reading.value, report.value);
    else if (kind == ReadingKind::device_meter)
        merged = keep_larger_meter(reading.value, report.value);
    else if (is_note_kind(kind))
        merged = combine_notes(reading.value, report.value);
    // Also reached when a peak, meter or note merge found values of differing shape, and for kinds
    // without a rule of their own.
    if (!merged)
        take_latest(reading.value, std::move(report.value));
    reading.frames += report.frames;
}

void fold_process_records(ProcessConflation& conflation, std::optional<LoopRunId> active_run,
                          std::vector<ProcessRecord>& records, std::span<const VoiceId> ended_voices)
{
    if (active_run)
        for (ProcessRecord& record : records)
        {
            if (record.run_id != *active_run)
                continue;
            // The reset waits for the first record of the new run; until one arrives, the folded
            // reports of the previous run stay. A conflation that has no run yet differs as well
            // and is reset.
            if (conflation.run_id != active_run)
                reset_for_run(conflation, *active_run);
            if (auto* event = std::get_if<ProcessEvent>(&record.report))
                fold_event(conflation, std::move(*event));
            else
                fold_reading(conflation, std::get<ReadingReport>(record.report));
        }
    records.clear();
    // Done after folding, so that readings which arrived for these voices in this same batch are
    // removed too. Their queued events stay.
    for (VoiceId voice : ended_voices)
        forget_readings(conflation, voice, nullptr);
}

} // namespace backend::process_conflation
