#pragma once
// The stack core: child instances that play at the same time, each switched by a Bool core input of its own.
// Plain record.

#include "corvane/src/document/clip/io/core_input_spec.h"
#include "corvane/src/document/text_id.h"
#include "corvane/src/document/uuid_id.h"

#include <optional>
#include <vector>

namespace corvane::document::clip::core::stack
{

struct StackCore
{
    // In layer order.
    std::vector<InstanceId> layers;

    // "enabled:" and the layer's hyphenated id.
    static CoreInputId layer_input_id(InstanceId layer);

    // One per layer, in layer order.
    std::vector<CoreInputId> core_input_ids() const;
    // "Layer <n> Enabled", Bool, default true, for the first layer whose id equals `id`; none otherwise.
    std::optional<io::CoreInputSpec> core_input_spec(const CoreInputId& id) const;

    friend bool operator==(const StackCore&, const StackCore&) = default;
};

} // namespace corvane::document::clip::core::stack
