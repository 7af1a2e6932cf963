#pragma once
// How a query travels from a shell worker to the back end and back. Most queries run as a job on the state
// thread; an audio import listing runs wholly on the asking worker, and audio peaks run there once a job has
// resolved the asset's file path, so that a slow folder or a long decode never holds up other jobs. The
// answering operations run on a worker that may block; the jobs run on the state thread, and take only the
// BackEnd.

#include "backend/src/peaks/audio_peaks.h"
#include "backend/src/peaks/peak_cache_registry.h"
#include "backend/src/protocol/answer/query_task.h"
#include "backend/src/protocol/project_id.h"
#include "backend/src/protocol/request/query.h"
#include "backend/src/state_thread/back_end.h"
#include "backend/src/state_thread/channel.h"
#include "base/src/move_only_function.h"
#include "corvane/src/document/uuid_id.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace backend::state_thread
{

using QueryReplySender = Sender<protocol::answer::QueryResult>;
using AssetPathReceiver = Receiver<AssetPath>;

// A job of the query path: it needs of the back end only what BackEnd offers, so it runs as a job of any
// back end that fills it.
using QueryJob = base::MoveOnlyFunction<void(BackEnd&)>;

// Answers the query with BackEnd::query, which logs its refusals, and sends the answer; an answer nobody
// waits for any more is dropped.
QueryJob query_job(QueryReplySender reply, protocol::request::Query query);

// Resolves the asset's readable file path under a read of the Workspace store and sends the path, or the
// refusal, once the read has ended.
QueryJob asset_path_job(Sender<AssetPath> reply, protocol::ProjectId project,
                        corvane::document::AssetId asset);

// Logs a refusal ("Refused query", the field "error") for the answers made off the state thread; the answer
// is returned unchanged.
protocol::answer::QueryResult log_refused_query(protocol::answer::QueryResult answer);

// Lists `path` for an audio import on the calling worker; the state thread is not asked.
protocol::answer::QueryAnswerFunction audio_import_job(std::filesystem::path path);

// Waits for the asset's path from `asset_path_job`, then reads the peaks through the shared cache on the
// calling worker.
protocol::answer::QueryAnswerFunction audio_peaks_job(AssetPathReceiver path,
                                                      std::shared_ptr<peaks::PeakCacheRegistry> peak_cache,
                                                      peaks::PeaksRequest request);

// Hands a query's job to the state thread; a job handed back unrun is released, with its reply sender.
using SendQueryJob = std::function<void(QueryJob)>;

// Any thread. The operation that answers `query` on the asking worker, which may block: an audio import is
// listed there without asking the state thread, audio peaks are read there through `peak_cache` once a job
// has found the asset's file, and any other query waits for a job that runs BackEnd::query.
protocol::answer::QueryAnswerFunction answer_query(protocol::request::Query query,
                                                   std::shared_ptr<peaks::PeakCacheRegistry> peak_cache,
                                                   const SendQueryJob& send);

} // namespace backend::state_thread
