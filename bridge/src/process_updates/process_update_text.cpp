// A snapshot mapped and written into the sender's buffer.

#include "bridge/src/process_updates/process_update_text.h"

#include "backend/src/process_conflation/snapshot_payload.h"
#include "backend/src/protocol/answer/reply.h"
#include "bridge/src/process_updates/process_update_payload.h"

#include <utility>

namespace bridge::process_updates
{

// Maps a snapshot, serializes it through a writer that takes over the buffer's storage, and moves
// the finished text back into the buffer.
base::Result<void> write_process_update(std::string& buffer,
                                        backend::process_conflation::ProcessSnapshot snapshot,
                                        backend::process_conflation::WallInstant now)
{
    // Read first, because the snapshot is moved from in the next statement.
    const std::uint32_t sequence = snapshot.sequence;
    const backend::process_conflation::SnapshotPayload payload =
        backend::process_conflation::map_snapshot_events(std::move(snapshot), now);
    base::json::Writer writer = backend::protocol::answer::answer_writer(std::move(buffer));
    serialize_process_update(writer, sequence, payload);
    base::Result<std::string> text = std::move(writer).finish();
    if (!text.ok())
    {
        // The buffer was moved into the writer, so its content is unspecified here; clearing it
        // makes it surely empty.
        buffer.clear();
        return base::fail(std::move(text).error());
    }
    buffer = std::move(*text);
    return {};
}

} // namespace bridge::process_updates
