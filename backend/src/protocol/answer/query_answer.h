#pragma once
// The answer of a successful query: one kind per query, each a record of what the front end reads, written as
// one object whose "type" names the kind, its members following in a fixed order. Built by the query
// dispatch, handed whole to the query's answer task and written once on its worker. Records own their texts,
// lists and nested views; writers keep no state. Any thread.

#include "backend/src/protocol/answer/clip_views.h"
#include "backend/src/protocol/answer/diagnostic_views.h"
#include "backend/src/protocol/answer/id_map.h"
#include "backend/src/protocol/answer/process_views.h"
#include "backend/src/protocol/answer/timing_views.h"
#include "backend/src/protocol/answer/value_views.h"
#include "backend/src/protocol/project_id.h"
#include "base/src/json/union.h"
#include "base/src/json/writer.h"
#include "corvane/src/document/clip/context/context_kind.h"
#include "corvane/src/document/clip/mixer/device/device_kind.h"
#include "corvane/src/document/diagnostic.h"
#include "corvane/src/document/uuid_id.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace backend::protocol::answer
{

// The engine's state: the project it plays, its voices, the output stream as the audio loop reports it (none
// while there is no stream; a buffer size of 0 reads as none), the device error, the sample rate it holds as
// pending and the assets of the active build that failed to load.
struct AudioEngineView
{
    std::optional<protocol::ProjectId> project;
    std::uint32_t voice_count = 0;
    std::optional<std::uint32_t> sample_rate;
    std::optional<std::uint32_t> buffer_size;
    std::optional<OutputDeviceError> error;
    std::optional<std::uint32_t> pending_sample_rate;
    std::vector<AssetCheckFailure> load_failures;

    friend bool operator==(const AudioEngineView&, const AudioEngineView&) = default;
};

// The whole project as the front end sees it; "clips" in the document map's order, which nothing relies on.
struct DocumentView
{
    DocumentPropertiesView properties;
    ClipTreeView tree;
    IdMap<corvane::document::ClipId, ClipView> clips;

    friend bool operator==(const DocumentView&, const DocumentView&) = default;
};

// One folder of an audio import, in the order the scan listed it.
struct AudioFolder
{
    std::string name;
    std::vector<AudioFolder> folders;
    std::vector<std::string> files;

    friend bool operator==(const AudioFolder&, const AudioFolder&) = default;
};

// An entry the import scan passed over: its path as text and why.
struct SkippedImportPath
{
    std::string path;
    std::string reason;

    friend bool operator==(const SkippedImportPath&, const SkippedImportPath&) = default;
};

// What an import of a path would bring in, tagged by "kind".
struct AudioImportTarget
{
    // A file the audio decoder opens and decodes.
    struct File
    {
        friend bool operator==(const File&, const File&) = default;
    };
    struct Folder
    {
        AudioFolder folder;
        std::vector<SkippedImportPath> skipped;

        friend bool operator==(const Folder&, const Folder&) = default;
    };
    struct Unsupported
    {
        friend bool operator==(const Unsupported&, const Unsupported&) = default;
    };

    std::variant<File, Folder, Unsupported> value;

    friend bool operator==(const AudioImportTarget&, const AudioImportTarget&) = default;
};

// The lowest and highest sample of one stretch of frames; a bound that is not finite is written null.
struct PeakRange
{
    float min = 0.0f;
    float max = 0.0f;

    friend bool operator==(const PeakRange&, const PeakRange&) = default;
};

// The labels of the step undo would revert and of the step redo would apply again.
struct UndoLabels
{
    std::optional<std::string> undo;
    std::optional<std::string> redo;

    friend bool operator==(const UndoLabels&, const UndoLabels&) = default;
};

// The lowest and highest tempo in beats per minute handed to a clip: the form of a timing's tempo.
using TempoRange = TempoRangeView;

struct RecentProjectView
{
    std::filesystem::path path;
    // The path's last component.
    std::string name;
    // Whether the path can be found on disk now.
    bool available = false;

    friend bool operator==(const RecentProjectView&, const RecentProjectView&) = default;
};

struct ExampleProjectView
{
    std::filesystem::path path;
    // The file name without its extension.
    std::string name;

    friend bool operator==(const ExampleProjectView&, const ExampleProjectView&) = default;
};

// Written as its bare name.
enum class DistributionChannel : std::uint8_t
{
    alpha,
    beta,
    stable,
};

constexpr auto json_enum(std::type_identity<DistributionChannel>)
{
    return base::json::plain_enum<DistributionChannel>("alpha", "beta", "stable");
}

// A context a clip instance can be handed, with the input that shows and sets its value.
struct ContextView
{
    corvane::document::clip::context::ContextKind context =
        corvane::document::clip::context::ContextKind::tempo;
    InputParamView input;
    InputContentView source;

    friend bool operator==(const ContextView&, const ContextView&) = default;
};

// The output device the settings name.
struct ChosenOutputDevice
{
    std::string id;
    std::string name;

    friend bool operator==(const ChosenOutputDevice&, const ChosenOutputDevice&) = default;
};

struct SettingsView
{
    std::vector<std::string> default_authors;
    // None: the system's default device.
    std::optional<ChosenOutputDevice> output_device;
    std::optional<std::uint32_t> buffer_size;
    // Why the settings are not being saved, as the user reads it.
    std::optional<std::string> unsaved_reason;

    friend bool operator==(const SettingsView&, const SettingsView&) = default;
};

// One output device of the system; the rates and sizes it offers ascend.
struct OutputDeviceInfo
{
    std::string id;
    std::string name;
    // Of the device's default configuration; none when that cannot be read.
    std::optional<std::uint32_t> sample_rate;
    std::vector<std::uint32_t> sample_rates;
    std::vector<std::uint32_t> buffer_sizes;

    friend bool operator==(const OutputDeviceInfo&, const OutputDeviceInfo&) = default;
};

// What a clipboard text would paste into a channel, tagged by "type".
struct ClipboardContentView
{
    // No content of this program.
    struct Foreign
    {
        friend bool operator==(const Foreign&, const Foreign&) = default;
    };
    // Copied from a program that stores documents in another format; `supported` is the one this one reads.
    struct OtherFormat
    {
        std::uint32_t format = 0;
        std::uint32_t supported = 0;

        friend bool operator==(const OtherFormat&, const OtherFormat&) = default;
    };
    struct Unreadable
    {
        std::string reason;

        friend bool operator==(const Unreadable&, const Unreadable&) = default;
    };
    // The copied devices' kinds in clipboard order, and why they cannot be pasted there, if they cannot.
    struct Devices
    {
        std::vector<corvane::document::clip::mixer::device::DeviceKind> kinds;
        std::optional<std::string> refusal;

        friend bool operator==(const Devices&, const Devices&) = default;
    };

    std::variant<Foreign, OtherFormat, Unreadable, Devices> value;

    friend bool operator==(const ClipboardContentView&, const ClipboardContentView&) = default;
};

// One kind per query; each kind's `tag` is its "type", its members are written in declaration order.
struct QueryAnswer
{
    struct AudioEngine
    {
        static constexpr std::string_view tag = "audio_engine";
        AudioEngineView audio_engine;
    };
    struct Document
    {
        static constexpr std::string_view tag = "document";
        DocumentView document;
        std::uint32_t revision = 0;
    };
    struct Revision
    {
        static constexpr std::string_view tag = "revision";
        std::uint32_t revision = 0;
    };
    struct ViewState
    {
        static constexpr std::string_view tag = "view_state";
        // Ascending.
        std::vector<corvane::document::FolderId> expanded_folders;
    };
    struct InputPathName
    {
        static constexpr std::string_view tag = "input_path_name";
        std::optional<std::string> name;
    };
    struct AudioImport
    {
        static constexpr std::string_view tag = "audio_import";
        AudioImportTarget import;
    };
    struct AudioPeaks
    {
        static constexpr std::string_view tag = "audio_peaks";
        std::vector<PeakRange> peaks;
    };
    struct Path
    {
        static constexpr std::string_view tag = "path";
        // None for a project that has never been saved.
        std::optional<std::string> path;
    };
    struct DisplayName
    {
        static constexpr std::string_view tag = "display_name";
        std::string name;
    };
    struct Dirty
    {
        static constexpr std::string_view tag = "dirty";
        bool dirty = false;
    };
    struct History
    {
        static constexpr std::string_view tag = "history";
        UndoLabels labels;
    };
    struct Diagnostics
    {
        static constexpr std::string_view tag = "diagnostics";
        std::vector<corvane::document::Diagnostic> diagnostics;
    };
    struct ChannelUpmixes
    {
        static constexpr std::string_view tag = "channel_upmixes";
        std::vector<ChannelUpmixView> upmixes;
    };
    struct ClipContexts
    {
        static constexpr std::string_view tag = "clip_contexts";
        std::vector<ClipContextView> contexts;
    };
    struct ClipTimings
    {
        static constexpr std::string_view tag = "clip_timings";
        ClipTimingsView timings;
    };
    struct HandedTempo
    {
        static constexpr std::string_view tag = "handed_tempo";
        // None when no tempo reaches the clip.
        std::optional<TempoRange> tempo;
    };
    struct FailedAssetScans
    {
        static constexpr std::string_view tag = "failed_asset_scans";
        std::vector<corvane::document::AssetId> assets;
    };
    struct Recents
    {
        static constexpr std::string_view tag = "recents";
        // Newest first.
        std::vector<RecentProjectView> recents;
    };
    struct Examples
    {
        static constexpr std::string_view tag = "examples";
        std::vector<ExampleProjectView> examples;
    };
    struct DistributionChannel
    {
        static constexpr std::string_view tag = "distribution_channel";
        std::optional<answer::DistributionChannel> channel;
    };
    struct VessikVersion
    {
        static constexpr std::string_view tag = "vessik_version";
        std::string version;
    };
    struct AudioExtensions
    {
        static constexpr std::string_view tag = "audio_extensions";
        std::vector<std::string> extensions;
    };
    struct Contexts
    {
        static constexpr std::string_view tag = "contexts";
        std::vector<ContextView> contexts;
    };
    struct Settings
    {
        static constexpr std::string_view tag = "settings";
        SettingsView settings;
    };
    struct OutputDevices
    {
        static constexpr std::string_view tag = "output_devices";
        std::vector<OutputDeviceInfo> devices;
        std::optional<std::string> default_device;
    };
    struct ClipboardText
    {
        static constexpr std::string_view tag = "clipboard_text";
        std::string text;
    };
    struct ClipboardContent
    {
        static constexpr std::string_view tag = "clipboard_content";
        ClipboardContentView content;
    };

    std::variant<AudioEngine, Document, Revision, ViewState, InputPathName, AudioImport, AudioPeaks, Path,
                 DisplayName, Dirty, History, Diagnostics, ChannelUpmixes, ClipContexts, ClipTimings,
                 HandedTempo, FailedAssetScans, Recents, Examples, DistributionChannel, VessikVersion,
                 AudioExtensions, Contexts, Settings, OutputDevices, ClipboardText, ClipboardContent>
        value;
};

// The answer object, the value of the reply's "data" (begin_reply writes its key). A path that is not UTF-8
// refuses the whole message.
void serialize_query_answer(base::json::Writer& writer, const QueryAnswer& answer);
// {"name":…,"folders":[…],"files":[…]}, its subfolders written the same way.
void serialize_audio_folder(base::json::Writer& writer, const AudioFolder& folder);
// The caller's key: the numbers in order.
void serialize_u32_list_field(base::json::Writer& writer, base::json::Key key,
                              std::span<const std::uint32_t> values);
// "labels": {"undo":…,"redo":…}; also the member of the history event after its "project".
void serialize_history(base::json::Writer& writer, const UndoLabels& labels);

} // namespace backend::protocol::answer
