// The codecs of the mixer records of version 1 (read from the parsed document) and the step kind of versions
// 1 to 4, compiled once. Any thread; no state.

#include "corvane/src/document/storage/records/mixer_v1_to_v8.h"

#include "base/src/json/io.h"
#include "corvane/src/document/storage/records/out_of_line_codec.h"

namespace corvane::document::storage::records
{

template struct OutOfLineCodec<StepKindV1>;
template struct OutOfLineCodec<MixerV1>;

base::Result<std::vector<StepV1>> StepV1::deserialize_list_from_value(const base::json::Value& value)
{
    return base::json::read_tree<std::vector<StepV1>>(value, base::json::Flavour::document);
}

base::Result<MixerV1> MixerV1::deserialize_from_value(const base::json::Value& value)
{
    return base::json::read_tree<MixerV1>(value, base::json::Flavour::document);
}

} // namespace corvane::document::storage::records
