#pragma once
// What the tests of the step from version 7 to version 8 share: ids by number, a recording log sink,
// documents of given clips, the rounding rule written out apart from the step's, and awkward numbers to
// feed it. One test thread.

#include "corvane/src/document/storage/records/document_v2_to_v7.h"
#include "corvane/src/document/storage/records/document_v8_to_v13.h"
#include "corvane/tests/document/recording_log.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace corvane_test::v7_to_v8
{

// A version-4 UUID whose first and last bytes hold n, so that ids order as their numbers.
base::Uuid uuid_of(int n);
template <class Id> Id id_of(int n)
{
    return Id{uuid_of(n)};
}

// Clips keyed by the ids of their numbers, under a fixed header.
corvane::document::storage::records::StoredDocumentV7
document_of(std::vector<std::pair<int, corvane::document::storage::records::ClipV6>> clips);
// The one clip of an upgraded one-clip document; a failed upgrade fails the test.
corvane::document::storage::records::ClipV8 upgraded_clip(corvane::document::storage::records::ClipV6 clip);

// The nearest whole number, halves away from zero, clamped to lowest..highest, NaN 0: the magnitude plus a
// half, floored in a wider type.
std::int64_t reference_whole(float x, std::int64_t lowest, std::int64_t highest);

// Halves of both signs, the edges of the 32-bit range, values far outside it, NaN and the infinities, then
// random bit patterns.
std::vector<float> awkward_numbers();

} // namespace corvane_test::v7_to_v8
