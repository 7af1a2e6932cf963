#pragma once
// One snapshot as the text its window receives: mapped with the one clock reading of the send and written
// compact into a buffer the sender keeps, so that the next snapshot reuses its capacity. State thread.

#include "backend/src/process_conflation/records.h"
#include "base/src/result.h"

#include <string>

namespace bridge::process_updates
{

// Replaces `buffer`'s content with the snapshot's update; on a refusal of the writer the buffer is left
// empty and the error returned.
[[nodiscard]] base::Result<void> write_process_update(std::string& buffer,
                                                      backend::process_conflation::ProcessSnapshot snapshot,
                                                      backend::process_conflation::WallInstant now);

} // namespace bridge::process_updates
