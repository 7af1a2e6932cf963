// The reader of the version-1 document, with its copies and comparison, compiled once; its clips are read by
// their own compiled reader. Any thread; no state.

#include "corvane/src/document/storage/records/document_v1.h"

#include "corvane/src/document/storage/records/value_only_codec.h"

namespace corvane::document::storage::records
{

template struct ValueOnlyCodec<DocumentV1>;

DocumentV1::DocumentV1() = default;
DocumentV1::DocumentV1(const DocumentV1&) = default;
DocumentV1::DocumentV1(DocumentV1&&) noexcept = default;
DocumentV1& DocumentV1::operator=(const DocumentV1&) = default;
DocumentV1& DocumentV1::operator=(DocumentV1&&) noexcept = default;
DocumentV1::~DocumentV1() = default;
bool operator==(const DocumentV1&, const DocumentV1&) = default;

} // namespace corvane::document::storage::records
