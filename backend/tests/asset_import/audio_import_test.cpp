/*
 * Checks how paths are classed and listed for an audio import, using real files, links and pipes
 * in temporary folders. Cases that go through list_audio_import use listed and listed_folder,
 * which turn a refusal or an unexpected kind of answer into a test failure plus an empty value.
 * The folder cases further down call list_import_folder directly with a skipped list of their own,
 * so they can see what is appended to it. Content and name are varied separately: audio under odd
 * names, and text or video under audio names.
 */
#include "backend/src/asset_import/audio_import.h"

#include "backend/tests/support/audio_files.h"
#include "base/testing/fixture_dirs.h"
#include "base/testing/silent_listener.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

namespace asset_import_audio_import_test
{

namespace fs = std::filesystem;
using backend::asset_import::audio_extensions_answer;
using backend::asset_import::list_audio_import;
using backend::asset_import::list_import_folder;
using backend::protocol::answer::AudioFolder;
using backend::protocol::answer::AudioImportTarget;
using backend::protocol::answer::QueryAnswer;
using backend::protocol::answer::QueryError;
using backend::protocol::answer::SkippedImportPath;
using backend_test::TempFolder;
using backend_test::write_float_wav;

// wobrix's decoder fixtures, a FLAC, an Ogg Vorbis and a video-only Matroska file.
fs::path fixtures()
{
    return fs::path(vessik_testing::source_dir()) / "wobrix/tests/fixtures";
}

// Two lists of 16 constant samples are enough for the content to count as audio. The extension is
// left to the caller, so the same bytes can also be put under a name that must be turned down.
void write_wav(const fs::path& path)
{
    write_float_wav(path, {std::vector<float>(16, 0.25f), std::vector<float>(16, -0.25f)});
}

// The stream is a temporary, so the file is flushed and closed when the statement ends, before a
// listing opens it.
void write_text(const fs::path& path)
{
    std::ofstream(path) << "not audio, whatever the name says\n";
}

// The listing's answer, which must not be a refusal.
AudioImportTarget listed(const fs::path& path)
{
    auto result = list_audio_import(path);
    // EXPECT rather than ASSERT, because ASSERT returns from the function without a value and this
    // one has to return a target. The check after it keeps the value of a failed result from being
    // read.
    EXPECT_TRUE(result.ok());
    if (!result.ok())
        return {};
    return std::get<QueryAnswer::AudioImport>(result->value).import;
}

// An answer of another kind fails the test and gives an empty folder, so the caller's comparisons
// still run without following a null pointer.
AudioImportTarget::Folder listed_folder(const fs::path& path)
{
    AudioImportTarget target = listed(path);
    EXPECT_TRUE(std::holds_alternative<AudioImportTarget::Folder>(target.value));
    if (auto* folder = std::get_if<AudioImportTarget::Folder>(&target.value))
        return *folder;
    return {};
}

TEST(ListAudioImport, WalksAFolderIntoATreeOfImportableFiles)
{
    TempFolder temp("import-tree");
    const fs::path root = temp.path() / "Samples";
    // "Sub 2" must come before "sub 10" in the answer. A plain comparison that ignored case would
    // reverse them, since '1' is less than '2'.
    fs::create_directories(root / "Sub 2");
    fs::create_directories(root / "sub 10" / "deeper");
    // This folder and "only text" are both missing from the expected tree: a subfolder with
    // nothing importable beneath it is dropped.
    fs::create_directories(root / "empty");
    fs::create_directories(root / "only text");
    fs::create_directories(root / ".hidden");
    write_wav(root / "Track 10.wav");
    write_wav(root / "track 9.WAV");
    write_wav(root / ".dot.wav");
    // Real audio inside a hidden folder, so its absence from the answer shows that the folder was
    // not walked.
    write_wav(root / ".hidden" / "inside.wav");
    write_wav(root / "sub 10" / "deeper" / "c.wav");
    write_text(root / "notes.txt");
    write_text(root / "fake.wav");
    write_text(root / "only text" / "readme.wav");
    fs::copy_file(fixtures() / "flac16.flac", root / "Sub 2" / "b.flac");
    fs::copy_file(fixtures() / "vorbis.ogg", root / "Sub 2" / "a.ogg");
    // Matroska holding video alone: probed, but without an audio track.
    fs::copy_file(fixtures() / "video_only.mkv", root / "Sub 2" / "film.oga");
    // A link back to the top, named like audio: neither walked nor taken as a file.
    fs::create_directory_symlink(root, root / "loop.wav");
    // A link to an audio file is the file.
    fs::create_symlink(root / "Track 10.wav", root / "kick link.wav");
    // The byte 0xff can't occur in UTF-8. The file holds real audio, so its name is the one reason
    // to leave it out.
    const fs::path not_utf8 = root / "\xff.wav";
    write_wav(not_utf8);

    const AudioImportTarget::Folder answer = listed_folder(root);

    const std::string r = root.string();
    // "sub 10" has no files of its own but stays because "deeper" holds one. Files sort as "kick
    // link", "track 9", "Track 10": case is ignored and 9 counts as less than 10.
    const AudioFolder expected{
        "Samples",
        {
            {"Sub 2", {}, {r + "/Sub 2/a.ogg", r + "/Sub 2/b.flac"}},
            {"sub 10", {{"deeper", {}, {r + "/sub 10/deeper/c.wav"}}}, {}},
        },
        {r + "/kick link.wav", r + "/track 9.WAV", r + "/Track 10.wav"},
    };
    EXPECT_EQ(answer.folder, expected);
    // The reported path has U+FFFD, the bytes ef bf bd, where the bad byte stood, so the answer
    // itself is valid text. The text files, hidden entries and directory link are passed over
    // without an entry here.
    const std::vector<SkippedImportPath> skipped{{r + "/\xef\xbf\xbd.wav", "the path isn't valid UTF-8"}};
    EXPECT_EQ(answer.skipped, skipped);
}

TEST(ListAudioImport, KeepsTheTopFolderWhenNothingIsImportable)
{
    TempFolder temp("import-empty");
    fs::create_directory(temp.path() / "nothing here");
    write_wav(temp.path() / ".only a dot file.wav");

    // Appending an empty component adds a trailing separator, and the answer must still be named
    // after the folder.
    const AudioImportTarget::Folder answer = listed_folder(temp.path() / "");

    EXPECT_EQ(answer.folder, (AudioFolder{temp.path().filename().string(), {}, {}}));
    EXPECT_TRUE(answer.skipped.empty());
}

// A dragged folder from someone else: a playlist named like a sound file is passed over without fetching what
// it names, and a pipe without waiting for a writer.
TEST(ListAudioImport, PassesOverPlaylistsAndPipesWithoutWaiting)
{
    TempFolder temp("import-untrusted");
    vessik_testing::SilentListener listener;
    // The one segment the playlist names is served by the listener, so a decoder that followed the
    // playlist would show up as a contact.
    std::ofstream(temp.path() / "evil.wav") << "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10.0,\n"
                                            << listener.url("segment0.ts") << "\n#EXT-X-ENDLIST\n";
    // Opening a pipe for reading blocks until a writer comes, so a listing that opened it would
    // hang here instead of failing a check.
    ASSERT_EQ(::mkfifo((temp.path() / "pipe.wav").c_str(), 0600), 0);
    write_wav(temp.path() / "real.wav");

    const AudioImportTarget::Folder answer = listed_folder(temp.path());

    EXPECT_FALSE(listener.was_contacted());
    // ASSERT, because the next line reads the first element.
    ASSERT_EQ(answer.folder.files.size(), 1u);
    EXPECT_EQ(fs::path(answer.folder.files[0]).filename(), "real.wav");
    EXPECT_FALSE(backend::asset_import::is_importable_audio_file(temp.path() / "evil.wav"));
}

TEST(ListAudioImport, ClassesSinglePaths)
{
    TempFolder temp("import-single");
    const fs::path t = temp.path();
    write_wav(t / "plain.wav");
    write_wav(t / "CAPITALS.AIFC");
    write_wav(t / "mislabelled.mp3");
    // "aiff" begins "aiffx", and "wa" begins "wav": these two names catch a comparison that
    // accepts a prefix in either direction.
    write_wav(t / "longer.aiffx");
    write_wav(t / "shorter.wa");
    write_wav(t / ".wav");
    write_text(t / "text.wav");
    fs::copy_file(fixtures() / "flac16.flac", t / "coded.flac");
    fs::copy_file(fixtures() / "video_only.mkv", t / "video.ogg");
    ASSERT_EQ(::mkfifo((t / "pipe.wav").c_str(), 0600), 0);

    struct SingleCase
    {
        const char* name;
        bool importable;
    };
    const SingleCase cases[] = {
        {"plain.wav", true},
        {"coded.flac", true},
        // The extension is compared ignoring case; the container is what the content says.
        {"CAPITALS.AIFC", true},
        {"mislabelled.mp3", false},
        {"longer.aiffx", false},
        {"shorter.wa", false},
        // A name of a dot and an extension alone has no extension.
        {".wav", false},
        {"text.wav", false},
        {"video.ogg", false},
        {"missing.wav", false},
        // A named pipe would block the opening read until a writer came.
        {"pipe.wav", false},
    };
    for (const SingleCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // listed also demands a result that is not a refusal, so even the missing file must be
        // answered as Unsupported rather than as an error.
        AudioImportTarget target = listed(t / c.name);
        if (c.importable)
            EXPECT_TRUE(std::holds_alternative<AudioImportTarget::File>(target.value));
        else
            EXPECT_TRUE(std::holds_alternative<AudioImportTarget::Unsupported>(target.value));
    }
}

TEST(ListAudioImport, RefusesARelativePathNamingItUnchanged)
{
    // A backslash is an ordinary character in a POSIX path, so the second case is relative like
    // the first. The error must repeat the text as given: "./x" may not be shortened to "x".
    for (const char* path : {"music/a.wav", "music\\a.wav", "", "./x"})
    {
        SCOPED_TRACE(path);
        auto result = list_audio_import(path);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), (QueryError{QueryError::RelativeAssetPath{path}}));
    }
}

