// The codec of stored connections, compiled once, the written order of output routes and the debug text of
// channel sources. Any thread; no state.

#include "corvane/src/document/storage/records/connections.h"

#include "corvane/src/document/debug_text.h"
#include "corvane/src/document/storage/records/out_of_line_codec.h"

#include <algorithm>
#include <vector>

namespace corvane::document::storage::records
{

template struct OutOfLineCodec<ChannelSourceV1>;
template struct OutOfLineCodec<ConnectionsV13>;

void OutputsCodecV13::write(base::json::Writer& writer,
                            const base::FlatMap<ChannelSourceV1, ChannelId>& outputs)
{
    std::vector<const std::pair<ChannelSourceV1, ChannelId>*> by_channel;
    by_channel.reserve(outputs.size());
    for (const auto& entry : outputs)
        by_channel.push_back(&entry);
    // Stable: entries of one channel keep the map's source order.
    std::stable_sort(by_channel.begin(), by_channel.end(),
                     [](const auto* a, const auto* b) { return a->second < b->second; });
    writer.begin_array();
    for (const auto* entry : by_channel)
    {
        writer.begin_array();
        base::json::Codec<ChannelId>::write(writer, entry->second);
        base::json::Codec<ChannelSourceV1>::write(writer, entry->first);
        writer.end_array();
    }
    writer.end_array();
}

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
