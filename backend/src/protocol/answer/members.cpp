// The shared member writers: a key, then one value straight into the writer's buffer.

#include "backend/src/protocol/answer/members.h"

#include "base/src/json/codec.h"

namespace backend::protocol::answer
{

void serialize_u32_field(base::json::Writer& writer, base::json::Key key, std::uint32_t value)
{
    // The key has to go out before its value; the two calls together form one member, such as
    // "revision":3.
    writer.key(key);
    writer.unsigned_integer(value);
}

void serialize_uuid_field(base::json::Writer& writer, base::json::Key key, const base::Uuid& id)
{
    writer.key(key);
    writer.uuid(id);
}

void serialize_text_field(base::json::Writer& writer, base::json::Key key, std::string_view text)
{
    writer.key(key);
    writer.string(text);
}

void serialize_project_field(base::json::Writer& writer, const protocol::ProjectId& project)
{
    // Passes on the bare UUID, so the member has the same form as serialize_active_project gives
    // when a project is present.
    serialize_uuid_field(writer, "project", project.uuid);
}

void serialize_active_project(base::json::Writer& writer, const std::optional<protocol::ProjectId>& project)
{
    // The key is written before the branch, so the member is present in both cases and a reader
    // sees an explicit null instead of a missing "project".
    writer.key("project");
    if (project)
        writer.uuid(project->uuid);
    else
        writer.null_value();
}

void serialize_channel_field(base::json::Writer& writer, const corvane::document::ChannelId& channel)
{
    // The typed parameter ties the identifier to its key: a StepId cannot be passed here by
    // mistake, while serialize_uuid_field would take either one's uuid.
    serialize_uuid_field(writer, "channel", channel.uuid);
}

void serialize_step_field(base::json::Writer& writer, const corvane::document::StepId& step)
{
    serialize_uuid_field(writer, "step", step.uuid);
}

void serialize_modulator_field(base::json::Writer& writer, const corvane::document::ModulatorId& modulator)
{
    serialize_uuid_field(writer, "modulator", modulator.uuid);
}

void serialize_asset_field(base::json::Writer& writer, const corvane::document::AssetId& asset)
{
    serialize_uuid_field(writer, "asset", asset.uuid);
}

void serialize_input_text_field(base::json::Writer& writer, std::string_view input)
{
    serialize_text_field(writer, "input", input);
}

void serialize_path_field(base::json::Writer& writer, const std::filesystem::path& path)
{
    writer.key("path");
    // Goes through the path codec and not serialize_text_field, because a path's native form need
    // not be UTF-8 text; on Windows it is made of wide characters.
    base::json::Codec<std::filesystem::path>::write(writer, path);
}

void serialize_revision(base::json::Writer& writer, std::uint32_t revision)
{
    serialize_u32_field(writer, "revision", revision);
}

void serialize_error_message(base::json::Writer& writer, std::string_view message)
{
    writer.key("error");
    // The inner object must be closed before returning, or the caller's next member would land
    // inside "error" instead of beside it.
    writer.begin_object();
    serialize_text_field(writer, "message", message);
    writer.end_object();
}

} // namespace backend::protocol::answer
