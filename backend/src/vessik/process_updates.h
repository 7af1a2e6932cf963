#pragma once
// The runtime's reports on their way into the back end. The runtime's report thread sorts each batch into
// requests for the audio engine and process records, appends both to one buffer under its lock, and queues a
// drain job on the state thread when the buffer turns from empty to holding something; that one job takes
// everything buffered by the time it runs. The drain applies the requests through the AudioEngine store,
// folds the records of the playing run into the process conflation and offers the next snapshot.

#include "audio_runtime/src/runtime/report_handler.h"
#include "audio_runtime/src/runtime/runtime_update.h"
#include "backend/src/audio_engine/audio_engine_request.h"
#include "backend/src/audio_engine/audio_engine_store.h"
#include "backend/src/process_conflation/fold.h"
#include "backend/src/process_conflation/process_conflation.h"
#include "backend/src/vessik/job.h"
#include "backend/src/workspace/workspace_store.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace backend::vessik
{

struct RuntimeUpdates
{
    // In arrival order.
    std::vector<audio_engine::AudioEngineRequest> requests;
    std::vector<process_conflation::ProcessRecord> records;
};

// Shared by the report thread (appending) and the state thread (taking). The content is absent exactly when
// no drain job is pending.
struct RuntimeUpdateBuffer
{
    std::mutex lock;
    std::optional<RuntimeUpdates> content; // guarded by lock
    // Guarded by lock. The storage of the records the last drain folded, empty, for the next content to fill:
    // a drain then frees only what the records themselves hold.
    std::vector<process_conflation::ProcessRecord> spare_records;
};

// Report thread. Sorts one batch of loop run `run` into the buffer: voice starts and ends and the loop's stop
// become engine requests, readings process records, a failed voice an error line. Answers whether the caller
// is to queue the drain job: the buffer was empty and the batch added something. While a job is pending, what
// a batch adds joins what that job will take.
bool collect_runtime_updates(RuntimeUpdateBuffer& buffer, std::uint64_t run,
                             const std::vector<audio_runtime::runtime::RuntimeUpdate>& batch);

// Any thread. Takes the whole content out, leaving the buffer empty (nothing when nothing was buffered).
RuntimeUpdates take_runtime_updates(RuntimeUpdateBuffer& buffer);

// State thread. Applies the requests in order through the engine store under a read of the workspace (a
// refusal is logged, and the rest go on), folds the records of the playing run, forgets the readings of the
// voices that ended, and offers the next snapshot. Leaves the records empty with their storage.
void drain_process_updates(process_conflation::ProcessConflation& conflation,
                           audio_engine::AudioEngineStore& engine, const workspace::WorkspaceStore& workspace,
                           RuntimeUpdates& updates);

// Takes everything `buffer` holds when it runs and drains it into the back end's engine store and process
// conflation. Queued by the collector only.
Job drain_runtime_updates_job(std::shared_ptr<RuntimeUpdateBuffer> buffer);

// The audio runtime's update subscriber: collects each batch into `buffer` and queues the drain job on
// `job_sender` when the batch makes one due. Once the state thread takes no more jobs, the refused job and
// what it would have taken are dropped, so the buffer stays empty rather than growing with nothing to drain
// it.
audio_runtime::runtime::UpdateSubscriber runtime_update_collector(std::shared_ptr<RuntimeUpdateBuffer> buffer,
                                                                  JobSender job_sender);

} // namespace backend::vessik
