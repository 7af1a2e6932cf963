// The choice's option and mode edits, keeping "selection" and the per-option weights in step.

#include "backend/src/workspace/project/document/choice_edit.h"

#include "backend/src/workspace/project/document/child_instance.h"
#include "backend/src/workspace/project/document/child_list.h"
#include "backend/src/workspace/project/document/messages.h"
#include "base/src/stop.h"

namespace backend::workspace::project::document
{

namespace
{

using cd::InstanceId;
using cd::ScalarValue;
using cd::clip::Clip;
using cd::clip::core::choice::ChoiceCore;
using cd::clip::core::choice::ChoiceMode;
using E = ChoiceEdit;
using C = ChoiceChange;

// Applies option and mode edits to a choice clip, keeping the core's option list, the clip's
// instance map and the clip's core input values in step. apply_choice_edit runs choice_check first
// and then dispatches, so the helpers never refuse. The order of steps inside a helper matters,
// because the declarations are read from the same core that the edit is changing. An applied edit
// answers the state after it and an inverse; for a removal that is an insert carrying the record,
// the weight and the former selection.
template <class Held> auto& choice_of(Held& clip)
{
    auto* core = std::get_if<ChoiceCore>(&clip.core.value());
    base::check(core != nullptr, messages::clip_not_choice);
    return *core;
}

const cd::CoreInputId& selection_input()
{
    // Built once, on the first call; later calls hand out the same object.
    static const cd::CoreInputId selection = cd::CoreInputId::checked("selection");
    return selection;
}

ChoiceEditOutcome choice_applied(C::Value change, E::Value inverse)
{
    return ChoiceEditOutcome::applied(C{std::move(change)}, E{std::move(inverse)});
}

std::optional<EditError> choice_check(const Clip& clip, const ChoiceCore& choice, const E::Value& edit)
{
    if (const auto* insert = std::get_if<E::InsertOption>(&edit))
        return child_insert_refusal(clip, choice.options, insert->instance, insert->index);
    if (const auto* remove = std::get_if<E::RemoveOption>(&edit))
        return child_listed_refusal(choice.options, remove->instance);
    if (const auto* move = std::get_if<E::MoveOption>(&edit))
        return child_move_refusal(choice.options, move->instance, move->index);
    // Only a mode change gets here, and it has nothing to check.
    return std::nullopt;
}

ChoiceEditOutcome insert_option(Clip& clip, ChoiceCore& choice, E::InsertOption edit)
{
    // The check has refused an id the clip already holds, so this adds a record and replaces none.
    clip.instances.insert_or_assign(edit.instance, std::move(edit.record));
    // The index may equal the number of options, which appends.
    choice.options.insert(choice.options.begin() + static_cast<std::ptrdiff_t>(edit.index), edit.instance);
    if (edit.weight)
        clip.core_input_values.insert_or_assign(ChoiceCore::weight_input_id(edit.instance), *edit.weight);
    if (edit.selection)
        clip.core_input_values.insert_or_assign(selection_input(), *edit.selection);
    // Built after the writes, so that the record, the declaration and the weights are those of the
    // longer list. The inverse needs only the id, since remove_option gathers the rest from the
    // clip.
    return choice_applied(
        C::InsertOption{edit.instance, edit.index, clone_child_instance(clip, edit.instance), edit.selection,
                        clip.core.core_input_spec(selection_input()), choice_weight_inputs(clip)},
        E::RemoveOption{edit.instance});
}

// Clamps the held "selection" into the range the core now declares; answers the value it replaced, none
// when it stands as it was.
std::optional<ScalarValue> clamp_held_selection(Clip& clip)
{
    const std::optional<cd::clip::io::CoreInputSpec> declared = clip.core.core_input_spec(selection_input());
    auto held = clip.core_input_values.find(selection_input());
    // Without a declaration there is no range to clamp into, and without a held value nothing to
    // clamp.
    if (!declared || held == clip.core_input_values.end())
        return std::nullopt;
    const ScalarValue clamped = declared->clamp_value(held->second);
    if (clamped == held->second)
        return std::nullopt;
    // Should the declared range now end at 1, a held 2 becomes 1 and 2 is answered for the
    // inverse.
    return std::exchange(held->second, clamped);
}

ChoiceEditOutcome remove_option(Clip& clip, ChoiceCore& choice, const E::RemoveOption& edit)
{
    // The option leaves the list before the clamp, which reads the range the core declares at that
    // moment.
    const std::size_t index = take_listed_child(choice.options, edit.instance);
    std::optional<ScalarValue> weight =
        take_core_input_value(clip, ChoiceCore::weight_input_id(edit.instance));
    cd::clip::ClipInstance record = remove_child_instance(clip, edit.instance);
    std::optional<ScalarValue> old_selection = clamp_held_selection(clip);
    std::optional<ScalarValue> new_selection;
    // Read back only when the clamp changed the value, so a change without a selection means it
    // stayed as it was.
    if (old_selection)
        new_selection = held_core_input_value(clip, selection_input());
    return choice_applied(C::RemoveOption{edit.instance, index, new_selection,
                                          clip.core.core_input_spec(selection_input()),
                                          choice_weight_inputs(clip)},
                          E::InsertOption{edit.instance, index, std::move(record), weight, old_selection});
}

ChoiceEditOutcome move_option(Clip& clip, ChoiceCore& choice, const E::MoveOption& edit)
{
    // Weights are keyed by instance id, so a move changes only the order in which they are
    // reported. The held "selection" is not adjusted.
    std::optional<std::size_t> before =
        move_listed_child(choice.options, edit.instance, edit.index, messages::option_checked,
                          messages::option_index_past_last);
    if (!before)
        return ChoiceEditOutcome::unchanged();
    return choice_applied(C::MoveOption{edit.instance, edit.index, choice_weight_inputs(clip)},
                          E::MoveOption{edit.instance, *before});
}

ChoiceEditOutcome set_choice_mode(Clip& clip, ChoiceCore& choice, E::SetMode edit)
{
    const ChoiceMode before = choice.mode;
    std::vector<CoreInputValueChange> restore;
    // The mode goes first either way, so that the declarations consulted are the new mode's.
    if (edit.restore)
    {
        choice.mode = edit.mode;
        // What this answers goes into the inverse, so undoing and redoing can swap the values back
        // and forth.
        restore = apply_core_input_values(clip, std::move(*edit.restore));
        // Restored values can differ even under an equal mode, so both must be without effect for
        // the edit to count as unchanged.
        if (before == edit.mode && restore.empty())
            return ChoiceEditOutcome::unchanged();
    }
    else
    {
        if (before == edit.mode)
            return ChoiceEditOutcome::unchanged();
        // Asked while the old mode is still stored, with the new mode as the argument; the values
        // themselves are dropped only after the new mode stands.
        const std::vector<cd::CoreInputId> dropped = choice.selection_options(edit.mode);
        choice.mode = edit.mode;
        restore = restore_list_of(clip.drop_undeclared_core_values(dropped));
    }
    // The inverse's restore list is set even when it is empty, so applying the inverse takes the
    // restore branch above and not the dropping one.
    return choice_applied(C::SetMode{edit.mode, choice_weight_inputs(clip),
                                     clip.core.core_input_spec(selection_input()),
                                     held_core_input_value(clip, selection_input())},
                          E::SetMode{before, std::move(restore)});
}

} // namespace

ChoiceEditOutcome apply_choice_edit(Clip& clip, ChoiceEdit edit)
{
    ChoiceCore& choice = choice_of(clip);
    // The edit is still whole at this point, so a refusal hands it back as it came.
    if (std::optional<EditError> refusal = choice_check(clip, choice, edit.value))
        return ChoiceEditOutcome::refused(std::move(edit), std::move(*refusal));
    return std::visit(
        [&]<class Kind>(Kind& kind) -> ChoiceEditOutcome
        {
            if constexpr (std::is_same_v<Kind, E::InsertOption>)
                return insert_option(clip, choice, std::move(kind));
            else if constexpr (std::is_same_v<Kind, E::RemoveOption>)
                return remove_option(clip, choice, kind);
            else if constexpr (std::is_same_v<Kind, E::MoveOption>)
                return move_option(clip, choice, kind);
            else
                return set_choice_mode(clip, choice, std::move(kind));
        },
        edit.value);
}

std::vector<ChoiceWeightInput> choice_weight_inputs(const Clip& clip)
{
    const ChoiceCore& choice = choice_of(clip);
    std::vector<ChoiceWeightInput> weights;
    // A choice by selection answers an empty list, which the changes above carry as it is.
    if (!choice.mode.is_random())
        return weights;
    weights.reserve(choice.options.size());
    for (const InstanceId& option : choice.options)
    {
        cd::CoreInputId id = ChoiceCore::weight_input_id(option);
        std::optional<cd::clip::io::CoreInputSpec> declared = clip.core.core_input_spec(id);
        // Each option of a random choice must have a declared weight input; its held value may
        // still be absent.
        base::check(declared.has_value(), messages::random_choice_declares_weights);
        std::optional<ScalarValue> value = held_core_input_value(clip, id);
        weights.push_back(ChoiceWeightInput{std::move(*declared), value, std::move(id)});
    }
    return weights;
}

} // namespace backend::workspace::project::document
