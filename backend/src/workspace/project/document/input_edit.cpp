// The input edits: each checks the id, then the index, before it writes.

#include "backend/src/workspace/project/document/input_edit.h"

#include "backend/src/workspace/project/document/messages.h"
#include "base/src/stop.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace backend::workspace::project::document
{

namespace
{

using cd::clip::Clip;
using K = EditErrorKind;

InputEditOutcome input_applied(InputChange::Value change, InputEdit::Value inverse)
{
    return InputEditOutcome::applied(InputChange{std::move(change)}, InputEdit{std::move(inverse)});
}

// The edit goes back whole in the refusal, so every check that ends here has to run before
// anything is moved out of the edit or written to the clip.
template <class Kind> InputEditOutcome input_refused(Kind edit, EditErrorKind error, EditError::Detail detail)
{
    return InputEditOutcome::refused(InputEdit{std::move(edit)}, EditError(error, std::move(detail)));
}

template <class Kind> InputEditOutcome input_not_found(Kind edit)
{
    // Copied first because the next call both moves the edit and needs its id as the refusal's
    // detail.
    const cd::ClipInputId id = edit.input;
    return input_refused(std::move(edit), K::input_not_found, id);
}

// Undone by a Remove of the same id. Both checks come before the record is moved into the clip, so
// a refused Insert still holds its record.
InputEditOutcome apply_input_kind(Clip& clip, InputEdit::Insert edit)
{
    if (clip.input_entry(edit.input) != nullptr)
    {
        const cd::ClipInputId id = edit.input;
        return input_refused(std::move(edit), K::input_already_exists, id);
    }
    const std::size_t count = clip.inputs.order.size();
    // An index equal to the count is accepted and appends. With 3 inputs, 3 goes to the end, while
    // 4 is refused with an index of 4 and a len of 3.
    if (edit.index > count)
    {
        const std::size_t index = edit.index;
        return input_refused(std::move(edit), K::input_index_out_of_range,
                             EditError::IndexPastEnd{index, count});
    }
    // The model also refuses an id its order lists without a record, which a consistent clip never holds.
    base::check(clip.insert_input_at(edit.input, std::move(edit.record), edit.index),
                messages::input_just_inserted);
    // The record has been moved into the clip by now, so the change is read back from there and
    // not from the edit.
    return input_applied(inserted_input(clip, edit.input), InputEdit::Remove{edit.input});
}

InputEditOutcome apply_input_kind(Clip& clip, InputEdit::Remove edit)
{
    if (clip.input_entry(edit.input) == nullptr)
        return input_not_found(std::move(edit));
    // The removal hands back the record and the position it had, which is what the inverse Insert
    // needs to put the input back in the same place.
    auto removed = clip.remove_input(edit.input);
    base::check(removed.has_value(), messages::input_checked);
    auto& [record, index] = *removed;
    return input_applied(InputChange::Removed{edit.input},
                         InputEdit::Insert{std::move(record), edit.input, index});
}

InputEditOutcome apply_input_kind(Clip& clip, InputEdit::Move edit)
{
    if (clip.input_entry(edit.input) == nullptr)
        return input_not_found(std::move(edit));
    const std::size_t count = clip.inputs.order.size();
    // Stricter than for an insertion, because a move adds no position: with 3 inputs, 2 is the
    // last valid index and 3 is refused.
    if (edit.index >= count)
    {
        const std::size_t index = edit.index;
        return input_refused(std::move(edit), K::input_index_out_of_range,
                             EditError::IndexPastEnd{index, count});
    }
    // The call returns the position the input came from, which becomes the inverse's index. A move
    // from 0 to 2 reports 2 and is undone by a move to 0. Equal positions are noticed only after
    // the call and reported as unchanged.
    std::optional<std::size_t> from = clip.move_input(edit.input, edit.index);
    base::check(from.has_value(), messages::input_checked);
    if (*from == edit.index)
        return InputEditOutcome::unchanged();
    return input_applied(InputChange::Moved{edit.input, edit.index}, InputEdit::Move{edit.input, *from});
}

InputEditOutcome apply_input_kind(Clip& clip, InputEdit::Rename edit)
{
    cd::clip::inputs::Input* input = clip.input_entry(edit.input);
    if (input == nullptr)
        return input_not_found(std::move(edit));
    // The names are optional, so no name and an empty name count as different, and going from one
    // to the other is an applied edit.
    if (input->name == edit.name)
        return InputEditOutcome::unchanged();
    // Swaps in the new name and keeps the old one for the inverse. An input that had no name gets
    // none back on undo.
    std::optional<std::string> before = std::exchange(input->name, std::move(edit.name));
    return input_applied(redefined_input(clip, edit.input), InputEdit::Rename{edit.input, std::move(before)});
}

InputEditOutcome apply_input_kind(Clip& clip, InputEdit::SetDescription edit)
{
    cd::clip::inputs::Input* input = clip.input_entry(edit.input);
    if (input == nullptr)
        return input_not_found(std::move(edit));
    if (input->description == edit.description)
        return InputEditOutcome::unchanged();
    // The text is copied into the input here, since the change below takes the edit's own string.
    std::string before = std::exchange(input->description, edit.description);
    return input_applied(InputChange::Described{edit.input, std::move(edit.description)},
                         InputEdit::SetDescription{edit.input, std::move(before)});
}

InputEditOutcome apply_input_kind(Clip& clip, InputEdit::SetSetting edit)
{
    cd::clip::inputs::Input* input = clip.input_entry(edit.input);
    if (input == nullptr)
        return input_not_found(std::move(edit));
    // Decimal settings compare as numbers: a NaN never equals, and equal ones keep their old bits.
    if (input->settings == edit.settings)
        return InputEditOutcome::unchanged();
    cd::clip::inputs::InputSettings before = std::exchange(input->settings, std::move(edit.settings));
    // Has to follow the write, because the change takes its settings and wiring from the clip's
    // record.
    return input_applied(redefined_input(clip, edit.input),
                         InputEdit::SetSetting{edit.input, std::move(before)});
}

} // namespace

// Overload resolution picks the applier for the alternative held, so a new kind of edit does not
// compile until it has an overload. The edit is this function's own copy, which lets the appliers
// move parts out of it.
InputEditOutcome apply_input_edit(Clip& clip, InputEdit edit)
{
    return std::visit([&clip](auto& kind) { return apply_input_kind(clip, std::move(kind)); }, edit.value);
}

InputChange::Inserted inserted_input(const Clip& clip, const cd::ClipInputId& input)
{
    const cd::clip::inputs::Input* record = clip.input_entry(input);
    base::check(record != nullptr, messages::input_just_inserted);
    const std::vector<cd::ClipInputId>& order = clip.inputs.order;
    // The record and the order are looked up separately, and an input missing from either one
    // stops. The position is the distance from the front: in an order of a, b, c, the index of b
    // is 1.
    auto listed = std::find(order.begin(), order.end(), input);
    base::check(listed != order.end(), messages::input_just_inserted);
    // The record is copied, so the change keeps its content when the clip is edited later.
    return {input, *record, static_cast<std::size_t>(std::distance(order.begin(), listed)),
            record->io_spec()};
}

InputChange::Redefined redefined_input(const Clip& clip, const cd::ClipInputId& input)
{
    const cd::clip::inputs::Input* record = clip.input_entry(input);
    base::check(record != nullptr, messages::edited_input_in_clip);
    return {input, record->name, record->settings, record->io_spec()};
}

} // namespace backend::workspace::project::document
