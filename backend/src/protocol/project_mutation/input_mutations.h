#pragma once
// The edits of one clip's inputs (insert, remove, move, name, description and one setting), each a record
// read from a mutation's body. Whether the clip and the input exist, whether a new id is free, whether an
// index lies in the input order and whether a setting suits the input's kind is the planner's to decide.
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

// The new input's id is chosen by the sender.
struct InsertInput
{
    corvane::document::ClipId clip;
    corvane::document::ClipInputId id;
    corvane::document::ValueKind kind = corvane::document::ValueKind::bool_;
    std::uint32_t index = 0;
    friend bool operator==(const InsertInput&, const InsertInput&) = default;
};

struct RemoveInput
{
    corvane::document::ClipId clip;
    corvane::document::ClipInputId input;
    friend bool operator==(const RemoveInput&, const RemoveInput&) = default;
};

struct MoveInput
{
    corvane::document::ClipId clip;
    corvane::document::ClipInputId input;
    std::uint32_t index = 0;
    friend bool operator==(const MoveInput&, const MoveInput&) = default;
};

// No name leaves the input unnamed; an empty one is kept as given.
struct RenameInput
{
    corvane::document::ClipId clip;
    corvane::document::ClipInputId input;
    std::optional<std::string> name;
    friend bool operator==(const RenameInput&, const RenameInput&) = default;
};

struct SetInputDescription
{
    corvane::document::ClipId clip;
    corvane::document::ClipInputId input;
    std::string description;
    friend bool operator==(const SetInputDescription&, const SetInputDescription&) = default;
};

struct SetInputSetting
{
    corvane::document::ClipId clip;
    corvane::document::ClipInputId input;
    corvane::document::clip::inputs::InputSetting setting;
    friend bool operator==(const SetInputSetting&, const SetInputSetting&) = default;
};

constexpr auto json_record(std::type_identity<InsertInput>)
{
    using base::json::field;
    using request::RequestId;
    using R = InsertInput;
    return base::json::record<R>("InsertInput", field<&R::clip, RequestId>("clip"),
                                 field<&R::id, RequestId>("id"), field<&R::kind>("kind"),
                                 field<&R::index>("index"));
}

constexpr auto json_record(std::type_identity<RemoveInput>)
{
    using base::json::field;
    using request::RequestId;
    using R = RemoveInput;
    return base::json::record<R>("RemoveInput", field<&R::clip, RequestId>("clip"),
                                 field<&R::input, RequestId>("input"));
}

constexpr auto json_record(std::type_identity<MoveInput>)
{
    using base::json::field;
    using request::RequestId;
    using R = MoveInput;
    return base::json::record<R>("MoveInput", field<&R::clip, RequestId>("clip"),
                                 field<&R::input, RequestId>("input"), field<&R::index>("index"));
}

constexpr auto json_record(std::type_identity<RenameInput>)
{
    using base::json::field;
    using request::RequestId;
    using R = RenameInput;
    return base::json::record<R>("RenameInput", field<&R::clip, RequestId>("clip"),
                                 field<&R::input, RequestId>("input"), field<&R::name>("name"));
}

constexpr auto json_record(std::type_identity<SetInputDescription>)
{
    using base::json::field;
    using request::RequestId;
    using R = SetInputDescription;
    return base::json::record<R>("SetInputDescription", field<&R::clip, RequestId>("clip"),
                                 field<&R::input, RequestId>("input"), field<&R::description>("description"));
}

constexpr auto json_record(std::type_identity<SetInputSetting>)
{
    using base::json::field;
    using request::RequestId;
    using R = SetInputSetting;
    return base::json::record<R>("SetInputSetting", field<&R::clip, RequestId>("clip"),
                                 field<&R::input, RequestId>("input"), field<&R::setting>("setting"));
}

} // namespace backend::protocol::project_mutation
