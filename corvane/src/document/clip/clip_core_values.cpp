// Dropping held values of core inputs that a changed core no longer declares.

#include "corvane/src/document/clip/clip.h"

#include <algorithm>

namespace corvane::document::clip
{

std::vector<std::pair<CoreInputId, ScalarValue>>
Clip::drop_undeclared_core_values(std::span<const CoreInputId> ids)
{
    const std::vector<CoreInputId> declared = core.core_input_ids();
    std::vector<std::pair<CoreInputId, ScalarValue>> dropped;
    for (const CoreInputId& id : ids)
    {
        if (std::find(declared.begin(), declared.end(), id) != declared.end())
            continue;
        auto held = core_input_values.find(id);
        if (held == core_input_values.end())
            continue;
        dropped.emplace_back(id, held->second);
        core_input_values.erase(held);
    }
    return dropped;
}

} // namespace corvane::document::clip
