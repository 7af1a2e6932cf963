#pragma once
// The edits of what drives one input of a clip: its stored value, its base source, and an instance's stored
// context, each a record read from a mutation's body. Whether the path addresses an input of the clip and
// whether the value or the source suits it is the planner's to decide; a decimal beyond the f32 range reads
// as an infinity, which the planner refuses. Any thread; tables are constants.

#include "backend/src/protocol/request/ids.h"
#include "backend/src/protocol/request/input_paths.h"
#include "backend/src/protocol/request/model_codecs.h"
#include "base/src/json/record.h"

#include <type_traits>

namespace backend::protocol::project_mutation
{

struct SetInputValue
{
    corvane::document::ClipId clip;
    request::InputPath target;
    corvane::document::ScalarValue value = corvane::document::ScalarValue::boolean(false);
    friend bool operator==(const SetInputValue&, const SetInputValue&) = default;
};

// The base is the value the input starts from, onto which its modulations are added.
struct SetInputBase
{
    corvane::document::ClipId clip;
    request::InputPath target;
    corvane::document::Source source =
        corvane::document::Source::context(corvane::document::clip::context::ContextKind::tempo);
    friend bool operator==(const SetInputBase&, const SetInputBase&) = default;
};

// The instance inherits the context again.
struct ClearInstanceContext
{
    corvane::document::ClipId clip;
    corvane::document::InstanceId instance;
    corvane::document::clip::context::ContextKind context =
        corvane::document::clip::context::ContextKind::tempo;
    friend bool operator==(const ClearInstanceContext&, const ClearInstanceContext&) = default;
};

struct ClearInputBase
{
    corvane::document::ClipId clip;
    request::InputPath target;
    friend bool operator==(const ClearInputBase&, const ClearInputBase&) = default;
};

constexpr auto json_record(std::type_identity<SetInputValue>)
{
    using base::json::field;
    using R = SetInputValue;
    return base::json::record<R>("SetInputValue", field<&R::clip, request::RequestId>("clip"),
                                 field<&R::target>("target"), field<&R::value>("value"));
}

constexpr auto json_record(std::type_identity<SetInputBase>)
{
    using base::json::field;
    using R = SetInputBase;
    return base::json::record<R>("SetInputBase", field<&R::clip, request::RequestId>("clip"),
                                 field<&R::target>("target"), field<&R::source>("source"));
}

constexpr auto json_record(std::type_identity<ClearInstanceContext>)
{
    using base::json::field;
    using request::RequestId;
    using R = ClearInstanceContext;
    return base::json::record<R>("ClearInstanceContext", field<&R::clip, RequestId>("clip"),
                                 field<&R::instance, RequestId>("instance"), field<&R::context>("context"));
}

constexpr auto json_record(std::type_identity<ClearInputBase>)
{
    using base::json::field;
    using R = ClearInputBase;
    return base::json::record<R>("ClearInputBase", field<&R::clip, request::RequestId>("clip"),
                                 field<&R::target>("target"));
}

} // namespace backend::protocol::project_mutation
