#pragma once
// Folding the runtime's process reports into the conflation between two snapshots: reports of one address
// collapse into one reading by their kind's rule, voice events queue in arrival order, and what an ended
// instance or voice reported is forgotten. State thread, inside the drain of the runtime's reports.

#include "backend/src/process_conflation/process_conflation.h"
#include "backend/src/process_conflation/records.h"

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace backend::process_conflation
{

// One reading as the runtime reported it: where, what it read, and the audio frames it covered.
struct ReadingReport
{
    ReadingAddress address;
    ReadingValue value;
    std::uint64_t frames = 0;
    friend bool operator==(const ReadingReport&, const ReadingReport&) = default;
};

// One process report, tagged with the loop run that produced it.
struct ProcessRecord
{
    LoopRunId run_id = 0;
    std::variant<ProcessEvent, ReadingReport> report;
    friend bool operator==(const ProcessRecord&, const ProcessRecord&) = default;
};

// Folds `records` in order when a run plays (`active_run`): records of any other run are dropped, and the
// first record of a run the conflation does not hold empties it for that run. An ended instance's readings
// are removed and later ones dropped until the next snapshot, or until an instance starts at or below it.
// Then, whether or not a run plays, every reading of the `ended_voices` is forgotten. Leaves `records` empty
// with its storage, so that a caller may fill it again without allocating it anew.
void fold_process_records(ProcessConflation& conflation, std::optional<LoopRunId> active_run,
                          std::vector<ProcessRecord>& records, std::span<const VoiceId> ended_voices);

// Merges one more report into the reading of its address by the kind's rule: the latest value stands, the
// frames add up, levels sum their squares weighted by frames, peaks and meters keep the larger value (a NaN
// keeps the other side), note cells combine cell by cell.
void merge_reading(ConflatedReading& reading, ReadingReport&& report);

// The running sums a level report starts: per audio channel level² × frames, and its frames. None for a value
// that is not a list of levels.
std::optional<LevelSums> level_sums_of(const ReadingReport& report);

// Whether `path` begins with `prefix`, segment by segment (the empty prefix begins every path).
bool path_begins_with(const InstancePath& path, const InstancePath& prefix) noexcept;

} // namespace backend::process_conflation
