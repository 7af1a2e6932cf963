#pragma once
// The loop core: repeats one child instance while its "condition" holds, forever or a counted number of
// times. Plain record.

#include "corvane/src/document/clip/io/core_input_spec.h"
#include "corvane/src/document/text_id.h"
#include "corvane/src/document/uuid_id.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane::document::clip::core::loop
{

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

    friend bool operator==(const LoopCore&, const LoopCore&) = default;
};

} // namespace corvane::document::clip::core::loop
