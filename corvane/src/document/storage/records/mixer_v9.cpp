// The codec of the mixer record of versions 9 to 13, compiled once apart from the current one. Any thread; no
// state.

#include "corvane/src/document/storage/records/mixer.h"

#include "corvane/src/document/storage/records/out_of_line_codec.h"

namespace corvane::document::storage::records
{

template struct OutOfLineCodec<MixerV9>;

} // namespace corvane::document::storage::records
