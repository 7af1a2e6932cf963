#pragma once
// The jobs the commands send to the state thread. Made on the main thread, run on the state thread; the
// reply jobs own their reply channel and send one reply on it, and a job released unrun (the state thread
// has stopped) releases its channel without a reply.

#include "backend/src/command/command_dispatch.h"
#include "backend/src/mutation/mutation_dispatch.h"
#include "backend/src/protocol/project_id.h"
#include "backend/src/protocol/request/mutation.h"
#include "backend/src/vessik/job.h"
#include "bridge/src/commands/command_request.h"
#include "bridge/src/commands/page_channel.h"

#include <cstdint>
#include <memory>
#include <string>

namespace bridge::commands
{

// {"status":"ok","data":{"changed":…,"revision":…}} or {"status":"error","error":{"message":…}}.
std::string
write_mutation_reply(const base::Result<backend::mutation::MutationOutcome, std::string>& outcome);
// {"status":"ok","data":{"sent":…}} or {"status":"error","error":{"message":…}}.
std::string write_command_reply(const base::Result<backend::command::CommandOutcome>& outcome);

// Vessik::mutate, then its reply; a refused send is ignored.
backend::vessik::Job mutation_reply_job(backend::protocol::request::Mutation mutation,
                                        std::shared_ptr<PageChannel> reply);
// Vessik::command, then its reply; a refused send is ignored.
backend::vessik::Job command_reply_job(Command command, std::shared_ptr<PageChannel> reply);

// The jobs of subscribe_process and acknowledge_process: the pacing of snapshots hears that a window
// subscribed to the project's process updates, or acknowledged snapshot `sequence`.
backend::vessik::Job process_subscription_job(backend::protocol::ProjectId project);
backend::vessik::Job process_acknowledgement_job(std::uint32_t sequence);

} // namespace bridge::commands
