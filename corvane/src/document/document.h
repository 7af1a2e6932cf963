#pragma once
// The in-memory project: its header values, every clip by id, the folder tree placing them and the registry
// of imported files. One per open project; control thread only, no locks.

#include "base/src/result.h"
#include "base/src/uuid.h"
#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/context/context.h"
#include "corvane/src/document/tree/clip_tree.h"
#include "corvane/src/document/uuid_id.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace corvane::document::asset_scans
{
class AssetScans;
}
namespace corvane::document::storage
{
struct DocumentLoadError;
}
namespace corvane::document::storage::records
{
struct StoredDocument;
struct StoredDocumentV14;
} // namespace corvane::document::storage::records

namespace corvane::document
{

struct Diagnostic;

// Why a clip was not inserted; the document is as it was.
struct ClipInsertError
{
    struct IdAlreadyTaken
    {
        friend bool operator==(const IdAlreadyTaken&, const IdAlreadyTaken&) = default;
    };
    // The tree refused the location.
    struct LocationError
    {
        tree::TreeInsertError error;
        friend bool operator==(const LocationError&, const LocationError&) = default;
    };

    std::variant<IdAlreadyTaken, LocationError> value;

    // "Clip ID already taken", "Invalid insertion location" (the tree's error is not shown).
    std::string_view message() const noexcept;
    // The tree's refusal a LocationError wraps; none for IdAlreadyTaken.
    std::optional<tree::TreeInsertError> cause() const noexcept;

    friend bool operator==(const ClipInsertError&, const ClipInsertError&) = default;
};

// A refused placement hands the clip back unchanged, so that an undo or redo entry keeps it.
// "IdAlreadyTaken", "LocationError(ClipAlreadyPlaced)".
void write_debug(DebugWriter& writer, const ClipInsertError& error);

struct ClipPlaceError
{
    ClipInsertError error;
    clip::Clip clip;
};

// Invariants: the tree places each clip at most once, and the edits add a clip and its tree entry together;
// the context values hold exactly the tempo, a decimal in [20, 999]. A tree entry naming a clip that `clips`
// lacks is left for the validation to report.
struct Document
{
    base::Uuid id;
    std::string name;
    std::vector<std::string> authors;
    std::string description;
    // Hertz.
    std::uint32_t sample_rate = 0;
    clip::context::ContextValues context_values;
    std::unordered_map<ClipId, clip::Clip> clips;
    tree::ClipTree clip_tree;
    asset::AssetRegistry assets;

    // An empty document with a fresh id and no context values yet.
    static Document new_with_fresh_id(std::uint32_t sample_rate);
    // A read project of any stored version brought to the current one and made live: refused where it breaks
    // a rule the model cannot repair; what the model must not hold dropped and texts trimmed, each logged
    // (document_tidy.cpp). Callers include storage/errors.h and storage/records/document.h.
    static base::Result<Document, storage::DocumentLoadError>
    tidy_after_read(storage::records::StoredDocument stored);

    const clip::Clip* clip(const ClipId& id) const noexcept;
    clip::Clip* clip(const ClipId& id) noexcept;

    // Add a clip and its tree entry at `location`. The id is checked before the location; a refusal changes
    // nothing, and `insert_clip` drops the clip.
    base::Result<void, ClipInsertError> insert_clip(const ClipId& id, const tree::TreeLocation& location,
                                                    clip::Clip clip);
    base::Result<tree::TreePlace, ClipPlaceError>
    place_clip(const ClipId& id, const tree::TreeLocation& location, clip::Clip clip);
    // Places only the tree entry, refusing an id that `clips` holds; `clips` is not touched.
    base::Result<tree::TreePlace, ClipInsertError> place_clip_entry(const ClipId& id,
                                                                    const tree::TreeLocation& location);

    // Every fault that keeps a clip from playing or that the user should see, sorted by where it points
    // (validation/validate.cpp); with `scans`, also the asset files that failed their scan. Changes nothing
    // and never fails. Callers include diagnostic.h.
    std::vector<Diagnostic> validate(const asset_scans::AssetScans* scans) const;

    // The current stored form for the writer, every map ordered by key so that the same document always gives
    // the same files (document_collect.cpp). Copies everything, changes nothing and never fails.
    storage::records::StoredDocumentV14 collect_for_save() const;

    // Out of line: comparing the clips and the tree is costly to compile in every user.
    friend bool operator==(const Document&, const Document&);
};

} // namespace corvane::document
