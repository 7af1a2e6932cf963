#pragma once
// Why a project cannot be read or written, with the texts the user is shown. Plain values, moved to the
// caller; any thread.

#include "base/src/result.h"
#include "corvane/src/document/asset/content_hash.h"
#include "corvane/src/document/context_values_error.h"
#include "corvane/src/document/tree/tree_errors.h"
#include "corvane/src/document/uuid_id.h"
#include "wobrix/src/io/format/error.h"

#include <cstdint>
#include <string>
#include <variant>

namespace corvane::document::storage
{

// Files of a project folder fail as the audio files do: an io error with its kind, the system's text and,
// when the system gave one, its error number.
using IoFailure = wobrix::io::format::DecoderError;

// "No such file or directory (os error 2)"; the message alone when there is no error number.
std::string io_failure_text(const IoFailure& error);

} // namespace corvane::document::storage

namespace corvane::document
{
// In the document's namespace, where the writer's own lookup finds it: "Io { kind: NotFound, code: 2,
// message: \"No such file or directory\" }"; the other decoder kinds as "Decode { message: \"…\" }" and so
// on.
void write_debug(DebugWriter& writer, const storage::IoFailure& error);
} // namespace corvane::document

namespace corvane::document::storage
{

struct DocumentLoadError
{
    struct Open
    {
        std::string file;
        IoFailure error;
        friend bool operator==(const Open&, const Open&) = default;
    };
    // The JSON reader's error, which ends with its line and column when it read text.
    struct Deserialize
    {
        std::string file;
        base::Error error;
        friend bool operator==(const Deserialize&, const Deserialize&) = default;
    };
    struct NewerVersion
    {
        std::uint32_t found = 0;
        std::uint32_t supported = 0;
        friend bool operator==(const NewerVersion&, const NewerVersion&) = default;
    };
    struct NoVersion
    {
        friend bool operator==(const NoVersion&, const NoVersion&) = default;
    };
    struct BrokenClipTree
    {
        tree::ClipTreeCheckError error;
        friend bool operator==(const BrokenClipTree&, const BrokenClipTree&) = default;
    };
    struct InstancePlacement
    {
        ClipId clip;
        InstanceId instance;
        // Else: played but not held.
        bool placed_twice = false;
        friend bool operator==(const InstancePlacement&, const InstancePlacement&) = default;
    };
    struct ModulatedInputSetting
    {
        ClipId clip;
        std::string setting;
        ClipInputId input;
        friend bool operator==(const ModulatedInputSetting&, const ModulatedInputSetting&) = default;
    };
    struct ModulatorTypedChannel
    {
        ClipId clip;
        ChannelId channel;
        friend bool operator==(const ModulatorTypedChannel&, const ModulatorTypedChannel&) = default;
    };
    struct InvalidContentHash
    {
        wobrix::core::AssetId asset;
        asset::ContentHashParseError error;
        friend bool operator==(const InvalidContentHash&, const InvalidContentHash&) = default;
    };
    struct NoSampleRate
    {
        std::string path;
        friend bool operator==(const NoSampleRate&, const NoSampleRate&) = default;
    };
    struct NoKnownLength
    {
        std::string path;
        friend bool operator==(const NoKnownLength&, const NoKnownLength&) = default;
    };
    struct NoAudio
    {
        std::string path;
        friend bool operator==(const NoAudio&, const NoAudio&) = default;
    };
    struct UnsupportedChannelCount
    {
        std::string path;
        std::uint16_t channels = 0;
        friend bool operator==(const UnsupportedChannelCount&, const UnsupportedChannelCount&) = default;
    };
    struct InvalidContextValues
    {
        ContextValuesError error;
        friend bool operator==(const InvalidContextValues&, const InvalidContextValues&) = default;
    };
    // Found by the tidy after a read: a channel listed twice in a clip's mixer.
    struct ChannelPlacedTwice
    {
        ClipId clip;
        ChannelId channel;
        friend bool operator==(const ChannelPlacedTwice&, const ChannelPlacedTwice&) = default;
    };
    // Found by the tidy after a read: a step listed twice in one channel of a clip's mixer, which an edit
    // naming it could not tell apart.
    struct StepPlacedTwice
    {
        ClipId clip;
        ChannelId channel;
        StepId step;
        friend bool operator==(const StepPlacedTwice&, const StepPlacedTwice&) = default;
    };
    // Found by the tidy after a read: an instance identifier that cannot key its voices.
    struct ZeroInstanceKey
    {
        ClipId clip;
        InstanceId instance;
        friend bool operator==(const ZeroInstanceKey&, const ZeroInstanceKey&) = default;
    };

    std::variant<Open, Deserialize, NewerVersion, NoVersion, BrokenClipTree, InstancePlacement,
                 ModulatedInputSetting, ModulatorTypedChannel, InvalidContentHash, NoSampleRate,
                 NoKnownLength, NoAudio, UnsupportedChannelCount, InvalidContextValues, ChannelPlacedTwice,
                 StepPlacedTwice, ZeroInstanceKey>
        value;

    std::string message() const;

    friend bool operator==(const DocumentLoadError&, const DocumentLoadError&) = default;
};

// "Open { file: \"…\", error: Io { … } }", "NewerVersion { found: 15, supported: 14 }", "NoVersion", …: each
// variant with its fields in declaration order.
void write_debug(DebugWriter& writer, const DocumentLoadError& error);

struct DocumentSaveError
{
    // The first six carry their cause, which their texts leave out.
    struct CreateTempFile
    {
        IoFailure error;
        friend bool operator==(const CreateTempFile&, const CreateTempFile&) = default;
    };
    struct Serialize
    {
        base::Error error;
        friend bool operator==(const Serialize&, const Serialize&) = default;
    };
    struct WriteNewline
    {
        IoFailure error;
        friend bool operator==(const WriteNewline&, const WriteNewline&) = default;
    };
    struct CreateDirs
    {
        IoFailure error;
        friend bool operator==(const CreateDirs&, const CreateDirs&) = default;
    };
    struct MoveTempFile
    {
        IoFailure error;
        friend bool operator==(const MoveTempFile&, const MoveTempFile&) = default;
    };
    struct RemoveDroppedClip
    {
        IoFailure error;
        friend bool operator==(const RemoveDroppedClip&, const RemoveDroppedClip&) = default;
    };
    struct NotLatestVersion
    {
        friend bool operator==(const NotLatestVersion&, const NotLatestVersion&) = default;
    };
    struct TrashExisting
    {
        std::string reason;
        friend bool operator==(const TrashExisting&, const TrashExisting&) = default;
    };
    struct CopyAssets
    {
        IoFailure error;
        friend bool operator==(const CopyAssets&, const CopyAssets&) = default;
    };

    std::variant<CreateTempFile, Serialize, WriteNewline, CreateDirs, MoveTempFile, RemoveDroppedClip,
                 NotLatestVersion, TrashExisting, CopyAssets>
        value;

    std::string message() const;
    // The text of the cause the first six carry ("No space left on device (os error 28)"); empty for the
    // others, whose messages hold their reasons already.
    std::string cause() const;

    friend bool operator==(const DocumentSaveError&, const DocumentSaveError&) = default;
};

} // namespace corvane::document::storage
