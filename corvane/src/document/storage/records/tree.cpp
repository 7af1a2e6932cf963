// The codec of the stored clip tree, compiled once. Any thread; no state.

#include "corvane/src/document/storage/records/tree.h"

#include "corvane/src/document/storage/records/out_of_line_codec.h"

namespace corvane::document::storage::records
{

template struct OutOfLineCodec<ClipTreeV7>;

} // namespace corvane::document::storage::records
