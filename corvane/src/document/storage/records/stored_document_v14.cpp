// The copies and comparison of the stored document of version 14, compiled here once. Any thread.

#include "corvane/src/document/storage/records/document_v14.h"

namespace corvane::document::storage::records
{

StoredDocumentV14::StoredDocumentV14() = default;
StoredDocumentV14::StoredDocumentV14(const StoredDocumentV14&) = default;
StoredDocumentV14::StoredDocumentV14(StoredDocumentV14&&) noexcept = default;
StoredDocumentV14& StoredDocumentV14::operator=(const StoredDocumentV14&) = default;
StoredDocumentV14& StoredDocumentV14::operator=(StoredDocumentV14&&) noexcept = default;
StoredDocumentV14::~StoredDocumentV14() = default;
bool operator==(const StoredDocumentV14&, const StoredDocumentV14&) = default;

} // namespace corvane::document::storage::records
