// Collecting the runtime's reports on its report thread and draining them on the state thread.

#include "backend/src/vessik/process_updates.h"

#include "backend/src/process_conflation/pacing.h"
#include "backend/src/process_conflation/runtime_reports.h"
#include "backend/src/vessik/messages.h"
#include "backend/src/vessik/vessik.h"
#include "backend/src/workspace/project/messages.h"
#include "base/src/log.h"
#include "base/src/overloaded.h"

#include <string>
#include <utility>
#include <variant>

namespace backend::vessik
{

namespace
{

namespace rt = audio_runtime::runtime;
using audio_engine::AudioEngineRequest;
using workspace::project::messages::fill;

// The most records whose storage a drain hands back for reuse: a few megabytes.
constexpr std::size_t kept_records_capacity = 16'384;

// Logs at once on the report thread, and so does not wait for a drain. Voice 7 without a clip
// reads "voice 7 of an unknown clip stopped playing: " and the reason.
void log_failed_voice(const rt::VoiceFailed& failed)
{
    if (failed.clip)
        base::log::error(messages::log_target,
                         fill(messages::clip_stopped, failed.clip->to_string(), failed.message));
    else
        base::log::error(messages::log_target,
                         fill(messages::unknown_clip_stopped, std::to_string(failed.voice), failed.message));
}

// Runs with the buffer's lock held by collect_runtime_updates. Engine requests are stamped with
// the run, so that a report drained late can still be told from one of a newer run. There is no
// catch-all handler: an update kind that none of these accepts fails to compile.
void sort_update(RuntimeUpdates& content, std::uint64_t run, const rt::RuntimeUpdate& update)
{
    std::visit(
        base::Overloaded{
            [&](const rt::VoiceStarted& started)
            {
                content.requests.push_back(AudioEngineRequest{AudioEngineRequest::VoiceStarted{
                    run, started.clip, started.voice, started.preview != 0}});
            },
            [&](const rt::VoiceEnded& ended) {
                content.requests.push_back(
                    AudioEngineRequest{AudioEngineRequest::VoiceEnded{run, ended.voice}});
            },
            [&](const rt::LoopStopped& stopped) {
                content.requests.push_back(
                    AudioEngineRequest{AudioEngineRequest::StreamFailed{stopped.error, run}});
            },
            [&](const rt::Reading& reading)
            {
                // A reading that yields no record is skipped and adds nothing to the content.
                if (std::optional<process_conflation::ProcessRecord> record =
                        process_conflation::process_record_of(run, reading))
                    content.records.push_back(std::move(*record));
            },
            [&](const rt::VoiceFailed& failed) { log_failed_voice(failed); },
        },
        update);
}

} // namespace

// Whether a job is pending is read before the content is created, since creating it would hide the
// difference. If two batches arrive before a drain, the first answers true and the second false,
// and one job takes both.
bool collect_runtime_updates(RuntimeUpdateBuffer& buffer, std::uint64_t run,
                             const std::vector<rt::RuntimeUpdate>& batch)
{
    std::lock_guard lock(buffer.lock);
    const bool pending = buffer.content.has_value();
    if (!pending)
        buffer.content.emplace().records = std::move(buffer.spare_records);
    RuntimeUpdates& content = *buffer.content;
    for (const rt::RuntimeUpdate& update : batch)
        sort_update(content, run, update);
    if (pending)
        return false;
    // A batch of nothing but failed voices, say, adds no content. The fresh content must then be
    // removed again: left in place, it would look like a pending job to later batches, and no
    // drain would be queued for them.
    if (content.requests.empty() && content.records.empty())
    {
        buffer.spare_records = std::move(content.records);
        buffer.content.reset();
        return false;
    }
    return true;
}

RuntimeUpdates take_runtime_updates(RuntimeUpdateBuffer& buffer)
{
    std::lock_guard lock(buffer.lock);
    RuntimeUpdates taken = std::move(buffer.content).value_or(RuntimeUpdates{});
    // Moving out of an optional leaves it engaged, so it has to be reset. Otherwise the collector
    // would still see content and wait for a job that has already run.
    buffer.content.reset();
    return taken;
}

// The order matters: first the requests, then the fold, then the snapshot, so that the snapshot
// reflects both. The inner block ends the workspace read before the fold begins.
void drain_process_updates(process_conflation::ProcessConflation& conflation,
                           audio_engine::AudioEngineStore& engine, const workspace::WorkspaceStore& workspace,
                           RuntimeUpdates& updates)
{
    std::vector<audio_engine::VoiceId> ended_voices;
    {
        const auto open = workspace::read_workspace_store(workspace);
        for (const AudioEngineRequest& request : updates.requests)
        {
            // Noted before the request is applied, so the voice's readings are forgotten even if
            // the engine refuses the request.
            if (const auto* ended = std::get_if<AudioEngineRequest::VoiceEnded>(&request.value))
                ended_voices.push_back(ended->voice);
            // The engine never refuses a report of the runtime; should it, one lost report is no reason to
            // stop playing.
            const audio_engine::AudioEngineOutcome outcome =
                audio_engine::mutate_audio_engine_store(engine, request, open->projects());
            if (!outcome.ok())
                base::log::error(messages::log_target, messages::runtime_request_refused,
                                 {{"error", outcome.error().message()}});
        }
    }
    // Read after the requests have been applied, since a stream failure among them can change
    // which run is active. It stays empty when none is.
    std::optional<audio_engine::LoopRunId> active_run;
    if (const audio_engine::EngineState::Active* active = engine.read()->state.active())
        active_run = active->run_id;
    process_conflation::fold_process_records(conflation, active_run, updates.records, ended_voices);
    process_conflation::send_process_snapshot(conflation, engine.read()->state);
}

Job drain_runtime_updates_job(std::shared_ptr<RuntimeUpdateBuffer> buffer)
{
    return Job(
        [buffer = std::move(buffer)](Vessik& vessik)
        {
            // The content is taken under the lock but drained without it, so the report thread can
            // go on appending. A batch arriving meanwhile finds the buffer empty and queues a job
            // of its own.
            RuntimeUpdates updates = take_runtime_updates(*buffer);
            drain_process_updates(vessik.process, vessik.audio_engine, vessik.workspace, updates);
            // A burst's storage is not worth keeping for the drains that follow it.
            if (updates.records.capacity() > kept_records_capacity)
                return;
            std::lock_guard lock(buffer->lock);
            // Keeps the larger of the two storages: with a spare capacity of 0, a drained 2048 is
            // handed back, while 20000 has already been turned away by the limit above.
            if (buffer->spare_records.capacity() < updates.records.capacity())
                buffer->spare_records = std::move(updates.records);
        });
}

rt::UpdateSubscriber runtime_update_collector(std::shared_ptr<RuntimeUpdateBuffer> buffer,
                                              JobSender job_sender)
{
    return [buffer = std::move(buffer), job_sender = std::move(job_sender)](
               std::uint64_t run, const std::vector<rt::RuntimeUpdate>& batch) mutable
    {
        if (!collect_runtime_updates(*buffer, run, batch))
            return;
        // A successful send gives nothing back; a truthy result is the refused job. Emptying the
        // buffer then also clears the pending state, so the next batch tries to send again.
        if (job_sender.send(drain_runtime_updates_job(buffer)))
            (void)take_runtime_updates(*buffer);
    };
}

} // namespace backend::vessik
