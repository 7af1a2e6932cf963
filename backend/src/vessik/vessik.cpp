// Building the back end, its mutations and its audio-engine commands.

#include "backend/src/vessik/vessik.h"

#include "backend/src/command/messages.h"
#include "base/src/log.h"

namespace backend::vessik
{

Vessik Vessik::create(state_thread::StartArguments arguments, state_thread::JobSender job_sender)
{
    return Vessik(std::move(arguments.audio_host), std::move(job_sender),
                  std::move(arguments.example_projects_folder), std::make_shared<peaks::PeakCacheRegistry>());
}

base::Result<mutation::MutationOutcome, std::string> Vessik::mutate(protocol::request::Mutation mutation)
{
    return mutation::dispatch_mutation({workspace, settings, recents, audio_engine}, std::move(mutation));
}

base::Result<command::CommandOutcome> Vessik::command(protocol::request::AudioEngineCommand command)
{
    const brenloc::store::ReadGuard<workspace::Workspace> workspace_read =
        workspace::read_workspace_store(workspace);
    const brenloc::store::ReadGuard<audio_engine::AudioEngine> engine_read = audio_engine.read();
    base::Result<command::CommandOutcome> outcome =
        command::dispatch_command(*workspace_read, *engine_read, std::move(command));
    if (!outcome.ok())
        base::log::warn(command::messages::log_target, command::messages::refused,
                        {{"error", outcome.error().message}});
    return outcome;
}

} // namespace backend::vessik
