// The query answer task: the answer, then its reply text, each released before the next step.

#include "backend/src/protocol/answer/query_task.h"

#include "backend/src/protocol/answer/messages.h"
#include "backend/src/protocol/answer/reply.h"
#include "base/src/log.h"
#include "base/src/stop.h"

#include <cstdlib>
#include <utility>

namespace backend::protocol::answer
{

namespace
{

// No unwinding and no reply: the back end is in a state nothing can answer from. The line is flushed first
// so that a sink with a writer queue does not lose it.
[[noreturn]] void query_answer_panicked() noexcept
{
    base::log::error(messages::query_log_target, messages::query_panicked);
    base::log::flush();
    std::abort();
}

// Consumes the function: its captures are released before the reply is written.
QueryResult await_query_answer(QueryAnswerFunction answer)
{
    try
    {
        QueryAnswerFunction called = std::move(answer);
        return called();
    }
    catch (...)
    {
        query_answer_panicked();
    }
}

// Consumes the result: it is released before the text is sent.
std::string query_reply_text(QueryResult result)
{
    base::Result<std::string> text = write_query_reply(result);
    if (text)
        return std::move(*text);
    const std::string& reason = text.error().message;
    base::log::error(messages::query_log_target, messages::query_not_written, {{"error", reason}});
    base::json::Writer writer = answer_writer();
    serialize_message_error_reply(writer, reason);
    base::Result<std::string> message = std::move(writer).finish();
    base::check(message.ok(), messages::message_error_refused);
    return std::move(*message);
}

} // namespace

base::Result<std::string> write_query_reply(const QueryResult& result)
{
    base::json::Writer writer = answer_writer();
    if (result)
    {
        begin_reply(writer, ReplyStatus::ok);
        serialize_query_answer(writer, *result);
    }
    else
    {
        begin_reply(writer, ReplyStatus::error);
        serialize_query_error(writer, result.error());
    }
    end_reply(writer);
    return std::move(writer).finish();
}

void answer_query_task(QueryAnswerFunction answer, std::shared_ptr<ReplyChannel> reply)
{
    std::string text = query_reply_text(await_query_answer(std::move(answer)));
    // Refused once the window has gone: nobody is left to tell.
    (void)reply->send(std::move(text));
}

} // namespace backend::protocol::answer
