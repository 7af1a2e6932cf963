#pragma once
// The answer task of one query: waits on a blocking worker for the back end's answer, writes the reply into
// one buffer and hands it to the query's reply channel once. Runs on whichever worker the caller lends it; it
// owns its answer function and one reference to the channel, and shares nothing else.

#include "backend/src/protocol/answer/query_answer.h"
#include "backend/src/protocol/answer/query_error.h"
#include "base/src/move_only_function.h"
#include "base/src/result.h"

#include <memory>
#include <string>

namespace backend::protocol::answer
{

using QueryResult = base::Result<QueryAnswer, QueryError>;
// Blocks until the back end has answered; called once.
using QueryAnswerFunction = base::MoveOnlyFunction<QueryResult()>;

// Where a query's reply goes: the window that asked. Implemented by the shell.
class ReplyChannel
{
public:
    virtual ~ReplyChannel() = default;
    // Any thread. Hands one JSON message on; refused once the window has gone.
    virtual base::Result<void> send(std::string message) = 0;
};

// {"status":"ok","data":answer} or {"status":"error","error":query error}; an answer that cannot be written
// (a path that is not UTF-8) gives the writer's error instead.
base::Result<std::string> write_query_reply(const QueryResult& result);

// Calls `answer` once and sends its reply on `reply` once; a refused send is dropped. An answer that cannot
// be written is logged and answered {"status":"error","error":{"message":…}} with the writer's text, so the
// front end does not wait for ever. An exception leaving `answer` is a broken back end: it is logged, the log
// flushed, and the process aborts.
void answer_query_task(QueryAnswerFunction answer, std::shared_ptr<ReplyChannel> reply);

} // namespace backend::protocol::answer
