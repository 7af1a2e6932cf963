#pragma once
// The loop core compiled into its clip's function. Build thread.

#include "corvane/src/build/core_compile.h"
#include "corvane/src/document/clip/core/loop/loop_core.h"
#include "corvane/src/document/uuid_id.h"

#include <array>
#include <cstdint>

namespace tarnel::hir
{
class HirBuilder;
}

namespace corvane::build
{
struct SharedCompileState;
}

namespace corvane::build::core::loop
{

using document::clip::core::loop::LoopCore;

// The child played again and again while its test holds, in three voice slots keyed by the clip's key
// with bit 33, 34 or both flipped; a loop without a child plays nothing. The child has its instance
// record and tempo in the context, and "condition" (and "count" when counting) is bound.
CompiledCore compile_core(const LoopCore& core, tarnel::hir::HirBuilder& builder, CoreCompileContext context,
                          SharedCompileState& shared);

// The call-site keys of the three voice slots: the clip's key (bytes 8 to 15 of its id, big-endian) with
// bit 33, bit 34 or both flipped. A key that comes out 0, which would mean no key, is replaced as a zero
// state key is, so the three stay distinct and none is 0.
std::array<std::uint64_t, 3> slot_keys(const document::ClipId& clip) noexcept;

} // namespace corvane::build::core::loop
