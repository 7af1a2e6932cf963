// The codec of the stored clip core, compiled once. Any thread; no state.

#include "corvane/src/document/storage/records/core.h"

#include "corvane/src/document/storage/records/out_of_line_codec.h"

#include <type_traits>

namespace corvane::document::storage::records
{

static_assert(std::is_nothrow_move_constructible_v<AnyClipCoreV12::variant> &&
              std::is_nothrow_move_assignable_v<AnyClipCoreV12::variant>);
AnyClipCoreV12::AnyClipCoreV12(const AnyClipCoreV12&) = default;
AnyClipCoreV12::AnyClipCoreV12(AnyClipCoreV12&&) noexcept = default;
AnyClipCoreV12& AnyClipCoreV12::operator=(const AnyClipCoreV12&) = default;
AnyClipCoreV12& AnyClipCoreV12::operator=(AnyClipCoreV12&&) noexcept = default;
AnyClipCoreV12::~AnyClipCoreV12() = default;

template struct OutOfLineCodec<AnyClipCoreV12>;

} // namespace corvane::document::storage::records
