// Document-level edits on the fixture document: each kind applied, inverted to the same saved form and
// applied again; the held values answered as unchanged; every refusal with its text whole, the edit handed
// back and nothing written; removals undone to their exact places.

#include "backend/src/workspace/project/document/document_edit.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace workspace_project_document_document_edit_test
{

using namespace backend::workspace::project::document;
using namespace document_edit_fixture;
using cd::ScalarValue;
using cd::clip::context::ContextKind;
using cd::tree::ClipTreeEntry;
using cd::tree::TreeLocation;
using cd::tree::TreePlace;

// The fixture document uses none of these ids. Insertion rows add entries under the first three,
// and refusal rows use the same ids as ones that can't be found. Adding one of them to the fixture
// would break both tables.
const cd::ClipId new_clip = ids::id<cd::ClipId>(0x91);
const cd::FolderId new_folder = ids::id<cd::FolderId>(0x92);
const cd::AssetId new_asset = ids::id<cd::AssetId>(0x93);
const cd::FolderId missing_folder = ids::id<cd::FolderId>(0x94);

// Stands in for a second import of a file: the entry is taken by value, so the source keeps its
// hash and time. The hash is hash_byte repeated 32 times. The kick asset's own hash is 0x01
// repeated, so 0x07 gives different content and 0x01 the same content with a later import time.
cd::asset::AssetEntry reloaded(cd::asset::AssetEntry entry, std::uint8_t hash_byte)
{
    std::array<std::uint8_t, 32> hash{};
    hash.fill(hash_byte);
    entry.content_hash = cd::asset::ContentHash(hash);
    entry.imported_at += std::chrono::hours(1);
    return entry;
}

cd::asset::AssetEntry held_asset(const cd::AssetId& id)
{
    // Returns a copy because the document is a temporary that is gone after this statement. The id
    // must be one of the fixture's assets, as the lookup is dereferenced unchecked.
    return *edit_document().assets.get(id);
}

// Makes a separate clip on each call, because an insertion edit takes over the clip it is given.
std::unique_ptr<cd::clip::Clip> a_new_clip()
{
    return std::make_unique<cd::clip::Clip>(
        cd::clip::Clip::create("Fresh", cd::clip::core::AnyClipCore(cd::clip::core::stack::StackCore{})));
}

// A name sets the clip's name and nullopt clears it. The applied table passes nullopt, and the
// held table passes "Lead", the name the clip already has.
DocumentEdit rename_lead(std::optional<std::string> name)
{
    return DocumentEdit{DocumentEdit::Clip{ids::lead, ClipEdit{ClipEdit::Rename{std::move(name)}}}};
}

// Comparing with this list checks the number of changes as well as the content: an extra change
// beside the expected one fails the test.
std::vector<DocumentChange> only(DocumentChange change)
{
    std::vector<DocumentChange> changes;
    changes.push_back(std::move(change));
    return changes;
}

// Gives null for a refused or unchanged outcome. The pointer leads into the outcome, so it is
// valid just as long as that outcome lives.
const EditOutcome::Applied* applied_of(const EditOutcome& outcome)
{
    return std::get_if<EditOutcome::Applied>(&outcome.value);
}

struct AppliedRow
{
    const char* name;
    // A function and not a stored edit, because applying an edit consumes it and the test applies
    // the row's edit twice.
    std::function<DocumentEdit()> edit;
    // The one change expected from the edit, both on the first application and on the one after
    // the undo.
    DocumentChange change;
};

// The expected places follow from the fixture's tree. The top level has three entries: the Drums
// folder, the lead clip and the Sketches folder, which is last. Drums holds the Kicks folder at 0
// and the Layers clip at 1, and Kicks holds the kick clip. A change to that tree shifts the
// indices here and in the tables below.
std::vector<AppliedRow> applied_rows()
{
    using C = DocumentChange;
    using E = DocumentEdit;
    return {
        {"SetName", [] { return E{E::SetName{"Day Drive"}}; }, {C::NameChanged{"Day Drive"}}},
        {"SetAuthors",
         [] {
             // The same two authors as the fixture's, in the other order, so order alone counts as
             // a change.
             return E{E::SetAuthors{{"Bo", "Ann"}}};
         },
         {C::AuthorsChanged{{"Bo", "Ann"}}}},
        {"SetDescription", [] { return E{E::SetDescription{""}}; }, {C::DescriptionChanged{""}}},
        {"SetSampleRate", [] { return E{E::SetSampleRate{44100}}; }, {C::SampleRateChanged{44100}}},
        {"SetContextValueLowest",
         [] {
             // Both ends of the tempo range are accepted: 20 here and 999 in the next row. The
             // refusal table tries the nearest floats outside them.
             return E{E::SetContextValue{ContextKind::tempo, ScalarValue::decimal(20.0f)}};
         },
         {C::ContextValueChanged{ScalarValue::decimal(20.0f)}}},
        {"SetContextValueHighest",
         [] {
             return E{E::SetContextValue{ContextKind::tempo, ScalarValue::decimal(999.0f)}};
         },
         {C::ContextValueChanged{ScalarValue::decimal(999.0f)}}},
        {"InsertAsset",
         [] {
             // The content comes from the kick asset, but the id is new, and it is the id that
             // decides whether an asset already exists.
             return E{E::InsertAsset{new_asset, reloaded(held_asset(ids::kick_asset), 0x07)}};
         },
         {C::AssetInserted{new_asset}}},
        {"RemoveAsset",
         [] { return E{E::RemoveAsset{ids::snare_asset}}; },
         {C::AssetRemoved{ids::snare_asset}}},
        {"ReplaceAsset",
         [] {
             // The hash byte must differ from the held 0x01, or the replacement would be answered
             // as unchanged.
             return E{E::ReplaceAsset{ids::kick_asset, reloaded(held_asset(ids::kick_asset), 0x07)}};
         },
         {C::AssetReplaced{ids::kick_asset}}},
        {"InsertClip",
         [] {
             return E{E::InsertClip{new_clip, a_new_clip(), TreeLocation{ids::kicks, 0}}};
         },
         {C::ClipInserted{new_clip, TreePlace{ids::kicks, 0}}}},
        {"PlaceClip",
         [] {
             // Places an id in the tree that has no clip in the document. That is a legal state,
             // and it has its own undo test below.
             return E{E::PlaceClip{new_clip, TreeLocation{std::nullopt, 1}}};
         },
         {C::ClipPlaced{new_clip, TreePlace{std::nullopt, 1}}}},
        {"RemoveClip", [] { return E{E::RemoveClip{ids::layers}}; }, {C::ClipRemoved{ids::layers}}},
        {"InsertFolder",
         [] {
             // Without an index the folder goes last. Drums holds two entries, so the change
             // reports the resolved index 2 and not the missing one.
             return E{E::InsertFolder{new_folder, "Toms", TreeLocation{ids::drums, std::nullopt}}};
         },
         {C::FolderInserted{"Toms", new_folder, TreePlace{ids::drums, 2}}}},
        {"RemoveFolder", [] { return E{E::RemoveFolder{ids::sketches}}; }, {C::FolderRemoved{ids::sketches}}},
        {"MoveEntry",
         [] {
             return E{E::MoveEntry{ClipTreeEntry::clip(ids::lead), ids::drums, 0}};
         },
         {C::EntryMoved{ClipTreeEntry::clip(ids::lead), ids::drums, 0}}},
        {"MoveFolderToTheEnd",
         [] {
             // No folder and no index means the end of the top level. With Drums taken out two
             // entries remain, so it lands at index 2, counted after the removal.
             return E{E::MoveEntry{ClipTreeEntry::folder(ids::drums), std::nullopt, std::nullopt}};
         },
         {C::EntryMoved{ClipTreeEntry::folder(ids::drums), std::nullopt, 2}}},
        {"RenameFolder",
         [] {
             return E{E::RenameFolder{ids::drums, "Beats"}};
         },
         {C::FolderRenamed{ids::drums, "Beats"}}},
        {"Clip",
         [] { return rename_lead(std::nullopt); },
         {C::Clip{ids::lead, ClipChange{ClipChange::NameChanged{std::nullopt}}}}},
    };
}

// Takes each row through apply, undo and apply again on one document. The last step shows that the
// undo left nothing behind that alters a later application: the change and the saved text must
// both come out as they did the first time.
TEST(ApplyDocumentEntry, AppliesEachKindAndItsInverseRestoresTheSavedForm)
{
    for (const AppliedRow& row : applied_rows())
    {
        SCOPED_TRACE(row.name);
        cd::Document document = edit_document();
        const std::string before = stored_text(document);

        EditOutcome outcome = apply_document_entry(document, row.edit());
        const EditOutcome::Applied* applied = applied_of(outcome);
        // An assertion ends the whole test and not just this row, so the rows after a failing one
        // don't run. It has to stop here because the next line reads through the pointer.
        ASSERT_NE(applied, nullptr);
        EXPECT_EQ(applied->changes, only(row.change));
        const std::string after = stored_text(document);
        // Without this check, an edit that reported a change but wrote nothing would pass the undo
        // comparison below.
        EXPECT_NE(after, before);

        // The inverse is moved out through outcome.value because applied points to a const value,
        // and moving from that would not be a real move.
        EditOutcome undone =
            apply_document_entry(document, std::move(std::get<EditOutcome::Applied>(outcome.value).inverse));
        ASSERT_NE(applied_of(undone), nullptr);
        EXPECT_EQ(stored_text(document), before);
        // Compares the documents themselves as well as their saved text.
        EXPECT_TRUE(document == edit_document());

        EditOutcome again = apply_document_entry(document, row.edit());
        ASSERT_NE(applied_of(again), nullptr);
        EXPECT_EQ(applied_of(again)->changes, only(row.change));
        EXPECT_EQ(stored_text(document), after);
    }
}

// Follows one name through two steps. The document starts as "Night Drive"; setting "Day Drive"
// yields an inverse that sets "Night Drive", and applying that yields an inverse that sets "Day
// Drive" again. This is what lets an undo be redone.
TEST(ApplyDocumentEntry, TheInverseOfAnInverseIsTheEdit)
{
    cd::Document document = edit_document();
    EditOutcome renamed = apply_document_entry(document, DocumentEdit{DocumentEdit::SetName{"Day Drive"}});
    ASSERT_NE(applied_of(renamed), nullptr);
    EXPECT_EQ(applied_of(renamed)->inverse, (DocumentEdit{DocumentEdit::SetName{"Night Drive"}}));
    EditOutcome undone =
        apply_document_entry(document, std::move(std::get<EditOutcome::Applied>(renamed.value).inverse));
    ASSERT_NE(applied_of(undone), nullptr);
    EXPECT_EQ(applied_of(undone)->inverse, (DocumentEdit{DocumentEdit::SetName{"Day Drive"}}));
}

// Needs no expected change, because the right answer is the same for all rows: unchanged.
struct HeldRow
{
    const char* name;
    std::function<DocumentEdit()> edit;
};

TEST(ApplyDocumentEntry, TheHeldValueChangesNothing)
{
    using E = DocumentEdit;
    const HeldRow rows[] = {
        {"SetName", [] { return E{E::SetName{"Night Drive"}}; }},
        {"SetAuthors",
         [] {
             return E{E::SetAuthors{{"Ann", "Bo"}}};
         }},
        {"SetDescription", [] { return E{E::SetDescription{"A sketch"}}; }},
        {"SetSampleRate", [] { return E{E::SetSampleRate{48000}}; }},
        {"SetContextValue",
         [] {
             return E{E::SetContextValue{ContextKind::tempo, ScalarValue::decimal(120.0f)}};
         }},
        // A reload of the same content, whatever else differs.
        {"ReplaceAssetSameHash",
         []
         {
             // The byte 0x01 rebuilds the hash the kick asset already has, while the import time
             // is an hour later and the file name differs. The hash alone decides, so neither of
             // those is written.
             cd::asset::AssetEntry entry = reloaded(held_asset(ids::kick_asset), 0x01);
             entry.original_filename = "renamed.wav";
             return E{E::ReplaceAsset{ids::kick_asset, entry}};
         }},
        {"MoveEntryToItsPlace",
         [] {
             // Layers already stands at index 1 of Drums, so naming that place moves nothing.
             return E{E::MoveEntry{ClipTreeEntry::clip(ids::layers), ids::drums, 1}};
         }},
        {"MoveEntryToTheEndItHolds",
         [] {
             // Sketches is the last top-level entry, so the open index resolves to the place it
             // already has. The index must be resolved before it is compared with the held place.
             return E{E::MoveEntry{ClipTreeEntry::folder(ids::sketches), std::nullopt, std::nullopt}};
         }},
        {"RenameFolder",
         [] {
             return E{E::RenameFolder{ids::kicks, "Kicks"}};
         }},
        {"Clip", [] { return rename_lead("Lead"); }},
    };
    for (const HeldRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        cd::Document document = edit_document();
        const std::string before = stored_text(document);
        // Compares the whole outcome, so an applied outcome with an empty list of changes would
        // fail too.
        EXPECT_EQ(apply_document_entry(document, row.edit()), EditOutcome::unchanged());
        EXPECT_EQ(stored_text(document), before);
        EXPECT_TRUE(document == edit_document());
    }
}

struct RefusedRow
{
    const char* name;
    std::function<DocumentEdit()> edit;
    // The complete message, compared for equality and not searched for a part.
    std::string text;
};

std::vector<RefusedRow> refused_rows()
{
    using E = DocumentEdit;
    const std::string clip_text = ids::layers.to_string();
    // The rows capture this helper by copy, as they run after this function has returned. The two
    // range rows use the floats next to the limits: one step below 20 prints as 19.999998 and one
    // step above 999 as 999.00006, so even the smallest step outside is refused.
    const auto tempo = [](ScalarValue value) { return E{E::SetContextValue{ContextKind::tempo, value}}; };
    return {
        {"TempoOfAnotherKind", [=] { return tempo(ScalarValue::integer(120)); },
         "Tempo takes a Decimal value, not a Integer one"},
        {"TempoJustBelow", [=] { return tempo(ScalarValue::decimal(std::nextafter(20.0f, 0.0f))); },
         "Tempo 19.999998 is outside 20\u2013999"},
        {"TempoJustAbove", [=] { return tempo(ScalarValue::decimal(std::nextafter(999.0f, 1000.0f))); },
         "Tempo 999.00006 is outside 20\u2013999"},
        {"DuplicateAsset",
         [] {
             // The id is taken by the snare while the content is the kick's, so the refusal rests
             // on the id and not on the hash.
             return E{E::InsertAsset{ids::snare_asset, held_asset(ids::kick_asset)}};
         },
         "Asset already exists: " + ids::snare_asset.to_string()},
        {"RemoveMissingAsset", [] { return E{E::RemoveAsset{new_asset}}; },
         "Asset not found: " + new_asset.to_string()},
        {"ReplaceMissingAsset",
         [] {
             return E{E::ReplaceAsset{new_asset, held_asset(ids::kick_asset)}};
         },
         "Asset not found: " + new_asset.to_string()},
        {"ClipIntoMissingFolder",
         [] {
             return E{E::InsertClip{new_clip, a_new_clip(), TreeLocation{missing_folder, 0}}};
         },
         "Failed to insert clip: Invalid insertion location"},
        {"ClipPastTheEnd",
         [] {
             // Kicks holds one entry, so 0 and 1 are valid insertion indices and 2 is the first
             // one past the end.
             return E{E::InsertClip{new_clip, a_new_clip(), TreeLocation{ids::kicks, 2}}};
         },
         "Failed to insert clip: Invalid insertion location"},
        {"ClipUnderATakenId",
         [] {
             // The empty location is valid, so the taken id is the sole reason for the refusal.
             return E{E::InsertClip{ids::lead, a_new_clip(), TreeLocation{}}};
         },
         "Failed to insert clip: Clip ID already taken"},
        {"PlacementOfAClip",
         [] {
             // The kick clip exists and has its place, so placing its id again gets the same
             // refusal as inserting a clip under it.
             return E{E::PlaceClip{ids::kick, TreeLocation{}}};
         },
         "Failed to insert clip: Clip ID already taken"},
        {"PlacementTwice",
         [] {
             // The id is free and the folder is what can't be found, so the location text comes
             // back and not the one about a taken id.
             return E{E::PlaceClip{new_clip, TreeLocation{missing_folder, std::nullopt}}};
         },
         "Failed to insert clip: Invalid insertion location"},
        {"RemoveMissingClip", [] { return E{E::RemoveClip{new_clip}}; },
         "Clip not found: " + new_clip.to_string()},
        {"FolderIntoMissingFolder",
         [] {
             // The same mistake as with a clip, but folders report the tree's own reason, so the
             // text names the parent folder.
             return E{E::InsertFolder{new_folder, "Toms", TreeLocation{missing_folder, 0}}};
         },
         "Failed to insert into the clip tree: Parent folder not found"},
        {"FolderUnderATakenId",
         [] {
             return E{E::InsertFolder{ids::sketches, "Toms", TreeLocation{}}};
         },
         "Failed to insert into the clip tree: Folder id already taken"},
        {"FolderPastTheEnd",
         [] {
             // With three top-level entries, index 3 would append and 4 is out of bounds.
             return E{E::InsertFolder{new_folder, "Toms", TreeLocation{std::nullopt, 4}}};
         },
         "Failed to insert into the clip tree: Index out of bounds"},
        {"NonEmptyFolder", [] { return E{E::RemoveFolder{ids::kicks}}; },
         "Failed to remove a folder: Folder isn't empty"},
        {"RemoveMissingFolder", [] { return E{E::RemoveFolder{missing_folder}}; },
         "Failed to remove a folder: Folder not found"},
        {"FolderIntoItsChild",
         [] {
             // Kicks lies inside Drums, so the move would cut both off from the top level and
             // close a loop.
             return E{E::MoveEntry{ClipTreeEntry::folder(ids::drums), ids::kicks, 0}};
         },
         "Failed to move in the clip tree: A folder can't move into itself or a folder inside it"},
        {"MoveUnplacedEntry",
         [] {
             return E{E::MoveEntry{ClipTreeEntry::clip(new_clip), std::nullopt, 0}};
         },
         "Failed to move in the clip tree: Entry not found in the clip tree"},
        {"MoveIntoMissingFolder",
         [] {
             return E{E::MoveEntry{ClipTreeEntry::clip(ids::lead), missing_folder, 0}};
         },
         "Failed to move in the clip tree: Parent folder not found"},
        {"RenameMissingFolder",
         [] {
             return E{E::RenameFolder{missing_folder, "Toms"}};
         },
         "Folder not found: " + missing_folder.to_string()},
        {"EditOfAMissingClip",
         [] {
             // The document level answers a missing clip with a refusal. ClipEdit::apply, given a
             // missing clip directly, stops the program instead, so this check has to come before
             // the edit is passed on.
             return E{E::Clip{new_clip, ClipEdit{ClipEdit::SetPublic{true}}}};
         },
         "Clip not found: " + new_clip.to_string()},
    };
}

// Checks the contract a caller relies on after a refusal: the exact text, the edit returned whole
// so that it can be used again, and a document in which nothing was written.
TEST(ApplyDocumentEntry, RefusesBeforeWritingAndHandsTheEditBack)
{
    for (const RefusedRow& row : refused_rows())
    {
        SCOPED_TRACE(row.name);
        cd::Document document = edit_document();
        const std::string before = stored_text(document);
        EditOutcome outcome = apply_document_entry(document, row.edit());
        const auto* refused = std::get_if<EditOutcome::Refused>(&outcome.value);
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(refused->error.message(), row.text);
        // The expected edit is built anew, so for the insertion rows the equality has to hold
        // between two separate clip objects with the same content.
        EXPECT_EQ(refused->edit, row.edit());
        EXPECT_EQ(stored_text(document), before);
        EXPECT_TRUE(document == edit_document());
    }
}

// Apart from the table: a NaN edit handed back never compares equal to the one sent.
TEST(ApplyDocumentEntry, RefusesATempoThatIsNotANumber)
{
    cd::Document document = edit_document();
    // NaN compares false with both limits, so a test for below 20 or above 999 would let it
    // through; the range check has to catch it as well.
    EditOutcome outcome = apply_document_entry(
        document, DocumentEdit{DocumentEdit::SetContextValue{
                      ContextKind::tempo, ScalarValue::decimal(std::numeric_limits<float>::quiet_NaN())}});
    const auto* refused = std::get_if<EditOutcome::Refused>(&outcome.value);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->error.message(), "Tempo NaN is outside 20\u2013999");
    // The edit is taken apart and its number tested with isnan, which also shows that the kind of
    // edit and the Decimal kind of the value survived the refusal.
    const auto& handed_back = std::get<DocumentEdit::SetContextValue>(refused->edit.value);
    ASSERT_NE(handed_back.value.as_decimal(), nullptr);
    EXPECT_TRUE(std::isnan(*handed_back.value.as_decimal()));
    // A NaN written to the document would make this comparison fail, since NaN isn't equal to
    // itself.
    EXPECT_TRUE(document == edit_document());
}

