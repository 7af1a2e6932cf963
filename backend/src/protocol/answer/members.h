#pragma once
// The member writers every answer, view and event payload shares: each adds one member to the object being
// written, the writer placing the comma before all but its first member. A refused value (a path that is not
// UTF-8) is kept by the writer, whose finish() then gives the whole text up. Any thread; no state.

#include "backend/src/protocol/project_id.h"
#include "base/src/json/writer.h"
#include "base/src/uuid.h"
#include "corvane/src/document/uuid_id.h"

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace backend::protocol::answer
{

// A UUID, or an identifier type that holds one as `uuid`.
template <class Id>
concept Identifier = std::same_as<Id, base::Uuid> || requires(const Id& id)
{
    {
        id.uuid
        } -> std::convertible_to<const base::Uuid&>;
};

template <Identifier Id> constexpr const base::Uuid& uuid_of(const Id& id) noexcept
{
    if constexpr (std::same_as<Id, base::Uuid>)
        return id;
    else
        return id.uuid;
}

void serialize_u32_field(base::json::Writer& writer, base::json::Key key, std::uint32_t value);
void serialize_uuid_field(base::json::Writer& writer, base::json::Key key, const base::Uuid& id);
void serialize_text_field(base::json::Writer& writer, base::json::Key key, std::string_view text);

// "project": the project's identifier.
void serialize_project_field(base::json::Writer& writer, const protocol::ProjectId& project);
// "project": the active project, null when there is none.
void serialize_active_project(base::json::Writer& writer, const std::optional<protocol::ProjectId>& project);
void serialize_channel_field(base::json::Writer& writer, const corvane::document::ChannelId& channel);
void serialize_step_field(base::json::Writer& writer, const corvane::document::StepId& step);
void serialize_modulator_field(base::json::Writer& writer, const corvane::document::ModulatorId& modulator);
void serialize_asset_field(base::json::Writer& writer, const corvane::document::AssetId& asset);
// "input": a core input's text identifier.
void serialize_input_text_field(base::json::Writer& writer, std::string_view input);
// "path": the path as UTF-8 text, exactly, since the front end sends paths back; one that is not UTF-8 is
// refused with the toolkit's text.
void serialize_path_field(base::json::Writer& writer, const std::filesystem::path& path);
void serialize_revision(base::json::Writer& writer, std::uint32_t revision);
// "error": {"message": text}, the refusal of a mutation or command as its user-facing text.
void serialize_error_message(base::json::Writer& writer, std::string_view message);

} // namespace backend::protocol::answer
