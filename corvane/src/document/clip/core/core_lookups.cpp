// The core's named instances and declared input kinds, dispatched over the seven kinds without building a
// list or a declaration.

#include "corvane/src/document/clip/core/core_lookups.h"

#include "corvane/src/document/clip/core/member_input_text.h"

#include <vector>

namespace corvane::document::clip::core
{

// Answers both questions by finding the kind a core holds and reading its fields directly. Spans
// for a stack, sequence, choice or loop point into the core itself, so they last only while it
// lives and its list is unchanged; a timeline's span lasts until `scratch` is next changed. The
// input kinds repeat the conditions under which the cores declare their inputs, so the two have to
// change together.
std::span<const InstanceId> named_instances_in(const AnyClipCore& core, std::vector<InstanceId>& scratch)
{
    const AnyClipCore::Value& value = core.value();
    if (const auto* stack = std::get_if<stack::StackCore>(&value))
        return stack->layers;
    if (const auto* sequence = std::get_if<sequence::SequenceCore>(&value))
        return sequence->stages;
    if (const auto* choice = std::get_if<choice::ChoiceCore>(&value))
        return choice->options;
    // The single child is viewed in place as a span of length one, without copying it into
    // `scratch`.
    if (const auto* loop = std::get_if<loop::LoopCore>(&value))
        return loop->child ? std::span<const InstanceId>(&*loop->child, 1) : std::span<const InstanceId>();
    if (const auto* timeline = std::get_if<timeline::Timeline>(&value))
    {
        scratch = timeline->placed_instances();
        return scratch;
    }
    // Audio and notes cores name no instances.
    return {};
}

std::optional<ValueKind> core_input_kind(const AnyClipCore& core, const CoreInputId& id) noexcept
{
    const AnyClipCore::Value& value = core.value();
    if (const auto* stack = std::get_if<stack::StackCore>(&value))
    {
        if (member_index_of_input_text(id.view(), layer_input_prefix, stack->layers))
            return ValueKind::bool_;
        return std::nullopt;
    }
    if (const auto* choice = std::get_if<choice::ChoiceCore>(&value))
    {
        // A choice has either one "selection" input or a weight per option, never both: a weight
        // id gets none unless the mode is random.
        if (!choice->mode.is_random())
            return id.view() == "selection" ? std::optional(ValueKind::integer) : std::nullopt;
        if (member_index_of_input_text(id.view(), weight_input_prefix, choice->options))
            return ValueKind::decimal;
        return std::nullopt;
    }
    if (const auto* loop = std::get_if<loop::LoopCore>(&value))
    {
        if (id.view() == "condition")
            return ValueKind::bool_;
        if (id.view() == "count" && loop->mode == loop::LoopMode::count)
            return ValueKind::integer;
        return std::nullopt;
    }
    if (std::holds_alternative<notes::NotesCore>(value) || std::holds_alternative<timeline::Timeline>(value))
        if (id.view() == "bpm")
            return ValueKind::decimal;
    // Audio and sequence cores end here for every id, the notes and timeline cores for anything
    // but "bpm".
    return std::nullopt;
}

} // namespace corvane::document::clip::core
