// The readers of the clip records of versions 11 to 13, compiled once. Any thread; no state.

#include "corvane/src/document/storage/records/clip_v8_to_v13.h"

#include "corvane/src/document/storage/records/text_only_codec.h"

namespace corvane::document::storage::records
{

template struct TextOnlyCodec<ClipV11>;
template struct TextOnlyCodec<ClipV12>;
template struct TextOnlyCodec<ClipV13>;

} // namespace corvane::document::storage::records
