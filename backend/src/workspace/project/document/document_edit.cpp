// The document-level edits, each checking before it writes, and the hand-over of clip edits.

#include "backend/src/workspace/project/document/document_edit.h"

#include "backend/src/workspace/project/document/messages.h"
#include "base/src/stop.h"

#include <cmath>
#include <utility>

namespace backend::workspace::project::document
{

namespace
{

using cd::tree::ClipTreeEntry;
using cd::tree::TreeLocation;
using cd::tree::TreePlace;
using K = EditErrorKind;

// Wraps the edit back into a DocumentEdit so that the caller gets it back whole. The detail must
// be the alternative that the error kind expects, or the EditError constructor's check fails.
// Callers that move the edit in must not read the detail from it in the same call, as arguments
// are evaluated in no fixed order.
template <class Kind> EditOutcome edit_refused(Kind edit, EditErrorKind error, EditError::Detail detail = {})
{
    return EditOutcome::refused(DocumentEdit{std::move(edit)}, EditError(error, std::move(detail)));
}

// Turns the place an entry had into the location an inverse asks for, with parent and index both
// explicit, so that undoing aims at the same position and not at the end.
TreeLocation location_of(const TreePlace& place)
{
    return TreeLocation{place.parent, place.index};
}

// A header value of the document: stored when it differs, the old one kept for the inverse.
template <class Value, class Change, class Edit> EditOutcome set_header_value(Value& held, Value value)
{
    if (held == value)
        return EditOutcome::unchanged();
    // The exchange copies the new value into the document, which leaves this copy free to be moved
    // into the change below.
    Value before = std::exchange(held, value);
    return EditOutcome::applied(DocumentChange{Change{std::move(value)}},
                                DocumentEdit{Edit{std::move(before)}});
}

// Answers why a context value cannot be set, or none when it can. The kind is tested first: an
// integer 120 is refused as the wrong kind and not converted, while a decimal goes on to the range
// test.
std::optional<cd::ContextValuesError> tempo_refusal(cd::clip::context::ContextKind context,
                                                    const cd::ScalarValue& value)
{
    const float* bpm = value.as_decimal();
    if (bpm == nullptr)
        return cd::ContextValuesError{
            cd::ContextValuesError::WrongKind{context, cd::ValueKind::decimal, value.kind()}};
    return cd::tempo_out_of_range(context, *bpm);
}

EditOutcome apply_entry(cd::Document& document, DocumentEdit::SetName edit)
{
    return set_header_value<std::string, DocumentChange::NameChanged, DocumentEdit::SetName>(
        document.name, std::move(edit.name));
}

EditOutcome apply_entry(cd::Document& document, DocumentEdit::SetAuthors edit)
{
    return set_header_value<std::vector<std::string>, DocumentChange::AuthorsChanged,
                            DocumentEdit::SetAuthors>(document.authors, std::move(edit.authors));
}

EditOutcome apply_entry(cd::Document& document, DocumentEdit::SetDescription edit)
{
    return set_header_value<std::string, DocumentChange::DescriptionChanged, DocumentEdit::SetDescription>(
        document.description, std::move(edit.description));
}

EditOutcome apply_entry(cd::Document& document, DocumentEdit::SetSampleRate edit)
{
    return set_header_value<std::uint32_t, DocumentChange::SampleRateChanged, DocumentEdit::SetSampleRate>(
        document.sample_rate, edit.sample_rate);
}

EditOutcome apply_entry(cd::Document& document, DocumentEdit::SetContextValue edit)
{
    // The refusal already owns its data when the edit is moved, so moving both in one call is
    // sound.
    if (std::optional<cd::ContextValuesError> refusal = tempo_refusal(edit.context, edit.value))
        return edit_refused(std::move(edit), K::context_value, std::move(*refusal));
    auto held = document.context_values.find(edit.context);
    // A context absent from the map is a broken invariant of the document and not a user error,
    // hence a check instead of a refusal.
    base::check(held != document.context_values.end(), messages::every_context_held);
    // Compared before writing, so that an equal value keeps its old bits.
    if (held->second == edit.value)
        return EditOutcome::unchanged();
    cd::ScalarValue before = std::exchange(held->second, edit.value);
    return EditOutcome::applied(DocumentChange{DocumentChange::ContextValueChanged{edit.value}},
                                DocumentEdit{DocumentEdit::SetContextValue{edit.context, before}});
}

EditOutcome apply_entry(cd::Document& document, DocumentEdit::InsertAsset edit)
{
    // Tested before the insertion, so that an asset already held under this id is not touched.
    if (document.assets.get(edit.id) != nullptr)
    {
        // Copied first because the edit is moved in the same call that needs the id.
        const cd::AssetId id = edit.id;
        return edit_refused(std::move(edit), K::asset_already_exists, id);
    }
    document.assets.insert(edit.id, std::move(edit.asset));
    return EditOutcome::applied(DocumentChange{DocumentChange::AssetInserted{edit.id}},
                                DocumentEdit{DocumentEdit::RemoveAsset{edit.id}});
}

EditOutcome apply_entry(cd::Document& document, DocumentEdit::RemoveAsset edit)
{
    // The removal is its own check: it answers none when there was nothing to remove, so the
    // document is unchanged on refusal. Otherwise the removed entry goes whole into the inverse.
    std::optional<cd::asset::AssetEntry> removed = document.assets.remove(edit.id);
    if (!removed)
        return edit_refused(edit, K::asset_not_found, edit.id);
    return EditOutcome::applied(DocumentChange{DocumentChange::AssetRemoved{edit.id}},
                                DocumentEdit{DocumentEdit::InsertAsset{edit.id, std::move(*removed)}});
}

EditOutcome apply_entry(cd::Document& document, DocumentEdit::ReplaceAsset edit)
{
    // This points into the registry, so it must not be used after the removal further down.
    const cd::asset::AssetEntry* held = document.assets.get(edit.id);
    if (held == nullptr)
    {
        const cd::AssetId id = edit.id;
        return edit_refused(std::move(edit), K::asset_not_found, id);
    }
    // The same file again: its other fields (the import time) are not worth an undo step.
    if (held->content_hash == edit.asset.content_hash)
        return EditOutcome::unchanged();
    // Taken out instead of overwritten, so that the old entry can move into the inverse. It is
    // present because the lookup above found it. The inverse is again a ReplaceAsset, and as the
    // two hashes differ it does not end as unchanged.
    std::optional<cd::asset::AssetEntry> before = document.assets.remove(edit.id);
    document.assets.insert(edit.id, std::move(edit.asset));
    return EditOutcome::applied(DocumentChange{DocumentChange::AssetReplaced{edit.id}},
                                DocumentEdit{DocumentEdit::ReplaceAsset{edit.id, std::move(*before)}});
}

EditOutcome apply_entry(cd::Document& document, DocumentEdit::InsertClip edit)
{
    base::check(edit.clip != nullptr, messages::inserted_clip_held);
    // This moves the clip's contents, not the pointer. The edit keeps its allocated Clip, so a
    // refusal can assign the contents back into it and return an edit that still holds a clip.
    auto placed = document.place_clip(edit.id, edit.location, std::move(*edit.clip));
    if (!placed)
    {
        // The model hands the clip back on a refusal, and so does the edit.
        cd::ClipPlaceError refusal = std::move(placed).error();
        *edit.clip = std::move(refusal.clip);
        return edit_refused(std::move(edit), K::clip_insertion, std::move(refusal.error));
    }
    return EditOutcome::applied(DocumentChange{DocumentChange::ClipInserted{edit.id, *placed}},
                                DocumentEdit{DocumentEdit::RemoveClip{edit.id}});
}

EditOutcome apply_entry(cd::Document& document, DocumentEdit::PlaceClip edit)
{
    // Adds the tree entry without a clip. Refusals share the kind and detail of InsertClip, and
    // the inverse is the same RemoveClip, which finds no clip in the map and so answers a
    // PlaceClip again.
    auto placed = document.place_clip_entry(edit.id, edit.location);
    if (!placed)
        return edit_refused(edit, K::clip_insertion, placed.error());
    return EditOutcome::applied(DocumentChange{DocumentChange::ClipPlaced{edit.id, *placed}},
                                DocumentEdit{DocumentEdit::RemoveClip{edit.id}});
}

EditOutcome apply_entry(cd::Document& document, DocumentEdit::RemoveClip edit)
{
    // Located before the removal, because the inverse needs the parent and index that the tree
    // then forgets.
    std::optional<TreePlace> place = document.clip_tree.locate(ClipTreeEntry::clip(edit.id));
    // Two refusals are told apart here: a clip that is in the map but not in the tree is not
    // placed, while an id known to neither is not found. An id in the tree alone passes and is
    // removed as a bare placement.
    if (!place)
        return edit_refused(edit, document.clips.contains(edit.id) ? K::clip_not_placed : K::clip_not_found,
                            edit.id);
    document.clip_tree.remove_entry(edit.id);
    DocumentChange change{DocumentChange::ClipRemoved{edit.id}};
    // The inverse brings back what was there: the clip and its place, or the bare placement.
    auto record = document.clips.extract(edit.id);
    // Extracting a key that is not in the map gives an empty node, which marks a placement without
    // a clip.
    if (record.empty())
        return EditOutcome::applied(std::move(change),
                                    DocumentEdit{DocumentEdit::PlaceClip{edit.id, location_of(*place)}});
    return EditOutcome::applied(
        std::move(change),
        DocumentEdit{DocumentEdit::InsertClip{
            edit.id, std::make_unique<cd::clip::Clip>(std::move(record.mapped())), location_of(*place)}});
}

EditOutcome apply_entry(cd::Document& document, DocumentEdit::InsertFolder edit)
{
    // The name is passed without a move, since the edit must still hold it for a refusal and for
    // the change reported on success.
    auto placed = document.clip_tree.insert_folder(edit.name, edit.id, edit.location);
    if (!placed)
        return edit_refused(std::move(edit), K::tree_insertion, placed.error());
    return EditOutcome::applied(DocumentChange{DocumentChange::FolderInserted{edit.name, edit.id, *placed}},
                                DocumentEdit{DocumentEdit::RemoveFolder{edit.id}});
}

EditOutcome apply_entry(cd::Document& document, DocumentEdit::RemoveFolder edit)
{
    // The tree answers the folder's name and place along with the removal, which is all the
    // inverse needs beside the id.
    auto removed = document.clip_tree.remove_folder(edit.id);
    if (!removed)
        return edit_refused(edit, K::remove_folder, removed.error());
    return EditOutcome::applied(DocumentChange{DocumentChange::FolderRemoved{edit.id}},
                                DocumentEdit{DocumentEdit::InsertFolder{edit.id, std::move(removed->name),
                                                                        location_of(removed->place)}});
}

EditOutcome apply_entry(cd::Document& document, DocumentEdit::MoveEntry edit)
{
    // Read before the move, since afterwards the old place is gone. For an entry without a place
    // this is none, and the move is then expected to refuse before the value is used.
    std::optional<TreePlace> before = document.clip_tree.locate(edit.entry);
    auto moved = document.clip_tree.move_entry(edit.entry, edit.parent, edit.index);
    if (!moved)
        return edit_refused(edit, K::tree_move, moved.error());
    return moved_entry_outcome(edit.entry, before, *moved);
}

EditOutcome apply_entry(cd::Document& document, DocumentEdit::RenameFolder edit)
{
    const std::string name = edit.name;
    // The rename itself answers the old name, or none for an unknown folder, so it runs before the
    // comparison. Writing an equal name leaves the folder as it was, which is why unchanged may
    // still be answered below.
    std::optional<std::string> before = document.clip_tree.rename_folder(edit.id, edit.name);
    if (!before)
    {
        const cd::FolderId id = edit.id;
        return edit_refused(std::move(edit), K::folder_not_found, id);
    }
    if (*before == name)
        return EditOutcome::unchanged();
    return EditOutcome::applied(DocumentChange{DocumentChange::FolderRenamed{edit.id, name}},
                                DocumentEdit{DocumentEdit::RenameFolder{edit.id, std::move(*before)}});
}

EditOutcome apply_entry(cd::Document& document, DocumentEdit::Clip edit)
{
    // A missing clip is refused at this level, so ClipEdit::apply is called just for a clip the
    // document holds.
    if (!document.clips.contains(edit.clip))
    {
        const cd::ClipId id = edit.clip;
        return edit_refused(std::move(edit), K::clip_not_found, id);
    }
    // Only the inner edit is moved away; the clip id stays readable and is wrapped around whatever
    // comes back. The change, the inverse and a refused edit thus all name the clip again.
    ClipEditOutcome outcome = ClipEdit::apply(document, edit.clip, std::move(edit.edit));
    if (auto* applied = std::get_if<ClipEditOutcome::Applied>(&outcome.value))
        return EditOutcome::applied(
            DocumentChange{DocumentChange::Clip{edit.clip, std::move(applied->change)}},
            DocumentEdit{DocumentEdit::Clip{edit.clip, std::move(applied->inverse)}});
    if (auto* refused = std::get_if<ClipEditOutcome::Refused>(&outcome.value))
        return EditOutcome::refused(DocumentEdit{DocumentEdit::Clip{edit.clip, std::move(refused->edit)}},
                                    std::move(refused->error));
    // Neither applied nor refused: nothing is to be recorded.
    return EditOutcome::unchanged();
}

} // namespace

bool operator==(const DocumentEdit::InsertClip& a, const DocumentEdit::InsertClip& b)
{
    // If either pointer is null the pointers are compared, so two nulls are equal and a null
    // differs from a clip. Both are dereferenced only when neither is null.
    const bool same_clip = a.clip == nullptr || b.clip == nullptr ? a.clip == b.clip : *a.clip == *b.clip;
    return a.id == b.id && same_clip && a.location == b.location;
}

EditOutcome EditOutcome::applied(DocumentChange change, DocumentEdit inverse)
{
    std::vector<DocumentChange> changes;
    // Pushed instead of given in an initializer list, whose elements are const and would be
    // copied.
    changes.push_back(std::move(change));
    return {Applied{std::move(changes), std::move(inverse)}};
}

EditOutcome EditOutcome::refused(DocumentEdit edit, EditError error)
{
    return {Refused{std::move(edit), std::move(error)}};
}

EditOutcome apply_document_entry(cd::Document& document, DocumentEdit edit)
{
    // The overload is picked by the alternative the edit holds, so a new alternative without its
    // own apply_entry fails to compile. The alternative is moved out, and the edit is spent unless
    // the outcome hands it back.
    return std::visit([&document](auto& kind) { return apply_entry(document, std::move(kind)); }, edit.value);
}

EditOutcome moved_entry_outcome(const ClipTreeEntry& entry, const std::optional<TreePlace>& before,
                                const TreePlace& after)
{
    // Must come before the comparison, which dereferences the old place.
    base::check(before.has_value(), messages::moved_entry_had_place);
    // Compares where the entry really ended, not what was asked. If the last of three entries, at
    // index 2, is moved to the end and the tree answers index 2 under the same parent, nothing has
    // changed and no undo step arises.
    if (*before == after)
        return EditOutcome::unchanged();
    return EditOutcome::applied(DocumentChange{DocumentChange::EntryMoved{entry, after.parent, after.index}},
                                DocumentEdit{DocumentEdit::MoveEntry{entry, before->parent, before->index}});
}

} // namespace backend::workspace::project::document
