// The three paths of a query: a job on the state thread, a listing on the worker, and a path job followed by
// the peaks on the worker.

#include "backend/src/state_thread/query_jobs.h"

#include "backend/src/asset_import/audio_import.h"
#include "backend/src/query/messages.h"
#include "backend/src/state_thread/messages.h"
#include "backend/src/state_thread/state_thread.h"

#include "base/src/log.h"

#include <utility>
#include <variant>

namespace backend::state_thread
{

namespace answer = protocol::answer;
namespace project_query = protocol::request::project_query;

// Owns the query and the reply sender, so nothing refers back to the asking thread. A refusal is
// not logged here because BackEnd::query does that itself. If the asker has gone, send hands the
// answer back and it is dropped.
QueryJob query_job(QueryReplySender reply, protocol::request::Query query)
{
    return [reply = std::move(reply), query = std::move(query)](BackEnd& back_end) mutable
    { (void)reply.send(back_end.query(std::move(query))); };
}

// Fetches just the path on the state thread, as a value, so that the slow reading of peaks can
// happen elsewhere.
QueryJob asset_path_job(Sender<AssetPath> reply, protocol::ProjectId project,
                        corvane::document::AssetId asset)
{
    return [reply = std::move(reply), project, asset](BackEnd& back_end) mutable
    { (void)reply.send(back_end.readable_asset_file_path(project, asset)); };
}

// Passes the answer through unchanged. The worker paths need it because their refusals do not come
// from BackEnd::query, which logs its own.
answer::QueryResult log_refused_query(answer::QueryResult answer)
{
    if (!answer.ok())
        base::log::warn(messages::log_target, query::messages::refused_query,
                        {{"error", answer.error().message()}});
    return answer;
}

answer::QueryAnswerFunction audio_import_job(std::filesystem::path path)
{
    return [path = std::move(path)]() mutable
    { return log_refused_query(asset_import::list_audio_import(path)); };
}

answer::QueryAnswerFunction audio_peaks_job(AssetPathReceiver path,
                                            std::shared_ptr<peaks::PeakCacheRegistry> peak_cache,
                                            peaks::PeaksRequest request)
{
    return
        [path = std::move(path), peak_cache = std::move(peak_cache), request]() mutable -> answer::QueryResult
    {
        // Waits until the state thread has run the path job, so this function must run on another
        // thread; on the state thread it would wait for itself.
        AssetPath file = await_reply(path);
        if (!file.ok())
            return log_refused_query(base::fail(std::move(file).error()));
        return log_refused_query(peaks::query_audio_peaks(*peak_cache, *file, request));
    };
}

// Any job is sent before this returns, and the returned function only waits for the reply or does
// the worker's share. Running it late therefore does not delay the state thread's part.
answer::QueryAnswerFunction answer_query(protocol::request::Query query,
                                         std::shared_ptr<peaks::PeakCacheRegistry> peak_cache,
                                         const SendQueryJob& send)
{
    auto* project = std::get_if<protocol::request::query_scope::Project>(&query);
    if (project != nullptr)
        if (const auto* peaks = std::get_if<project_query::AudioPeaks>(&project->query))
        {
            auto [path_sender, path_receiver] = make_channel<AssetPath>();
            // A job handed back unrun releases its reply sender, and the operation then stops in await_reply.
            send(asset_path_job(std::move(path_sender), project->id, peaks->asset));
            return audio_peaks_job(std::move(path_receiver), std::move(peak_cache),
                                   peaks::PeaksRequest{peaks->channel, peaks->start, peaks->duration,
                                                       peaks->pixels, peaks->normalize});
        }
    // Needs nothing the state thread owns, so no job is sent and the listing runs wholly where the
    // returned function is called.
    if (auto* asset = std::get_if<protocol::request::query_scope::Asset>(&query))
        return audio_import_job(std::move(asset->path));
    auto [reply_sender, reply_receiver] = make_channel<answer::QueryResult>();
    // The query is moved only here, after the tests above that look into it.
    send(query_job(std::move(reply_sender), std::move(query)));
    return [reply = std::move(reply_receiver)]() mutable { return await_reply(reply); };
}

} // namespace backend::state_thread
