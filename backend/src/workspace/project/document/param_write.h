#pragma once
// Writing one parameter of a device or a modulator through the holder's own setter, which clamps the value
// into the parameter's range or refuses it, and reading back what the holder now holds. State thread.

#include "base/src/stop.h"
#include "corvane/src/document/value_kind.h"

#include <optional>
#include <string_view>
#include <utility>

namespace backend::workspace::project::document
{

struct ParamWrite
{
    corvane::document::ScalarValue before;
    // As read back after the write.
    corvane::document::ScalarValue now;
};

// None, with the holder as it was, when it refuses the key or the value. When the value now held compares
// equal to the one before, the holder is put back as it was: an edit that changes nothing must leave the old
// bits (a -0.0 that a 0.0 compares equal to, a stored fraction behind the percent it is read as), or its
// undo could never restore them. A holder that took a value but has none to read back is a broken invariant,
// stopped with `read_back_stop`.
template <class Holder, class Key>
std::optional<ParamWrite> write_param(Holder& holder, const Key& key,
                                      const corvane::document::ScalarValue& value,
                                      std::string_view read_back_stop)
{
    Holder kept = holder;
    std::optional<corvane::document::ScalarValue> before = holder.set_param_value(key, value);
    if (!before)
    {
        holder = std::move(kept);
        return std::nullopt;
    }
    std::optional<corvane::document::ScalarValue> now = holder.param_value(key);
    base::check(now.has_value(), read_back_stop);
    if (*now == *before)
        holder = std::move(kept);
    return ParamWrite{*before, *now};
}

} // namespace backend::workspace::project::document
