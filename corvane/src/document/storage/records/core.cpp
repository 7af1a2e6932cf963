// The codec of the stored clip core, compiled once. Any thread; no state.

#include "corvane/src/document/storage/records/core.h"

#include "corvane/src/document/storage/records/out_of_line_codec.h"

namespace corvane::document::storage::records
{

template struct OutOfLineCodec<AnyClipCoreV12>;

} // namespace corvane::document::storage::records
