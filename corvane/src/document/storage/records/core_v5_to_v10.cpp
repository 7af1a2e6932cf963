// The codecs of the clip cores of versions 5 to 11, compiled once; the versions share the variant records
// they have in common. Any thread; no state.

#include "corvane/src/document/storage/records/core_v1_to_v10.h"

#include "base/src/json/io.h"
#include "corvane/src/document/storage/records/out_of_line_codec.h"

namespace corvane::document::storage::records
{

template struct OutOfLineCodec<AnyClipCoreV5>;
template struct OutOfLineCodec<AnyClipCoreV8>;
template struct OutOfLineCodec<AnyClipCoreV10>;

base::Result<AnyClipCoreV5> AnyClipCoreV5::deserialize(base::json::Source& reader)
{
    return base::json::read_value<AnyClipCoreV5>(reader);
}

base::Result<AnyClipCoreV8> AnyClipCoreV8::deserialize(base::json::Source& reader)
{
    return base::json::read_value<AnyClipCoreV8>(reader);
}

base::Result<AnyClipCoreV10> AnyClipCoreV10::deserialize(base::json::Source& reader)
{
    return base::json::read_value<AnyClipCoreV10>(reader);
}

} // namespace corvane::document::storage::records
