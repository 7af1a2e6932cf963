#include "bridge/src/commands/reply_jobs.h"

#include "backend/src/process_conflation/pacing.h"
#include "backend/src/protocol/answer/reply.h"
#include "backend/src/vessik/vessik.h"
#include "base/src/log.h"
#include "base/src/stop.h"

namespace bridge::commands
{

namespace reply_jobs
{
// A reply of these shapes has only texts the writer takes, so it always finishes.
std::string finish_reply(base::json::Writer& writer)
{
    auto text = std::move(writer).finish();
    base::check(text.ok(), "bridge::commands: a reply writer refused its own values");
    return std::move(*text);
}

std::string write_message_error(std::string_view message)
{
    base::json::Writer writer = backend::protocol::answer::answer_writer();
    backend::protocol::answer::serialize_message_error_reply(writer, message);
    return finish_reply(writer);
}
} // namespace reply_jobs

std::string write_mutation_reply(const base::Result<backend::mutation::MutationOutcome, std::string>& outcome)
{
    namespace answer = backend::protocol::answer;
    if (!outcome)
        return reply_jobs::write_message_error(outcome.error());
    base::json::Writer writer = answer::answer_writer();
    answer::begin_reply(writer, answer::ReplyStatus::ok);
    writer.begin_object();
    writer.key("changed");
    writer.boolean(outcome->changed);
    writer.key("revision");
    if (outcome->revision)
        writer.unsigned_integer(*outcome->revision);
    else
        writer.null_value();
    writer.end_object();
    answer::end_reply(writer);
    return reply_jobs::finish_reply(writer);
}

std::string write_command_reply(const base::Result<backend::command::CommandOutcome>& outcome)
{
    namespace answer = backend::protocol::answer;
    if (!outcome)
        return reply_jobs::write_message_error(outcome.error().message);
    base::json::Writer writer = answer::answer_writer();
    answer::begin_reply(writer, answer::ReplyStatus::ok);
    writer.begin_object();
    writer.key("sent");
    writer.boolean(outcome->sent);
    writer.end_object();
    answer::end_reply(writer);
    return reply_jobs::finish_reply(writer);
}

backend::vessik::Job mutation_reply_job(backend::protocol::request::Mutation mutation,
                                        std::shared_ptr<PageChannel> reply)
{
    return [mutation = std::move(mutation), reply = std::move(reply)](backend::vessik::Vessik& vessik) mutable
    {
        // Apart from "mutation received", the time the job waited behind others on the state thread.
        base::log::debug("bridge::commands", "mutation started");
        // A window that went away cannot be answered; the mutation stands.
        (void)reply->send(write_mutation_reply(vessik.mutate(std::move(mutation))));
    };
}

backend::vessik::Job command_reply_job(Command command, std::shared_ptr<PageChannel> reply)
{
    return [command = std::move(command), reply = std::move(reply)](backend::vessik::Vessik& vessik) mutable
    {
        auto& audio_engine = std::get<command_scope::AudioEngine>(command);
        (void)reply->send(write_command_reply(vessik.command(std::move(audio_engine.command))));
    };
}

backend::vessik::Job process_subscription_job(backend::protocol::ProjectId project)
{
    return [project](backend::vessik::Vessik& vessik)
    {
        backend::process_conflation::subscribe_process_job(vessik.process, vessik.audio_engine.read()->state,
                                                           project);
    };
}

backend::vessik::Job process_acknowledgement_job(std::uint32_t sequence)
{
    return [sequence](backend::vessik::Vessik& vessik)
    {
        backend::process_conflation::acknowledge_process_job(vessik.process,
                                                             vessik.audio_engine.read()->state, sequence);
    };
}

} // namespace bridge::commands
