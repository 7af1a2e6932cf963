#pragma once
// The process update a project's window receives for one snapshot: {"sequence", "events", "readings"}, each
// event and reading under its voice, clip and instance path, each reading tagged by its kind's name with that
// kind's keys. Compact; written through the answers' member writers. Any thread; no state.

#include "backend/src/process_conflation/snapshot_payload.h"
#include "base/src/json/writer.h"

#include <cstdint>
#include <string_view>

namespace bridge::process_updates
{

// The wire names of the six event kinds and the nineteen reading kinds.
std::string_view event_type_name(backend::process_conflation::ProcessEventKind kind) noexcept;
std::string_view reading_type_name(backend::process_conflation::ReadingKind kind) noexcept;

void serialize_process_update(base::json::Writer& writer, std::uint32_t sequence,
                              const backend::process_conflation::SnapshotPayload& payload);

} // namespace bridge::process_updates
