// Taking a snapshot out of the folded reports.

#include "backend/src/process_conflation/process_conflation.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace backend::process_conflation
{

namespace
{

// The root mean square of each channel's reports; a channel without a sum keeps its latest value.
void finish_levels(ConflatedReading& reading)
{
    auto* channels = std::get_if<reading::ChannelValues>(&reading.value);
    // Without sums or frames there is nothing to divide by, and the latest values stand.
    if (channels == nullptr || !reading.levels || reading.levels->frames == 0)
        return;
    const auto frames = static_cast<double>(reading.levels->frames);
    const std::size_t count = std::min(channels->values.size(), reading.levels->squares.size());
    // Squares of 325 over 400 frames give sqrt(0.8125), about 0.90.
    for (std::size_t i = 0; i < count; ++i)
        channels->values[i] = static_cast<float>(std::sqrt(reading.levels->squares[i] / frames));
}

// Whether the note reading says something the window has not been sent; if so, it becomes what was sent.
bool note_cells_changed(ProcessConflation& conflation, const ConflatedReading& reading)
{
    const auto* cells = std::get_if<reading::NoteCells>(&reading.value);
    // A value of another shape cannot be compared with what was sent, so it goes out as it is.
    if (cells == nullptr)
        return true;
    auto sent = conflation.sent_notes.find(reading.address);
    if (sent != conflation.sent_notes.end() && same_note_cells(sent->second, cells->lanes))
        return false;
    // The stored copy has its onsets cleared while the reading keeps them, so the snapshot still
    // carries them once and later cells are compared against the cleared state.
    NoteActivityLanes cleared = without_onsets(cells->lanes);
    if (sent != conflation.sent_notes.end())
        sent->second = cleared;
    else
        conflation.sent_notes.emplace(reading.address, cleared);
    return true;
}

} // namespace

std::optional<ProcessSnapshot> take_process_snapshot(ProcessConflation& conflation)
{
    // The positions would point into the list moved out below. Clearing the ended list lets
    // reports for those instances in again, whereas the sent notes stay for comparison with later
    // snapshots.
    conflation.reading_index.clear();
    conflation.ended.clear();
    ProcessSnapshot snapshot;
    snapshot.events = std::exchange(conflation.events, {});
    std::vector<ConflatedReading> readings = std::exchange(conflation.readings, {});
    snapshot.readings.reserve(readings.size());
    for (ConflatedReading& reading : readings)
    {
        // Levels are finished only here, because their sums must cover every report folded since
        // the last snapshot. An unchanged note reading is skipped, yet it has left the conflation
        // all the same.
        if (is_level_kind(reading.address.kind))
            finish_levels(reading);
        else if (is_note_kind(reading.address.kind) && !note_cells_changed(conflation, reading))
            continue;
        snapshot.readings.push_back(SnapshotReading{std::move(reading.address), std::move(reading.value)});
    }
    // Can hold even when readings were folded, if all of them were unchanged notes.
    if (snapshot.events.empty() && snapshot.readings.empty())
        return std::nullopt;
    return snapshot;
}

// Needed after any removal from the middle of the readings, since fold_reading uses the stored
// positions without checking them. It relies on each address occurring once, as emplace would keep
// the first position.
void reindex_readings(ProcessConflation& conflation)
{
    conflation.reading_index.clear();
    conflation.reading_index.reserve(conflation.readings.size());
    for (std::size_t i = 0; i < conflation.readings.size(); ++i)
        conflation.reading_index.emplace(conflation.readings[i].address, i);
}

} // namespace backend::process_conflation
