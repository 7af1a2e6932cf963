#pragma once
// The edits of a loop clip's content and mode, the record of what an applied one changed, and the applier.
// The content is a child instance that leaves and comes back with its record; a mode change drops the value
// of "count" when leaving count mode and its inverse carries the value back. Plain values; state thread.

#include "backend/src/workspace/project/document/core_input_values.h"
#include "backend/src/workspace/project/document/part_outcome.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/clip_instance.h"
#include "corvane/src/document/clip/core/clip_core_kind.h"
#include "corvane/src/document/clip/core/loop/loop_core.h"
#include "corvane/src/document/clip/io/core_input_spec.h"
#include "corvane/src/document/uuid_id.h"
#include "corvane/src/document/value_kind.h"

#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace backend::workspace::project::document
{

namespace cd = corvane::document;

struct LoopEdit
{
    // Removes the old content's instance and adds the new one's.
    struct ReplaceChild
    {
        // The new content with its record; none leaves the loop empty.
        std::optional<std::pair<cd::InstanceId, cd::clip::ClipInstance>> child;
        friend bool operator==(const ReplaceChild&, const ReplaceChild&) = default;
    };
    struct SetMode
    {
        cd::clip::core::loop::LoopMode mode = cd::clip::core::loop::LoopMode::forever;
        // Only inverses carry one: the values to put back once the mode is stored.
        std::optional<std::vector<CoreInputValueChange>> restore;
        friend bool operator==(const SetMode&, const SetMode&) = default;
    };

    // In the order of the undo labels.
    using Value = std::variant<ReplaceChild, SetMode>;

    Value value;

    friend bool operator==(const LoopEdit&, const LoopEdit&) = default;
};

struct LoopChange
{
    struct ReplaceChild
    {
        std::optional<cd::InstanceId> child;
        friend bool operator==(const ReplaceChild&, const ReplaceChild&) = default;
    };
    struct SetMode
    {
        cd::clip::core::loop::LoopMode mode = cd::clip::core::loop::LoopMode::forever;
        // The core's declaration of "count" in the new mode, and the value the clip holds for it.
        std::optional<cd::clip::io::CoreInputSpec> count_spec;
        std::optional<cd::ScalarValue> count;
        friend bool operator==(const SetMode&, const SetMode&) = default;
    };

    using Value = std::variant<ReplaceChild, SetMode>;

    Value value;

    friend bool operator==(const LoopChange&, const LoopChange&) = default;
};

using LoopEditOutcome = PartOutcome<LoopEdit, LoopChange>;

// A new content under an id the clip's instances use is refused; a mode change never is. A clip of another
// core kind stops.
LoopEditOutcome apply_loop_edit(cd::clip::Clip& clip, LoopEdit edit);

template <> struct PartEditTraits<LoopEdit>
{
    static constexpr bool is_part = true;
    using Change = LoopChange;
    static constexpr std::optional<cd::clip::core::ClipCoreKind> core_kind =
        cd::clip::core::ClipCoreKind::loop;
    static LoopEditOutcome apply(cd::clip::Clip& clip, LoopEdit edit)
    {
        return apply_loop_edit(clip, std::move(edit));
    }
};

} // namespace backend::workspace::project::document
