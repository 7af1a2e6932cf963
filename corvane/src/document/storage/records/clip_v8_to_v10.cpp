// The readers of the clip records of versions 8 to 10, compiled once. Any thread; no state.

#include "corvane/src/document/storage/records/clip_v8_to_v13.h"

#include "corvane/src/document/storage/records/text_only_codec.h"

namespace corvane::document::storage::records
{

template struct TextOnlyCodec<ClipV8>;
template struct TextOnlyCodec<ClipV9>;
template struct TextOnlyCodec<ClipV10>;

} // namespace corvane::document::storage::records
