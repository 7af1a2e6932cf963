// The codecs of stored channel sources and connections, compiled once, and the debug text of channel
// sources. Any thread; no state.

#include "corvane/src/document/storage/records/connections.h"

#include "corvane/src/document/debug_text.h"
#include "corvane/src/document/storage/records/out_of_line_codec.h"

namespace corvane::document::storage::records
{

template struct OutOfLineCodec<ChannelSourceV1>;
template struct OutOfLineCodec<ConnectionsV13>;

void write_debug(DebugWriter& writer, const ChannelSourceV1& source)
{
    if (const auto* output = std::get_if<OutputId>(&source))
        writer.tuple("CoreOutput").field(*output).finish();
    else if (const auto* instance = std::get_if<InstanceOutputV1>(&source))
        writer.record("InstanceOutput")
            .field("instance", instance->instance)
            .field("output", instance->output)
            .finish();
}

} // namespace corvane::document::storage::records
