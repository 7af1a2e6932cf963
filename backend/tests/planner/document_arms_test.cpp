// The document-wide arms on the edit fixture's document: property texts tidied by their rules, new clips of
// every kind with their colours and drawn records, an import from its prepared entry, and reloads of an asset
// file in a temporary project folder, through a scripted probe where the platform's decoder cannot give the
// answer.

#include "backend/src/planner/document_arms.h"

#include "backend/tests/planner/planning_fixture.h"
#include "backend/tests/support/temp_dir.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "corvane/src/document/asset/beyond_frame_range.h"
#include "corvane/src/document/clip/core/choice/choice_core.h"
#include "corvane/src/document/clip/core/clip_core_kind.h"
#include "corvane/src/document/clip/core/timeline/timeline.h"
#include "corvane/src/document/storage/errors.h"
#include "corvane/tests/run/wav_bytes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace planner_document_arms_test
{

namespace cd = corvane::document;
namespace edits = backend::workspace::project::document;
namespace pm = backend::protocol::project_mutation;
namespace ids = document_edit_fixture::ids;
using backend::planner::plan;
using backend::planner::PlanInputs;
using backend::workspace::project::MutationError;
using backend::workspace::project::PlannedEdit;
using cd::clip::NewClipArgs;
using cd::clip::core::ClipCoreKind;
using edits::DocumentEdit;
using planning_fixture::one;
using planning_fixture::PlanningInputs;
using Plan = base::Result<PlannedEdit, MutationError>;

// Plans document-wide mutations and compares the resulting edits with ones written out by hand.
// Each plan reads a held set of inputs: a document, settings, prepared imports, a project folder
// and scripted draws, so ids and seeds that would be random are known beforehand. Many plans are
// then applied and undone to show that the edit works on the document it was made for. The reload
// tests add a real folder on disk and a probe that can count its calls, which shows whether the
// audio was examined at all.
const cd::FolderId drafts = ids::id<cd::FolderId>(0xb1);
const cd::ClipId new_clip = ids::id<cd::ClipId>(0xb2);
// Handed to the scripted draws as the next id, so a new timeline's lane can be recognised by it.
const cd::LaneId first_lane = ids::id<cd::LaneId>(0xb3);
const cd::LaneId other_lane = ids::id<cd::LaneId>(0xb4);
// Not among the document's assets, so lookups of it fail; the import uses it as the id of the new
// asset.
const cd::AssetId unknown_asset = ids::id<cd::AssetId>(0xb5);

// Starts without a project folder or prepared imports; tests that need them, or other settings,
// set them afterwards. The draws hand out just the ids and seeds given here, none by default.
PlanningInputs held_document(std::vector<base::Uuid> uuids = {}, std::vector<std::uint64_t> seeds = {})
{
    return {document_edit_fixture::edit_document(),
            backend::settings::Settings{},
            std::nullopt,
            {},
            planning_fixture::ScriptedDraws{std::move(uuids), std::move(seeds)}};
}

// Throws if the plan is a group rather than one edit. The reference points into the plan, so the
// plan must outlive it, and moving from it empties the plan.
DocumentEdit& single_edit(PlannedEdit& planned)
{
    return std::get<PlannedEdit::One>(planned.value).edit;
}

// The planner trims the ends of texts and leaves their inner line breaks alone. Values it has no
// rule for go into the edit as they came.
TEST(DocumentArms, PropertiesAndFoldersAreTidiedByTheirRules)
{
    struct Case
    {
        const char* name;
        // A function rather than a finished plan, so that every row can run on inputs of its own.
        std::function<Plan(const PlanInputs&)> plan;
        std::function<DocumentEdit()> expected;
    };
    using backend::protocol::request::SampleRate;
    const auto tempo = cd::ScalarValue::decimal(132.5f);
    const auto tempo_out_of_range = cd::ScalarValue::decimal(5000.0f);
    // Trimming covers more than ASCII blanks: the ideographic space U+3000 counts too, so a name
    // made of it and spaces becomes empty. An empty name is still planned as an edit, not refused.
    const Case cases[] = {
        {"a name trimmed",
         [](const PlanInputs& in) { return plan(pm::DocumentSetName{"\t My Song \n"}, in); },
         [] { return DocumentEdit{DocumentEdit::SetName{"My Song"}}; }},
        {"a blank name empty", [](const PlanInputs& in) { return plan(pm::DocumentSetName{" \u3000 "}, in); },
         [] { return DocumentEdit{DocumentEdit::SetName{""}}; }},
        {"a description trimmed, inner lines kept",
         [](const PlanInputs& in) { return plan(pm::DocumentSetDescription{"  Verse\nChorus  "}, in); },
         [] { return DocumentEdit{DocumentEdit::SetDescription{"Verse\nChorus"}}; }},
        {"authors trimmed, blank ones dropped, order kept",
         [](const PlanInputs& in) {
             // Trimming comes before the blank check: the second entry holds two spaces, becomes
             // empty and is dropped along with the one that was empty from the start. "Ann" and
             // "Bob" remain in that order.
             return plan(pm::DocumentSetAuthors{{" Ann ", "  ", "", "Bob\t"}}, in);
         },
         [] {
             return DocumentEdit{DocumentEdit::SetAuthors{{"Ann", "Bob"}}};
         }},
        {"a list of blank authors empty",
         [](const PlanInputs& in) {
             // Dropping every author leaves an empty list, which is a valid edit that clears the
             // authors.
             return plan(pm::DocumentSetAuthors{{" ", "\t\n", ""}}, in);
         },
         [] { return DocumentEdit{DocumentEdit::SetAuthors{{}}}; }},
        {"a new folder's name trimmed, at the parent and index",
         [](const PlanInputs& in) {
             // The parent and index travel together as the location of the new folder, here second
             // within the drums folder.
             return plan(pm::DocumentInsertFolder{drafts, " Drafts ", ids::drums, 1}, in);
         },
         [] {
             return DocumentEdit{DocumentEdit::InsertFolder{drafts, "Drafts", {ids::drums, 1}}};
         }},
        {"a new folder at the end of the top level",
         [](const PlanInputs& in) {
             return plan(pm::DocumentInsertFolder{drafts, "Drafts", std::nullopt, std::nullopt}, in);
         },
         [] {
             // A default location has neither parent nor index, which stands for the end of the
             // top level.
             return DocumentEdit{DocumentEdit::InsertFolder{drafts, "Drafts", {}}};
         }},
        {"a folder's new name trimmed",
         [](const PlanInputs& in) {
             return plan(pm::DocumentRenameFolder{ids::sketches, " Beats\n"}, in);
         },
         [] {
             return DocumentEdit{DocumentEdit::RenameFolder{ids::sketches, "Beats"}};
         }},
        {"44100",
         [](const PlanInputs& in) { return plan(pm::DocumentSetSampleRate{SampleRate::hz_44100}, in); },
         [] { return DocumentEdit{DocumentEdit::SetSampleRate{44100}}; }},
        {"48000",
         [](const PlanInputs& in) { return plan(pm::DocumentSetSampleRate{SampleRate::hz_48000}, in); },
         [] { return DocumentEdit{DocumentEdit::SetSampleRate{48000}}; }},
        {"88200",
         [](const PlanInputs& in) { return plan(pm::DocumentSetSampleRate{SampleRate::hz_88200}, in); },
         [] { return DocumentEdit{DocumentEdit::SetSampleRate{88200}}; }},
        {"96000",
         [](const PlanInputs& in) { return plan(pm::DocumentSetSampleRate{SampleRate::hz_96000}, in); },
         [] { return DocumentEdit{DocumentEdit::SetSampleRate{96000}}; }},
        {"a tempo passed on",
         [&](const PlanInputs& in) {
             return plan(pm::DocumentSetContextValue{cd::clip::context::ContextKind::tempo, tempo}, in);
         },
         [&] {
             return DocumentEdit{DocumentEdit::SetContextValue{cd::clip::context::ContextKind::tempo, tempo}};
         }},
        // The applier refuses it; the planner does not judge it.
        {"a tempo out of range passed on",
         [&](const PlanInputs& in) {
             return plan(
                 pm::DocumentSetContextValue{cd::clip::context::ContextKind::tempo, tempo_out_of_range}, in);
         },
         [&]
         {
             return DocumentEdit{
                 DocumentEdit::SetContextValue{cd::clip::context::ContextKind::tempo, tempo_out_of_range}};
         }},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        PlanningInputs held = held_document();
        Plan planned = row.plan(held.inputs());
        ASSERT_TRUE(planned.ok()) << planned.error().user_message();
        // The whole plan is compared, so a group or an additional edit would fail as well as a
        // wrong value.
        EXPECT_EQ(*planned, one(row.expected()));
    }
}

// Settings with the user's own colours for audio, choice and timeline clips, the timeline's past the palette;
// the other kinds keep the built-in ones.
backend::settings::Settings coloured_settings()
{
    backend::settings::Settings settings;
    // Kinds left out of this map fall back to their built-in colours, so one document covers both
    // sources.
    settings.clip_core_default_colors = {
        {ClipCoreKind::audio, 11}, {ClipCoreKind::choice, 5}, {ClipCoreKind::timeline, 255}};
    return settings;
}

// Each kind goes through the same steps: plan, check location, colour and kind, check what was
// drawn, then apply and undo.
TEST(DocumentArms, NewClipOfEveryKindTakesItsKindsColourAndItsDrawnRecords)
{
    struct Case
    {
        NewClipArgs args;
        ClipCoreKind kind;
        // The index expected in the clip, after the palette rule. The timeline's setting of 255 is
        // past the palette and becomes 0, while the 0 of the sequence is its built-in colour.
        std::uint8_t palette_index;
        std::optional<cd::FolderId> parent;
        std::optional<std::uint32_t> index;
    };
    // Positions vary along with the kinds: top level or in a folder, with an index or at the end,
    // so that the location is checked in its different combinations.
    const Case cases[] = {
        {{NewClipArgs::Audio{ids::kick_asset}}, ClipCoreKind::audio, 11, ids::sketches, 0},
        {{NewClipArgs::Sequence{}}, ClipCoreKind::sequence, 0, std::nullopt, std::nullopt},
        {{NewClipArgs::Choice{}}, ClipCoreKind::choice, 5, ids::drums, 1},
        {{NewClipArgs::Loop{}}, ClipCoreKind::loop, 14, std::nullopt, 0},
        {{NewClipArgs::Stack{}}, ClipCoreKind::stack, 4, ids::kicks, std::nullopt},
        {{NewClipArgs::Notes{}}, ClipCoreKind::notes, 9, std::nullopt, 2},
        {{NewClipArgs::Timeline{}}, ClipCoreKind::timeline, 0, ids::sketches, std::nullopt},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(cd::clip::core::json_name(row.kind));
        // One id and one seed are on offer for every kind, whether it draws or not; what is left
        // over afterwards shows who took the id.
        PlanningInputs held = held_document({first_lane.uuid}, {0xfeed});
        held.settings = coloured_settings();
        Plan planned =
            plan(pm::DocumentInsertNewClip{new_clip, row.args, row.parent, row.index}, held.inputs());
        ASSERT_TRUE(planned.ok()) << planned.error().user_message();
        // A reference into the plan, valid until the plan is moved away at the end of the loop
        // body.
        const auto& insert = std::get<DocumentEdit::InsertClip>(single_edit(*planned).value);
        EXPECT_EQ(insert.id, new_clip);
        // The request's 32-bit index is widened to the document's std::size_t; a missing index
        // stays missing instead of turning into 0.
        EXPECT_EQ(insert.location,
                  (cd::tree::TreeLocation{row.parent, row.index ? std::optional<std::size_t>(*row.index)
                                                                : std::nullopt}));
        EXPECT_EQ(insert.clip->color.palette_index, row.palette_index);
        EXPECT_EQ(cd::clip::core::kind_of(insert.clip->core), row.kind);

        const auto& core = insert.clip->core.value();
        if (row.kind == ClipCoreKind::choice)
        {
            // A new choice clip starts in random mode, and its seed is the drawn one.
            EXPECT_EQ(
                std::get<cd::clip::core::choice::ChoiceCore>(core).mode,
                (cd::clip::core::choice::ChoiceMode{cd::clip::core::choice::ChoiceMode::Random{0xfeed}}));
        }
        if (row.kind == ClipCoreKind::timeline)
        {
            // A new timeline is not empty: it starts with a single lane, whose id is the drawn
            // one.
            EXPECT_EQ(std::get<cd::clip::core::timeline::Timeline>(core).lane_order(),
                      std::vector<cd::LaneId>{first_lane});
        }
        // Only the timeline draws an id.
        EXPECT_EQ(held.draws.uuids_left(), row.kind == ClipCoreKind::timeline ? 0u : 1u);

        // Has to come last, since it takes both the document and the plan that the checks above
        // still read.
        planning_fixture::expect_applies_and_undoes(std::move(held.document), std::move(*planned));
    }
}

// Equal draws give equal plans and different ones show up in the plan, so the drawn values really
// end up in the clip and nothing else in it varies between runs.
TEST(DocumentArms, NewClipsWithOtherDrawsDiffer)
{
    // Each call builds fresh inputs, so no draw used by one plan can be missing for the next.
    const auto planned = [](NewClipArgs args, base::Uuid lane, std::uint64_t seed)
    {
        PlanningInputs held = held_document({lane}, {seed});
        Plan planned = plan(pm::DocumentInsertNewClip{new_clip, std::move(args), std::nullopt, std::nullopt},
                            held.inputs());
        // ASSERT_TRUE cannot be used here, because it returns without a value and this lambda
        // returns a plan.
        EXPECT_TRUE(planned.ok());
        return std::move(*planned);
    };
    const NewClipArgs choice{NewClipArgs::Choice{}};
    const NewClipArgs timeline{NewClipArgs::Timeline{}};
    EXPECT_EQ(planned(choice, first_lane.uuid, 1), planned(choice, first_lane.uuid, 1));
    // The lane id is the same on both sides, so the seed alone makes the difference. The last
    // comparison does the reverse for the timeline, with the seed held and the lane id changed.
    EXPECT_NE(planned(choice, first_lane.uuid, 1), planned(choice, first_lane.uuid, 2));
    EXPECT_EQ(planned(timeline, first_lane.uuid, 1), planned(timeline, first_lane.uuid, 1));
    EXPECT_NE(planned(timeline, first_lane.uuid, 1), planned(timeline, other_lane.uuid, 1));
}

// The planner looks the asset up itself and names the id in its refusal, so no edit with a
// dangling asset is produced.
TEST(DocumentArms, NewAudioClipOnAnUnknownAssetIsRefused)
{
    PlanningInputs held = held_document();
    Plan planned =
        plan(pm::DocumentInsertNewClip{new_clip, {NewClipArgs::Audio{unknown_asset}}, std::nullopt, 0},
             held.inputs());
    ASSERT_FALSE(planned.ok());
    EXPECT_EQ(planned.error(), MutationError{MutationError::UnknownAsset{unknown_asset}});
}

TEST(DocumentArms, ImportInsertsThePreparedEntry)
{
    PlanningInputs held = held_document();
    // The snare's entry serves as a ready-made record; its contents do not matter, as long as they
    // reach the edit unchanged.
    const cd::asset::AssetEntry prepared = *held.document.assets.get(ids::snare_asset);
    // Filed under the id that the request names, which is how the planner finds it.
    held.imports.emplace(unknown_asset, prepared);
    // The path leads to no file, so the plan can succeed only by using the prepared entry.
    Plan planned = plan(pm::ImportAsset{unknown_asset, "/nowhere/never-read.wav"}, held.inputs());
    ASSERT_TRUE(planned.ok()) << planned.error().user_message();
    EXPECT_EQ(*planned, one(DocumentEdit{DocumentEdit::InsertAsset{unknown_asset, prepared}}));
}

// A project folder holding the kick asset's file, and a probe that answers as scripted and counts its calls.
class ReloadAssetArm : public testing::Test
{
protected:
    // The folder starts out without the kick file, so a test that does not write it first sees a
    // missing file. GoogleTest builds a new fixture for each test, so files and counts do not
    // carry over.
    ReloadAssetArm() : held(held_document()) { held.project_folder = folder.path(); }

    // Where the kick asset's file lies: its bundle path "assets/kick.wav" under the project's assets folder.
    std::filesystem::path kick_file() const { return folder.path() / "assets" / "assets" / "kick.wav"; }

    // The length is passed explicitly because audio bytes contain zeros, at which a plain C string
    // would end.
    void write_kick(const std::vector<std::byte>& bytes) const
    {
        backend_test::put_file(kick_file(),
                               std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

    // The stored entry of the kick asset, with the hash of the file as it now is.
    void record_kick_hash()
    {
        // Taken out, changed and put back under the same id. The file must already be written,
        // since the hash result is dereferenced without a check.
        cd::asset::AssetEntry entry = *held.document.assets.remove(ids::kick_asset);
        entry.content_hash = *cd::asset::ContentHash::of_file(kick_file());
        held.document.assets.insert(ids::kick_asset, std::move(entry));
    }

    // Returns a probe that ignores the file's contents and answers with the given facts. It holds
    // a pointer to the fixture and must not outlive it. The optional action runs during the call,
    // which lets a test change the disk between two steps of the reload.
    backend::workspace::project::assets::AudioProbe scripted(cd::asset::AudioAssetMeta meta,
                                                             std::function<void()> also = {})
    {
        return [this, meta, also](const std::string& path)
                   -> base::Result<cd::asset::AudioAssetMeta, cd::asset_scans::AudioReadError>
        {
            ++probes;
            probed_path = path;
            // Calling an empty std::function would throw, and most tests pass no action.
            if (also)
                also();
            return meta;
        };
    }

    Plan reload(cd::AssetId id, const backend::workspace::project::assets::AudioProbe& probe)
    {
        return backend::planner::plan(pm::ReloadAsset{id}, held.inputs(), probe);
    }

    backend_test::TempDir folder;
    PlanningInputs held;
    // Stays at 0 as long as a reload ends before it needs the audio facts.
    int probes = 0;
    // The path given to the latest scripted call, on disk and not as registered in the document.
    std::string probed_path;
};

cd::asset::AudioAssetMeta stereo_meta(std::uint64_t frames)
{
    cd::asset::AudioAssetMeta meta;
    meta.container = "wav";
    meta.sample_rate = 44100;
    meta.channel_layout = cd::data_type::ChannelLayout::stereo;
    meta.duration_frames = frames;
    return meta;
}

// The refusal of a reload that finds no file, named by the asset's registered path.
MutationError missing_file(const cd::asset::AssetEntry& entry)
{
    return MutationError{MutationError::ReloadAssetIo{
        entry.path,
        cd::storage::IoFailure::io(wobrix::io::format::IoErrorKind::not_found, std::strerror(ENOENT))}};
}

// The blocks build on one another: the file is absent at first, then written in the fourth block,
// used in the fifth and removed in the last. Moving a block changes what the others find.
TEST_F(ReloadAssetArm, RefusesInTheOrderOfItsChecks)
{
    const cd::asset::AssetEntry kick = *held.document.assets.get(ids::kick_asset);
    // One frame more than allowed, the smallest length that is refused.
    const auto too_long = cd::asset::BeyondFrameRange::max_frames + 1;
    {
        SCOPED_TRACE("a project never saved, before the id is looked up");
        // Both conditions fail here, no folder and an unknown id, so the answer shows which is
        // checked first. The folder is put back for the blocks that follow.
        held.project_folder.reset();
        Plan planned = reload(unknown_asset, scripted(stereo_meta(1)));
        EXPECT_EQ(planned.error(), MutationError{MutationError::ProjectNotSaved{}});
        held.project_folder = folder.path();
    }
    {
        SCOPED_TRACE("an unknown asset");
        EXPECT_EQ(reload(unknown_asset, scripted(stereo_meta(1))).error(),
                  MutationError{MutationError::UnknownAsset{unknown_asset}});
    }
    {
        SCOPED_TRACE("a file that cannot be read, named by its registered path");
        // Nothing has been written yet, so the file is missing. The error carries the path from
        // the entry rather than the full path on disk.
        EXPECT_EQ(reload(ids::kick_asset, scripted(stereo_meta(1))).error(), missing_file(kick));
        // Holds for the three blocks so far: none of these refusals got as far as the probe.
        EXPECT_EQ(probes, 0);
    }
    {
        SCOPED_TRACE("a changed file that is not audio, through the platform's decoder");
        // The new contents do not match the stored hash, so the reload goes on to the decoder
        // instead of stopping at an unchanged file.
        backend_test::put_file(kick_file(), "not audio at all");
        // Here the error names the full path on disk, unlike the missing file above, which goes by
        // its registered path.
        EXPECT_EQ(
            reload(ids::kick_asset, backend::workspace::project::assets::probe_with_platform_decoder).error(),
            (MutationError{MutationError::ReadAudioFile{{cd::asset_scans::AudioReadError::Unreadable{
                kick_file().string(), "no container format recognised"}}}}));
    }
    {
        SCOPED_TRACE("a changed file longer than a clip can address");
        EXPECT_EQ(reload(ids::kick_asset, scripted(stereo_meta(too_long))).error(),
                  MutationError{MutationError::AudioBeyondFrameRange{{too_long}}});
        EXPECT_EQ(probed_path, kick_file().string());
        // The limit itself is allowed: too_long - 1 equals max_frames and passes, so the bound is
        // inclusive.
        EXPECT_TRUE(reload(ids::kick_asset, scripted(stereo_meta(too_long - 1))).ok());
    }
    {
        SCOPED_TRACE("a file gone by the time its metadata is read");
        // Run from inside the probe, when the file has already been hashed. The reload touches the
        // file once more after that, and finding it gone gives the same error as a file that was
        // missing from the start.
        const auto remove_file = [this] { std::filesystem::remove(kick_file()); };
        EXPECT_EQ(reload(ids::kick_asset, scripted(stereo_meta(1), remove_file)).error(), missing_file(kick));
    }
}

// When the hash matches, the stored entry is reused and the audio is not examined again. The
// reload still yields an edit, and it is the applier that finds nothing to change.
TEST_F(ReloadAssetArm, UnchangedFilePlansTheSameEntryWhichAppliesAsNoChange)
{
    write_kick(corvane_test::wav_file({{0.5f, 0.25f}}, 44100));
    // Must follow the write, and the copy below must follow this, or the expected entry would hold
    // an outdated hash.
    record_kick_hash();
    const cd::asset::AssetEntry kick = *held.document.assets.get(ids::kick_asset);
    // The scripted facts claim stereo with one frame, while the file has one channel of two
    // samples. Had they been used, the entry would differ and the comparison below would fail.
    Plan planned = reload(ids::kick_asset, scripted(stereo_meta(1)));
    ASSERT_TRUE(planned.ok()) << planned.error().user_message();
    EXPECT_EQ(*planned, one(DocumentEdit{DocumentEdit::ReplaceAsset{ids::kick_asset, kick}}));
    EXPECT_EQ(probes, 0);

    // Moves the edit out of the plan, so the plan has to be compared before this.
    edits::EditOutcome outcome = edits::apply_document_entry(held.document, std::move(single_edit(*planned)));
    EXPECT_EQ(outcome, edits::EditOutcome::unchanged());
}

// The stored hash is left as the fixture has it, so the written file counts as changed and goes
// through the real decoder.
TEST_F(ReloadAssetArm, ChangedFileTakesItsNewHashFactsAndSize)
{
    // The outer list holds the channels, the inner ones their samples: two channels of three
    // samples each.
    const std::vector<std::byte> bytes =
        corvane_test::wav_file({{0.5f, 0.25f, 0.0f}, {0.0f, -0.5f, 1.0f}}, 44100);
    write_kick(bytes);
    // A copy taken beforehand, to tell what the reload keeps from what it replaces.
    const cd::asset::AssetEntry before = *held.document.assets.get(ids::kick_asset);
    Plan planned = reload(ids::kick_asset, backend::workspace::project::assets::probe_with_platform_decoder);
    ASSERT_TRUE(planned.ok()) << planned.error().user_message();

    const auto& replace = std::get<DocumentEdit::ReplaceAsset>(single_edit(*planned).value);
    EXPECT_EQ(replace.id, ids::kick_asset);
    const cd::asset::AssetEntry& after = replace.asset;
    // Path, original file name and import time belong to the asset's identity in the project and
    // survive a reload; the facts about the contents are read anew.
    EXPECT_EQ(after.path, before.path);
    EXPECT_EQ(after.original_filename, before.original_filename);
    EXPECT_EQ(after.imported_at, before.imported_at);
    EXPECT_NE(after.content_hash, before.content_hash);
    // Differing from the old hash is not enough; it must also be the hash of the file now on disk.
    EXPECT_EQ(after.content_hash, *cd::asset::ContentHash::of_file(kick_file()));
    // The size of the whole file, header included, not just of the samples.
    EXPECT_EQ(after.file_size_bytes, bytes.size());
    const auto& meta = std::get<cd::asset::AudioAssetMeta>(after.kind);
    // A frame is one sample for each channel, so six samples in stereo make three frames.
    EXPECT_EQ(meta.duration_frames, 3u);
    EXPECT_EQ(meta.sample_rate, 44100u);
    EXPECT_EQ(meta.channel_layout, cd::data_type::ChannelLayout::stereo);
    EXPECT_EQ(meta.container, "wav");

    // Takes the plan apart, so the references into it above may not be used after this.
    planning_fixture::expect_applies_and_undoes(std::move(held.document), std::move(*planned));
}

} // namespace planner_document_arms_test
