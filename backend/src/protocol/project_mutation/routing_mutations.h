#pragma once
// The edits of what feeds the channels of one clip's mixer, each a record read from a mutation's body.
// Whether the clip, the channel, the instance and the named output exist is the planner's to decide; the
// source's output names stay as sent. Any thread; tables are constants.

#include "backend/src/protocol/request/ids.h"
#include "backend/src/protocol/request/input_paths.h"
#include "base/src/json/record.h"

#include <string_view>
#include <type_traits>

namespace backend::protocol::project_mutation
{

struct ConnectChannel
{
    corvane::document::ClipId clip;
    request::ChannelSource source;
    corvane::document::ChannelId channel;
    friend bool operator==(const ConnectChannel&, const ConnectChannel&) = default;
};

struct DisconnectChannel
{
    corvane::document::ClipId clip;
    request::ChannelSource source;
    corvane::document::ChannelId channel;
    friend bool operator==(const DisconnectChannel&, const DisconnectChannel&) = default;
};

// The outputs of the clip the instance plays, routed into new channels of the clip's mixer that the planner
// adds, names and identifies itself.
struct ConnectInstanceOutputs
{
    corvane::document::ClipId clip;
    corvane::document::InstanceId instance;
    friend bool operator==(const ConnectInstanceOutputs&, const ConnectInstanceOutputs&) = default;
};

// Connecting and disconnecting differ in name only; the source comes before the channel.
template <class R> constexpr auto channel_source_record(std::string_view name)
{
    using base::json::field;
    using request::RequestId;
    return base::json::record<R>(name, field<&R::clip, RequestId>("clip"), field<&R::source>("source"),
                                 field<&R::channel, RequestId>("channel"));
}

constexpr auto json_record(std::type_identity<ConnectChannel>)
{
    return channel_source_record<ConnectChannel>("ConnectChannel");
}

constexpr auto json_record(std::type_identity<DisconnectChannel>)
{
    return channel_source_record<DisconnectChannel>("DisconnectChannel");
}

constexpr auto json_record(std::type_identity<ConnectInstanceOutputs>)
{
    using base::json::field;
    using request::RequestId;
    using R = ConnectInstanceOutputs;
    return base::json::record<R>("ConnectInstanceOutputs", field<&R::clip, RequestId>("clip"),
                                 field<&R::instance, RequestId>("instance"));
}

} // namespace backend::protocol::project_mutation
