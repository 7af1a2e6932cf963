#pragma once
// The refusal of a project mutation by the import preparation, the transaction flattening or the planner,
// with the text the front end shows, its debug text and the error it wraps. Plain value; control thread.

#include "backend/src/workspace/project/document/edit_error.h"
#include "backend/src/workspace/project/move_to_parent_refusal.h"
#include "corvane/src/document/asset/bundle_path.h"
#include "corvane/src/document/clip/mixer/analysis.h"
#include "corvane/src/document/storage/clipboard/clipboard.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace backend::workspace::project
{

namespace cd = corvane::document;

struct MutationError
{
    struct ProjectNotSaved
    {
        friend bool operator==(const ProjectNotSaved&, const ProjectNotSaved&) = default;
    };
    struct ImportAssetIo
    {
        cd::storage::IoFailure error;
        friend bool operator==(const ImportAssetIo&, const ImportAssetIo&) = default;
    };
    struct ReadAudioFile
    {
        cd::asset_scans::AudioReadError error;
        friend bool operator==(const ReadAudioFile&, const ReadAudioFile&) = default;
    };
    struct ReloadAssetIo
    {
        cd::asset::BundlePath path;
        cd::storage::IoFailure source;
        friend bool operator==(const ReloadAssetIo&, const ReloadAssetIo&) = default;
    };
    struct UnknownAsset
    {
        cd::AssetId asset;
        friend bool operator==(const UnknownAsset&, const UnknownAsset&) = default;
    };
    struct DuplicateImport
    {
        cd::AssetId asset;
        friend bool operator==(const DuplicateImport&, const DuplicateImport&) = default;
    };
    struct AudioBeyondFrameRange
    {
        cd::asset::BeyondFrameRange range;
        friend bool operator==(const AudioBeyondFrameRange&, const AudioBeyondFrameRange&) = default;
    };
    // What may not stand inside a transaction: "undo, redo, and save-as", "asset reloads", "view-state
    // changes".
    struct NotTransactable
    {
        std::string what;
        friend bool operator==(const NotTransactable&, const NotTransactable&) = default;
    };
    struct UnknownClip
    {
        cd::ClipId clip;
        friend bool operator==(const UnknownClip&, const UnknownClip&) = default;
    };
    // The kind the mutation needs, as the planner words it: "Choice", "Loop", "timeline".
    struct WrongClipKind
    {
        std::string required;
        friend bool operator==(const WrongClipKind&, const WrongClipKind&) = default;
    };
    struct UnknownInstance
    {
        cd::InstanceId instance;
        friend bool operator==(const UnknownInstance&, const UnknownInstance&) = default;
    };
    struct UnknownChannel
    {
        cd::ChannelId channel;
        friend bool operator==(const UnknownChannel&, const UnknownChannel&) = default;
    };
    struct UnknownStep
    {
        cd::StepId step;
        friend bool operator==(const UnknownStep&, const UnknownStep&) = default;
    };
    struct UnaddressableId
    {
        friend bool operator==(const UnaddressableId&, const UnaddressableId&) = default;
    };
    struct TreeMove
    {
        cd::tree::TreeMoveError error;
        friend bool operator==(const TreeMove&, const TreeMove&) = default;
    };
    struct UnknownTreeEntry
    {
        friend bool operator==(const UnknownTreeEntry&, const UnknownTreeEntry&) = default;
    };
    struct MoveToParent
    {
        MoveToParentRefusal refusal;
        friend bool operator==(const MoveToParent&, const MoveToParent&) = default;
    };
    struct Clipboard
    {
        cd::storage::clipboard::ClipboardError error;
        friend bool operator==(const Clipboard&, const Clipboard&) = default;
    };
    struct PasteIdCount
    {
        std::uint64_t devices = 0;
        std::uint64_t steps = 0;
        friend bool operator==(const PasteIdCount&, const PasteIdCount&) = default;
    };
    struct PasteBreaksChain
    {
        cd::clip::mixer::ChannelTypeError error;
        friend bool operator==(const PasteBreaksChain&, const PasteBreaksChain&) = default;
    };
    struct Refused
    {
        document::EditError error;
        friend bool operator==(const Refused&, const Refused&) = default;
    };

    std::variant<ProjectNotSaved, ImportAssetIo, ReadAudioFile, ReloadAssetIo, UnknownAsset, DuplicateImport,
                 AudioBeyondFrameRange, NotTransactable, UnknownClip, WrongClipKind, UnknownInstance,
                 UnknownChannel, UnknownStep, UnaddressableId, TreeMove, UnknownTreeEntry, MoveToParent,
                 Clipboard, PasteIdCount, PasteBreaksChain, Refused>
        value;

    // The text the mutation's reply carries.
    std::string user_message() const;

    // The system's error, the read or frame-range error, or, for a refused edit, what the edit error wraps.
    using Cause = std::variant<cd::storage::IoFailure, cd::asset_scans::AudioReadError,
                               cd::asset::BeyondFrameRange, document::EditError::Cause>;
    std::optional<Cause> cause() const;

    friend bool operator==(const MutationError&, const MutationError&) = default;
};

// Why a paste of devices breaks a channel at the step, as the paste's refusal and its preview word it:
// "Pasting here would hand Gain notes, which it does not accept."
std::string paste_breaks_chain_text(const cd::clip::mixer::ChannelTypeError& error);

// "ProjectNotSaved", "UnknownClip(ClipId(…))", "Refused(ClipNotFound { id: ClipId(…) })".
void write_debug(cd::DebugWriter& writer, const MutationError& error);

} // namespace backend::workspace::project
