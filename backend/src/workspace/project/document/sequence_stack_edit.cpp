// The stage and layer edits: one algorithm over the child list, with a layer's "enabled:" value travelling
// beside its instance record.

#include "backend/src/workspace/project/document/sequence_stack_edit.h"

#include "backend/src/workspace/project/document/child_instance.h"
#include "backend/src/workspace/project/document/child_list.h"
#include "backend/src/workspace/project/document/core_input_values.h"
#include "backend/src/workspace/project/document/messages.h"
#include "base/src/stop.h"
#include "corvane/src/document/clip/core/sequence/sequence_core.h"
#include "corvane/src/document/clip/core/stack/stack_core.h"

namespace backend::workspace::project::document
{

namespace
{

using cd::InstanceId;
using cd::ScalarValue;
using cd::clip::Clip;
using cd::clip::ClipInstance;
using cd::clip::core::sequence::SequenceCore;
using cd::clip::core::stack::StackCore;

// What tells the two lists apart: the stops of a move, and the core input each child owns (a layer's
// "enabled:", made by the model; a stage owns none).
struct ChildListRules
{
    // This text and `index_past_last` go only to `move_listed_child`; inserting and removing a
    // child take no stop text from here.
    std::string_view moved_checked;
    const char* index_past_last;
    bool owns_enabled_input;
};

constexpr ChildListRules stage_rules{messages::stage_checked, messages::stage_index_past_last, false};
constexpr ChildListRules layer_rules{messages::layer_checked, messages::layer_index_past_last, true};

// None for a stage, so `insert_child` and `remove_child` leave the clip's core input values alone
// without having to know which list they work on.
std::optional<cd::CoreInputId> owned_input(const ChildListRules& rules, const InstanceId& instance)
{
    if (!rules.owns_enabled_input)
        return std::nullopt;
    return StackCore::layer_input_id(instance);
}

struct ChildInsert
{
    InstanceId instance;
    std::size_t index = 0;
    ClipInstance record;
    // None for every stage, and for a layer that goes in without an "enabled:" value.
    std::optional<ScalarValue> value;
};

// With the instance id, which the caller still has, this is all that `reinsert` needs to put the
// child back where it was.
struct ChildRemoved
{
    std::size_t index = 0;
    ClipInstance record;
    std::optional<ScalarValue> value;
};

// Answers the record as the clip now stores it.
ClipInstance insert_child(Clip& clip, std::vector<InstanceId>& list, const ChildListRules& rules,
                          ChildInsert insert)
{
    // Nothing is checked from here on: `child_list_check` must have passed, because this call
    // would overwrite the record of an id already in the clip.
    clip.instances.insert_or_assign(insert.instance, std::move(insert.record));
    // The index may equal the list's size, which appends: with three children, index 3 is
    // `list.end()`. Anything larger would form an invalid iterator.
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(insert.index), insert.instance);
    // Without a value no entry is written, so undoing the removal of a layer that held none leaves
    // it with none again.
    if (insert.value)
        if (std::optional<cd::CoreInputId> input = owned_input(rules, insert.instance))
            clip.core_input_values.insert_or_assign(*input, *insert.value);
    // The record passed in was moved into the map above, so the answer has to be read back from
    // the clip.
    return clone_child_instance(clip, insert.instance);
}

// Takes the child out of every place `insert_child` writes to: the list, the core input values and
// the instances. The index is the one it had before leaving, so from A, B, C removing B answers 1,
// and inserting B at 1 restores the order.
ChildRemoved remove_child(Clip& clip, std::vector<InstanceId>& list, const ChildListRules& rules,
                          const InstanceId& instance)
{
    ChildRemoved removed;
    removed.index = take_listed_child(list, instance);
    if (std::optional<cd::CoreInputId> input = owned_input(rules, instance))
        removed.value = take_core_input_value(clip, *input);
    removed.record = remove_child_instance(clip, instance);
    return removed;
}

// Being a template, it gives a const core for a const clip and a writable one otherwise. A clip of
// another kind is a caller's mistake and stops; it is not answered as a refusal.
template <class C> auto& sequence_of(C& clip)
{
    auto* core = std::get_if<SequenceCore>(&clip.core.value());
    base::check(core != nullptr, messages::clip_not_sequence);
    return *core;
}

template <class C> auto& stack_of(C& clip)
{
    auto* core = std::get_if<StackCore>(&clip.core.value());
    base::check(core != nullptr, messages::clip_not_stack);
    return *core;
}

// The kinds of one list's edit, and how the inverse of a removal is made.
template <class Edit> struct ChildListKinds;

template <> struct ChildListKinds<SequenceEdit>
{
    using Insert = SequenceEdit::InsertStage;
    using Remove = SequenceEdit::RemoveStage;
    using Move = SequenceEdit::MoveStage;
    static constexpr const ChildListRules& rules = stage_rules;
    static std::optional<ScalarValue> value_of(const Insert&) { return std::nullopt; }
    // `removed.value` is not passed on: `owned_input` gives none for a stage, so there is never a
    // value to lose.
    static Insert reinsert(const InstanceId& instance, ChildRemoved removed)
    {
        return Insert{instance, removed.index, std::move(removed.record)};
    }
};

template <> struct ChildListKinds<StackEdit>
{
    using Insert = StackEdit::InsertLayer;
    using Remove = StackEdit::RemoveLayer;
    using Move = StackEdit::MoveLayer;
    static constexpr const ChildListRules& rules = layer_rules;
    static std::optional<ScalarValue> value_of(const Insert& insert) { return insert.enabled; }
    // The value goes back exactly as it was taken, none included.
    static Insert reinsert(const InstanceId& instance, ChildRemoved removed)
    {
        return Insert{instance, removed.index, std::move(removed.record), removed.value};
    }
};

// Only reads, so a refusal found here comes before any write.
template <class Edit>
std::optional<EditError> child_list_check(const Clip& clip, const std::vector<InstanceId>& list,
                                          const typename Edit::Value& edit)
{
    using Kinds = ChildListKinds<Edit>;
    if (const auto* insert = std::get_if<typename Kinds::Insert>(&edit))
        return child_insert_refusal(clip, list, insert->instance, insert->index);
    if (const auto* remove = std::get_if<typename Kinds::Remove>(&edit))
        return child_listed_refusal(list, remove->instance);
    // What is neither an insertion nor a removal must be a move. A fourth alternative in
    // `Edit::Value` would make this `std::get` throw, here and in `child_list_write`.
    const auto& move = std::get<typename Kinds::Move>(edit);
    return child_move_refusal(list, move.instance, move.index);
}

// Assumes that `child_list_check` has passed for the same list with no change in between. Each
// branch makes its inverse from what the write replaced, not from the edit alone.
template <class Edit, class Change>
PartOutcome<Edit, Change> child_list_write(Clip& clip, std::vector<InstanceId>& list,
                                           typename Edit::Value edit)
{
    using Kinds = ChildListKinds<Edit>;
    using Outcome = PartOutcome<Edit, Change>;
    if (auto* insert = std::get_if<typename Kinds::Insert>(&edit))
    {
        const InstanceId instance = insert->instance;
        const std::size_t index = insert->index;
        // The record is moved out before `value_of` reads the same edit, which is fine because
        // `value_of` looks only at the "enabled:" value, if at all.
        ClipInstance stored = insert_child(
            clip, list, Kinds::rules, {instance, index, std::move(insert->record), Kinds::value_of(*insert)});
        // The id is enough for the inverse: `remove_child` collects the index, record and value
        // again when it runs.
        return Outcome::applied(Change{typename Change::Insert{instance, index, std::move(stored)}},
                                Edit{typename Kinds::Remove{instance}});
    }
    if (const auto* remove = std::get_if<typename Kinds::Remove>(&edit))
    {
        ChildRemoved removed = remove_child(clip, list, Kinds::rules, remove->instance);
        // Copied out first because `removed` is moved in the other argument of the call below, and
        // the order in which arguments are evaluated is not fixed.
        const std::size_t index = removed.index;
        return Outcome::applied(Change{typename Change::Remove{remove->instance, index}},
                                Edit{Kinds::reinsert(remove->instance, std::move(removed))});
    }
    const auto& move = std::get<typename Kinds::Move>(edit);
    std::optional<std::size_t> before = move_listed_child(
        list, move.instance, move.index, Kinds::rules.moved_checked, Kinds::rules.index_past_last);
    // None means that the child was already at that index, so there is neither a change record nor
    // an inverse to hand out.
    if (!before)
        return Outcome::unchanged();
    // A child moved from 0 to 2 gives a change that says 2 and an inverse that says 0.
    return Outcome::applied(Change{typename Change::Move{move.instance, move.index}},
                            Edit{typename Kinds::Move{move.instance, *before}});
}

} // namespace

SequenceEditOutcome apply_sequence_edit(Clip& clip, SequenceEdit edit)
{
    std::vector<InstanceId>& stages = sequence_of(clip).stages;
    // The check sees the edit by const reference and nothing is moved out of it before this point,
    // so a refusal can hand it back whole.
    if (std::optional<EditError> refusal = child_list_check<SequenceEdit>(clip, stages, edit.value))
        return SequenceEditOutcome::refused(std::move(edit), std::move(*refusal));
    return child_list_write<SequenceEdit, SequenceChange>(clip, stages, std::move(edit.value));
}

StackEditOutcome apply_stack_edit(Clip& clip, StackEdit edit)
{
    std::vector<InstanceId>& layers = stack_of(clip).layers;
    if (std::optional<EditError> refusal = child_list_check<StackEdit>(clip, layers, edit.value))
        return StackEditOutcome::refused(std::move(edit), std::move(*refusal));
    return child_list_write<StackEdit, StackChange>(clip, layers, std::move(edit.value));
}

} // namespace backend::workspace::project::document
