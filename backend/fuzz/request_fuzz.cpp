// libFuzzer target for the request readers: any bytes, taken as a command's argument text, parsed into a
// tree as the shell parses it and read as each request the front end sends (a query, a mutation, an audio
// engine command) and as one project mutation; whatever reads must write and read back equal, from a tree
// and from text. One thread; no state.

#include "backend/src/protocol/project_mutation/project_mutation.h"
#include "backend/src/protocol/request/audio_engine_command.h"
#include "backend/src/protocol/request/mutation.h"
#include "backend/src/protocol/request/query.h"
#include "base/src/json/io.h"
#include "base/src/json/messages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace
{

namespace pm = backend::protocol::project_mutation;
namespace request = backend::protocol::request;

void expect(bool condition)
{
    if (!condition)
        std::abort();
}

template <class T, class Read> void read_and_write_back(const base::json::Value& tree, Read read)
{
    auto value = read(tree);
    if (!value.ok())
        return;

    // A number beyond the f32 range reads as an infinity, which writes as null and so cannot read back: the
    // writer that refuses non-finite numbers says when that is so, and it is the only refusal allowed.
    auto written = base::json::write_pretty(*value);
    if (!written.ok())
    {
        expect(written.error().message == base::json::text::not_finite);
        return;
    }
    auto written_tree = base::json::parse_value(*written);
    expect(written_tree.ok());
    auto again = read(*written_tree);
    expect(again.ok() && *again == *value);
    auto from_text = base::json::read_text<T>(*written);
    expect(from_text.ok() && *from_text == *value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);

    auto tree = base::json::parse_value(text);
    if (!tree.ok())
        return 0;
    read_and_write_back<request::Query>(*tree, request::deserialize_query);
    read_and_write_back<request::Mutation>(*tree, request::deserialize_mutation);
    read_and_write_back<request::AudioEngineCommand>(*tree, request::deserialize_audio_engine_command);
    read_and_write_back<pm::ProjectMutation>(*tree, pm::deserialize_project_mutation);
    return 0;
}
