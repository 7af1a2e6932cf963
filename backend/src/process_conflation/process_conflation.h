#pragma once
// The process reports of the playing loop run folded between two snapshots, the note activity last sent, and
// the pacing of snapshots to the window (the sequence handed out last, the snapshot awaiting its
// acknowledgement, the sender). Part of the back end; the state thread alone touches it.

#include "backend/src/audio_engine/audio_engine.h"
#include "backend/src/process_conflation/records.h"
#include "backend/src/protocol/project_id.h"
#include "base/src/move_only_function.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace backend::process_conflation
{

using audio_engine::LoopRunId;

// Hands a snapshot to the project's window; true when it was delivered. The shell installs it.
using ProcessSender = base::MoveOnlyFunction<bool(const protocol::ProjectId&, ProcessSnapshot)>;
// The monotonic clock the pacing reads; tests install their own.
using PacingClock = base::MoveOnlyFunction<WallInstant()>;

// The snapshot handed to the window and not yet acknowledged.
struct AwaitedSnapshot
{
    WallInstant sent_at;
    LoopRunId run_id = 0;
    std::uint32_t sequence = 0;
    friend bool operator==(const AwaitedSnapshot&, const AwaitedSnapshot&) = default;
};

struct EndedInstance
{
    VoiceId voice = 0;
    InstancePath path;
    friend bool operator==(const EndedInstance&, const EndedInstance&) = default;
};

struct ProcessConflation
{
    // The loop run the folded reports belong to.
    std::optional<LoopRunId> run_id;
    // In arrival order.
    std::vector<ProcessEvent> events;
    // One per address, in order of first arrival.
    std::vector<ConflatedReading> readings;
    // Each address's position in `readings`; rebuilt whenever `readings` is compacted.
    std::unordered_map<ReadingAddress, std::size_t, ReadingAddressHash> reading_index;
    // Instances reported ended since the last snapshot.
    std::vector<EndedInstance> ended;
    // The cells last sent for each note reading, onsets cleared so that an onset goes out once.
    std::unordered_map<ReadingAddress, NoteActivityLanes, ReadingAddressHash> sent_notes;
    // The last snapshot's number; the first snapshot is 1, and it wraps rather than resets.
    std::uint32_t sequence = 0;
    std::optional<AwaitedSnapshot> awaiting;
    ProcessSender sender;
    PacingClock clock = [] { return std::chrono::steady_clock::now(); };
};

// The next snapshot, unnumbered, or none when nothing is new. Moves the events and readings out, empties
// the index and the ended list, finishes each level as the root mean square of its reports weighted by
// their frames, and leaves out a note reading equal to the one last sent for its address.
std::optional<ProcessSnapshot> take_process_snapshot(ProcessConflation& conflation);

void reindex_readings(ProcessConflation& conflation);

} // namespace backend::process_conflation
