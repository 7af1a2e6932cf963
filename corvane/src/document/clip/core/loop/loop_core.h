#pragma once
// The loop core: repeats one child instance while its "condition" holds, forever or a counted number of
// times. Plain record.

#include "corvane/src/document/clip/io/core_input_spec.h"
#include "corvane/src/document/text_id.h"
#include "corvane/src/document/uuid_id.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace corvane::build
{
struct CompiledCore;
struct CoreCompileContext;
struct SharedCompileState;
} // namespace corvane::build
namespace tarnel::hir
{
class HirBuilder;
struct Stmt;
} // namespace tarnel::hir

namespace corvane::document::clip::core::loop
{

struct LoopBodyInputs;

// Stored as one byte.
enum class LoopMode : std::uint8_t
{
    forever = 0,
    count = 1,
};

struct LoopCore
{
    std::optional<InstanceId> child;
    LoopMode mode = LoopMode::forever;

    // "condition", and "count" when counting.
    std::vector<CoreInputId> core_input_ids() const;
    // "condition": Bool, default true. "count" (counting only): an integer from 0, default 2, with a stated
    // depth bound.
    std::optional<io::CoreInputSpec> core_input_spec(const CoreInputId& id) const;

    // The child played again and again while its test holds, in three voice slots keyed by the clip's key
    // with bit 33, 34 or both flipped; a loop without a child plays nothing. The child has its instance
    // record and tempo in the context, and "condition" (and "count" when counting) is bound.
    build::CompiledCore compile(tarnel::hir::HirBuilder& builder, build::CoreCompileContext context,
                                build::SharedCompileState& shared) const;
    // The call-site keys of the three voice slots: the clip's key (bytes 8 to 15 of its id, big-endian) with
    // bit 33, bit 34 or both flipped. A key that comes out 0, which would mean no key, is replaced as a zero
    // state key is, so the three stay distinct and none is 0.
    static std::array<std::uint64_t, 3> slot_keys(const ClipId& clip) noexcept;

    // One pass of the loop's logic, run while "loop_keep_going" holds. Binds "close_promote_slot_id" at the
    // function's top level first, so that it holds the previous slot as it stood before the block's passes.
    static std::vector<tarnel::hir::Stmt> compile_body(tarnel::hir::HirBuilder& builder,
                                                       const LoopBodyInputs& inputs);

    friend bool operator==(const LoopCore&, const LoopCore&) = default;
};

} // namespace corvane::document::clip::core::loop
