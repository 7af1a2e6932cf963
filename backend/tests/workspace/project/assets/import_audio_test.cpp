// Importing audio into the assets folder: the names chosen when a name is taken, content already there reused
// without a copy, the refusals in their order with what each leaves behind, and the registry entry prepared
// from the placed file.

#include "backend/src/planner/document_arms.h"
#include "backend/src/protocol/project_mutation/project_mutation.h"
#include "backend/src/workspace/project/assets/import_audio.h"
#include "backend/src/workspace/project/project.h"
#include "backend/tests/support/audio_files.h"
#include "backend/tests/support/temp_dir.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace workspace_project_assets_import_audio_test
{

namespace cd = corvane::document;
namespace fs = std::filesystem;
namespace pm = backend::protocol::project_mutation;
using backend::workspace::project::ImportStep;
using backend::workspace::project::MutationError;
using backend::workspace::project::Project;
using backend::workspace::project::assets::AudioProbe;
using backend::workspace::project::assets::CreatedFiles;
using backend::workspace::project::assets::import_audio_file;
using backend::workspace::project::assets::PendingImports;
using backend_test::file_bytes;
using backend_test::put_file;
using backend_test::TempDir;
using cd::asset::ContentHash;
using cd::storage::IoFailure;
using wobrix::io::format::IoErrorKind;

// Exercises audio import at two levels: placing a source file in a project's assets folder under a
// usable name, and turning an import mutation into a pending registry entry. Both levels add newly
// copied files to a CreatedFiles list owned by the caller. The tests compare that list after
// success and after refusal, because a copy may already exist when a later step refuses. The
// second level also reads the placed file through an AudioProbe, which some tests replace to
// report frame counts that no small file has.
const AudioProbe platform = backend::workspace::project::assets::probe_with_platform_decoder;
// Two ids let one test import the same file twice without the second import being refused as a
// repeated id.
const cd::AssetId first_id = document_edit_fixture::ids::id<cd::AssetId>(0x41);
const cd::AssetId second_id = document_edit_fixture::ids::id<cd::AssetId>(0x42);

// The hash is taken from a file, so the bytes are first written to a scratch file. It lies beside
// the project folder, not in it, and can't clash with an asset name.
ContentHash hash_of_text(const TempDir& dir, const std::string& bytes)
{
    put_file(dir.path() / "hashed", bytes);
    return *ContentHash::of_file(dir.path() / "hashed");
}

// One row of the naming table: the source's name, what the folder already holds, and the name the
// import should settle on.
struct ClashCase
{
    std::string name;
    // Files already in the assets folder, by name, with their bytes.
    std::vector<std::pair<std::string, std::string>> present;
    std::string chosen;
    // False means that a present file with the same bytes was reused, so nothing may be added to
    // the list of created files.
    bool copied = true;
};

TEST(ImportAudioFile, ChoosesTheFirstFreeNameOrReusesTheSameContent)
{
    const std::string source_bytes = "the imported bytes";
    // Numbers start at 2 and go before the last extension: with "take.01.wav" and "take.01_2.wav"
    // taken, the result is "take.01_3.wav". A leading dot starts a name, not an extension, so
    // ".wav" becomes ".wav_2", while "kick." keeps its bare dot at the end as "kick_2.". Content
    // is compared at each candidate, which is why a matching "kick_2.wav" is reused instead of
    // moving on to 3.
    const std::vector<ClashCase> cases = {
        {"kick.wav", {}, "kick.wav"},
        {"kick.wav", {{"kick.wav", "other"}}, "kick_2.wav"},
        // Of the same size, so only the content tells them apart.
        {"kick.wav", {{"kick.wav", "the imported bytez"}}, "kick_2.wav"},
        {"kick.wav", {{"kick.wav", "other"}, {"kick_2.wav", "more"}}, "kick_3.wav"},
        {"kick.wav", {{"kick.wav", source_bytes}}, "kick.wav", false},
        {"kick.wav", {{"kick.wav", "other"}, {"kick_2.wav", source_bytes}}, "kick_2.wav", false},
        {"kick", {{"kick", "other"}}, "kick_2"},
        {".wav", {{".wav", "other"}}, ".wav_2"},
        {"take.01.wav", {{"take.01.wav", "other"}, {"take.01_2.wav", "more"}}, "take.01_3.wav"},
        {"kick.", {{"kick.", "other"}}, "kick_2."},
    };
    for (const ClashCase& c : cases)
    {
        SCOPED_TRACE(c.name + " -> " + c.chosen);
        TempDir dir;
        const fs::path project = dir.path() / "project";
        const fs::path source = dir.path() / "from" / c.name;
        put_file(source, source_bytes);
        for (const auto& [name, bytes] : c.present)
            put_file(project / "assets" / name, bytes);
        // The list starts with an entry from an earlier import, so the test notices if an import
        // clears or replaces the list instead of adding to it.
        CreatedFiles created = {dir.path() / "earlier.wav"};

        auto imported = import_audio_file(created, source, project);

        ASSERT_TRUE(imported.ok()) << imported.error().message;
        EXPECT_EQ(imported->path.text(), c.chosen);
        EXPECT_EQ(imported->hash, hash_of_text(dir, source_bytes));
        // Holds for the reused file as well as for a fresh copy: the chosen name leads to the
        // imported bytes either way.
        EXPECT_EQ(file_bytes(project / "assets" / c.chosen), source_bytes);
        CreatedFiles expected = {dir.path() / "earlier.wav"};
        if (c.copied)
            expected.push_back(project / "assets" / c.chosen);
        EXPECT_EQ(created, expected);
        // Files that were there before keep their bytes, whether they were passed over or reused.
        for (const auto& [name, bytes] : c.present)
            EXPECT_EQ(file_bytes(project / "assets" / name), bytes) << name;
    }
}

TEST(ImportAudioFile, RefusesANameThatCannotBeABundlePathBeforeTouchingTheFolder)
{
    const std::string missing = "source filename is missing or not valid UTF-8";
    const std::string backslash =
        "source filename contains a backslash, which cannot be represented as a bundle path";
    TempDir dir;
    // A backslash is an ordinary character in a POSIX file name, so this file can exist on disk
    // even though its name is refused.
    put_file(dir.path() / "from" / "a\\b.wav", "bytes");
    put_file(dir.path() / "from" / "\xff.wav", "bytes");
    // The byte 0xff never occurs in valid UTF-8. The last three paths have no file name to take
    // over: one ends in "..", one is the root and one is empty. All of them give the same text as
    // the undecodable name.
    const std::vector<std::pair<fs::path, std::string>> cases = {
        {dir.path() / "from" / "a\\b.wav", backslash},
        {dir.path() / "from" / "\xff.wav", missing},
        {dir.path() / "from" / "..", missing},
        {"/", missing},
        {"", missing},
    };
    for (const auto& [source, text] : cases)
    {
        SCOPED_TRACE(source.string());
        CreatedFiles created;
        auto imported = import_audio_file(created, source, dir.path() / "project");
        ASSERT_FALSE(imported.ok());
        EXPECT_EQ(imported.error(), IoFailure::io(IoErrorKind::invalid_input, text));
        EXPECT_TRUE(created.empty());
        // Even the project folder is still absent, so the name is judged before any folder is
        // made.
        EXPECT_FALSE(fs::exists(dir.path() / "project"));
    }
}

TEST(ImportAudioFile, AnUnreadableSourceFailsWithTheSystemsErrorWithoutItsNumber)
{
    TempDir dir;
    CreatedFiles created;
    auto imported = import_audio_file(created, dir.path() / "absent.wav", dir.path() / "project");
    ASSERT_FALSE(imported.ok());
    // The text has no "(os error 2)" at its end, unlike the texts that io_failure_text gives
    // elsewhere.
    EXPECT_EQ(imported.error(), IoFailure::io(IoErrorKind::not_found, "No such file or directory"));
    EXPECT_TRUE(created.empty());
    // The folder is made before the source is read.
    EXPECT_TRUE(fs::is_directory(dir.path() / "project" / "assets"));
}

// Wraps an id and a source path in the mutation that Project::import_audio takes. The id becomes
// the key of the pending entry.
pm::ProjectMutation import_of(cd::AssetId id, fs::path path)
{
    return pm::ProjectMutation{pm::ImportAsset{id, std::move(path)}};
}

// Stands in for a file whose frame count a clip range cannot address.
base::Result<cd::asset::AudioAssetMeta, cd::asset_scans::AudioReadError> probe_too_long(const std::string&)
{
    cd::asset::AudioAssetMeta meta;
    meta.sample_rate = 48000;
    // One frame past the last accepted count. The path argument is ignored, so any file can be
    // imported with this probe.
    meta.duration_frames = cd::asset::BeyondFrameRange::max_frames + 1;
    return meta;
}

// The counterpart at the limit itself: it reports exactly max_frames, which must still be
// accepted.
base::Result<cd::asset::AudioAssetMeta, cd::asset_scans::AudioReadError>
probe_at_the_limit(const std::string&)
{
    cd::asset::AudioAssetMeta meta;
    meta.sample_rate = 48000;
    meta.duration_frames = cd::asset::BeyondFrameRange::max_frames;
    return meta;
}

class ImportAudio : public ::testing::Test
{
protected:
    // Members are initialised before this body runs, so the paths are ready to use. The sound is
    // stereo with 480 frames, and the second file has a .wav name but holds plain text, so its
    // name alone can't make it pass as audio.
    ImportAudio()
    {
        fs::create_directories(wav.parent_path());
        backend_test::write_float_wav(wav, {std::vector<float>(480, 0.5f), std::vector<float>(480, -0.5f)});
        put_file(text, "not audio at all");
    }

    // Declared first because the paths below are built from it, and members are initialised in the
    // order they are declared.
    TempDir dir;
    const fs::path wav = dir.path() / "from" / "kick.wav";
    const fs::path text = dir.path() / "from" / "notes.wav";
    // Optional to match the parameter: a project that was never saved has no folder, and the tests
    // pass nullopt for it. Nothing creates the folder here, so the import has to.
    const std::optional<fs::path> folder = dir.path() / "project";
    CreatedFiles created;
    PendingImports pending;
};

TEST_F(ImportAudio, PreparesTheEntryFromThePlacedFile)
{
    // The import stamps its entry with the current time, which a test can't know exactly. Reading
    // the clock before and after gives the bounds the stamp must lie between.
    const auto before = std::chrono::system_clock::now();
    auto step = Project::import_audio(import_of(first_id, wav), folder, created, pending);
    const auto after = std::chrono::system_clock::now();

    ASSERT_TRUE(step.ok()) << step.error().user_message();
    EXPECT_EQ(*step, ImportStep::prepared);
    const fs::path placed = *folder / "assets" / "kick.wav";
    EXPECT_EQ(created, CreatedFiles{placed});
    // The size is asserted first, so the lookup by id below is made on a map known to hold one
    // entry.
    ASSERT_EQ(pending.size(), 1u);
    const cd::asset::AssetEntry& entry = pending.at(first_id);
    EXPECT_EQ(entry.path.text(), "kick.wav");
    EXPECT_EQ(entry.original_filename, "kick.wav");
    // The hash is computed from the source and the size below from the placed file, so together
    // they also tie the copy to its original.
    EXPECT_EQ(entry.content_hash, *ContentHash::of_file(wav));
    EXPECT_EQ(entry.file_size_bytes, fs::file_size(placed));
    EXPECT_GE(entry.imported_at, before);
    EXPECT_LE(entry.imported_at, after);
    const auto& meta = std::get<cd::asset::AudioAssetMeta>(entry.kind);
    EXPECT_EQ(meta.sample_rate, 48000u);
    EXPECT_EQ(meta.channel_layout, cd::data_type::ChannelLayout::stereo);
    // Frames are counted per channel: two channels of 480 samples make 480 frames, not 960.
    EXPECT_EQ(meta.duration_frames, 480u);
    EXPECT_EQ(meta.container, "wav");
}

TEST_F(ImportAudio, ASecondImportOfTheSameFileReusesItAndADifferentFileIsNumbered)
{
    ASSERT_TRUE(Project::import_audio(import_of(first_id, wav), folder, created, pending).ok());
    const fs::path other = dir.path() / "elsewhere" / "kick.wav";
    fs::create_directories(other.parent_path());
    backend_test::write_float_wav(other, {std::vector<float>(960, 0.25f)});

    // The same file under another id gives a second pending entry that shares the first one's
    // path. No second copy is made, so the list of created files still has one entry.
    ASSERT_TRUE(Project::import_audio(import_of(second_id, wav), folder, created, pending).ok());
    EXPECT_EQ(pending.at(second_id).path.text(), "kick.wav");
    EXPECT_EQ(created, CreatedFiles{*folder / "assets" / "kick.wav"});

    // A fresh map is needed because first_id is already pending in the other one, and the import
    // would be refused as a duplicate.
    PendingImports later;
    ASSERT_TRUE(Project::import_audio(import_of(first_id, other), folder, created, later).ok());
    // The stored path takes the number while original_filename keeps the source's own name, so the
    // two fields differ after a clash.
    EXPECT_EQ(later.at(first_id).path.text(), "kick_2.wav");
    EXPECT_EQ(later.at(first_id).original_filename, "kick.wav");
    // The count is 960, the length of the other file, so the probe read the numbered copy and not
    // the "kick.wav" already in the folder.
    EXPECT_EQ(std::get<cd::asset::AudioAssetMeta>(later.at(first_id).kind).duration_frames, 960u);
    EXPECT_EQ(created, (CreatedFiles{*folder / "assets" / "kick.wav", *folder / "assets" / "kick_2.wav"}));
}

TEST_F(ImportAudio, OtherMutationsHaveNothingToDo)
{
    // No folder is given, yet the answer is success: a mutation that isn't an import is passed
    // over before the check that the project was saved.
    auto step = Project::import_audio(pm::ProjectMutation{pm::Undo{}}, std::nullopt, created, pending);
    ASSERT_TRUE(step.ok());
    EXPECT_EQ(*step, ImportStep::nothing_to_do);
    EXPECT_TRUE(pending.empty());
    EXPECT_TRUE(created.empty());
}

TEST_F(ImportAudio, RefusesInOrderAndKeepsWhatItCopiedListed)
{
    const fs::path placed_text = *folder / "assets" / "notes.wav";
    // The defaults describe an ordinary import into a saved project; each row then sets the one or
    // more conditions that should cause its refusal.
    struct Case
    {
        std::string name;
        fs::path source;
        bool id_taken = false;
        bool saved = true;
        AudioProbe probe = platform;
        MutationError refusal;
        // Files expected on the list despite the refusal. It is filled only in rows where the
        // refusal comes after the copy.
        CreatedFiles created;
    };
    // Early rows break several rules at once so that the answer reveals the order. The first has a
    // repeated id, no folder and an absent source, and must report the id. The second drops the
    // repeated id and must report the unsaved project. The third has a folder and finally reports
    // the source.
    const std::vector<Case> cases = {
        {"a repeated id before a missing folder",
         dir.path() / "absent.wav",
         true,
         false,
         platform,
         {MutationError::DuplicateImport{first_id}},
         {}},
        {"no folder before the source is read",
         dir.path() / "absent.wav",
         false,
         false,
         platform,
         {MutationError::ProjectNotSaved{}},
         {}},
        {"an unreadable source",
         dir.path() / "absent.wav",
         false,
         true,
         platform,
         {MutationError::ImportAssetIo{IoFailure::io(IoErrorKind::not_found, "No such file or directory")}},
         {}},
        {"a name with a backslash",
         dir.path() / "from" / "a\\b.wav",
         false,
         true,
         platform,
         {MutationError::ImportAssetIo{IoFailure::io(
             IoErrorKind::invalid_input,
             "source filename contains a backslash, which cannot be represented as a bundle path")}},
         {}},
        {"a file that is not audio, after the copy",
         text,
         false,
         true,
         platform,
         {MutationError::ReadAudioFile{{cd::asset_scans::AudioReadError::Unreadable{
             placed_text.string(), "no container format recognised"}}}},
         {placed_text}},
        {"a file too long, after the copy",
         text,
         false,
         true,
         &probe_too_long,
         {MutationError::AudioBeyondFrameRange{{cd::asset::BeyondFrameRange::max_frames + 1}}},
         {placed_text}},
    };
    // The file has to exist, so that the row about the backslash is refused for its name and not
    // because the source is absent.
    put_file(dir.path() / "from" / "a\\b.wav", "bytes");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        // Each row starts without a project folder. Otherwise "notes.wav" from one row would still
        // be there in the next, its content would be reused and the list of created files would
        // stay empty. The error code overload keeps a failed removal from throwing.
        fs::remove_all(*folder, ignored);
        CreatedFiles made;
        PendingImports imports;
        // A minimal entry that only occupies the id. Its contents don't matter to the check for a
        // repeated import.
        const cd::asset::AssetEntry kept{
            *cd::asset::BundlePath::from_text("kept.wav"), "kept.wav", {}, {}, 1, {}};
        if (c.id_taken)
            imports.emplace(first_id, kept);

        auto step = Project::import_audio(import_of(first_id, c.source), c.saved ? folder : std::nullopt,
                                          made, imports, c.probe);

        ASSERT_FALSE(step.ok());
        EXPECT_EQ(step.error(), c.refusal) << step.error().user_message();
        EXPECT_EQ(made, c.created);
        for (const fs::path& file : c.created)
            EXPECT_TRUE(fs::exists(file)) << file;
        // A refusal adds no pending entry, even when the file was copied, and the entry that
        // already held the id stays in place.
        EXPECT_EQ(imports.size(), c.id_taken ? 1u : 0u);
        if (c.created.empty())
        {
            // For refusals before the copy, nothing may lie in the assets folder under the
            // source's name, in addition to the list being empty.
            EXPECT_FALSE(fs::exists(*folder / "assets" / c.source.filename()));
        }
    }
}

TEST_F(ImportAudio, TakesAFileOfTheMostFramesAClipRangeAddresses)
{
    // The source is plain text, but the probe passed here never reads it, so only the reported
    // frame count decides. Together with the too-long row above, this fixes the limit: max_frames
    // is accepted and max_frames + 1 is refused.
    auto step =
        Project::import_audio(import_of(first_id, text), folder, created, pending, &probe_at_the_limit);
    ASSERT_TRUE(step.ok()) << step.error().user_message();
    EXPECT_EQ(std::get<cd::asset::AudioAssetMeta>(pending.at(first_id).kind).duration_frames,
              cd::asset::BeyondFrameRange::max_frames);
}

} // namespace workspace_project_assets_import_audio_test
