#pragma once
// The refusal of one document edit, with the text the front end shows after a refused mutation, its debug
// text and the error it wraps; and the import's read error it may carry. Plain values; control thread.

#include "corvane/src/document/asset/beyond_frame_range.h"
#include "corvane/src/document/asset_scans/audio_probe.h"
#include "corvane/src/document/clip/core/clip_core_kind.h"
#include "corvane/src/document/clip/core/notes/notes_core.h"
#include "corvane/src/document/clip/core/timeline/beats.h"
#include "corvane/src/document/clip/inputs/input.h"
#include "corvane/src/document/clip/mixer/channel_source.h"
#include "corvane/src/document/context_values_error.h"
#include "corvane/src/document/document.h"
#include "corvane/src/document/input_path.h"
#include "corvane/src/document/source.h"
#include "corvane/src/document/storage/errors.h"
#include "corvane/src/document/tree/tree_errors.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace backend::workspace::project::document
{

namespace cd = corvane::document;

// Reading a file to import: its audio, or the file system under it.
struct AssetReadError
{
    struct Audio
    {
        cd::asset_scans::AudioReadError error;
        friend bool operator==(const Audio&, const Audio&) = default;
    };
    struct Io
    {
        cd::storage::IoFailure error;
        friend bool operator==(const Io&, const Io&) = default;
    };
    std::variant<Audio, Io> value;

    using Cause = std::variant<cd::asset_scans::AudioReadError, cd::storage::IoFailure>;
    Cause cause() const;

    friend bool operator==(const AssetReadError&, const AssetReadError&) = default;
};

// "Audio(Unreadable { path: … })", "Io(Io { kind: NotFound, … })".
void write_debug(cd::DebugWriter& writer, const AssetReadError& error);

// In declaration order; the codes are the refusal's variant numbers.
enum class EditErrorKind : std::uint8_t
{
    invalid_timestamps,
    context_value,
    negative_body_length,
    asset_import,
    asset_not_found,
    clip_not_found,
    clip_not_placed,
    tree_insertion,
    tree_move,
    remove_folder,
    folder_not_found,
    clip_insertion,
    step_index_out_of_range,
    output_index_out_of_range,
    mapping_type_mismatch,
    target_not_modulatable,
    invalid_value,
    input_setting_refused,
    base_not_an_input,
    already_connected,
    connection_index_out_of_range,
    value_required,
    connection_not_found,
    source_not_found,
    note_not_found,
    note_already_exists,
    channel_index_out_of_range,
    step_already_exists,
    channel_already_exists,
    channel_not_found,
    channel_is_output,
    step_not_found,
    asset_already_exists,
    wrong_clip_kind,
    modulator_not_found,
    modulator_already_exists,
    modulator_index_out_of_range,
    input_not_found,
    input_already_exists,
    input_index_out_of_range,
    instance_not_found,
    lane_not_found,
    lane_already_exists,
    lane_index_out_of_range,
    instance_already_exists,
    instance_index_out_of_range,
    target_not_found,
    child_clip_not_found,
    channel_source_not_found,
};

inline constexpr std::size_t edit_error_kind_count = 49;

class EditError
{
public:
    // An index past the end of a list of `len` items.
    struct IndexPastEnd
    {
        std::uint64_t index = 0;
        std::uint64_t len = 0;
        friend bool operator==(const IndexPastEnd&, const IndexPastEnd&) = default;
    };
    struct WrongKind
    {
        cd::ClipId clip;
        cd::clip::core::ClipCoreKind expected;
        cd::clip::core::ClipCoreKind actual;
        friend bool operator==(const WrongKind&, const WrongKind&) = default;
    };
    // What a variant holds; which alternative each kind holds is fixed by the kind.
    using Detail =
        std::variant<std::monostate, std::string, cd::ContextValuesError,
                     cd::clip::core::timeline::NegativeBodyLength, AssetReadError, cd::tree::TreeInsertError,
                     cd::tree::TreeMoveError, cd::tree::TreeRemoveFolderError, cd::ClipInsertError,
                     cd::clip::inputs::InputSettingError, IndexPastEnd, WrongKind, cd::InputPath, cd::Source,
                     cd::clip::mixer::ChannelSource, cd::AssetId, cd::ClipId, cd::FolderId,
                     cd::clip::core::notes::NoteId, cd::StepId, cd::ChannelId, cd::ModulatorId,
                     cd::ClipInputId, cd::InstanceId, cd::LaneId>;

    // Stops when `detail` is not what `kind` holds: the edits make refusals from their own values.
    EditError(EditErrorKind kind, Detail detail = {});

    EditErrorKind kind() const noexcept { return kind_; }
    const Detail& detail() const noexcept { return detail_; }

    // The user's text: "Clip not found: 0f8e…", "Failed to insert clip: Invalid insertion location".
    std::string message() const;

    // The wrapped error: the body length, the import's read error, or the tree or insertion error.
    using Cause =
        std::variant<cd::clip::core::timeline::NegativeBodyLength, AssetReadError, cd::tree::TreeInsertError,
                     cd::tree::TreeMoveError, cd::tree::TreeRemoveFolderError, cd::ClipInsertError>;
    std::optional<Cause> cause() const;

    friend bool operator==(const EditError&, const EditError&) = default;

private:
    EditErrorKind kind_;
    Detail detail_;
};

// "ClipNotFound { id: ClipId(…) }", "TreeMove(FolderIntoItself)", "MappingTypeMismatch".
void write_debug(cd::DebugWriter& writer, const EditError& error);

} // namespace backend::workspace::project::document
