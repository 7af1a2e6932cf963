#pragma once
// A version-14 project written by hand that holds every kind of stored record, for the tests of the folder
// texts and readers.

#include "corvane/src/document/storage/current_format.h"
#include "corvane/src/document/storage/records/document_v14.h"

#include <array>
#include <cstdint>

namespace corvane_test
{

// "hh000000-0000-4000-8000-0000000000tt": a version-4 identifier whose text shows both bytes.
template <class Id> Id stored_id(std::uint8_t head, std::uint8_t tail)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = head;
    bytes[6] = 0x40;
    bytes[8] = 0x80;
    bytes[15] = tail;
    return Id{base::Uuid(bytes)};
}

corvane::document::storage::records::StoredDocumentV14 fixture_document();
corvane::document::storage::Generator fixture_generator();

} // namespace corvane_test
