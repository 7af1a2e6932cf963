// The codecs of the stored inputs and instances, compiled once. Any thread; no state.

#include "corvane/src/document/storage/records/inputs.h"

#include "corvane/src/document/storage/records/out_of_line_codec.h"

namespace corvane::document::storage::records
{

template struct OutOfLineCodec<InputV14>;
template struct OutOfLineCodec<InstanceV11>;

} // namespace corvane::document::storage::records
