// The codecs of the mixer records of version 5, compiled once. Any thread; no state.

#include "corvane/src/document/storage/records/mixer_v1_to_v8.h"

#include "base/src/json/io.h"
#include "corvane/src/document/storage/records/out_of_line_codec.h"

namespace corvane::document::storage::records
{

template struct OutOfLineCodec<MixerV5>;

base::Result<std::vector<StepV5>> StepV5::deserialize_list(base::json::Source& reader)
{
    std::vector<StepV5> steps;
    BASE_JSON_TRY(base::json::Codec<std::vector<StepV5>>::read(reader, steps));
    return steps;
}

} // namespace corvane::document::storage::records
