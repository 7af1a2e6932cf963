// The query error writer: the kind's tag, then its members through the shared member writers.

#include "backend/src/protocol/answer/query_error.h"

#include "backend/src/protocol/answer/members.h"
#include "backend/src/protocol/path_text.h"
#include "base/src/overloaded.h"
#include "corvane/src/document/asset/beyond_frame_range.h"

#include <cstdint>

namespace backend::protocol::answer
{

namespace
{

// Used by each kind that names a clip, so the key "clip" is spelled in one place for them.
void serialize_clip_field(base::json::Writer& writer, const corvane::document::ClipId& clip)
{
    serialize_uuid_field(writer, "clip", clip.uuid);
}

// The members of each kind after its "type".
void write_error_members(base::json::Writer&, const QueryError::UnknownProject&) {}

// The empty overload is still needed: serialize_query_error calls write_error_members for
// whichever kind the variant holds, so a kind with no overload would not compile. The reply then
// carries the "type" alone.
void write_error_members(base::json::Writer&, const QueryError::OutputDeviceList&) {}

// The same reason text ends the sentence that message() builds for this kind.
void write_error_members(base::json::Writer& writer, const QueryError::ExampleList& kind)
{
    serialize_text_field(writer, "reason", kind.reason);
}

void write_error_members(base::json::Writer& writer, const QueryError::UnknownClip& kind)
{
    serialize_clip_field(writer, kind.clip);
}

// The clip comes before the instance because the members follow the declaration order of the
// struct. Reordering these calls changes the written object.
void write_error_members(base::json::Writer& writer, const QueryError::UnknownInstance& kind)
{
    serialize_clip_field(writer, kind.clip);
    serialize_uuid_field(writer, "instance", kind.instance.uuid);
}

// The input is the requested text, not a UUID, so it goes through a text writer. Compare
// UnknownInput, whose input is an identifier.
void write_error_members(base::json::Writer& writer, const QueryError::UnknownCoreInput& kind)
{
    serialize_clip_field(writer, kind.clip);
    serialize_input_text_field(writer, kind.input);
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

// Goes from the outermost identifier to the innermost: the clip, the channel in its mixer, then
// the step on that channel.
void write_error_members(base::json::Writer& writer, const QueryError::UnknownStep& kind)
{
    serialize_clip_field(writer, kind.clip);
    serialize_channel_field(writer, kind.channel);
    serialize_step_field(writer, kind.step);
}

void write_error_members(base::json::Writer&, const QueryError::NothingToCopy&) {}

// The members are the same three as for UnknownStep, so only the "type" tells a missing step from
// one that exists but is a send.
void write_error_members(base::json::Writer& writer, const QueryError::NotADevice& kind)
{
    serialize_clip_field(writer, kind.clip);
    serialize_channel_field(writer, kind.channel);
    serialize_step_field(writer, kind.step);
}

// The parameter is named by text rather than by UUID, and is written as the kind holds it.
void write_error_members(base::json::Writer& writer, const QueryError::UnknownParam& kind)
{
    serialize_clip_field(writer, kind.clip);
    serialize_text_field(writer, "param", kind.param);
}

// Only the clip is written. The frame limit that message() quotes is a constant of
// BeyondFrameRange, not a member of the kind, so the reply does not carry it.
void write_error_members(base::json::Writer& writer, const QueryError::AudioBeyondFrameRange& kind)
{
    serialize_clip_field(writer, kind.clip);
}

void write_error_members(base::json::Writer& writer, const QueryError::UnknownAsset& kind)
{
    serialize_asset_field(writer, kind.asset);
}

void write_error_members(base::json::Writer&, const QueryError::ProjectNotSaved&) {}

// The path is written as held, unlike in message(), where path_text replaces what is not UTF-8. A
// path that is not UTF-8 therefore still has a log sentence although its reply is refused.
void write_error_members(base::json::Writer& writer, const QueryError::RelativeAssetPath& kind)
{
    serialize_path_field(writer, kind.path);
}

void write_error_members(base::json::Writer& writer, const QueryError::UnreadableAsset& kind)
{
    serialize_path_field(writer, kind.path);
    serialize_text_field(writer, "reason", kind.reason);
}

// "channel" is the index asked for and "channels" the asset's count: index 5 on an asset with two
// channels writes 5 and 2.
void write_error_members(base::json::Writer& writer, const QueryError::AssetChannelOutOfRange& kind)
{
    serialize_path_field(writer, kind.path);
    serialize_u32_field(writer, "channel", kind.channel);
    serialize_u32_field(writer, "channels", kind.channels);
}

// The range asked for comes first, then the asset's length. A request for 100 to 250 on an asset
// of 200 frames writes "start" 100, "end" 250 and "frames" 200.
void write_error_members(base::json::Writer& writer, const QueryError::AssetFramesOutOfRange& kind)
{
    serialize_path_field(writer, kind.path);
    serialize_u32_field(writer, "start", kind.start);
    serialize_u32_field(writer, "end", kind.end);
    serialize_u32_field(writer, "frames", kind.frames);
}

} // namespace

std::string QueryError::message() const
{
    using E = QueryError;
    using std::to_string;
    // std::visit needs the same return type from each lambda. Those that return a bare literal
    // state std::string, since they would otherwise deduce const char*; the others get it from the
    // concatenation. No lambda is generic, so a kind added to the variant does not compile until
    // it has a sentence here.
    return std::visit(
        base::Overloaded{
            [](const E::UnknownProject&) -> std::string { return "the project is not in the workspace"; },
            [](const E::OutputDeviceList&) -> std::string
            { return "could not list the audio output devices"; },
            [](const E::ExampleList& e) { return "could not list the example projects: " + e.reason; },
            [](const E::UnknownClip& e) { return "clip " + e.clip.to_string() + " is not in the document"; },
            [](const E::UnknownInstance& e)
            { return "instance " + e.instance.to_string() + " is not in clip " + e.clip.to_string(); },
            [](const E::UnknownCoreInput& e)
            { return "core input \"" + e.input + "\" is not on clip " + e.clip.to_string(); },
            [](const E::UnknownInput& e)
            { return "input " + e.input.to_string() + " is not on clip " + e.clip.to_string(); },
            [](const E::UnknownModulator& e) {
                return "modulator " + e.modulator.to_string() + " is not in the patch of clip " +
                       e.clip.to_string();
            },
            [](const E::UnknownChannel& e) {
                return "channel " + e.channel.to_string() + " is not in the mixer of clip " +
                       e.clip.to_string();
            },
            [](const E::UnknownStep& e)
            {
                return "step " + e.step.to_string() + " is not on channel " + e.channel.to_string() +
                       " of clip " + e.clip.to_string();
            },
            [](const E::NothingToCopy&) -> std::string { return "a copy needs at least one device"; },
            [](const E::NotADevice& e)
            {
                return "step " + e.step.to_string() + " on channel " + e.channel.to_string() + " of clip " +
                       e.clip.to_string() + " is a send, not a device";
            },
            [](const E::UnknownParam& e)
            { return "param " + e.param + " names nothing on its target in clip " + e.clip.to_string(); },
            [](const E::AudioBeyondFrameRange& e)
            {
                // The limit is read from the constant, so the sentence follows it if the constant
                // changes.
                return "clip " + e.clip.to_string() + " reaches past frame " +
                       to_string(corvane::document::asset::BeyondFrameRange::max_frames) +
                       ", the last Vessik can address";
            },
            [](const E::UnknownAsset& e)
            { return "asset " + e.asset.to_string() + " is not in the registry"; },
            [](const E::ProjectNotSaved&) -> std::string
            { return "the project has no location on disk to read assets from"; },
            [](const E::RelativeAssetPath& e)
            { return "asset path " + path_text(e.path) + " is not absolute"; },
            [](const E::UnreadableAsset& e)
            { return "could not read asset " + path_text(e.path) + ": " + e.reason; },
            [](const E::AssetChannelOutOfRange& e)
            {
                return "channel " + to_string(e.channel) + " is outside asset " + path_text(e.path) +
                       ", whose channel count is " + to_string(e.channels);
            },
            [](const E::AssetFramesOutOfRange& e)
            {
                // With start 100, end 250 and 200 frames this reads "frames 100..250 are outside
                // asset …, whose frame count is 200".
                return "frames " + to_string(e.start) + ".." + to_string(e.end) + " are outside asset " +
                       path_text(e.path) + ", whose frame count is " + to_string(e.frames);
            },
        },
        value);
}

void serialize_query_error(base::json::Writer& writer, const QueryError& error)
{
    writer.begin_object();
    // The generic lambda is instantiated once per kind, so kind.tag and the write_error_members
    // overload are both picked from the same static type and cannot disagree. An UnknownClip gives
    // "type":"unknown_clip" followed by its "clip".
    std::visit(
        [&](const auto& kind)
        {
            // Written before the members so that "type" stays first in the object.
            serialize_text_field(writer, "type", kind.tag);
            write_error_members(writer, kind);
        },
        error.value);
    writer.end_object();
}

} // namespace backend::protocol::answer
