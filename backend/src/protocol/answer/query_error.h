#pragma once
// Why a query is refused: one kind per reason, each with the identifiers, texts and numbers the front end
// words its message from. Written as one object whose "type" names the kind, its members following in
// declaration order; the reply carries no display text, which the refusal logs use. Any thread; the writer
// keeps no state.

#include "base/src/json/writer.h"
#include "corvane/src/document/text_id.h"
#include "corvane/src/document/uuid_id.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace backend::protocol::answer
{

// Each kind's `tag` is its "type".
struct QueryError
{
    // The project is not in the workspace.
    struct UnknownProject
    {
        static constexpr std::string_view tag = "unknown_project";
        friend bool operator==(const UnknownProject&, const UnknownProject&) = default;
    };
    struct OutputDeviceList
    {
        static constexpr std::string_view tag = "output_device_list";
        friend bool operator==(const OutputDeviceList&, const OutputDeviceList&) = default;
    };
    // Listing the example projects failed, for this reason.
    struct ExampleList
    {
        static constexpr std::string_view tag = "example_list";
        std::string reason;
        friend bool operator==(const ExampleList&, const ExampleList&) = default;
    };
    struct UnknownClip
    {
        static constexpr std::string_view tag = "unknown_clip";
        corvane::document::ClipId clip;
        friend bool operator==(const UnknownClip&, const UnknownClip&) = default;
    };
    struct UnknownInstance
    {
        static constexpr std::string_view tag = "unknown_instance";
        corvane::document::ClipId clip;
        corvane::document::InstanceId instance;
        friend bool operator==(const UnknownInstance&, const UnknownInstance&) = default;
    };
    // The input's text as requested: one too long for any core's identifier is refused by it too.
    struct UnknownCoreInput
    {
        static constexpr std::string_view tag = "unknown_core_input";
        corvane::document::ClipId clip;
        std::string input;
        friend bool operator==(const UnknownCoreInput&, const UnknownCoreInput&) = default;
    };
    struct UnknownInput
    {
        static constexpr std::string_view tag = "unknown_input";
        corvane::document::ClipId clip;
        corvane::document::ClipInputId input;
        friend bool operator==(const UnknownInput&, const UnknownInput&) = default;
    };
    struct UnknownModulator
    {
        static constexpr std::string_view tag = "unknown_modulator";
        corvane::document::ClipId clip;
        corvane::document::ModulatorId modulator;
        friend bool operator==(const UnknownModulator&, const UnknownModulator&) = default;
    };
    struct UnknownChannel
    {
        static constexpr std::string_view tag = "unknown_channel";
        corvane::document::ClipId clip;
        corvane::document::ChannelId channel;
        friend bool operator==(const UnknownChannel&, const UnknownChannel&) = default;
    };
    struct UnknownStep
    {
        static constexpr std::string_view tag = "unknown_step";
        corvane::document::ClipId clip;
        corvane::document::ChannelId channel;
        corvane::document::StepId step;
        friend bool operator==(const UnknownStep&, const UnknownStep&) = default;
    };
    // A copy of devices was asked for with no device.
    struct NothingToCopy
    {
        static constexpr std::string_view tag = "nothing_to_copy";
        friend bool operator==(const NothingToCopy&, const NothingToCopy&) = default;
    };
    // The step is a send.
    struct NotADevice
    {
        static constexpr std::string_view tag = "not_a_device";
        corvane::document::ClipId clip;
        corvane::document::ChannelId channel;
        corvane::document::StepId step;
        friend bool operator==(const NotADevice&, const NotADevice&) = default;
    };
    // The parameter's text identifier names nothing on its target in the clip.
    struct UnknownParam
    {
        static constexpr std::string_view tag = "unknown_param";
        corvane::document::ClipId clip;
        std::string param;
        friend bool operator==(const UnknownParam&, const UnknownParam&) = default;
    };
    // The clip reaches past the last frame the engine can address.
    struct AudioBeyondFrameRange
    {
        static constexpr std::string_view tag = "audio_beyond_frame_range";
        corvane::document::ClipId clip;
        friend bool operator==(const AudioBeyondFrameRange&, const AudioBeyondFrameRange&) = default;
    };
    struct UnknownAsset
    {
        static constexpr std::string_view tag = "unknown_asset";
        corvane::document::AssetId asset;
        friend bool operator==(const UnknownAsset&, const UnknownAsset&) = default;
    };
    // The project has no location on disk to read assets from.
    struct ProjectNotSaved
    {
        static constexpr std::string_view tag = "project_not_saved";
        friend bool operator==(const ProjectNotSaved&, const ProjectNotSaved&) = default;
    };
    struct RelativeAssetPath
    {
        static constexpr std::string_view tag = "relative_asset_path";
        std::filesystem::path path;
        friend bool operator==(const RelativeAssetPath&, const RelativeAssetPath&) = default;
    };
    struct UnreadableAsset
    {
        static constexpr std::string_view tag = "unreadable_asset";
        std::filesystem::path path;
        std::string reason;
        friend bool operator==(const UnreadableAsset&, const UnreadableAsset&) = default;
    };
    // The channel index lies outside the asset's channel count.
    struct AssetChannelOutOfRange
    {
        static constexpr std::string_view tag = "asset_channel_out_of_range";
        std::filesystem::path path;
        std::uint32_t channel = 0;
        std::uint32_t channels = 0;
        friend bool operator==(const AssetChannelOutOfRange&, const AssetChannelOutOfRange&) = default;
    };
    // The frames from start to end lie outside the asset's frame count.
    struct AssetFramesOutOfRange
    {
        static constexpr std::string_view tag = "asset_frames_out_of_range";
        std::filesystem::path path;
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        std::uint32_t frames = 0;
        friend bool operator==(const AssetFramesOutOfRange&, const AssetFramesOutOfRange&) = default;
    };

    std::variant<UnknownProject, OutputDeviceList, ExampleList, UnknownClip, UnknownInstance,
                 UnknownCoreInput, UnknownInput, UnknownModulator, UnknownChannel, UnknownStep, NothingToCopy,
                 NotADevice, UnknownParam, AudioBeyondFrameRange, UnknownAsset, ProjectNotSaved,
                 RelativeAssetPath, UnreadableAsset, AssetChannelOutOfRange, AssetFramesOutOfRange>
        value;

    // The sentence the user reads, identifiers as bare UUIDs and paths with what is not UTF-8 replaced.
    std::string message() const;

    friend bool operator==(const QueryError&, const QueryError&) = default;
};

// The query error object, the value of the reply's "error" (begin_reply writes its key). Paths are written
// as the back end holds them; one that is not UTF-8 refuses the whole message.
void serialize_query_error(base::json::Writer& writer, const QueryError& error);

} // namespace backend::protocol::answer
