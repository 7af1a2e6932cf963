#pragma once
// The edits of one clip's modulators (insert, remove, name) and of the connections through which a source
// drives a target inside it, each a record read from a mutation's body. Whether the clip, the modulator, the
// source and the target exist, whether a connection may be made and whether a mapping suits its target is
// the planner's to decide. Any thread; tables are constants.

#include "backend/src/protocol/request/ids.h"
#include "backend/src/protocol/request/input_paths.h"
#include "backend/src/protocol/request/kinds.h"
#include "backend/src/protocol/request/model_codecs.h"
#include "base/src/json/record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace backend::protocol::project_mutation
{

// The new modulator's id is chosen by the sender.
struct InsertModulator
{
    corvane::document::ClipId clip;
    corvane::document::ModulatorId id;
    request::ModulatorKind kind = request::ModulatorKind::random;
    std::uint32_t index = 0;
    friend bool operator==(const InsertModulator&, const InsertModulator&) = default;
};

struct RemoveModulator
{
    corvane::document::ClipId clip;
    corvane::document::ModulatorId modulator;
    friend bool operator==(const RemoveModulator&, const RemoveModulator&) = default;
};

struct RenameModulator
{
    corvane::document::ClipId clip;
    corvane::document::ModulatorId modulator;
    std::optional<std::string> name;
    friend bool operator==(const RenameModulator&, const RenameModulator&) = default;
};

// A new connection from `source` to `target`.
struct ConnectSource
{
    corvane::document::ClipId clip;
    corvane::document::Source source =
        corvane::document::Source::context(corvane::document::clip::context::ContextKind::tempo);
    request::InputPath target;
    corvane::document::clip::modulation::ModulationMapping mapping;
    friend bool operator==(const ConnectSource&, const ConnectSource&) = default;
};

struct DisconnectSource
{
    corvane::document::ClipId clip;
    corvane::document::Source source =
        corvane::document::Source::context(corvane::document::clip::context::ContextKind::tempo);
    request::InputPath target;
    friend bool operator==(const DisconnectSource&, const DisconnectSource&) = default;
};

// A new mapping on the connection that already joins `source` to `target`.
struct SetModulationMapping
{
    corvane::document::ClipId clip;
    corvane::document::Source source =
        corvane::document::Source::context(corvane::document::clip::context::ContextKind::tempo);
    request::InputPath target;
    corvane::document::clip::modulation::ModulationMapping mapping;
    friend bool operator==(const SetModulationMapping&, const SetModulationMapping&) = default;
};

constexpr auto json_record(std::type_identity<InsertModulator>)
{
    using base::json::field;
    using request::RequestId;
    using R = InsertModulator;
    return base::json::record<R>("InsertModulator", field<&R::clip, RequestId>("clip"),
                                 field<&R::id, RequestId>("id"), field<&R::kind>("kind"),
                                 field<&R::index>("index"));
}

constexpr auto json_record(std::type_identity<RemoveModulator>)
{
    using base::json::field;
    using request::RequestId;
    using R = RemoveModulator;
    return base::json::record<R>("RemoveModulator", field<&R::clip, RequestId>("clip"),
                                 field<&R::modulator, RequestId>("modulator"));
}

constexpr auto json_record(std::type_identity<RenameModulator>)
{
    using base::json::field;
    using request::RequestId;
    using R = RenameModulator;
    return base::json::record<R>("RenameModulator", field<&R::clip, RequestId>("clip"),
                                 field<&R::modulator, RequestId>("modulator"), field<&R::name>("name"));
}

// Connecting and setting a mapping carry the same fields and differ in name only.
template <class R> constexpr auto mapped_connection_record(std::string_view name)
{
    using base::json::field;
    return base::json::record<R>(name, field<&R::clip, request::RequestId>("clip"),
                                 field<&R::source>("source"), field<&R::target>("target"),
                                 field<&R::mapping>("mapping"));
}

constexpr auto json_record(std::type_identity<ConnectSource>)
{
    return mapped_connection_record<ConnectSource>("ConnectSource");
}

constexpr auto json_record(std::type_identity<DisconnectSource>)
{
    using base::json::field;
    using R = DisconnectSource;
    return base::json::record<R>("DisconnectSource", field<&R::clip, request::RequestId>("clip"),
                                 field<&R::source>("source"), field<&R::target>("target"));
}

constexpr auto json_record(std::type_identity<SetModulationMapping>)
{
    return mapped_connection_record<SetModulationMapping>("SetModulationMapping");
}

} // namespace backend::protocol::project_mutation
