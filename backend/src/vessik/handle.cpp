// Spawning the back end's state thread, and sending a query's jobs to it.

#include "backend/src/vessik/handle.h"

#include "backend/src/state_thread/query_jobs.h"
#include "backend/src/vessik/vessik.h"

#include <utility>

namespace backend::vessik
{

// The callback wraps each query job as a Job of the back end and queues it. It holds a pointer to
// this handle, so the handle must outlive its use.
protocol::answer::QueryAnswerFunction VessikHandle::query(protocol::request::Query query)
{
    return state_thread::answer_query(std::move(query), peak_cache,
                                      [this](state_thread::QueryJob job)
                                      { (void)job_sender.send(Job(std::move(job))); });
}

// Delegates to the generic spawn and regroups the result: the job sender and the peak cache become
// the shell's handle, and the thread itself stays beside it.
SpawnedStateThread spawn_state_thread(state_thread::StartArguments arguments, BuildVessik build)
{
    state_thread::SpawnedStateThread<Vessik> spawned =
        state_thread::spawn_state_thread<Vessik>(std::move(arguments), std::move(build));
    return SpawnedStateThread{VessikHandle{std::move(spawned.job_sender), std::move(spawned.peak_cache)},
                              std::move(spawned.thread)};
}

// The usual way in: the build step is Vessik::create, which receives the start arguments and a
// sender for the back end's own jobs.
SpawnedStateThread spawn_state_thread(state_thread::StartArguments arguments)
{
    return spawn_state_thread(std::move(arguments),
                              [](state_thread::StartArguments start, JobSender job_sender)
                              { return Vessik::create(std::move(start), std::move(job_sender)); });
}

} // namespace backend::vessik
