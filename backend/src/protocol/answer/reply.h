#pragma once
// The envelope of every reply to the front end: {"status":"ok","data":...} or {"status":"error","error":...},
// exactly these two members in this order, written compact into one buffer. Any thread; one writer per
// message.

#include "base/src/json/writer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace backend::protocol::answer
{

enum class ReplyStatus : std::uint8_t
{
    ok,
    error,
};

// The writer of one message sent to the front end: compact, a non-finite number written null. `buffer`: the
// text of an earlier message, whose capacity is reused.
inline base::json::Writer answer_writer(std::string buffer = {})
{
    return base::json::Writer(base::json::Writer::Layout::compact, base::json::Writer::NonFinite::write_null,
                              std::move(buffer));
}

// Opens the envelope and writes "status" and the key of the second member ("data" or "error"); the caller
// writes that member's value (the answer, or the query error object) and then calls end_reply.
void begin_reply(base::json::Writer& writer, ReplyStatus status);
void end_reply(base::json::Writer& writer);

// {"status":"error","error":{"message":text}}: a refused mutation or command.
void serialize_message_error_reply(base::json::Writer& writer, std::string_view message);

} // namespace backend::protocol::answer
