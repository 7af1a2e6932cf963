#pragma once
// The edits of a sequence's stages and a stack's layers, the records of what an applied one changed, and
// their appliers, one algorithm over either list. A stage or layer is a child instance: it enters and leaves
// with its instance record, and a layer with the value of its "enabled:" input, so an inverse carries both
// back. Plain values; state thread.

#include "backend/src/workspace/project/document/edit_error.h"
#include "backend/src/workspace/project/document/part_outcome.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/clip_instance.h"
#include "corvane/src/document/clip/core/clip_core_kind.h"
#include "corvane/src/document/uuid_id.h"
#include "corvane/src/document/value_kind.h"

#include <cstddef>
#include <optional>
#include <utility>
#include <variant>

namespace backend::workspace::project::document
{

namespace cd = corvane::document;

struct SequenceEdit
{
    struct InsertStage
    {
        cd::InstanceId instance;
        // At most the number of stages.
        std::size_t index = 0;
        cd::clip::ClipInstance record;
        friend bool operator==(const InsertStage&, const InsertStage&) = default;
    };
    // Removes the stage's instance with it.
    struct RemoveStage
    {
        cd::InstanceId instance;
        friend bool operator==(const RemoveStage&, const RemoveStage&) = default;
    };
    struct MoveStage
    {
        cd::InstanceId instance;
        // Below the number of stages.
        std::size_t index = 0;
        friend bool operator==(const MoveStage&, const MoveStage&) = default;
    };

    // In the order of the undo labels.
    using Value = std::variant<InsertStage, RemoveStage, MoveStage>;

    Value value;

    friend bool operator==(const SequenceEdit&, const SequenceEdit&) = default;
};

struct StackEdit
{
    struct InsertLayer
    {
        cd::InstanceId instance;
        // At most the number of layers.
        std::size_t index = 0;
        cd::clip::ClipInstance record;
        // The value of the layer's "enabled:" input; none leaves it without one (an inverse of a removal
        // whose layer held none).
        std::optional<cd::ScalarValue> enabled;
        friend bool operator==(const InsertLayer&, const InsertLayer&) = default;
    };
    // Removes the layer's instance and its "enabled:" value with it.
    struct RemoveLayer
    {
        cd::InstanceId instance;
        friend bool operator==(const RemoveLayer&, const RemoveLayer&) = default;
    };
    struct MoveLayer
    {
        cd::InstanceId instance;
        // Below the number of layers.
        std::size_t index = 0;
        friend bool operator==(const MoveLayer&, const MoveLayer&) = default;
    };

    // In the order of the undo labels.
    using Value = std::variant<InsertLayer, RemoveLayer, MoveLayer>;

    Value value;

    friend bool operator==(const StackEdit&, const StackEdit&) = default;
};

// What an applied edit of a stage or layer list changed; `Edit` only tells the two records apart.
template <class Edit> struct ChildListChange
{
    struct Insert
    {
        cd::InstanceId instance;
        std::size_t index = 0;
        // As the clip now stores it.
        cd::clip::ClipInstance record;
        friend bool operator==(const Insert&, const Insert&) = default;
    };
    struct Remove
    {
        cd::InstanceId instance;
        // The position it had.
        std::size_t index = 0;
        friend bool operator==(const Remove&, const Remove&) = default;
    };
    struct Move
    {
        cd::InstanceId instance;
        // The position it has now.
        std::size_t index = 0;
        friend bool operator==(const Move&, const Move&) = default;
    };

    using Value = std::variant<Insert, Remove, Move>;

    Value value;

    friend bool operator==(const ChildListChange&, const ChildListChange&) = default;
};

using SequenceChange = ChildListChange<SequenceEdit>;
using StackChange = ChildListChange<StackEdit>;

using SequenceEditOutcome = PartOutcome<SequenceEdit, SequenceChange>;
using StackEditOutcome = PartOutcome<StackEdit, StackChange>;

// Each checks the edit against the list before its first write, so a refusal leaves the clip untouched. A
// clip of another core kind stops.
SequenceEditOutcome apply_sequence_edit(cd::clip::Clip& clip, SequenceEdit edit);
StackEditOutcome apply_stack_edit(cd::clip::Clip& clip, StackEdit edit);

template <> struct PartEditTraits<SequenceEdit>
{
    static constexpr bool is_part = true;
    using Change = SequenceChange;
    static constexpr std::optional<cd::clip::core::ClipCoreKind> core_kind =
        cd::clip::core::ClipCoreKind::sequence;
    static SequenceEditOutcome apply(cd::clip::Clip& clip, SequenceEdit edit)
    {
        return apply_sequence_edit(clip, std::move(edit));
    }
};

template <> struct PartEditTraits<StackEdit>
{
    static constexpr bool is_part = true;
    using Change = StackChange;
    static constexpr std::optional<cd::clip::core::ClipCoreKind> core_kind =
        cd::clip::core::ClipCoreKind::stack;
    static StackEditOutcome apply(cd::clip::Clip& clip, StackEdit edit)
    {
        return apply_stack_edit(clip, std::move(edit));
    }
};

} // namespace backend::workspace::project::document
