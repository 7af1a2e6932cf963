// The choice's core inputs in each mode and what a change of mode removes.

#include "corvane/src/document/clip/core/choice/choice_core.h"

#include "corvane/src/document/clip/core/member_input_text.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace corvane::document::clip::core::choice
{

CoreInputId ChoiceCore::weight_input_id(InstanceId option)
{
    return CoreInputId::checked(std::string(weight_input_prefix) + option.to_string());
}

std::vector<CoreInputId> ChoiceCore::mode_input_ids(std::span<const InstanceId> options,
                                                    const ChoiceMode& mode)
{
    if (!mode.is_random())
        return {CoreInputId::checked("selection")};
    std::vector<CoreInputId> ids;
    ids.reserve(options.size());
    for (InstanceId option : options)
        ids.push_back(weight_input_id(option));
    return ids;
}

std::vector<CoreInputId> ChoiceCore::selection_options(const ChoiceMode& other) const
{
    std::vector<CoreInputId> kept = mode_input_ids(options, other);
    std::vector<CoreInputId> removed;
    for (const CoreInputId& id : mode_input_ids(options, mode))
        if (std::find(kept.begin(), kept.end(), id) == kept.end())
            removed.push_back(id);
    return removed;
}

std::optional<io::CoreInputSpec> ChoiceCore::core_input_spec(const CoreInputId& id) const
{
    if (!mode.is_random())
    {
        if (id.view() != "selection")
            return std::nullopt;
        // With fewer than two options the span is empty, so a new modulation starts with no depth.
        std::int32_t last = options.empty() ? 0 : static_cast<std::int32_t>(options.size() - 1);
        return io::CoreInputSpec{io::IntegerInput("Selection", 0)
                                     .ranged(0, last)
                                     .modulated_from_span(options.size() <= 1 ? 0.0f : 1.0f)};
    }
    // The id's text read back as an option id matches exactly the options whose weight id it is.
    const std::optional<std::size_t> index =
        member_index_of_input_text(id.view(), weight_input_prefix, options);
    if (!index)
        return std::nullopt;
    return io::CoreInputSpec{io::NumberInput("Option " + std::to_string(*index + 1) + " Weight", 1.0f)
                                 .with_min(0.0f)
                                 .with_drag(0.1f, 20.0f)
                                 .modulated_within(1.0f, -10.0f, 10.0f)};
}

} // namespace corvane::document::clip::core::choice
