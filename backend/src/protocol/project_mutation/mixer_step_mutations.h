#pragma once
// The edits of the steps (devices and sends) of one channel of a clip's mixer, each a record read from a
// mutation's body. Whether the clip, the channel and the step exist, whether a new step's id is free,
// whether a position lies among the channel's steps and whether the pasted text holds devices is the
// planner's to decide; labels and the clipboard text stay as sent. Any thread; tables are constants.

#include "backend/src/protocol/request/ids.h"
#include "backend/src/protocol/request/model_codecs.h"
#include "base/src/json/record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace backend::protocol::project_mutation
{

// A device of `kind` with its kind's default settings; the new step's id is chosen by the sender.
struct MixerInsertDevice
{
    corvane::document::ClipId clip;
    corvane::document::ChannelId channel;
    corvane::document::clip::mixer::device::DeviceKind kind =
        corvane::document::clip::mixer::device::DeviceKind::gain;
    std::uint32_t index = 0;
    corvane::document::StepId step;
    friend bool operator==(const MixerInsertDevice&, const MixerInsertDevice&) = default;
};

// The devices of the clipboard `text` inserted right after step `after` (after the last step when none),
// the new steps taking the ids of `steps` in order.
struct MixerPasteDevices
{
    corvane::document::ClipId clip;
    corvane::document::ChannelId channel;
    std::optional<corvane::document::StepId> after;
    std::string text;
    std::vector<corvane::document::StepId> steps;
    friend bool operator==(const MixerPasteDevices&, const MixerPasteDevices&) = default;
};

struct MixerRemoveStep
{
    corvane::document::ClipId clip;
    corvane::document::ChannelId channel;
    corvane::document::StepId step;
    friend bool operator==(const MixerRemoveStep&, const MixerRemoveStep&) = default;
};

struct MixerMoveStep
{
    corvane::document::ClipId clip;
    corvane::document::ChannelId channel;
    corvane::document::StepId step;
    std::uint32_t to_index = 0;
    friend bool operator==(const MixerMoveStep&, const MixerMoveStep&) = default;
};

// The step and those after it move from an output channel onto the parent's channel that output feeds;
// `to_stereo` names the device the move inserts when it needs one.
struct MixerMoveToParent
{
    corvane::document::ClipId clip;
    corvane::document::ChannelId channel;
    corvane::document::StepId step;
    corvane::document::StepId to_stereo;
    friend bool operator==(const MixerMoveToParent&, const MixerMoveToParent&) = default;
};

struct MixerSetStepBypassed
{
    corvane::document::ClipId clip;
    corvane::document::ChannelId channel;
    corvane::document::StepId step;
    bool bypassed = false;
    friend bool operator==(const MixerSetStepBypassed&, const MixerSetStepBypassed&) = default;
};

// No label removes the step's label.
struct MixerSetStepLabel
{
    corvane::document::ClipId clip;
    corvane::document::ChannelId channel;
    corvane::document::StepId step;
    std::optional<std::string> label;
    friend bool operator==(const MixerSetStepLabel&, const MixerSetStepLabel&) = default;
};

constexpr auto json_record(std::type_identity<MixerInsertDevice>)
{
    using base::json::field;
    using request::RequestId;
    using R = MixerInsertDevice;
    return base::json::record<R>("MixerInsertDevice", field<&R::clip, RequestId>("clip"),
                                 field<&R::channel, RequestId>("channel"), field<&R::kind>("kind"),
                                 field<&R::index>("index"), field<&R::step, RequestId>("step"));
}

constexpr auto json_record(std::type_identity<MixerPasteDevices>)
{
    using base::json::field;
    using request::RequestId;
    using R = MixerPasteDevices;
    return base::json::record<R>("MixerPasteDevices", field<&R::clip, RequestId>("clip"),
                                 field<&R::channel, RequestId>("channel"),
                                 field<&R::after, base::json::OptionalCodec<RequestId>>("after"),
                                 field<&R::text>("text"), field<&R::steps, request::RequestIdList>("steps"));
}

constexpr auto json_record(std::type_identity<MixerRemoveStep>)
{
    using base::json::field;
    using request::RequestId;
    using R = MixerRemoveStep;
    return base::json::record<R>("MixerRemoveStep", field<&R::clip, RequestId>("clip"),
                                 field<&R::channel, RequestId>("channel"),
                                 field<&R::step, RequestId>("step"));
}

constexpr auto json_record(std::type_identity<MixerMoveStep>)
{
    using base::json::field;
    using request::RequestId;
    using R = MixerMoveStep;
    return base::json::record<R>("MixerMoveStep", field<&R::clip, RequestId>("clip"),
                                 field<&R::channel, RequestId>("channel"), field<&R::step, RequestId>("step"),
                                 field<&R::to_index>("to_index"));
}

constexpr auto json_record(std::type_identity<MixerMoveToParent>)
{
    using base::json::field;
    using request::RequestId;
    using R = MixerMoveToParent;
    return base::json::record<R>("MixerMoveToParent", field<&R::clip, RequestId>("clip"),
                                 field<&R::channel, RequestId>("channel"), field<&R::step, RequestId>("step"),
                                 field<&R::to_stereo, RequestId>("to_stereo"));
}

constexpr auto json_record(std::type_identity<MixerSetStepBypassed>)
{
    using base::json::field;
    using request::RequestId;
    using R = MixerSetStepBypassed;
    return base::json::record<R>("MixerSetStepBypassed", field<&R::clip, RequestId>("clip"),
                                 field<&R::channel, RequestId>("channel"), field<&R::step, RequestId>("step"),
                                 field<&R::bypassed>("bypassed"));
}

constexpr auto json_record(std::type_identity<MixerSetStepLabel>)
{
    using base::json::field;
    using request::RequestId;
    using R = MixerSetStepLabel;
    return base::json::record<R>("MixerSetStepLabel", field<&R::clip, RequestId>("clip"),
                                 field<&R::channel, RequestId>("channel"), field<&R::step, RequestId>("step"),
                                 field<&R::label>("label"));
}

} // namespace backend::protocol::project_mutation
