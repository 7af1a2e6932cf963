// The readers of the clip records of versions 5 to 7, compiled once. Any thread; no state.

#include "corvane/src/document/storage/records/clip_v2_to_v6.h"

#include "corvane/src/document/storage/records/text_only_codec.h"

namespace corvane::document::storage::records
{

template struct TextOnlyCodec<ClipV5>;
template struct TextOnlyCodec<ClipV6>;

} // namespace corvane::document::storage::records
