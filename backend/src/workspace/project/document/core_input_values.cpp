// Writing restore lists of core input values.

#include "backend/src/workspace/project/document/core_input_values.h"

namespace backend::workspace::project::document
{

std::vector<CoreInputValueChange>
restore_list_of(std::vector<std::pair<cd::CoreInputId, cd::ScalarValue>> dropped)
{
    // The result keeps the order of the dropped pairs. Each value is wrapped as present, so
    // applying this list writes values and does not remove one.
    std::vector<CoreInputValueChange> restore;
    restore.reserve(dropped.size());
    for (auto& [input, value] : dropped)
        restore.push_back(CoreInputValueChange{std::move(input), value});
    return restore;
}

std::optional<cd::ScalarValue> take_core_input_value(cd::clip::Clip& clip, const cd::CoreInputId& input)
{
    auto held = clip.core_input_values.find(input);
    if (held == clip.core_input_values.end())
        return std::nullopt;
    // Copied out before the erase, which invalidates the iterator and the value it points to.
    cd::ScalarValue value = held->second;
    clip.core_input_values.erase(held);
    return value;
}

std::optional<cd::ScalarValue> held_core_input_value(const cd::clip::Clip& clip, const cd::CoreInputId& input)
{
    auto held = clip.core_input_values.find(input);
    if (held == clip.core_input_values.end())
        return std::nullopt;
    return held->second;
}

// With a clip holding a = 1, the list a = 2, b = none answers just a = 1: b held nothing, so it
// leaves no entry. The undo list runs in the same order as the input, which puts the clip back as
// long as no input is named twice.
std::vector<CoreInputValueChange> apply_core_input_values(cd::clip::Clip& clip,
                                                          std::vector<CoreInputValueChange> values)
{
    std::vector<CoreInputValueChange> undo;
    for (CoreInputValueChange& entry : values)
    {
        if (!entry.value)
        {
            if (std::optional<cd::ScalarValue> removed = take_core_input_value(clip, entry.input))
                undo.push_back(CoreInputValueChange{std::move(entry.input), removed});
            continue;
        }
        auto held = clip.core_input_values.find(entry.input);
        if (held == clip.core_input_values.end())
        {
            // The key is copied here because the next line moves the input into the undo entry.
            // The absent value recorded there makes the undo remove the input again.
            clip.core_input_values.insert_or_assign(entry.input, *entry.value);
            undo.push_back(CoreInputValueChange{std::move(entry.input), std::nullopt});
        }
        else if (!(held->second == *entry.value))
            undo.push_back(
                CoreInputValueChange{std::move(entry.input), std::exchange(held->second, *entry.value)});
    }
    return undo;
}

} // namespace backend::workspace::project::document
