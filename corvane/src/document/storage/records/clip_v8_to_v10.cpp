// The readers of the clip records of versions 8 to 10, with their copies and comparisons, compiled once. Any
// thread; no state.

#include "corvane/src/document/storage/records/clip_v8_to_v13.h"

#include "corvane/src/document/storage/records/text_only_codec.h"

namespace corvane::document::storage::records
{

// Defines once what the header declares for these three records: the TextOnlyCodec instantiations,
// the special members and the comparisons. The three blocks are independent of each other and
// follow the same pattern, so a record is added or removed as a whole block plus its
// instantiation.
template struct TextOnlyCodec<ClipV8>;
template struct TextOnlyCodec<ClipV9>;
template struct TextOnlyCodec<ClipV10>;

ClipV8::ClipV8() = default;
ClipV8::ClipV8(const ClipV8&) = default;
ClipV8::ClipV8(ClipV8&&) noexcept = default;
ClipV8& ClipV8::operator=(const ClipV8&) = default;
ClipV8& ClipV8::operator=(ClipV8&&) noexcept = default;
// Defaulted here and not in the class, so the code that destroys the maps, vectors and other parts
// is generated in this one place.
ClipV8::~ClipV8() = default;
bool operator==(const ClipV8&, const ClipV8&) = default;

ClipV9::ClipV9() = default;
ClipV9::ClipV9(const ClipV9&) = default;
ClipV9::ClipV9(ClipV9&&) noexcept = default;
ClipV9& ClipV9::operator=(const ClipV9&) = default;
ClipV9& ClipV9::operator=(ClipV9&&) noexcept = default;
ClipV9::~ClipV9() = default;
bool operator==(const ClipV9&, const ClipV9&) = default;

ClipV10::ClipV10() = default;
ClipV10::ClipV10(const ClipV10&) = default;
ClipV10::ClipV10(ClipV10&&) noexcept = default;
ClipV10& ClipV10::operator=(const ClipV10&) = default;
ClipV10& ClipV10::operator=(ClipV10&&) noexcept = default;
ClipV10::~ClipV10() = default;
bool operator==(const ClipV10&, const ClipV10&) = default;

} // namespace corvane::document::storage::records
