#pragma once
// The edits of a clip's modulators and their applier; an applied edit is reported in its applied form. It
// leaves what refers to a modulator elsewhere alone: the planner clears those references in the same group.
// Plain values; state thread.

#include "backend/src/workspace/project/document/part_outcome.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/modulation/modulator.h"
#include "corvane/src/document/clip/modulation/patch.h"
#include "corvane/src/document/uuid_id.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace backend::workspace::project::document
{

namespace cd = corvane::document;

struct ModulatorEdit
{
    struct Insert
    {
        cd::clip::modulation::Modulator record;
        cd::ModulatorId modulator;
        // A position in the modulator order; the number of modulators appends.
        std::size_t index = 0;
        friend bool operator==(const Insert&, const Insert&) = default;
    };
    struct Remove
    {
        cd::ModulatorId modulator;
        friend bool operator==(const Remove&, const Remove&) = default;
    };
    struct Rename
    {
        cd::ModulatorId modulator;
        std::optional<std::string> name;
        friend bool operator==(const Rename&, const Rename&) = default;
    };

    using Value = std::variant<Insert, Remove, Rename>;

    Value value;

    friend bool operator==(const ModulatorEdit&, const ModulatorEdit&) = default;
};

// Applied: the edit as applied (an insertion with the modulator as stored) and the inverse.
using ModulatorEditOutcome = PartOutcome<ModulatorEdit, ModulatorEdit>;

ModulatorEditOutcome apply_modulator_edit(cd::clip::modulation::Patch& patch, ModulatorEdit edit);

// The steps behind a check or a write. The modulator is there on a consistent patch; its absence stops the
// program ("the modulator was just inserted", "the modulator was checked").
const cd::clip::modulation::Modulator& inserted_modulator(const cd::clip::modulation::Patch& patch,
                                                          const cd::ModulatorId& modulator);
std::pair<cd::clip::modulation::Modulator, std::size_t>
remove_checked_modulator(cd::clip::modulation::Patch& patch, const cd::ModulatorId& modulator);

template <> struct PartEditTraits<ModulatorEdit>
{
    static constexpr bool is_part = true;
    using Change = ModulatorEdit;
    static constexpr std::optional<cd::clip::core::ClipCoreKind> core_kind = std::nullopt;
    static ModulatorEditOutcome apply(cd::clip::Clip& clip, ModulatorEdit edit)
    {
        return apply_modulator_edit(clip.modulators, std::move(edit));
    }
};

} // namespace backend::workspace::project::document