// The undo of a removal names the place to put the clip back. A clip without a place offers none,
// so the removal is refused.
TEST(ApplyDocumentEntry, RefusesToRemoveAClipWithoutAPlace)
{
    cd::Document document = edit_document();
    // Takes the entry out of the tree directly, which leaves the clip itself in the document. The
    // copy on the next line is made after this, so the later comparison is with this state and not
    // with the plain fixture.
    ASSERT_TRUE(document.clip_tree.remove_entry(ids::lead));
    const cd::Document before = document;
    EditOutcome outcome = apply_document_entry(document, DocumentEdit{DocumentEdit::RemoveClip{ids::lead}});
    const auto* refused = std::get_if<EditOutcome::Refused>(&outcome.value);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->error.message(), "Clip " + ids::lead.to_string() + " has no place in the clip tree");
    EXPECT_TRUE(document == before);
}

TEST(ApplyDocumentEntry, UndoingARemovedClipPutsItBackAtItsPlace)
{
    cd::Document document = edit_document();
    const std::string before = stored_text(document);
    EditOutcome removed = apply_document_entry(document, DocumentEdit{DocumentEdit::RemoveClip{ids::layers}});
    ASSERT_NE(applied_of(removed), nullptr);
    EXPECT_FALSE(document.clips.contains(ids::layers));
    // Drums held Kicks and Layers, so one entry is left: the removal must clear both the clip and
    // its place in the tree.
    EXPECT_EQ(document.clip_tree.children(ids::drums)->size(), 1u);

    // These references lead into the removed outcome, so they must be read before the inverse is
    // moved out of it below.
    const auto& inverse = std::get<DocumentEdit::InsertClip>(applied_of(removed)->inverse.value);
    EXPECT_EQ(inverse.location, (TreeLocation{ids::drums, 1}));
    ASSERT_NE(inverse.clip, nullptr);
    // The inverse carries the full clip, because after the removal the document no longer has it.
    EXPECT_TRUE(*inverse.clip == *edit_document().clip(ids::layers));

    EditOutcome undone =
        apply_document_entry(document, std::move(std::get<EditOutcome::Applied>(removed.value).inverse));
    ASSERT_NE(applied_of(undone), nullptr);
    EXPECT_EQ(applied_of(undone)->changes,
              only(DocumentChange{DocumentChange::ClipInserted{ids::layers, TreePlace{ids::drums, 1}}}));
    EXPECT_EQ(stored_text(document), before);
}

