// The loop's content and mode edits.

#include "backend/src/workspace/project/document/loop_edit.h"

#include "backend/src/workspace/project/document/child_instance.h"
#include "backend/src/workspace/project/document/messages.h"
#include "base/src/stop.h"

#include <algorithm>

namespace backend::workspace::project::document
{

namespace
{

using cd::clip::Clip;
using cd::clip::core::loop::LoopCore;
using cd::clip::core::loop::LoopMode;

// The reference points into the clip's own core, so a write through it is seen by later reads of
// the clip, such as the wiring of "count" after a mode change.
LoopCore& loop_of(Clip& clip)
{
    auto* core = std::get_if<LoopCore>(&clip.core.value());
    base::check(core != nullptr, messages::clip_not_loop);
    return *core;
}

LoopEditOutcome loop_applied(LoopChange::Value change, LoopEdit::Value inverse)
{
    return LoopEditOutcome::applied(LoopChange{std::move(change)}, LoopEdit{std::move(inverse)});
}

LoopEditOutcome replace_loop_child(Clip& clip, LoopCore& loop, LoopEdit::ReplaceChild edit)
{
    // Tested before any write, while the old content is still in place, so new content cannot
    // reuse the id of an instance that is about to leave.
    if (edit.child && clip.instances.contains(edit.child->first))
    {
        EditError refusal(EditErrorKind::instance_already_exists, edit.child->first);
        return LoopEditOutcome::refused(LoopEdit{std::move(edit)}, std::move(refusal));
    }
    if (!loop.child && !edit.child)
        return LoopEditOutcome::unchanged();
    std::optional<cd::InstanceId> now;
    if (edit.child)
        now = edit.child->first;
    const std::optional<cd::InstanceId> before = std::exchange(loop.child, now);
    LoopEdit::ReplaceChild inverse;
    // The old record leaves the clip and travels in the inverse. Replacing A with B gives an
    // inverse that holds A and its record; filling an empty loop gives an inverse with no child,
    // which empties it again.
    if (before)
        inverse.child.emplace(*before, remove_child_instance(clip, *before));
    if (edit.child)
        clip.instances.insert_or_assign(edit.child->first, std::move(edit.child->second));
    return loop_applied(LoopChange::ReplaceChild{now}, std::move(inverse));
}

// The inputs the loop declares in its mode and would not in `mode`, in its own order.
std::vector<cd::CoreInputId> loop_mode_dropped_inputs(const LoopCore& loop, LoopMode mode)
{
    // Tries the new mode on a copy and compares the two lists of declared ids. The loop itself
    // must still be in its old mode, or the lists would match and nothing would be dropped.
    LoopCore next = loop;
    next.mode = mode;
    const std::vector<cd::CoreInputId> kept = next.core_input_ids();
    std::vector<cd::CoreInputId> dropped;
    for (const cd::CoreInputId& id : loop.core_input_ids())
        if (std::find(kept.begin(), kept.end(), id) == kept.end())
            dropped.push_back(id);
    return dropped;
}

LoopEditOutcome set_loop_mode(Clip& clip, LoopCore& loop, LoopEdit::SetMode edit)
{
    const LoopMode before = loop.mode;
    std::vector<CoreInputValueChange> restore;
    if (edit.restore)
    {
        // The mode goes first, so that the values land under the new mode's declarations.
        loop.mode = edit.mode;
        restore = apply_core_input_values(clip, std::move(*edit.restore));
        // Values put back count as a change even when the mode stays the same, so both must be
        // idle for the edit to be unchanged.
        if (before == edit.mode && restore.empty())
            return LoopEditOutcome::unchanged();
    }
    else
    {
        if (before == edit.mode)
            return LoopEditOutcome::unchanged();
        const std::vector<cd::CoreInputId> dropped = loop_mode_dropped_inputs(loop, edit.mode);
        loop.mode = edit.mode;
        // The dropped values become the inverse's list. Leaving count mode with a value held for
        // "count" yields an inverse with the old mode and that value. The list is present even
        // when nothing was dropped, so an undo takes the restoring branch.
        restore = restore_list_of(clip.drop_undeclared_core_values(dropped));
    }
    const cd::CoreInputId count = cd::CoreInputId::checked("count");
    return loop_applied(
        LoopChange::SetMode{edit.mode, clip.core.core_input_spec(count), held_core_input_value(clip, count)},
        LoopEdit::SetMode{before, std::move(restore)});
}

} // namespace

LoopEditOutcome apply_loop_edit(Clip& clip, LoopEdit edit)
{
    LoopCore& loop = loop_of(clip);
    if (auto* replace = std::get_if<LoopEdit::ReplaceChild>(&edit.value))
        return replace_loop_child(clip, loop, std::move(*replace));
    // With two alternatives, what is not a ReplaceChild must be a SetMode. A third one would make
    // this std::get throw, so it needs its own branch above.
    return set_loop_mode(clip, loop, std::get<LoopEdit::SetMode>(std::move(edit.value)));
}

} // namespace backend::workspace::project::document
