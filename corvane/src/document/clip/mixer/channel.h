#pragma once
// A mixer channel: the type it takes in and its steps in signal order, each a device or a send into another
// channel of the same mixer. Part of the document: control thread.

#include "corvane/src/document/clip/mixer/analysis.h"
#include "corvane/src/document/clip/mixer/device/device.h"
#include "corvane/src/document/data_type/channel_type.h"
#include "corvane/src/document/uuid_id.h"

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace corvane::document::clip::mixer
{

// What a step does: a send ("send") copies the channel's signal at that point into another channel; a device
// ("device") processes it.
class StepKind
{
public:
    static StepKind send(ChannelId target) noexcept
    {
        return StepKind(Value(std::in_place_index<0>, target));
    }
    static StepKind device(device::Device device) noexcept
    {
        return StepKind(Value(std::in_place_index<1>, std::move(device)));
    }

    // The channel a send targets; none for a device.
    const ChannelId* as_send() const noexcept { return std::get_if<0>(&value_); }
    const device::Device* as_device() const noexcept { return std::get_if<1>(&value_); }
    device::Device* as_device() noexcept { return std::get_if<1>(&value_); }

    friend bool operator==(const StepKind&, const StepKind&) = default;

private:
    using Value = std::variant<ChannelId, device::Device>;
    explicit StepKind(Value value) noexcept : value_(std::move(value)) {}

    Value value_;
};

// A device step as the device clipboard carries it.
struct CopiedDevice
{
    std::optional<std::string> name;
    std::optional<std::string> label;
    device::Device device;
    bool bypassed = false;

    friend bool operator==(const CopiedDevice&, const CopiedDevice&) = default;
};

struct Step
{
    // The user's name, and a second text shown with the step.
    std::optional<std::string> name;
    std::optional<std::string> label;
    StepKind kind;
    StepId id;
    // A bypassed device leaves the signal unchanged.
    bool bypassed = false;

    // A copy of a device step's texts, device and bypass flag; none for a send.
    std::optional<CopiedDevice> to_copied_device() const;
    // The type the step gives out for `input`: a send or a bypassed device passes it on, and so does a device
    // that does not take it. Folded over a channel's steps from its input type, it gives the channel's
    // output type.
    data_type::ChannelType output_type(data_type::ChannelType input) const noexcept;

    friend bool operator==(const Step&, const Step&) = default;
};

struct MixerChannel
{
    std::vector<Step> steps;
    // Absent rather than empty.
    std::optional<std::string> name;
    data_type::ChannelType input_type;

    // A new channel of the type with its default steps, each with a fresh id and its device's defaults: one
    // gain for mono audio, a pan then a gain for stereo audio, none for notes.
    static MixerChannel with_default_steps(std::optional<std::string> name, data_type::ChannelType type);

    // Puts the step with that id at the smaller of `index` and the last position; nothing happens when no
    // step has the id or it already stands at `index`.
    void move_step(const StepId& id, std::size_t index);

    // The first step that breaks the chain of types from `input_type`; sends are passed over.
    std::optional<ChannelTypeError> type_error() const;
    // The type after the last active device that takes the type reaching it; devices that do not take it and
    // bypassed steps leave it unchanged.
    data_type::ChannelType output_type() const;

    // Out of line: the steps' comparison is costly to compile in every user.
    friend bool operator==(const MixerChannel&, const MixerChannel&);
};

} // namespace corvane::document::clip::mixer
