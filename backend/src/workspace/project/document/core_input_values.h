#pragma once
// Lists of core input values written into a clip and the list that undoes them: what mode changes of loops
// and choices carry in their inverses to put back the values a mode change dropped. Plain values; state
// thread.

#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/text_id.h"
#include "corvane/src/document/value_kind.h"

#include <optional>
#include <utility>
#include <vector>

namespace backend::workspace::project::document
{

namespace cd = corvane::document;

// One entry of a restore list: the value the clip holds for the input, or none when it holds none.
struct CoreInputValueChange
{
    cd::CoreInputId input;
    std::optional<cd::ScalarValue> value;
    friend bool operator==(const CoreInputValueChange&, const CoreInputValueChange&) = default;
};

// The (input, value) pairs a model helper reports as dropped, as a restore list in the same order.
std::vector<CoreInputValueChange>
restore_list_of(std::vector<std::pair<cd::CoreInputId, cd::ScalarValue>> dropped);

// Removes and answers the clip's value for the input; none when it holds none.
std::optional<cd::ScalarValue> take_core_input_value(cd::clip::Clip& clip, const cd::CoreInputId& input);

// The clip's value for the input; none when it holds none.
std::optional<cd::ScalarValue> held_core_input_value(const cd::clip::Clip& clip,
                                                     const cd::CoreInputId& input);

// Writes the entries in list order (an absent value removes the held one) and answers, in the same order, an
// entry for each input whose value changed, holding what it held before. A value equal to the held one (same
// kind, decimals by floating-point equality) is neither written nor recorded, so its stored bits stay.
std::vector<CoreInputValueChange> apply_core_input_values(cd::clip::Clip& clip,
                                                          std::vector<CoreInputValueChange> values);

} // namespace backend::workspace::project::document
