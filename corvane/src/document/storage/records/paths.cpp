// The order and debug texts of stored input paths. Any thread; no state.

#include "corvane/src/document/storage/records/paths.h"

#include "corvane/src/document/debug_text.h"
#include "corvane/src/document/storage/records/out_of_line_codec.h"

namespace corvane::document::storage::records
{

// Gives InputPathV11 its codec, its total order and its debug text. The header's <=> and == both
// go through cmp, so map lookup, sorting and equality cannot disagree. Both cmp and the debug
// writer unwrap the variant with std::visit, so a new kind of path touches each of them as well as
// the union table.
template struct OutOfLineCodec<InputPathV11>;

// Equality is cmp giving 0, so a field left out of an alternative's own <=> would make two
// different paths one map key.
std::strong_ordering InputPathV11::cmp(const InputPathV11& a, const InputPathV11& b)
{
    const auto& left = static_cast<const InputPathV11::variant&>(a);
    const auto& right = static_cast<const InputPathV11::variant&>(b);
    // Kinds must be compared first: std::get below throws when the right side holds another
    // alternative. An instance input (index 1) sorts before a device parameter (index 3) whatever
    // their fields hold.
    if (left.index() != right.index())
        return left.index() <=> right.index();
    // Each alternative's defaulted <=> compares fields in declaration order, so reordering the
    // members of a path struct reorders the stored maps.
    return std::visit([&right](const auto& value) -> std::strong_ordering
                      { return value <=> std::get<std::decay_t<decltype(value)>>(right); },
                      left);
}

void write_debug(DebugWriter& writer, const DeviceParamPathV5& path)
{
    writer.record("DeviceParamPathV5")
        .field("channel", path.channel)
        .field("step", path.step)
        .field("param", path.param)
        .finish();
}

void write_debug(DebugWriter& writer, const InputPathV11& path)
{
    std::visit(
        [&writer](const auto& value)
        {
            using T = std::decay_t<decltype(value)>;
            // The last branch takes whatever the others do not name, now only
            // ModulatorParamPathV11. A new alternative needs its own branch, or it is printed as a
            // ModulatorParam if it happens to have the same members.
            if constexpr (std::is_same_v<T, CoreInputId>)
                writer.tuple("CoreInput").field(value).finish();
            else if constexpr (std::is_same_v<T, InstanceInputPathV11>)
                writer.record("InstanceInput")
                    .field("instance", value.instance)
                    .field("input", value.input)
                    .finish();
            else if constexpr (std::is_same_v<T, InstanceContextPathV11>)
                writer.record("InstanceContext")
                    .field("instance", value.instance)
                    .field("context", value.context)
                    .finish();
            else if constexpr (std::is_same_v<T, DeviceParamPathV5>)
                writer.tuple("DeviceParam").field(value).finish();
            else
                writer.record("ModulatorParam")
                    .field("modulator", value.modulator)
                    .field("param", value.param)
                    .finish();
        },
        static_cast<const InputPathV11::variant&>(path));
}

} // namespace corvane::document::storage::records
