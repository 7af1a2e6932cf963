#pragma once
// A back end built and run by the job loop on a thread of its own, for tests of jobs: they send jobs, or run
// an operation and wait for what it returns. Made, used and dropped on the test thread. Its settings and
// recent projects live in a configuration folder of its own.

#include "backend/src/vessik/handle.h"
#include "backend/src/vessik/vessik.h"
#include "backend/tests/support/config_folder.h"

#include <thread>
#include <type_traits>
#include <utility>
#include <variant>

namespace backend_test
{

// Sends `operation` as one job and waits for what it returns, over a reply channel of its own.
template <class Operation> auto run_job(backend::vessik::JobSender& job_sender, Operation operation)
{
    using Returned = std::invoke_result_t<Operation&, backend::vessik::Vessik&>;
    using Reply = std::conditional_t<std::is_void_v<Returned>, std::monostate, Returned>;
    auto [reply_sender, reply_receiver] = backend::state_thread::make_channel<Reply>();
    (void)job_sender.send(backend::vessik::Job(
        [operation = std::move(operation),
         reply = std::move(reply_sender)](backend::vessik::Vessik& vessik) mutable
        {
            if constexpr (std::is_void_v<Returned>)
            {
                operation(vessik);
                (void)reply.send(std::monostate{});
            }
            else
                (void)reply.send(operation(vessik));
        }));
    Reply reply = backend::state_thread::await_reply(reply_receiver);
    if constexpr (!std::is_void_v<Returned>)
        return reply;
}

// A test back end's start: no example projects, no process-update sender, and a scripted host without
// devices, so that nothing plays and the output-device watcher finds nothing to follow.
backend::state_thread::StartArguments test_start_arguments();

class RunningVessik
{
public:
    // Returns once the back end is built. Arguments without an audio host get the scripted one of
    // test_start_arguments.
    explicit RunningVessik(backend::state_thread::StartArguments arguments = test_start_arguments());
    // Sends the stop message and waits for the loop to end and the back end to be released.
    ~RunningVessik();
    RunningVessik(const RunningVessik&) = delete;
    RunningVessik& operator=(const RunningVessik&) = delete;

    backend::vessik::JobSender& job_sender() { return job_sender_; }
    // Where the back end keeps settings.json and recents.json.
    std::filesystem::path app_folder() const { return config_.app_folder(); }

    // Runs `operation` on the loop's thread as one job and waits for its result.
    template <class Operation> auto run(Operation operation)
    {
        return run_job(job_sender_, std::move(operation));
    }

private:
    RunningVessik(std::pair<backend::vessik::JobSender, backend::vessik::JobReceiver> channel,
                  backend::state_thread::StartArguments arguments);

    ScopedConfigFolder config_;
    backend::vessik::JobSender job_sender_;
    std::thread thread_;
};

} // namespace backend_test