TEST(ListImportFolder, NamesAFolderThatCannotBeListedOnce)
{
    TempFolder temp("import-unlisted");
    const fs::path missing = temp.path() / "gone";
    // An entry already in the list shows that the function appends and leaves earlier entries
    // alone.
    std::vector<SkippedImportPath> skipped{{"/earlier", "kept"}};

    const AudioFolder folder = list_import_folder(missing, skipped);

    EXPECT_EQ(folder, (AudioFolder{"gone", {}, {}}));
    EXPECT_EQ(skipped, (std::vector<SkippedImportPath>{{"/earlier", "kept"},
                                                       {missing.string(), "No such file or directory"}}));
}

TEST(ListImportFolder, SkipsAnUnreadableSubfolder)
{
    TempFolder temp("import-unreadable");
    const fs::path locked = temp.path() / "locked";
    fs::create_directory(locked);
    write_wav(locked / "inside.wav");
    write_wav(temp.path() / "outside.wav");
    // Done after the file is written, since nothing can be created in the folder once its
    // permissions are gone.
    fs::permissions(locked, fs::perms::none);
    // Root can open the folder regardless of its mode, which would make the expectations below
    // wrong, so the test first tries the open itself.
    if (DIR* opened = ::opendir(locked.c_str()))
    {
        ::closedir(opened);
        GTEST_SKIP() << "this user reads folders whatever their permissions say";
    }

    std::vector<SkippedImportPath> skipped;
    const AudioFolder folder = list_import_folder(temp.path(), skipped);

    EXPECT_EQ(folder.folders, std::vector<AudioFolder>{});
    EXPECT_EQ(folder.files, std::vector<std::string>{(temp.path() / "outside.wav").string()});
    EXPECT_EQ(skipped, (std::vector<SkippedImportPath>{{locked.string(), "Permission denied"}}));
}

