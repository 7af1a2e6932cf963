// The codecs of the notes and timeline contents of stored clip cores, compiled once apart from the core. Any
// thread; no state.

#include "corvane/src/document/storage/records/core.h"

#include "corvane/src/document/storage/records/out_of_line_codec.h"

namespace corvane::document::storage::records
{

template struct OutOfLineCodec<NotesV10>;
template struct OutOfLineCodec<TimelineV10>;

} // namespace corvane::document::storage::records
