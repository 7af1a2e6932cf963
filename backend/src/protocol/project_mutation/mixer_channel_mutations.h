#pragma once
// The edits of one clip's mixer channels and of the list of its output channels, each a record read from a
// mutation's body. Whether the clip and the channel exist, whether a new channel's id is free and whether an
// index lies in the channel order is the planner's to decide; names stay as sent, the planner trims them.
// Any thread; tables are constants.

#include "backend/src/protocol/request/ids.h"
#include "backend/src/protocol/request/model_codecs.h"
#include "base/src/json/record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace backend::protocol::project_mutation
{

// The new channel's id is chosen by the sender; no name leaves it unnamed.
struct MixerInsertChannel
{
    corvane::document::ClipId clip;
    corvane::document::ChannelId id;
    std::optional<std::string> name;
    std::uint32_t index = 0;
    corvane::document::data_type::ChannelType data_type = corvane::document::data_type::ChannelType::notes();
    friend bool operator==(const MixerInsertChannel&, const MixerInsertChannel&) = default;
};

// A channel that is one of the mixer's outputs stops being one with it.
struct MixerRemoveChannel
{
    corvane::document::ClipId clip;
    corvane::document::ChannelId channel;
    friend bool operator==(const MixerRemoveChannel&, const MixerRemoveChannel&) = default;
};

// No name removes the channel's name.
struct MixerRenameChannel
{
    corvane::document::ClipId clip;
    corvane::document::ChannelId channel;
    std::optional<std::string> name;
    friend bool operator==(const MixerRenameChannel&, const MixerRenameChannel&) = default;
};

struct MixerSetChannelDataType
{
    corvane::document::ClipId clip;
    corvane::document::ChannelId channel;
    corvane::document::data_type::ChannelType data_type = corvane::document::data_type::ChannelType::notes();
    friend bool operator==(const MixerSetChannelDataType&, const MixerSetChannelDataType&) = default;
};

struct MixerInsertOutput
{
    corvane::document::ClipId clip;
    corvane::document::ChannelId channel;
    friend bool operator==(const MixerInsertOutput&, const MixerInsertOutput&) = default;
};

struct MixerRemoveOutput
{
    corvane::document::ClipId clip;
    corvane::document::ChannelId channel;
    friend bool operator==(const MixerRemoveOutput&, const MixerRemoveOutput&) = default;
};

// The edits that name one channel and nothing else differ in name only.
template <class R> constexpr auto channel_record(std::string_view name)
{
    using base::json::field;
    using request::RequestId;
    return base::json::record<R>(name, field<&R::clip, RequestId>("clip"),
                                 field<&R::channel, RequestId>("channel"));
}

constexpr auto json_record(std::type_identity<MixerInsertChannel>)
{
    using base::json::field;
    using request::RequestId;
    using R = MixerInsertChannel;
    return base::json::record<R>("MixerInsertChannel", field<&R::clip, RequestId>("clip"),
                                 field<&R::id, RequestId>("id"), field<&R::name>("name"),
                                 field<&R::index>("index"), field<&R::data_type>("data_type"));
}

constexpr auto json_record(std::type_identity<MixerRemoveChannel>)
{
    return channel_record<MixerRemoveChannel>("MixerRemoveChannel");
}

constexpr auto json_record(std::type_identity<MixerRenameChannel>)
{
    using base::json::field;
    using request::RequestId;
    using R = MixerRenameChannel;
    return base::json::record<R>("MixerRenameChannel", field<&R::clip, RequestId>("clip"),
                                 field<&R::channel, RequestId>("channel"), field<&R::name>("name"));
}

constexpr auto json_record(std::type_identity<MixerSetChannelDataType>)
{
    using base::json::field;
    using request::RequestId;
    using R = MixerSetChannelDataType;
    return base::json::record<R>("MixerSetChannelDataType", field<&R::clip, RequestId>("clip"),
                                 field<&R::channel, RequestId>("channel"), field<&R::data_type>("data_type"));
}

constexpr auto json_record(std::type_identity<MixerInsertOutput>)
{
    return channel_record<MixerInsertOutput>("MixerInsertOutput");
}

constexpr auto json_record(std::type_identity<MixerRemoveOutput>)
{
    return channel_record<MixerRemoveOutput>("MixerRemoveOutput");
}

} // namespace backend::protocol::project_mutation
