// The codecs of the stored mixer records, compiled once. Any thread; no state.

#include "corvane/src/document/storage/records/mixer.h"

#include "corvane/src/document/storage/records/out_of_line_codec.h"

namespace corvane::document::storage::records
{

template struct OutOfLineCodec<ChannelV14>;
template struct OutOfLineCodec<MixerV14>;

} // namespace corvane::document::storage::records
