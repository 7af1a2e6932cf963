// The loop's core inputs.

#include "corvane/src/document/clip/core/loop/loop_core.h"

namespace corvane::document::clip::core::loop
{

// Derives the loop's inputs from its mode on each call: both methods make "count" depend on the
// counting mode, so every listed id has a spec, and a "count" id asked for in forever mode gets
// none.
std::vector<CoreInputId> LoopCore::core_input_ids() const
{
    std::vector<CoreInputId> ids = {CoreInputId::checked("condition")};
    if (mode == LoopMode::count)
        ids.push_back(CoreInputId::checked("count"));
    return ids;
}

std::optional<io::CoreInputSpec> LoopCore::core_input_spec(const CoreInputId& id) const
{
    if (id.view() == "condition")
        return io::CoreInputSpec{io::BoolInput{"Condition", true}};
    if (id.view() == "count" && mode == LoopMode::count)
        return io::CoreInputSpec{
            io::IntegerInput("Count", 2).with_min(0).modulated_within(1.0f, -32.0f, 32.0f)};
    return std::nullopt;
}

} // namespace corvane::document::clip::core::loop
