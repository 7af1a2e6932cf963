/*
 * Checks which views map_document_views makes for a list of changes, and what they contain. The
 * changes say what was touched, while the contents are read from the document as it stands when
 * the mapping runs. An update holds optional properties, an optional tree and a list of clips, in
 * which a clip that no longer exists has an id but no view. The tests cover changes written by
 * hand, changes reported by applied edits, and a clip whose mapping fails.
 */
#include "backend/src/mapping/document_views.h"

#include "backend/src/mapping/clip_views.h"
#include "backend/src/mapping/tree_views.h"
#include "backend/tests/mapping/support.h"
#include "backend/tests/support/log_sinks.h"
#include "corvane/tests/build/support/document_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace mapping_document_views_test
{

namespace answer = backend::protocol::answer;
namespace cd = corvane::document;
using backend::mapping::document_properties_view;
using backend::mapping::DocumentUpdate;
using backend::mapping::map_document_views;
using backend::workspace::project::document::apply_document_entry;
using backend::workspace::project::document::ClipChange;
using backend::workspace::project::document::DocumentChange;
using backend::workspace::project::document::DocumentEdit;
using backend::workspace::project::document::EditOutcome;
using backend_test::LoggedRecord;
using backend_test::RecordingSink;
using backend_test::ScopedSink;
using cd::AssetId;
using cd::ClipId;
using cd::FolderId;
using cd::ScalarValue;
using mapping_support::clip_id;
using mapping_support::instance_id;

const AssetId drum_take = corvane_test::id_with<AssetId>(0xa5, 1);
const AssetId pad_take = corvane_test::id_with<AssetId>(0xa5, 2);
const ClipId kick = clip_id(1);
const ClipId snare = clip_id(2);
const ClipId pad = clip_id(3);
const ClipId drums = clip_id(4);
// Removed before the changes are mapped.
const ClipId gone = clip_id(5);
const FolderId beats = corvane_test::id_with<FolderId>(0xf0, 1);

// Two audio clips on one asset, one on another, a stack of the kick, and a folder holding the drum clips.
cd::Document demo_document()
{
    corvane_test::DocumentFixture f;
    // The kick and the snare share drum_take, so replacing that one asset must touch two clips,
    // while the pad on its own asset stays out.
    f.asset(drum_take, 1000, 48000).asset(pad_take, 5000, 48000);
    f.clip(kick, corvane_test::audio_core(drum_take, 0, 0, 500, 500), "Kick");
    f.clip(snare, corvane_test::audio_core(drum_take, 500, 500, 1000, 1000), "Snare");
    f.clip(pad, corvane_test::audio_core(pad_take, 0, 0, 5000, 5000), "Pad");
    f.clip(drums, corvane_test::stack_core(), "Drums").instance(drums, instance_id(1), kick);
    cd::Document document = f.document();
    document.name = "Demo";
    document.authors = {"Ada", "Lin"};
    document.description = "A test";
    // The folder has to exist before clips can be placed in it. The pad is placed without a
    // parent, so the tree has entries both inside and outside a folder.
    EXPECT_TRUE(document.clip_tree.insert_folder("Beats", beats, {}).ok());
    for (const ClipId& id : {kick, snare, drums})
        EXPECT_TRUE(document.clip_tree.insert_clip(id, {beats, std::nullopt}).ok());
    EXPECT_TRUE(document.clip_tree.insert_clip(pad, {}).ok());
    return document;
}

// The change marks the clip as touched but does not rename it in the document. The mapped view
// therefore keeps the document's name, not "Renamed".
DocumentChange clip_renamed(const ClipId& clip)
{
    return {DocumentChange::Clip{clip, ClipChange{ClipChange::NameChanged{"Renamed"}}}};
}

// The two flags say whether the update must contain the properties and the tree. The clip list
// must match in content and in order.
struct ChangeCase
{
    const char* name;
    std::vector<DocumentChange> changes;
    bool properties;
    bool tree;
    // In update order.
    std::vector<ClipId> clips;
};

TEST(MapDocumentViews, ChangesTouchTheirViews)
{
    const DocumentChange::ClipRemoved removed{gone};
    // Replacing an asset touches the clips that play it directly: the kick and the snare, but not
    // the drums, which reach it through an instance of the kick. Inserting or removing an asset
    // touches no view, and inserting or removing a clip touches both the tree and that clip.
    const ChangeCase cases[] = {
        {"Empty", {}, false, false, {}},
        {"FolderRenamed", {{DocumentChange::FolderRenamed{beats, "Loops"}}}, false, true, {}},
        {"ProjectRenamed", {{DocumentChange::NameChanged{"Song"}}}, true, false, {}},
        {"EveryProperty",
         {{DocumentChange::AuthorsChanged{{"Ada"}}},
          {DocumentChange::DescriptionChanged{"More"}},
          {DocumentChange::SampleRateChanged{44100}},
          {DocumentChange::ContextValueChanged{ScalarValue::decimal(90.0f)}}},
         true,
         false,
         {}},
        {"ClipRemoved", {{removed}}, false, true, {gone}},
        {"ClipInserted", {{DocumentChange::ClipInserted{pad, {std::nullopt, 1}}}}, false, true, {pad}},
        {"TreeOnly",
         {{DocumentChange::ClipPlaced{kick, {beats, 0}}},
          {DocumentChange::FolderInserted{"New", beats, {std::nullopt, 0}}},
          {DocumentChange::FolderRemoved{beats}},
          {DocumentChange::EntryMoved{cd::tree::ClipTreeEntry::clip(pad), beats, 3}}},
         false,
         true,
         {}},
        {"AssetReplaced", {{DocumentChange::AssetReplaced{drum_take}}}, false, false, {kick, snare}},
        {"AssetInsertedAndRemoved",
         {{DocumentChange::AssetInserted{drum_take}}, {DocumentChange::AssetRemoved{pad_take}}},
         false,
         false,
         {}},
        {"ClipEdit", {clip_renamed(drums)}, false, false, {drums}},
        {"EachClipOnceInFirstTouchOrder",
         {clip_renamed(snare),
          {DocumentChange::AssetReplaced{drum_take}},
          clip_renamed(drums),
          clip_renamed(snare),
          {removed},
          clip_renamed(gone)},
         false,
         true,
         {snare, kick, drums, gone}},
    };
    // One document serves the whole table because the changes are mapped but not applied. Even
    // after FolderRemoved the folder is still there, so the expected tree is that of the unchanged
    // document.
    const cd::Document document = demo_document();
    for (const ChangeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto update = map_document_views(document, c.changes);

        ASSERT_TRUE(update.ok());
        EXPECT_EQ(update->properties.has_value(), c.properties);
        if (update->properties)
        {
            EXPECT_EQ(*update->properties, document_properties_view(document));
        }
        EXPECT_EQ(update->tree.has_value(), c.tree);
        if (update->tree)
        {
            EXPECT_EQ(*update->tree, backend::mapping::map_clip_tree(document.clip_tree));
        }
        // In the last row the snare comes first, the replaced asset adds the kick but not the
        // snare again, then the drums follow, the second snare change adds nothing, and the
        // removed clip is listed once despite two changes. The result is snare, kick, drums, gone.
        std::vector<ClipId> touched;
        for (const auto& [id, view] : update->clips)
        {
            touched.push_back(id);
            const cd::clip::Clip* clip = document.clip(id);
            // A clip missing from the document must be listed without a view. This has to be an
            // assertion that ends the test, because the comparison below dereferences the clip.
            ASSERT_EQ(view.has_value(), clip != nullptr);
            if (view)
            {
                EXPECT_EQ(*view, *backend::mapping::map_clip_details(id, *clip, document.assets));
            }
        }
        EXPECT_EQ(touched, c.clips);
    }
}

TEST(MapDocumentViews, PropertiesInTheirOrder)
{
    // demo_document sets the name, authors and description but neither the sample rate nor the
    // tempo, so 48000 and 120 rest on defaults, and a change to those would show here.
    const answer::DocumentPropertiesView expected{
        "Demo",
        {"Ada", "Lin"},
        "A test",
        48000,
        {{cd::clip::context::ContextKind::tempo, ScalarValue::decimal(120.0f)}}};

    EXPECT_EQ(document_properties_view(demo_document()), expected);
}

// The changes the document edits report, mapped as the window listener maps them.
TEST(MapDocumentViews, ChangesOfAppliedEdits)
{
    cd::Document document = demo_document();
    std::vector<DocumentEdit> edits;
    edits.push_back({DocumentEdit::RenameFolder{beats, "Loops"}});
    edits.push_back({DocumentEdit::RemoveClip{snare}});
    edits.push_back({DocumentEdit::SetName{"Song"}});
    std::vector<DocumentChange> changes;
    for (DocumentEdit& edit : edits)
    {
        // The edits run in turn on the same document and their changes are collected in that
        // order. An edit that was not applied leaves a null pointer, and the assertion stops the
        // test before it is read.
        EditOutcome outcome = apply_document_entry(document, std::move(edit));
        auto* applied = std::get_if<EditOutcome::Applied>(&outcome.value);
        ASSERT_NE(applied, nullptr);
        changes.insert(changes.end(), applied->changes.begin(), applied->changes.end());
    }

    // Mapping happens once, after the last edit, so the views show the final state: the folder is
    // called "Loops" and no longer holds the snare.
    auto update = map_document_views(document, changes);

    ASSERT_TRUE(update.ok());
    ASSERT_TRUE(update->properties.has_value());
    EXPECT_EQ(update->properties->name, "Song");
    ASSERT_TRUE(update->tree.has_value());
    ASSERT_EQ(update->tree->folders.size(), 1u);
    EXPECT_EQ(update->tree->folders.entries[0].second,
              (answer::FolderView{
                  "Loops", {cd::tree::ClipTreeEntry::clip(kick), cd::tree::ClipTreeEntry::clip(drums)}}));
    // The removed snare is the one clip in the update. Renaming the folder and the project adds no
    // clips, not even those inside the folder.
    DocumentUpdate expected_clips;
    expected_clips.clips.entries = {{snare, std::nullopt}};
    EXPECT_EQ(update->clips, expected_clips.clips);
}

TEST(MapDocumentViews, FirstFailingClipEndsTheUpdate)
{
    cd::Document document = demo_document();
    // Both reach past the last frame a view carries; only the first is mapped.
    document.clips.at(snare).core = corvane_test::audio_core(drum_take, 0, 0, 0, 4294967296);
    // The tail end is one past 4294967295. Both assets are short, so it is the clip's range that
    // makes the mapping fail, not the asset's length.
    document.clips.at(pad).core = corvane_test::audio_core(pad_take, 0, 0, 0, 4294967296);
    const std::vector<DocumentChange> changes = {
        clip_renamed(drums), clip_renamed(snare), clip_renamed(pad), {DocumentChange::NameChanged{"Song"}}};
    RecordingSink log;
    const ScopedSink installed(log);

    auto update = map_document_views(document, changes);

    ASSERT_FALSE(update.ok());
    // The drums map without trouble, but the update as a whole is an error, so neither their view
    // nor the changed project name is delivered. The single log line, for the snare, shows that
    // the pad was not mapped after the failure.
    EXPECT_EQ(update.error(), answer::QueryError{answer::QueryError::AudioBeyondFrameRange{snare}});
    const LoggedRecord line{base::log::Level::warn,
                            "vessik::mapping",
                            "audio clip range is too long for Vessik to address",
                            {{"clip", snare.to_string()}, {"end", "4294967296"}}};
    EXPECT_EQ(log.records(), std::vector<LoggedRecord>{line});
}

} // namespace mapping_document_views_test
