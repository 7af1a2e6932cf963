#pragma once
// One signal that can feed a mixer channel: an output of the clip's own core or of one of its child-clip
// instances. Plain value, hashed and ordered: the key of a clip's channel routes.

#include "corvane/src/document/text_id.h"
#include "corvane/src/document/uuid_id.h"

#include <compare>
#include <cstddef>
#include <functional>
#include <variant>

namespace corvane::document::clip::mixer
{

struct ChannelSource
{
    // Tagged "core_output".
    struct CoreOutput
    {
        OutputId output;
        friend constexpr bool operator==(const CoreOutput&, const CoreOutput&) = default;
    };
    // Tagged "instance_output".
    struct InstanceOutput
    {
        InstanceId instance;
        OutputId output;
        friend constexpr bool operator==(const InstanceOutput&, const InstanceOutput&) = default;
    };

    std::variant<CoreOutput, InstanceOutput> value;

    friend bool operator==(const ChannelSource&, const ChannelSource&) = default;
    // The core's outputs first, then the instances' by instance and output: the order of a clip's routes.
    friend std::strong_ordering operator<=>(const ChannelSource&, const ChannelSource&) noexcept;

    std::size_t hash() const noexcept;
};

// "CoreOutput(OutputId(\"output\"))", "InstanceOutput { instance: InstanceId(…), output: OutputId(…) }".
void write_debug(DebugWriter& writer, const ChannelSource& source);

} // namespace corvane::document::clip::mixer

template <> struct std::hash<corvane::document::clip::mixer::ChannelSource>
{
    std::size_t operator()(const corvane::document::clip::mixer::ChannelSource& source) const noexcept
    {
        return source.hash();
    }
};
