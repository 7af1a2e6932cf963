#pragma once
// The edits through which a loaded document ever changes, what an applied one changed, the outcome of
// applying one, and the undo step that keeps the inverses. Every edit checks before it writes: a refused one
// leaves the document as it was and comes back whole, one that changes nothing reports so, and an applied one
// answers its change and the inverse built from the state it replaced. Plain values; state thread.

#include "backend/src/workspace/project/document/clip_edit.h"
#include "backend/src/workspace/project/document/edit_error.h"
#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/context/context_kind.h"
#include "corvane/src/document/document.h"
#include "corvane/src/document/tree/clip_tree_entry.h"
#include "corvane/src/document/uuid_id.h"
#include "corvane/src/document/value_kind.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace backend::workspace::project::document
{

namespace cd = corvane::document;

struct DocumentEdit
{
    struct SetName
    {
        std::string name;
        friend bool operator==(const SetName&, const SetName&) = default;
    };
    struct SetAuthors
    {
        std::vector<std::string> authors;
        friend bool operator==(const SetAuthors&, const SetAuthors&) = default;
    };
    struct SetDescription
    {
        std::string description;
        friend bool operator==(const SetDescription&, const SetDescription&) = default;
    };
    struct SetSampleRate
    {
        std::uint32_t sample_rate = 0;
        friend bool operator==(const SetSampleRate&, const SetSampleRate&) = default;
    };
    // Only a decimal tempo in 20..=999 is taken.
    struct SetContextValue
    {
        cd::clip::context::ContextKind context;
        cd::ScalarValue value;
        friend bool operator==(const SetContextValue&, const SetContextValue&) = default;
    };
    struct InsertAsset
    {
        cd::AssetId id;
        cd::asset::AssetEntry asset;
        friend bool operator==(const InsertAsset&, const InsertAsset&) = default;
    };
    struct RemoveAsset
    {
        cd::AssetId id;
        friend bool operator==(const RemoveAsset&, const RemoveAsset&) = default;
    };
    // A reload of the file: unchanged while the content hash is.
    struct ReplaceAsset
    {
        cd::AssetId id;
        cd::asset::AssetEntry asset;
        friend bool operator==(const ReplaceAsset&, const ReplaceAsset&) = default;
    };
    struct InsertClip
    {
        cd::ClipId id;
        // Held apart, so that every edit stays small; never null.
        std::unique_ptr<cd::clip::Clip> clip;
        cd::tree::TreeLocation location;
        // The clips compared, not the pointers.
        friend bool operator==(const InsertClip& a, const InsertClip& b);
    };
    // A tree entry for an id the clip map holds no clip for.
    struct PlaceClip
    {
        cd::ClipId id;
        cd::tree::TreeLocation location;
        friend bool operator==(const PlaceClip&, const PlaceClip&) = default;
    };
    // The tree entry and, when there is one, the clip.
    struct RemoveClip
    {
        cd::ClipId id;
        friend bool operator==(const RemoveClip&, const RemoveClip&) = default;
    };
    struct InsertFolder
    {
        cd::FolderId id;
        std::string name;
        cd::tree::TreeLocation location;
        friend bool operator==(const InsertFolder&, const InsertFolder&) = default;
    };
    // Only an empty folder is removed.
    struct RemoveFolder
    {
        cd::FolderId id;
        friend bool operator==(const RemoveFolder&, const RemoveFolder&) = default;
    };
    struct MoveEntry
    {
        cd::tree::ClipTreeEntry entry;
        // None: the top level.
        std::optional<cd::FolderId> parent;
        // None: after the last entry.
        std::optional<std::size_t> index;
        friend bool operator==(const MoveEntry&, const MoveEntry&) = default;
    };
    struct RenameFolder
    {
        cd::FolderId id;
        std::string name;
        friend bool operator==(const RenameFolder&, const RenameFolder&) = default;
    };
    struct Clip
    {
        cd::ClipId clip;
        ClipEdit edit;
        friend bool operator==(const Clip&, const Clip&) = default;
    };

    // In the order of the undo labels.
    using Value = std::variant<SetName, SetAuthors, SetDescription, SetSampleRate, SetContextValue,
                               InsertAsset, RemoveAsset, ReplaceAsset, InsertClip, PlaceClip, RemoveClip,
                               InsertFolder, RemoveFolder, MoveEntry, RenameFolder, Clip>;

    Value value;

    friend bool operator==(const DocumentEdit&, const DocumentEdit&) = default;
};

// What an applied edit changed; values are the new ones.
struct DocumentChange
{
    struct AssetInserted
    {
        cd::AssetId id;
        friend bool operator==(const AssetInserted&, const AssetInserted&) = default;
    };
    struct AssetRemoved
    {
        cd::AssetId id;
        friend bool operator==(const AssetRemoved&, const AssetRemoved&) = default;
    };
    // The project scans the asset's file again.
    struct AssetReplaced
    {
        cd::AssetId id;
        friend bool operator==(const AssetReplaced&, const AssetReplaced&) = default;
    };
    struct NameChanged
    {
        std::string name;
        friend bool operator==(const NameChanged&, const NameChanged&) = default;
    };
    struct AuthorsChanged
    {
        std::vector<std::string> authors;
        friend bool operator==(const AuthorsChanged&, const AuthorsChanged&) = default;
    };
    struct DescriptionChanged
    {
        std::string description;
        friend bool operator==(const DescriptionChanged&, const DescriptionChanged&) = default;
    };
    struct SampleRateChanged
    {
        std::uint32_t sample_rate = 0;
        friend bool operator==(const SampleRateChanged&, const SampleRateChanged&) = default;
    };
    struct ContextValueChanged
    {
        cd::ScalarValue value;
        friend bool operator==(const ContextValueChanged&, const ContextValueChanged&) = default;
    };
    struct ClipInserted
    {
        cd::ClipId id;
        cd::tree::TreePlace place;
        friend bool operator==(const ClipInserted&, const ClipInserted&) = default;
    };
    struct ClipRemoved
    {
        cd::ClipId id;
        friend bool operator==(const ClipRemoved&, const ClipRemoved&) = default;
    };
    struct ClipPlaced
    {
        cd::ClipId id;
        cd::tree::TreePlace place;
        friend bool operator==(const ClipPlaced&, const ClipPlaced&) = default;
    };
    struct FolderRemoved
    {
        cd::FolderId id;
        friend bool operator==(const FolderRemoved&, const FolderRemoved&) = default;
    };
    struct FolderInserted
    {
        std::string name;
        cd::FolderId id;
        cd::tree::TreePlace place;
        friend bool operator==(const FolderInserted&, const FolderInserted&) = default;
    };
    struct EntryMoved
    {
        cd::tree::ClipTreeEntry entry;
        std::optional<cd::FolderId> parent;
        std::size_t index = 0;
        friend bool operator==(const EntryMoved&, const EntryMoved&) = default;
    };
    struct FolderRenamed
    {
        cd::FolderId id;
        std::string name;
        friend bool operator==(const FolderRenamed&, const FolderRenamed&) = default;
    };
    struct Clip
    {
        cd::ClipId clip;
        ClipChange change;
        friend bool operator==(const Clip&, const Clip&) = default;
    };

    using Value =
        std::variant<AssetInserted, AssetRemoved, AssetReplaced, NameChanged, AuthorsChanged,
                     DescriptionChanged, SampleRateChanged, ContextValueChanged, ClipInserted, ClipRemoved,
                     ClipPlaced, FolderRemoved, FolderInserted, EntryMoved, FolderRenamed, Clip>;

    Value value;

    friend bool operator==(const DocumentChange&, const DocumentChange&) = default;
};

struct EditOutcome
{
    struct Applied
    {
        std::vector<DocumentChange> changes;
        DocumentEdit inverse;
        friend bool operator==(const Applied&, const Applied&) = default;
    };
    // Nothing to report and nothing to record.
    struct Unchanged
    {
        friend bool operator==(const Unchanged&, const Unchanged&) = default;
    };
    // The edit handed back whole and unapplied; the document is as it was.
    struct Refused
    {
        DocumentEdit edit;
        EditError error;
        friend bool operator==(const Refused&, const Refused&) = default;
    };

    std::variant<Applied, Unchanged, Refused> value;

    // A document-level edit changes one thing.
    static EditOutcome applied(DocumentChange change, DocumentEdit inverse);
    static EditOutcome unchanged() { return {Unchanged{}}; }
    static EditOutcome refused(DocumentEdit edit, EditError error);

    friend bool operator==(const EditOutcome&, const EditOutcome&) = default;
};

// One entry of a project's undo or redo stack: edits in the order they are to be applied (the reverse of
// the edits they undo), and the history id of the state the entry produces, handed out when the entry was
// first recorded and kept while it moves between the stacks.
struct UndoStep
{
    std::string label;
    std::vector<DocumentEdit> edits;
    std::uint64_t id = 0;

    friend bool operator==(const UndoStep&, const UndoStep&) = default;
};

// Applies one edit: a planned one, one of an undo or redo step, or the undoing of part of a group. Reads no
// settings and starts nothing.
EditOutcome apply_document_entry(cd::Document& document, DocumentEdit edit);

// The outcome of a move the tree has made, from the entry's place before it and after it: unchanged when the
// two are one place. The tree moves only placed entries, so a missing place before is a broken invariant.
EditOutcome moved_entry_outcome(const cd::tree::ClipTreeEntry& entry,
                                const std::optional<cd::tree::TreePlace>& before,
                                const cd::tree::TreePlace& after);

} // namespace backend::workspace::project::document
