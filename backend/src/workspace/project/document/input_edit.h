#pragma once
// The edits of a clip's own inputs (the values its parent clips set on an instance of it), the record of what
// an applied one changed, and their applier. It leaves what refers to an input elsewhere alone: the planner
// clears those references in the same group. Plain values; state thread.

#include "backend/src/workspace/project/document/part_outcome.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/inputs/input.h"
#include "corvane/src/document/clip/io/core_input_spec.h"
#include "corvane/src/document/uuid_id.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace backend::workspace::project::document
{

namespace cd = corvane::document;

struct InputEdit
{
    struct Insert
    {
        cd::clip::inputs::Input record;
        cd::ClipInputId input;
        // A position in the input order; the number of inputs appends.
        std::size_t index = 0;
        friend bool operator==(const Insert&, const Insert&) = default;
    };
    struct Remove
    {
        cd::ClipInputId input;
        friend bool operator==(const Remove&, const Remove&) = default;
    };
    // Only to an existing position.
    struct Move
    {
        cd::ClipInputId input;
        std::size_t index = 0;
        friend bool operator==(const Move&, const Move&) = default;
    };
    struct Rename
    {
        cd::ClipInputId input;
        std::optional<std::string> name;
        friend bool operator==(const Rename&, const Rename&) = default;
    };
    struct SetDescription
    {
        cd::ClipInputId input;
        std::string description;
        friend bool operator==(const SetDescription&, const SetDescription&) = default;
    };
    // Stored as given: the planner refuses settings a writer may not keep before it plans the edit.
    struct SetSetting
    {
        cd::ClipInputId input;
        cd::clip::inputs::InputSettings settings;
        friend bool operator==(const SetSetting&, const SetSetting&) = default;
    };

    using Value = std::variant<Insert, Remove, Move, Rename, SetDescription, SetSetting>;

    Value value;

    friend bool operator==(const InputEdit&, const InputEdit&) = default;
};

// The wiring description of an input is the declaration it amounts to, under its display name.
struct InputChange
{
    struct Inserted
    {
        cd::ClipInputId input;
        cd::clip::inputs::Input record;
        std::size_t index = 0;
        cd::clip::io::CoreInputSpec wiring;
        friend bool operator==(const Inserted&, const Inserted&) = default;
    };
    struct Removed
    {
        cd::ClipInputId input;
        friend bool operator==(const Removed&, const Removed&) = default;
    };
    struct Moved
    {
        cd::ClipInputId input;
        std::size_t index = 0;
        friend bool operator==(const Moved&, const Moved&) = default;
    };
    // After a rename or new settings: the name and settings as they now stand.
    struct Redefined
    {
        cd::ClipInputId input;
        std::optional<std::string> name;
        cd::clip::inputs::InputSettings settings;
        cd::clip::io::CoreInputSpec wiring;
        friend bool operator==(const Redefined&, const Redefined&) = default;
    };
    struct Described
    {
        cd::ClipInputId input;
        std::string description;
        friend bool operator==(const Described&, const Described&) = default;
    };

    using Value = std::variant<Inserted, Removed, Moved, Redefined, Described>;

    Value value;

    friend bool operator==(const InputChange&, const InputChange&) = default;
};

using InputEditOutcome = PartOutcome<InputEdit, InputChange>;

// Checks the input's id, then the index, then writes.
InputEditOutcome apply_input_edit(cd::clip::Clip& clip, InputEdit edit);

// The records an applier reads back after a write. The input is there on a consistent clip; its absence stops
// the program ("the input was just inserted", "the edited input is in the clip").
InputChange::Inserted inserted_input(const cd::clip::Clip& clip, const cd::ClipInputId& input);
InputChange::Redefined redefined_input(const cd::clip::Clip& clip, const cd::ClipInputId& input);

template <> struct PartEditTraits<InputEdit>
{
    static constexpr bool is_part = true;
    using Change = InputChange;
    static constexpr std::optional<cd::clip::core::ClipCoreKind> core_kind = std::nullopt;
    static InputEditOutcome apply(cd::clip::Clip& clip, InputEdit edit)
    {
        return apply_input_edit(clip, std::move(edit));
    }
};

} // namespace backend::workspace::project::document
