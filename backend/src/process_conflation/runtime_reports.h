#pragma once
// The runtime's readings as the process conflation folds them: the reading kinds 0 to 18 become a reading
// report at its address, the kinds 19 to 24 a voice event. Plain values; the runtime's report thread.

#include "audio_runtime/src/runtime/runtime_update.h"
#include "backend/src/process_conflation/fold.h"

#include <optional>
#include <span>

namespace backend::process_conflation
{

// The nesting of instances a report comes from, one segment per scope entry; an entry of a loop's slot
// carries the slot.
InstancePath instance_path_of(std::span<const audio_runtime::runtime::ScopeEntry> scope);

// The record of a reading of loop run `run`; none for a kind above 24 or values that do not have the shape
// their kind reads (the runtime sends neither).
std::optional<ProcessRecord> process_record_of(LoopRunId run, const audio_runtime::runtime::Reading& reading);

} // namespace backend::process_conflation
