// The loop's thread of the test back end.

#include "backend/tests/state_thread/running_vessik.h"

#include "parvo/src/host/fake_host.h"

namespace backend_test
{

backend::state_thread::StartArguments test_start_arguments()
{
    backend::state_thread::StartArguments arguments;
    arguments.audio_host = std::make_shared<parvo::host::FakeHost>(parvo::host::FakeHostScript{});
    return arguments;
}

// The channel is made first because its two ends part: the sender stays here and the receiver goes
// to the thread.
RunningVessik::RunningVessik(backend::state_thread::StartArguments arguments)
    : RunningVessik(backend::state_thread::make_channel<backend::vessik::JobMessage>(), std::move(arguments))
{
}

// Relies on the order of the members: job_sender_ is set before the thread copies it, and config_
// exists before the back end is built.
RunningVessik::RunningVessik(std::pair<backend::vessik::JobSender, backend::vessik::JobReceiver> channel,
                             backend::state_thread::StartArguments arguments)
    : job_sender_(std::move(channel.first)),
      thread_(
          [arguments = std::move(arguments), sender = job_sender_,
           receiver = std::move(channel.second)]() mutable
          {
              if (arguments.audio_host == nullptr)
                  arguments.audio_host = test_start_arguments().audio_host;
              // A local of the thread, so the back end is also destroyed there once the loop
              // returns.
              std::unique_ptr<backend::vessik::Vessik> vessik =
                  backend::vessik::Vessik::create(std::move(arguments), std::move(sender));
              backend::state_thread::state_thread_loop(*vessik, receiver);
          })
{
    // Returns once the back end is built, as the spawn does: its first job runs after the construction.
    run([](backend::vessik::Vessik&) {});
}

RunningVessik::~RunningVessik()
{
    (void)job_sender_.send(std::nullopt);
    // Needed before the members go: destroying a thread still joinable would terminate the
    // program.
    thread_.join();
}

} // namespace backend_test
