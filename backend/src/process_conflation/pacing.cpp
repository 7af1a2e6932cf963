// The send step and the window's acknowledgement and subscription.

#include "backend/src/process_conflation/pacing.h"

#include "backend/src/process_conflation/messages.h"
#include "backend/src/workspace/project/messages.h"
#include "base/src/log.h"

#include <optional>
#include <utility>

namespace backend::process_conflation
{

void send_process_snapshot(ProcessConflation& conflation, const audio_engine::EngineState& engine)
{
    const audio_engine::EngineState::Active* active = engine.active();
    if (active == nullptr)
        return;
    const WallInstant now = conflation.clock();
    // True at first for any unacknowledged snapshot of this run; only past the next check does it
    // mean that the time-out has passed. A snapshot awaited from another run holds nothing back.
    const bool overdue = conflation.awaiting && conflation.awaiting->run_id == active->run_id;
    // An instant before the sending one cannot measure the wait; keep waiting, as for a short one.
    if (overdue &&
        (now < conflation.awaiting->sent_at || now - conflation.awaiting->sent_at < acknowledgement_timeout))
        return;
    // Taking empties the conflation, so it must follow the wait check: while a snapshot is held
    // back, reports go on folding together.
    std::optional<ProcessSnapshot> snapshot = take_process_snapshot(conflation);
    if (!snapshot)
        return;
    // Numbered only once there is something to send, so an empty attempt uses up no number.
    snapshot->sequence = ++conflation.sequence;
    if (overdue)
        base::log::warn(messages::log_target, workspace::project::messages::fill(
                                                  messages::not_acknowledged, acknowledgement_timeout_text));
    // Copied out because the snapshot is moved into the sender before the number is stored.
    // Without a sender the snapshot counts as undelivered.
    const std::uint32_t sequence = snapshot->sequence;
    const bool delivered = conflation.sender && conflation.sender(active->project, std::move(*snapshot));
    if (delivered)
        conflation.awaiting = AwaitedSnapshot{now, active->run_id, sequence};
    else
        conflation.awaiting.reset();
}

void acknowledge_process_job(ProcessConflation& conflation, const audio_engine::EngineState& engine,
                             std::uint32_t sequence)
{
    if (!conflation.awaiting || conflation.awaiting->sequence != sequence)
        return;
    // Cleared before sending, or the send step would still see a snapshot in flight and hold back.
    // If nothing is new, it stays cleared and the next drain may send at once.
    conflation.awaiting.reset();
    send_process_snapshot(conflation, engine);
}

void subscribe_process_job(ProcessConflation& conflation, const audio_engine::EngineState& engine,
                           const protocol::ProjectId& project)
{
    if (engine.is_active_on(project))
        conflation.awaiting.reset();
}

} // namespace backend::process_conflation
