// The readers of the clip records of versions 11 to 13, with their copies and comparisons, compiled once. Any
// thread; no state.

#include "corvane/src/document/storage/records/clip_v8_to_v13.h"

#include "corvane/src/document/storage/records/text_only_codec.h"

namespace corvane::document::storage::records
{

// Holds the single instantiation of TextOnlyCodec for each of these three records, together with
// their constructors, assignments, destructors and equality. The header declares the
// instantiations extern and the members without bodies, so the linker looks for them here; a
// record added to the header needs the same set of definitions.
template struct TextOnlyCodec<ClipV11>;
template struct TextOnlyCodec<ClipV12>;
template struct TextOnlyCodec<ClipV13>;

ClipV11::ClipV11() = default;
ClipV11::ClipV11(const ClipV11&) = default;
ClipV11::ClipV11(ClipV11&&) noexcept = default;
ClipV11& ClipV11::operator=(const ClipV11&) = default;
ClipV11& ClipV11::operator=(ClipV11&&) noexcept = default;
ClipV11::~ClipV11() = default;
// Compares the members in declaration order and stops at the first difference, so a field added to
// the struct is included without a change here.
bool operator==(const ClipV11&, const ClipV11&) = default;

ClipV12::ClipV12() = default;
ClipV12::ClipV12(const ClipV12&) = default;
ClipV12::ClipV12(ClipV12&&) noexcept = default;
ClipV12& ClipV12::operator=(const ClipV12&) = default;
ClipV12& ClipV12::operator=(ClipV12&&) noexcept = default;
ClipV12::~ClipV12() = default;
bool operator==(const ClipV12&, const ClipV12&) = default;

ClipV13::ClipV13() = default;
ClipV13::ClipV13(const ClipV13&) = default;
ClipV13::ClipV13(ClipV13&&) noexcept = default;
ClipV13& ClipV13::operator=(const ClipV13&) = default;
ClipV13& ClipV13::operator=(ClipV13&&) noexcept = default;
ClipV13::~ClipV13() = default;
bool operator==(const ClipV13&, const ClipV13&) = default;

} // namespace corvane::document::storage::records
