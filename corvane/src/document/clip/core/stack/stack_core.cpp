// The stack's per-layer core inputs.

#include "corvane/src/document/clip/core/stack/stack_core.h"

#include <string>

namespace corvane::document::clip::core::stack
{

CoreInputId StackCore::layer_input_id(InstanceId layer)
{
    return CoreInputId::checked("enabled:" + layer.to_string());
}

std::vector<CoreInputId> StackCore::core_input_ids() const
{
    std::vector<CoreInputId> ids;
    ids.reserve(layers.size());
    for (InstanceId layer : layers)
        ids.push_back(layer_input_id(layer));
    return ids;
}

std::optional<io::CoreInputSpec> StackCore::core_input_spec(const CoreInputId& id) const
{
    for (std::size_t index = 0; index < layers.size(); ++index)
        if (layer_input_id(layers[index]) == id)
            return io::CoreInputSpec{io::BoolInput{"Layer " + std::to_string(index + 1) + " Enabled", true}};
    return std::nullopt;
}

} // namespace corvane::document::clip::core::stack