// An id can be placed without a clip behind it. Removing it must then be undone by a placement,
// since there is no clip to insert.
TEST(ApplyDocumentEntry, UndoingARemovedPlacementPutsBackOnlyThePlacement)
{
    cd::Document document = edit_document();
    ASSERT_NE(applied_of(apply_document_entry(
                  document, DocumentEdit{DocumentEdit::PlaceClip{new_clip, TreeLocation{ids::drums, 0}}})),
              nullptr);
    // The baseline is taken after the placement, because the undo should return to this state and
    // not to the fixture's.
    const std::string placed = stored_text(document);

    EditOutcome removed = apply_document_entry(document, DocumentEdit{DocumentEdit::RemoveClip{new_clip}});
    ASSERT_NE(applied_of(removed), nullptr);
    EXPECT_EQ(applied_of(removed)->inverse,
              (DocumentEdit{DocumentEdit::PlaceClip{new_clip, TreeLocation{ids::drums, 0}}}));
    EXPECT_FALSE(document.clip_tree.is_placed(new_clip));

    EditOutcome undone =
        apply_document_entry(document, std::move(std::get<EditOutcome::Applied>(removed.value).inverse));
    ASSERT_NE(applied_of(undone), nullptr);
    // The undo must not make up a clip for the id.
    EXPECT_FALSE(document.clips.contains(new_clip));
    EXPECT_EQ(document.clip_tree.locate(ClipTreeEntry::clip(new_clip)), (TreePlace{ids::drums, 0}));
    EXPECT_EQ(stored_text(document), placed);
}

