// The loop's thread of the test back end.

#include "backend/tests/state_thread/running_vessik.h"

namespace backend_test
{

RunningVessik::RunningVessik(backend::state_thread::StartArguments arguments)
    : RunningVessik(backend::state_thread::make_channel<backend::state_thread::JobMessage>(),
                    std::move(arguments))
{
}

RunningVessik::RunningVessik(
    std::pair<backend::state_thread::JobSender, backend::state_thread::JobReceiver> channel,
    backend::state_thread::StartArguments arguments)
    : job_sender_(std::move(channel.first)),
      thread_(
          [arguments = std::move(arguments), sender = job_sender_,
           receiver = std::move(channel.second)]() mutable
          {
              backend::vessik::Vessik vessik =
                  backend::vessik::Vessik::create(std::move(arguments), std::move(sender));
              backend::state_thread::state_thread_loop(vessik, receiver);
          })
{
}

RunningVessik::~RunningVessik()
{
    (void)job_sender_.send(std::nullopt);
    thread_.join();
}

} // namespace backend_test
