// The query error writer: the kind's tag, then its members through the shared member writers.

#include "backend/src/protocol/answer/query_error.h"

#include "backend/src/protocol/answer/members.h"

namespace backend::protocol::answer
{

namespace
{

void serialize_clip_field(base::json::Writer& writer, const corvane::document::ClipId& clip)
{
    serialize_uuid_field(writer, "clip", clip.uuid);
}

// The members of each kind after its "type".
void write_error_members(base::json::Writer&, const QueryError::UnknownProject&) {}

void write_error_members(base::json::Writer&, const QueryError::OutputDeviceList&) {}

void write_error_members(base::json::Writer& writer, const QueryError::ExampleList& kind)
{
    serialize_text_field(writer, "reason", kind.reason);
}

void write_error_members(base::json::Writer& writer, const QueryError::UnknownClip& kind)
{
    serialize_clip_field(writer, kind.clip);
}

void write_error_members(base::json::Writer& writer, const QueryError::UnknownInstance& kind)
{
    serialize_clip_field(writer, kind.clip);
    serialize_uuid_field(writer, "instance", kind.instance.uuid);
}

void write_error_members(base::json::Writer& writer, const QueryError::UnknownCoreInput& kind)
{
    serialize_clip_field(writer, kind.clip);
    serialize_input_text_field(writer, kind.input.view());
}

void write_error_members(base::json::Writer& writer, const QueryError::UnknownInput& kind)
{
    serialize_clip_field(writer, kind.clip);
    serialize_uuid_field(writer, "input", kind.input.uuid);
}

void write_error_members(base::json::Writer& writer, const QueryError::UnknownModulator& kind)
{
    serialize_clip_field(writer, kind.clip);
    serialize_modulator_field(writer, kind.modulator);
}

void write_error_members(base::json::Writer& writer, const QueryError::UnknownChannel& kind)
{
    serialize_clip_field(writer, kind.clip);
    serialize_channel_field(writer, kind.channel);
}

void write_error_members(base::json::Writer& writer, const QueryError::UnknownStep& kind)
{
    serialize_clip_field(writer, kind.clip);
    serialize_channel_field(writer, kind.channel);
    serialize_step_field(writer, kind.step);
}

void write_error_members(base::json::Writer&, const QueryError::NothingToCopy&) {}

void write_error_members(base::json::Writer& writer, const QueryError::NotADevice& kind)
{
    serialize_clip_field(writer, kind.clip);
    serialize_channel_field(writer, kind.channel);
    serialize_step_field(writer, kind.step);
}

void write_error_members(base::json::Writer& writer, const QueryError::UnknownParam& kind)
{
    serialize_clip_field(writer, kind.clip);
    serialize_text_field(writer, "param", kind.param);
}

void write_error_members(base::json::Writer& writer, const QueryError::AudioBeyondFrameRange& kind)
{
    serialize_clip_field(writer, kind.clip);
}

void write_error_members(base::json::Writer& writer, const QueryError::UnknownAsset& kind)
{
    serialize_asset_field(writer, kind.asset);
}

void write_error_members(base::json::Writer&, const QueryError::ProjectNotSaved&) {}

void write_error_members(base::json::Writer& writer, const QueryError::RelativeAssetPath& kind)
{
    serialize_path_field(writer, kind.path);
}

void write_error_members(base::json::Writer& writer, const QueryError::UnreadableAsset& kind)
{
    serialize_path_field(writer, kind.path);
    serialize_text_field(writer, "reason", kind.reason);
}

void write_error_members(base::json::Writer& writer, const QueryError::AssetChannelOutOfRange& kind)
{
    serialize_path_field(writer, kind.path);
    serialize_u32_field(writer, "channel", kind.channel);
    serialize_u32_field(writer, "channels", kind.channels);
}

void write_error_members(base::json::Writer& writer, const QueryError::AssetFramesOutOfRange& kind)
{
    serialize_path_field(writer, kind.path);
    serialize_u32_field(writer, "start", kind.start);
    serialize_u32_field(writer, "end", kind.end);
    serialize_u32_field(writer, "frames", kind.frames);
}

} // namespace

void serialize_query_error(base::json::Writer& writer, const QueryError& error)
{
    writer.begin_object();
    std::visit(
        [&](const auto& kind)
        {
            serialize_text_field(writer, "type", kind.tag);
            write_error_members(writer, kind);
        },
        error.value);
    writer.end_object();
}

} // namespace backend::protocol::answer
