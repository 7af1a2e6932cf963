// The modulator edits: each checks the id, then the index, before it writes.

#include "backend/src/workspace/project/document/modulator_edit.h"

#include "backend/src/workspace/project/document/messages.h"
#include "base/src/stop.h"

#include <utility>

namespace backend::workspace::project::document
{

namespace
{

using cd::clip::modulation::Modulator;
using cd::clip::modulation::Patch;
using K = EditErrorKind;

// Both parameters have the same type, so swapping them would compile and turn undo round: the edit
// as applied comes first, its inverse second.
ModulatorEditOutcome modulator_applied(ModulatorEdit::Value applied, ModulatorEdit::Value inverse)
{
    return ModulatorEditOutcome::applied(ModulatorEdit{std::move(applied)},
                                         ModulatorEdit{std::move(inverse)});
}

// Puts the untouched edit into the refusal; callers copy the id they report before moving the edit
// in.
template <class Kind>
ModulatorEditOutcome modulator_refused(Kind edit, EditErrorKind error, EditError::Detail detail)
{
    return ModulatorEditOutcome::refused(ModulatorEdit{std::move(edit)}, EditError(error, std::move(detail)));
}

ModulatorEditOutcome apply_modulator_kind(Patch& patch, ModulatorEdit::Insert edit)
{
    const cd::ModulatorId id = edit.modulator;
    if (patch.modulator(id) != nullptr)
        return modulator_refused(std::move(edit), K::modulator_already_exists, id);
    // The length of `patch.order` is the upper bound: with 2 modulators, index 2 appends and index
    // 3 is refused.
    const std::size_t count = patch.order.size();
    if (edit.index > count)
    {
        const std::size_t index = edit.index;
        return modulator_refused(std::move(edit), K::modulator_index_out_of_range,
                                 EditError::IndexPastEnd{index, count});
    }
    patch.insert_modulator_at(id, std::move(edit.record), edit.index);
    // The record was moved into the patch, so the reported edit takes its modulator from there, as
    // a copy of what is stored.
    return modulator_applied(ModulatorEdit::Insert{inserted_modulator(patch, id), id, edit.index},
                             ModulatorEdit::Remove{id});
}

ModulatorEditOutcome apply_modulator_kind(Patch& patch, ModulatorEdit::Remove edit)
{
    const cd::ModulatorId id = edit.modulator;
    if (patch.modulator(id) == nullptr)
        return modulator_refused(std::move(edit), K::modulator_not_found, id);
    // Yields the record and the position it held; both go into the inverse, so undoing restores
    // the modulator in its old place.
    auto [record, index] = remove_checked_modulator(patch, id);
    return modulator_applied(ModulatorEdit::Remove{id}, ModulatorEdit::Insert{std::move(record), id, index});
}

ModulatorEditOutcome apply_modulator_kind(Patch& patch, ModulatorEdit::Rename edit)
{
    const cd::ModulatorId id = edit.modulator;
    // Serves the existence test and the name comparison, both made before the patch is changed.
    const Modulator* held = patch.modulator(id);
    if (held == nullptr)
        return modulator_refused(std::move(edit), K::modulator_not_found, id);
    if (held->name == edit.name)
        return ModulatorEditOutcome::unchanged();
    // The answer of the rename cannot tell a missing modulator from one without a name: checked above.
    std::optional<std::string> before = patch.rename_modulator(id, edit.name);
    return modulator_applied(ModulatorEdit::Rename{id, std::move(edit.name)},
                             ModulatorEdit::Rename{id, std::move(before)});
}

} // namespace

// The type held in the variant selects the overload, which gets the kind by move.
ModulatorEditOutcome apply_modulator_edit(Patch& patch, ModulatorEdit edit)
{
    return std::visit([&patch](auto& kind) { return apply_modulator_kind(patch, std::move(kind)); },
                      edit.value);
}

// Returns a reference into the patch, so copy the modulator before changing the patch further.
const Modulator& inserted_modulator(const Patch& patch, const cd::ModulatorId& modulator)
{
    const Modulator* held = patch.modulator(modulator);
    base::check(held != nullptr, messages::modulator_just_inserted);
    return *held;
}

// The check guards the dereference below it, since the removal returns an empty optional for an
// unknown id.
std::pair<Modulator, std::size_t> remove_checked_modulator(Patch& patch, const cd::ModulatorId& modulator)
{
    auto removed = patch.remove_modulator(modulator);
    base::check(removed.has_value(), messages::modulator_checked);
    return std::move(*removed);
}

} // namespace backend::workspace::project::document
