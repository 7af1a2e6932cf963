// The reply envelope.

#include "backend/src/protocol/answer/reply.h"

#include "backend/src/protocol/answer/members.h"

namespace backend::protocol::answer
{

void begin_reply(base::json::Writer& writer, ReplyStatus status)
{
    writer.begin_object();
    // One flag picks both the status text and the second key, so "ok" goes with "data" and "error"
    // with "error".
    const bool ok = status == ReplyStatus::ok;
    serialize_text_field(writer, "status", ok ? "ok" : "error");
    if (ok)
        writer.key("data");
    else
        writer.key("error");
}

void end_reply(base::json::Writer& writer)
{
    writer.end_object();
}

// Opens and closes the envelope itself, so it is not paired with begin_reply or end_reply.
void serialize_message_error_reply(base::json::Writer& writer, std::string_view message)
{
    writer.begin_object();
    serialize_text_field(writer, "status", "error");
    serialize_error_message(writer, message);
    writer.end_object();
}

} // namespace backend::protocol::answer
