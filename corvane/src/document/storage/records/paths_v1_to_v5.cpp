// The codecs, order and debug text of the stored input paths of versions 1 to 10, compiled once. Any thread;
// no state.

#include "corvane/src/document/storage/records/paths_v1_to_v5.h"

#include "base/src/json/io.h"
#include "corvane/src/document/debug_text.h"
#include "corvane/src/document/storage/records/out_of_line_codec.h"

namespace corvane::document::storage::records
{

// Holds the codecs of three generations of input path, plus the order and debug text of the
// newest, InputPathV5. The first is read from a parsed value through its own entry point; the
// other two are reached through their codecs. The comparison operators of InputPathV5 in the
// header both call tagged_id_pair_cmp, so its equality and map order stay in step.
template struct OutOfLineCodec<InputPathV1>;
template struct OutOfLineCodec<InputPathV2>;
template struct OutOfLineCodec<InputPathV5>;

// The document flavour matters here: it lets a device parameter path be an array of its three
// values as well as an object.
base::Result<InputPathV1> InputPathV1::deserialize_from_value(const base::json::Value& value)
{
    return base::json::read_tree<InputPathV1>(value, base::json::Flavour::document);
}

// A free function declared ahead of the struct, because the operators inside InputPathV5 call it.
std::strong_ordering tagged_id_pair_cmp(const InputPathV5& a, const InputPathV5& b)
{
    const auto& left = static_cast<const InputPathV5::variant&>(a);
    const auto& right = static_cast<const InputPathV5::variant&>(b);
    // Settles different kinds before std::get, which would throw on them. A device parameter is
    // index 2 here and 3 in InputPathV11, but the kinds the two share keep the same relative
    // order.
    if (left.index() != right.index())
        return left.index() <=> right.index();
    // Each kind's own order compares its fields in declaration order.
    return std::visit([&right](const auto& value) -> std::strong_ordering
                      { return value <=> std::get<std::decay_t<decltype(value)>>(right); },
                      left);
}

void write_debug(DebugWriter& writer, const InputPathV5& path)
{
    std::visit(
        [&writer](const auto& value)
        {
            using T = std::decay_t<decltype(value)>;
            // The final branch stands for ModulatorParamPathV11 alone; any kind added to the
            // variant needs a branch before it.
            if constexpr (std::is_same_v<T, CoreInputId>)
                writer.tuple("CoreInput").field(value).finish();
            else if constexpr (std::is_same_v<T, InstanceInputPathV11>)
                writer.record("InstanceInput")
                    .field("instance", value.instance)
                    .field("input", value.input)
                    .finish();
            else if constexpr (std::is_same_v<T, DeviceParamPathV5>)
                writer.tuple("DeviceParam").field(value).finish();
            else
                writer.record("ModulatorParam")
                    .field("modulator", value.modulator)
                    .field("param", value.param)
                    .finish();
        },
        static_cast<const InputPathV5::variant&>(path));
}

} // namespace corvane::document::storage::records
