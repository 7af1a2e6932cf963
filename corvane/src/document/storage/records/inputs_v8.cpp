// The readers of the inputs of versions 8 to 13 and the instances of versions 8 to 10, compiled once. Any
// thread; no state.

#include "corvane/src/document/storage/records/inputs_v8.h"

#include "corvane/src/document/storage/records/text_only_codec.h"

namespace corvane::document::storage::records
{

template struct TextOnlyCodec<InputV8>;
template struct TextOnlyCodec<InstanceV8>;

base::Result<std::vector<InputV8>> InputV8::deserialize(base::json::Source& reader)
{
    std::vector<InputV8> inputs;
    BASE_JSON_TRY(base::json::ListCodec<InputV8>::read(reader, inputs));
    // Compared only once the whole list is read.
    if (auto distinct = check_distinct_ids(inputs, "input"); !distinct)
        return base::fail(reader.error_at(distinct.error().message));
    return inputs;
}

base::Result<std::map<InstanceId, InstanceV8>> InstanceV8::deserialize(base::json::Source& reader)
{
    using Instances = std::map<InstanceId, InstanceV8>;
    Instances instances;
    BASE_JSON_TRY(base::json::Codec<Instances>::read(reader, instances));
    return instances;
}

} // namespace corvane::document::storage::records