TEST(ApplyDocumentEntry, UndoingARemovedFolderPutsItBackWithItsName)
{
    cd::Document document = edit_document();
    const std::string before = stored_text(document);
    // Kicks isn't empty, so the kick clip has to move out before the folder can be removed. After
    // the move Drums holds kick, Kicks and Layers, which puts the removed folder at index 1.
    auto run = apply_and_undo(document,
                              []
                              {
                                  std::vector<DocumentEdit> edits;
                                  edits.push_back(DocumentEdit{DocumentEdit::MoveEntry{
                                      ClipTreeEntry::clip(ids::kick), ids::drums, 0}});
                                  edits.push_back(DocumentEdit{DocumentEdit::RemoveFolder{ids::kicks}});
                                  return edits;
                              }());
    ASSERT_EQ(run.outcomes.size(), 2u);
    EXPECT_EQ(run.outcomes[1].value.index(), 0u);
    ASSERT_EQ(run.undo_outcomes.size(), 2u);
    // Undo runs backwards, so its first outcome belongs to the folder's removal: Kicks returns at
    // index 1 under its old name. The kick clip can move back into it only after that.
    EXPECT_EQ(
        std::get<EditOutcome::Applied>(run.undo_outcomes[0].value).changes,
        only(DocumentChange{DocumentChange::FolderInserted{"Kicks", ids::kicks, TreePlace{ids::drums, 1}}}));
    EXPECT_EQ(stored_text(document), before);
}

TEST(ApplyDocumentEntry, ARefusedClipInsertionHandsTheClipBack)
{
    cd::Document document = edit_document();
    auto clip = std::make_unique<cd::clip::Clip>(*edit_document().clip(ids::kick));
    // Marks the sent clip, which is otherwise a copy of the document's own kick. Finding the mark
    // again shows that the clip handed back is the one that was sent and not the one already held
    // under that id.
    clip->description = "kept";
    EditOutcome outcome = apply_document_entry(
        document, DocumentEdit{DocumentEdit::InsertClip{ids::kick, std::move(clip), TreeLocation{}}});
    const auto* refused = std::get_if<EditOutcome::Refused>(&outcome.value);
    ASSERT_NE(refused, nullptr);
    const auto& handed_back = std::get<DocumentEdit::InsertClip>(refused->edit.value);
    // The edit gave up its clip when it was passed in, so a refusal that lost it would leave the
    // caller with nothing to insert again.
    ASSERT_NE(handed_back.clip, nullptr);
    EXPECT_EQ(handed_back.clip->description, "kept");
    EXPECT_EQ(handed_back.clip->name, "Kick");
}

} // namespace workspace_project_document_document_edit_test
