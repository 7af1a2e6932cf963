#pragma once
// Seeded version-14 projects holding every kind of stored record with random contents that the readers
// accept, for round trips through the folder texts.

#include "corvane/src/document/storage/records/document_v14.h"

#include <cstdint>

namespace corvane_test
{

corvane::document::storage::records::StoredDocumentV14 generated_document(std::uint64_t seed);

} // namespace corvane_test