TEST(ListImportFolder, NamesFoldersByTheirFinalComponent)
{
    TempFolder temp("import-names");
    fs::create_directory(temp.path() / "Drums");
    const std::string t = temp.path().string();
    struct NameCase
    {
        std::string path;
        std::string name;
    };
    const NameCase cases[] = {
        {t + "/Drums", "Drums"},
        {t + "/Drums/", "Drums"},
        {t + "/Drums/.", "Drums"},
        // No final component: the whole path.
        {t + "/Drums/..", t + "/Drums/.."},
    };
    for (const NameCase& c : cases)
    {
        SCOPED_TRACE(c.path);
        std::vector<SkippedImportPath> skipped;
        EXPECT_EQ(list_import_folder(c.path, skipped).name, c.name);
        EXPECT_TRUE(skipped.empty());
    }
}

TEST(ListImportFolder, KeepsTheListingOrderOfNamesThatCompareEqual)
{
    TempFolder temp("import-stable");
    // Lowered and without white space, each of these becomes "take1.wav", so the sort sees five
    // equal keys and only a stable one keeps their order.
    const std::vector<std::string> names{"take 1.wav", "TAKE 1.wav", "take1.wav", "Take 1.WAV", "ta ke1.wav"};
    for (const std::string& name : names)
        write_wav(temp.path() / name);
    // directory_iterator promises no particular order, so the expected one is read from the
    // folder, which nothing changes between the two listings.
    std::vector<std::string> listing_order;
    for (const fs::directory_entry& entry : fs::directory_iterator(temp.path()))
        listing_order.push_back(entry.path().string());

    std::vector<SkippedImportPath> skipped;
    EXPECT_EQ(list_import_folder(temp.path(), skipped).files, listing_order);
}

TEST(AudioExtensionsAnswer, ListsTheAudioExtensions)
{
    const QueryAnswer answer = audio_extensions_answer();
    EXPECT_EQ(std::get<QueryAnswer::AudioExtensions>(answer.value).extensions,
              (std::vector<std::string>{"wav", "wave", "flac", "ogg", "oga", "aif", "aiff", "aifc"}));
}

} // namespace asset_import_audio_import_test
