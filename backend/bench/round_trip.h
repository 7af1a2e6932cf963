#pragma once
// Sends an operation to the back end's state thread as one job and waits for what it returns on a reply
// channel. Benchmark thread.

#include "backend/src/state_thread/channel.h"
#include "backend/src/state_thread/state_thread.h"
#include "backend/src/vessik/job.h"
#include "backend/src/vessik/vessik.h"

#include <type_traits>
#include <utility>

namespace backend_bench
{

template <class Operation> auto round_trip(backend::vessik::JobSender& sender, Operation operation)
{
    using Reply = std::invoke_result_t<Operation&, backend::vessik::Vessik&>;
    auto [reply_sender, reply_receiver] = backend::state_thread::make_channel<Reply>();
    (void)sender.send(backend::vessik::Job(
        [operation = std::move(operation), reply = std::move(reply_sender)](
            backend::vessik::Vessik& vessik) mutable { (void)reply.send(operation(vessik)); }));
    return backend::state_thread::await_reply(reply_receiver);
}

} // namespace backend_bench
