// The codec of the stored clip, compiled once. Any thread; no state.

#include "corvane/src/document/storage/records/clip.h"

#include "corvane/src/document/storage/records/out_of_line_codec.h"

namespace corvane::document::storage::records
{

template struct OutOfLineCodec<ClipV14>;

} // namespace corvane::document::storage::records
