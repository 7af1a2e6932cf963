#pragma once
// The loop core: repeats one child instance while its "condition" holds, forever or a counted number of
// times. Plain record.

#include "corvane/src/document/clip/io/core_input_spec.h"
#include "corvane/src/document/text_id.h"
#include "corvane/src/document/uuid_id.h"

#include <cstdint>
#include <optional>
#include <vector>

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

    // One pass of the loop's logic, run while "loop_keep_going" holds. Binds "close_promote_slot_id" at the
    // function's top level first, so that it holds the previous slot as it stood before the block's passes.
    static std::vector<tarnel::hir::Stmt> compile_body(tarnel::hir::HirBuilder& builder,
                                                       const LoopBodyInputs& inputs);

    friend bool operator==(const LoopCore&, const LoopCore&) = default;
};

} // namespace corvane::document::clip::core::loop
