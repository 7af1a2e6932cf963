// The codec of the stored asset entry, compiled once. Any thread; no state.

#include "corvane/src/document/storage/records/assets.h"

#include "corvane/src/document/storage/records/out_of_line_codec.h"

namespace corvane::document::storage::records
{

template struct OutOfLineCodec<AssetEntryV9>;

} // namespace corvane::document::storage::records
