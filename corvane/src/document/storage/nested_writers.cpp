// The writers of the records nested in a clip file and in "document.json", each through its record's codec.
// Any thread; no state.

#include "corvane/src/document/storage/current_format.h"

#include "base/src/json/writer.h"
#include "corvane/src/document/storage/records/connections.h"
#include "corvane/src/document/storage/records/core.h"
#include "corvane/src/document/storage/records/mixer.h"
#include "corvane/src/document/storage/records/values.h"

namespace corvane::document::storage
{

// Writes a key and then its value, so the writer must stand inside an open object where a member
// may begin. The writers for the load mode and the context values have the same need.
void write_clip_core(base::json::Writer& writer, const records::AnyClipCoreV12& core)
{
    writer.key("core");
    base::json::Codec<records::AnyClipCoreV12>::write(writer, core);
}

void write_load_mode(base::json::Writer& writer, const records::LoadModeV3& load)
{
    writer.key("load");
    base::json::Codec<records::LoadModeV3>::write(writer, load);
}

// The key is written whatever the map holds, so an empty map still leaves a "context_values"
// member in the file.
void write_context_values(base::json::Writer& writer,
                          const base::FlatMap<records::ContextKindV11, records::InputValueV8>& values)
{
    writer.key("context_values");
    base::json::Codec<base::FlatMap<records::ContextKindV11, records::InputValueV8>>::write(writer, values);
}

// Writes no key, unlike the writers above: the caller must already have put the writer where a
// value may go, after a key or inside an array. This holds for the rest of the functions down to
// the end as well.
void write_connections(base::json::Writer& writer, const records::ConnectionsV13& connections)
{
    base::json::Codec<records::ConnectionsV13>::write(writer, connections);
}

void write_modulation_source(base::json::Writer& writer, const records::ModulationSourceKindV11& source)
{
    base::json::Codec<records::ModulationSourceKindV11>::write(writer, source);
}

void write_input_value(base::json::Writer& writer, const records::InputValueV8& value)
{
    base::json::Codec<records::InputValueV8>::write(writer, value);
}

// The whole list goes out as one value through the vector's codec, so the caller adds no array
// around it.
void write_channels(base::json::Writer& writer, const std::vector<records::ChannelV14>& channels)
{
    base::json::Codec<std::vector<records::ChannelV14>>::write(writer, channels);
}

} // namespace corvane::document::storage
