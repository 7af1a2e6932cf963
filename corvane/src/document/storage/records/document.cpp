// The codec of the stored document header, compiled once. Any thread; no state.

#include "corvane/src/document/storage/records/document_meta.h"

#include "corvane/src/document/storage/records/out_of_line_codec.h"

namespace corvane::document::storage::records
{

template struct OutOfLineCodec<DocumentMetaV13>;

} // namespace corvane::document::storage::records
