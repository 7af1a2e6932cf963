#pragma once
// The edits of a clip's mixer (its channels, their steps and types, and which channels are the clip's
// outputs), the record of what an applied one changed, and their applier. Device parameters and what feeds
// the channels are clip-level edits. Plain values; state thread.

#include "backend/src/workspace/project/document/part_outcome.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/mixer/channel.h"
#include "corvane/src/document/clip/mixer/device/device_kind.h"
#include "corvane/src/document/clip/mixer/mixer.h"
#include "corvane/src/document/data_type/channel_type.h"
#include "corvane/src/document/uuid_id.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace backend::workspace::project::document
{

namespace cd = corvane::document;

struct MixerEdit
{
    struct InsertChannel
    {
        cd::ChannelId channel;
        // A position in the channel order; the number of channels appends.
        std::size_t index = 0;
        cd::clip::mixer::MixerChannel record;
        friend bool operator==(const InsertChannel&, const InsertChannel&) = default;
    };
    // Only a channel that is no output. Sends into it stay: the planner removes them first.
    struct RemoveChannel
    {
        cd::ChannelId channel;
        friend bool operator==(const RemoveChannel&, const RemoveChannel&) = default;
    };
    struct SetChannelDataType
    {
        cd::ChannelId channel;
        cd::data_type::ChannelType data_type;
        friend bool operator==(const SetChannelDataType&, const SetChannelDataType&) = default;
    };
    // A device or a send, stored under `step`.
    struct InsertDevice
    {
        cd::ChannelId channel;
        cd::StepId step;
        std::size_t index = 0;
        cd::clip::mixer::Step record;
        friend bool operator==(const InsertDevice&, const InsertDevice&) = default;
    };
    struct RemoveStep
    {
        cd::ChannelId channel;
        cd::StepId step;
        friend bool operator==(const RemoveStep&, const RemoveStep&) = default;
    };
    // Only to an existing position.
    struct MoveStep
    {
        cd::ChannelId channel;
        cd::StepId step;
        std::size_t index = 0;
        friend bool operator==(const MoveStep&, const MoveStep&) = default;
    };
    struct RenameChannel
    {
        cd::ChannelId channel;
        std::optional<std::string> name;
        friend bool operator==(const RenameChannel&, const RenameChannel&) = default;
    };
    struct InsertOutput
    {
        cd::ChannelId channel;
        // None: after the last output.
        std::optional<std::size_t> index;
        friend bool operator==(const InsertOutput&, const InsertOutput&) = default;
    };
    struct RemoveOutput
    {
        cd::ChannelId channel;
        friend bool operator==(const RemoveOutput&, const RemoveOutput&) = default;
    };
    struct SetStepBypassed
    {
        cd::ChannelId channel;
        cd::StepId step;
        bool bypassed = false;
        friend bool operator==(const SetStepBypassed&, const SetStepBypassed&) = default;
    };
    struct SetStepLabel
    {
        cd::ChannelId channel;
        cd::StepId step;
        std::optional<std::string> label;
        friend bool operator==(const SetStepLabel&, const SetStepLabel&) = default;
    };

    // In the order of the undo labels.
    using Value =
        std::variant<InsertChannel, RemoveChannel, SetChannelDataType, InsertDevice, RemoveStep, MoveStep,
                     RenameChannel, InsertOutput, RemoveOutput, SetStepBypassed, SetStepLabel>;

    Value value;

    friend bool operator==(const MixerEdit&, const MixerEdit&) = default;
};

// What an applied mixer edit changed: the channel, the step where there is one, and the new value or
// position. A step is reported as a device or as a send.
struct MixerChange
{
    struct ChannelInserted
    {
        cd::ChannelId channel;
        std::size_t index = 0;
        friend bool operator==(const ChannelInserted&, const ChannelInserted&) = default;
    };
    struct ChannelRemoved
    {
        cd::ChannelId channel;
        friend bool operator==(const ChannelRemoved&, const ChannelRemoved&) = default;
    };
    struct ChannelNameSet
    {
        cd::ChannelId channel;
        std::optional<std::string> name;
        friend bool operator==(const ChannelNameSet&, const ChannelNameSet&) = default;
    };
    struct ChannelDataTypeSet
    {
        cd::ChannelId channel;
        cd::data_type::ChannelType data_type;
        friend bool operator==(const ChannelDataTypeSet&, const ChannelDataTypeSet&) = default;
    };
    struct OutputInserted
    {
        cd::ChannelId channel;
        // The position taken among the outputs.
        std::size_t index = 0;
        friend bool operator==(const OutputInserted&, const OutputInserted&) = default;
    };
    struct OutputRemoved
    {
        cd::ChannelId channel;
        friend bool operator==(const OutputRemoved&, const OutputRemoved&) = default;
    };
    struct DeviceInserted
    {
        cd::ChannelId channel;
        cd::StepId step;
        std::size_t index = 0;
        cd::clip::mixer::device::DeviceKind kind;
        friend bool operator==(const DeviceInserted&, const DeviceInserted&) = default;
    };
    struct DeviceRemoved
    {
        cd::ChannelId channel;
        cd::StepId step;
        cd::clip::mixer::device::DeviceKind kind;
        friend bool operator==(const DeviceRemoved&, const DeviceRemoved&) = default;
    };
    struct StepMoved
    {
        cd::ChannelId channel;
        cd::StepId step;
        std::size_t index = 0;
        friend bool operator==(const StepMoved&, const StepMoved&) = default;
    };
    struct SendInserted
    {
        cd::ChannelId channel;
        cd::StepId step;
        std::size_t index = 0;
        // The channel the send feeds.
        cd::ChannelId target;
        friend bool operator==(const SendInserted&, const SendInserted&) = default;
    };
    struct SendRemoved
    {
        cd::ChannelId channel;
        cd::StepId step;
        friend bool operator==(const SendRemoved&, const SendRemoved&) = default;
    };
    struct BypassSet
    {
        cd::ChannelId channel;
        cd::StepId step;
        bool bypassed = false;
        friend bool operator==(const BypassSet&, const BypassSet&) = default;
    };
    struct LabelSet
    {
        cd::ChannelId channel;
        cd::StepId step;
        std::optional<std::string> label;
        friend bool operator==(const LabelSet&, const LabelSet&) = default;
    };

    using Value = std::variant<ChannelInserted, ChannelRemoved, ChannelNameSet, ChannelDataTypeSet,
                               OutputInserted, OutputRemoved, DeviceInserted, DeviceRemoved, StepMoved,
                               SendInserted, SendRemoved, BypassSet, LabelSet>;

    Value value;

    friend bool operator==(const MixerChange&, const MixerChange&) = default;
};

using MixerEditOutcome = PartOutcome<MixerEdit, MixerChange>;

// Every check (the channel, the step, then the kind's own) before any write.
MixerEditOutcome apply_mixer_edit(cd::clip::mixer::Mixer& mixer, MixerEdit edit);

// The position of a step the applier has checked; its absence stops the program ("the step was checked").
std::size_t checked_step_position(const cd::clip::mixer::MixerChannel& channel, const cd::StepId& step);

template <> struct PartEditTraits<MixerEdit>
{
    static constexpr bool is_part = true;
    using Change = MixerChange;
    static constexpr std::optional<cd::clip::core::ClipCoreKind> core_kind = std::nullopt;
    static MixerEditOutcome apply(cd::clip::Clip& clip, MixerEdit edit)
    {
        return apply_mixer_edit(clip.mixer, std::move(edit));
    }
};

} // namespace backend::workspace::project::document
