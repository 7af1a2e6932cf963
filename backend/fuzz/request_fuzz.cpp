// libFuzzer target for the project mutation reader: any bytes parsed into a tree and read as one mutation;
// whatever reads must write and read back equal, from a tree and from text. One thread; no state.

#include "backend/src/protocol/project_mutation/project_mutation.h"
#include "base/src/json/io.h"
#include "base/src/json/messages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace
{

namespace pm = backend::protocol::project_mutation;

void expect(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);

    auto tree = base::json::parse_value(text);
    if (!tree.ok())
        return 0;
    auto mutation = pm::deserialize_project_mutation(*tree);
    if (!mutation.ok())
        return 0;

    // A number beyond the f32 range reads as an infinity, which writes as null and so cannot read back: the
    // writer that refuses non-finite numbers says when that is so, and it is the only refusal allowed.
    auto written = base::json::write_pretty(*mutation);
    if (!written.ok())
    {
        expect(written.error().message == base::json::text::not_finite);
        return 0;
    }
    auto written_tree = base::json::parse_value(*written);
    expect(written_tree.ok());
    auto again = pm::deserialize_project_mutation(*written_tree);
    expect(again.ok() && *again == *mutation);
    auto from_text = base::json::read_text<pm::ProjectMutation>(*written);
    expect(from_text.ok() && *from_text == *mutation);
    return 0;
}
