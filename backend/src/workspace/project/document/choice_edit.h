#pragma once
// The edits of a choice clip's options and mode, the record of what an applied one changed, and the
// applier. The core inputs tied to the options move with them: an option leaves with the value of its
// "weight:" input, a removal clamps "selection" into the smaller range, and a mode change drops the values of
// the inputs the new mode lacks; each inverse carries those values back. Plain values; state thread.

#include "backend/src/workspace/project/document/core_input_values.h"
#include "backend/src/workspace/project/document/edit_error.h"
#include "backend/src/workspace/project/document/part_outcome.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/clip_instance.h"
#include "corvane/src/document/clip/core/choice/choice_core.h"
#include "corvane/src/document/clip/core/clip_core_kind.h"
#include "corvane/src/document/clip/io/core_input_spec.h"
#include "corvane/src/document/text_id.h"
#include "corvane/src/document/uuid_id.h"
#include "corvane/src/document/value_kind.h"

#include <cstddef>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace backend::workspace::project::document
{

namespace cd = corvane::document;

struct ChoiceEdit
{
    struct InsertOption
    {
        cd::InstanceId instance;
        // At most the number of options.
        std::size_t index = 0;
        cd::clip::ClipInstance record;
        // The value of the option's "weight:" input, and of "selection"; none leaves each as it is.
        std::optional<cd::ScalarValue> weight;
        std::optional<cd::ScalarValue> selection;
        friend bool operator==(const InsertOption&, const InsertOption&) = default;
    };
    // Removes the option's instance and its weight value with it.
    struct RemoveOption
    {
        cd::InstanceId instance;
        friend bool operator==(const RemoveOption&, const RemoveOption&) = default;
    };
    struct MoveOption
    {
        cd::InstanceId instance;
        // Below the number of options.
        std::size_t index = 0;
        friend bool operator==(const MoveOption&, const MoveOption&) = default;
    };
    struct SetMode
    {
        cd::clip::core::choice::ChoiceMode mode;
        // Only inverses carry one: the values to put back once the mode is stored.
        std::optional<std::vector<CoreInputValueChange>> restore;
        friend bool operator==(const SetMode&, const SetMode&) = default;
    };

    // In the order of the undo labels.
    using Value = std::variant<InsertOption, RemoveOption, MoveOption, SetMode>;

    Value value;

    friend bool operator==(const ChoiceEdit&, const ChoiceEdit&) = default;
};

// One option's weight input of a random choice.
struct ChoiceWeightInput
{
    cd::clip::io::CoreInputSpec declaration;
    std::optional<cd::ScalarValue> value;
    cd::CoreInputId id;
    friend bool operator==(const ChoiceWeightInput&, const ChoiceWeightInput&) = default;
};

// Each kind tells what now stands in the clip: the declarations and values after the edit.
struct ChoiceChange
{
    struct InsertOption
    {
        cd::InstanceId instance;
        std::size_t index = 0;
        // As the clip now stores it.
        cd::clip::ClipInstance record;
        // The edit's own selection value.
        std::optional<cd::ScalarValue> selection;
        std::optional<cd::clip::io::CoreInputSpec> selection_spec;
        std::vector<ChoiceWeightInput> weights;
        friend bool operator==(const InsertOption&, const InsertOption&) = default;
    };
    struct RemoveOption
    {
        cd::InstanceId instance;
        // The position it had.
        std::size_t index = 0;
        // The clamped selection value when the clamp changed it.
        std::optional<cd::ScalarValue> selection;
        std::optional<cd::clip::io::CoreInputSpec> selection_spec;
        std::vector<ChoiceWeightInput> weights;
        friend bool operator==(const RemoveOption&, const RemoveOption&) = default;
    };
    struct MoveOption
    {
        cd::InstanceId instance;
        std::size_t index = 0;
        // In the new order.
        std::vector<ChoiceWeightInput> weights;
        friend bool operator==(const MoveOption&, const MoveOption&) = default;
    };
    struct SetMode
    {
        cd::clip::core::choice::ChoiceMode mode;
        std::vector<ChoiceWeightInput> weights;
        std::optional<cd::clip::io::CoreInputSpec> selection_spec;
        std::optional<cd::ScalarValue> selection;
        friend bool operator==(const SetMode&, const SetMode&) = default;
    };

    using Value = std::variant<InsertOption, RemoveOption, MoveOption, SetMode>;

    Value value;

    friend bool operator==(const ChoiceChange&, const ChoiceChange&) = default;
};

using ChoiceEditOutcome = PartOutcome<ChoiceEdit, ChoiceChange>;

// The option edits are checked before their first write, so a refusal leaves the clip untouched; a mode
// change is never refused. A clip of another core kind stops.
ChoiceEditOutcome apply_choice_edit(cd::clip::Clip& clip, ChoiceEdit edit);

// The weight inputs of a random choice in option order, with their declarations and held values; empty for a
// choice by selection. A clip of another core kind stops.
std::vector<ChoiceWeightInput> choice_weight_inputs(const cd::clip::Clip& clip);

template <> struct PartEditTraits<ChoiceEdit>
{
    static constexpr bool is_part = true;
    using Change = ChoiceChange;
    static constexpr std::optional<cd::clip::core::ClipCoreKind> core_kind =
        cd::clip::core::ClipCoreKind::choice;
    static ChoiceEditOutcome apply(cd::clip::Clip& clip, ChoiceEdit edit)
    {
        return apply_choice_edit(clip, std::move(edit));
    }
};

} // namespace backend::workspace::project::document
