// The readers of the clip records of versions 5 to 7, with their copies and comparisons, compiled once. Any
// thread; no state.

#include "corvane/src/document/storage/records/clip_v2_to_v6.h"

#include "corvane/src/document/storage/records/text_only_codec.h"

namespace corvane::document::storage::records
{

template struct TextOnlyCodec<ClipV5>;
template struct TextOnlyCodec<ClipV6>;

ClipV5::ClipV5() = default;
ClipV5::ClipV5(const ClipV5&) = default;
ClipV5::ClipV5(ClipV5&&) noexcept = default;
ClipV5& ClipV5::operator=(const ClipV5&) = default;
ClipV5& ClipV5::operator=(ClipV5&&) noexcept = default;
ClipV5::~ClipV5() = default;
bool operator==(const ClipV5&, const ClipV5&) = default;

ClipV6::ClipV6() = default;
ClipV6::ClipV6(const ClipV6&) = default;
ClipV6::ClipV6(ClipV6&&) noexcept = default;
ClipV6& ClipV6::operator=(const ClipV6&) = default;
ClipV6& ClipV6::operator=(ClipV6&&) noexcept = default;
ClipV6::~ClipV6() = default;
bool operator==(const ClipV6&, const ClipV6&) = default;

} // namespace corvane::document::storage::records
