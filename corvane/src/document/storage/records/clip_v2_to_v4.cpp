// The readers of the clip records of versions 2 to 4, with their copies and comparisons, compiled once. Any
// thread; no state.

#include "corvane/src/document/storage/records/clip_v2_to_v6.h"

#include "corvane/src/document/storage/records/text_only_codec.h"

namespace corvane::document::storage::records
{

// Supplies the definitions that the header only declares for these three records: the extern
// TextOnlyCodec instantiations, the copies, moves and destructors, and the comparisons. Files that
// include the header link against these and don't generate their own.
template struct TextOnlyCodec<ClipV2>;
template struct TextOnlyCodec<ClipV3>;
template struct TextOnlyCodec<ClipV4>;

ClipV2::ClipV2() = default;
ClipV2::ClipV2(const ClipV2&) = default;
// noexcept is a promise for every member: if the move of one of them did throw, the program would
// end in std::terminate.
ClipV2::ClipV2(ClipV2&&) noexcept = default;
ClipV2& ClipV2::operator=(const ClipV2&) = default;
ClipV2& ClipV2::operator=(ClipV2&&) noexcept = default;
ClipV2::~ClipV2() = default;
bool operator==(const ClipV2&, const ClipV2&) = default;

ClipV3::ClipV3() = default;
ClipV3::ClipV3(const ClipV3&) = default;
ClipV3::ClipV3(ClipV3&&) noexcept = default;
ClipV3& ClipV3::operator=(const ClipV3&) = default;
ClipV3& ClipV3::operator=(ClipV3&&) noexcept = default;
ClipV3::~ClipV3() = default;
bool operator==(const ClipV3&, const ClipV3&) = default;

ClipV4::ClipV4() = default;
ClipV4::ClipV4(const ClipV4&) = default;
ClipV4::ClipV4(ClipV4&&) noexcept = default;
ClipV4& ClipV4::operator=(const ClipV4&) = default;
ClipV4& ClipV4::operator=(ClipV4&&) noexcept = default;
ClipV4::~ClipV4() = default;
bool operator==(const ClipV4&, const ClipV4&) = default;

} // namespace corvane::document::storage::records
