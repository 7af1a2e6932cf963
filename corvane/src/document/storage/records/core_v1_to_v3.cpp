// The codecs of the clip cores of versions 1 to 4, compiled once; both share their stack, sequence, choice
// and loop records. Any thread; no state.

#include "corvane/src/document/storage/records/core_v1_to_v10.h"

#include "base/src/json/io.h"
#include "corvane/src/document/storage/records/out_of_line_codec.h"

namespace corvane::document::storage::records
{

template struct OutOfLineCodec<AnyClipCoreV1>;
template struct OutOfLineCodec<AnyClipCoreV3>;

base::Result<AnyClipCoreV1> AnyClipCoreV1::deserialize(base::json::Source& reader)
{
    return base::json::read_value<AnyClipCoreV1>(reader);
}

base::Result<AnyClipCoreV1> AnyClipCoreV1::deserialize_from_value(const base::json::Value& value)
{
    return base::json::read_tree<AnyClipCoreV1>(value, base::json::Flavour::document);
}

base::Result<AnyClipCoreV3> AnyClipCoreV3::deserialize(base::json::Source& reader)
{
    return base::json::read_value<AnyClipCoreV3>(reader);
}

} // namespace corvane::document::storage::records
