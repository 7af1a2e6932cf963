#pragma once
// What the analyses of a mixer's signal graph answer: why a channel's chain of devices breaks, where a
// channel's typed inputs come from, the channel that lies on a send cycle and the inputs a channel cannot
// take; with the typing rules they follow. Plain values.

#include "corvane/src/document/clip/mixer/channel_source.h"
#include "corvane/src/document/clip/mixer/device/device_kind.h"
#include "corvane/src/document/data_type/channel_type.h"
#include "corvane/src/document/uuid_id.h"

#include <cstdint>
#include <optional>
#include <variant>

namespace corvane::document::clip::mixer
{

// The byte values are the codes the front end reads.
enum class ChannelTypeErrorKind : std::uint8_t
{
    // An active device does not take the type that reaches it.
    unsupported_input = 0,
    // A bypassed device would have changed the type, so bypassing it changes what follows.
    bypassed_type_change = 1,
};

struct ChannelTypeError
{
    ChannelTypeErrorKind kind;
    // The type that reaches the step.
    data_type::ChannelType type;
    device::DeviceKind device;
    StepId step;

    friend bool operator==(const ChannelTypeError&, const ChannelTypeError&) = default;
};

// "UnsupportedInput", "BypassedTypeChange".
void write_debug(DebugWriter& writer, ChannelTypeErrorKind kind);
// "ChannelTypeError { step: StepId(…), device: Gain, input: Notes, kind: UnsupportedInput }".
void write_debug(DebugWriter& writer, const ChannelTypeError& error);

// Why a routed source has no type. The byte values continue the channel type codes (0 to 2), so that a
// source's type or its failure travels as one byte.
enum class SourceTypeError : std::uint8_t
{
    // The instance exists but the document lacks the clip it plays.
    missing_clip = 3,
    // An audio core whose asset is not in the registry.
    missing_asset = 4,
    // No such instance, no such output of its clip, or a core without that output.
    no_such_source = 5,
};

// Where a channel input comes from: a routed core or instance output, or a send step of another channel.
struct ChannelInputSource
{
    // Tagged "send".
    struct Send
    {
        // The sending channel and its send step.
        ChannelId channel;
        StepId step;
        friend bool operator==(const Send&, const Send&) = default;
    };

    // Tagged "type": 0 core output, 1 instance output, 2 send.
    std::variant<ChannelSource::CoreOutput, ChannelSource::InstanceOutput, Send> value;

    friend bool operator==(const ChannelInputSource&, const ChannelInputSource&) = default;
};

struct ChannelInput
{
    ChannelInputSource from;
    data_type::ChannelType type;

    friend bool operator==(const ChannelInput&, const ChannelInput&) = default;
};

// A channel on a cycle of sends.
struct SendCycle
{
    ChannelId channel;

    friend bool operator==(const SendCycle&, const SendCycle&) = default;
};

// A channel with a send (bypassed or not) into a channel the mixer no longer has, as a removal leaves it.
struct DanglingSend
{
    ChannelId channel; // the sending channel

    friend bool operator==(const DanglingSend&, const DanglingSend&) = default;
};

struct ChannelInputTypeMismatch
{
    data_type::ChannelType found;
    // The receiving channel's input type.
    data_type::ChannelType expected;
    ChannelId channel;

    friend bool operator==(const ChannelInputTypeMismatch&, const ChannelInputTypeMismatch&) = default;
};

// The type a device of `kind` gives out for `input`; none when it does not take that type. Effects keep the
// layout of audio, the pan and the stereo widener give stereo, the instrument turns notes into mono audio.
std::optional<data_type::ChannelType> device_output_type(device::DeviceKind kind,
                                                         data_type::ChannelType input) noexcept;

// Whether a channel taking `expected` can take an input of `found`: the same type, or mono into stereo (the
// input is upmixed).
bool accepts_input(data_type::ChannelType expected, data_type::ChannelType found) noexcept;

} // namespace corvane::document::clip::mixer
