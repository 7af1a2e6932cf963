// Settings: loading every kind of file, the written texts byte for byte, changes field by field and the
// subscriber that writes them.

#include "backend/src/settings/settings.h"

#include "backend/tests/support/log_sinks.h"
#include "backend/tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace settings_settings_test
{

using namespace backend::settings;
using backend_test::file_bytes;
using backend_test::put_file;
using backend_test::RecordingSink;
using backend_test::ScopedSink;
using backend_test::TempDir;
using base::log::Level;

// The whole text of a settings file with nothing set: fields left at their defaults are omitted,
// and the version is written all the same.
const std::string default_text = "{\n  \"version\": 1\n}";

// Sets all five fields. The colours are listed timeline first, while every_member_text has audio
// first, so the order of the list here must not show in the written text.
Settings every_member()
{
    Settings settings;
    // The quotes inside the first name make the text depend on escaping.
    settings.default_authors = std::vector<std::string>{"Ann \"A\" Example", "B"};
    settings.default_project_template = ProjectTemplate::choice;
    settings.clip_core_default_colors = {{ClipCoreKind::timeline, 255}, {ClipCoreKind::audio, 3}};
    settings.output_device = OutputDevice{"hw:1", "USB Interface"};
    settings.buffer_size = 256;
    return settings;
}

// A raw string, so `\"` stands for two characters, the escape exactly as it is in the file.
// EveryMember also uses this text as its input and as the file afterwards, which makes it a check
// in both directions.
const std::string every_member_text = R"({
  "version": 1,
  "default_authors": [
    "Ann \"A\" Example",
    "B"
  ],
  "default_project_template": "choice",
  "clip_core_default_colors": {
    "audio": 3,
    "timeline": 255
  },
  "output_device": {
    "id": "hw:1",
    "name": "USB Interface"
  },
  "buffer_size": 256
})";

// Compares whole strings, so a change of member order, indentation or line ends fails here, as
// would a newline added after the last brace.
TEST(SettingsText, GoldenTexts)
{
    EXPECT_EQ(settings_text(Settings{}), default_text);
    EXPECT_EQ(settings_text(every_member()), every_member_text);
    // Present but empty authors are written; an empty colour map and a zero buffer size are not.
    Settings empty_authors;
    // `emplace` makes the optional hold an empty list, which is a different state from holding
    // none: the first is written as `[]`, the second leaves the member out.
    empty_authors.default_authors.emplace();
    EXPECT_EQ(settings_text(empty_authors), "{\n  \"version\": 1,\n  \"default_authors\": []\n}");
}

// One file to load and what must follow: the result, the bytes on disk and the log records.
struct LoadCase
{
    const char* name;
    // None: no file.
    std::optional<std::string> bytes;
    // The settings loaded, or the error's text with "P" for the path.
    std::variant<Settings, std::string> expected;
    // The file afterwards.
    std::string file_after;
    // Level and text of each record in order, with "P" for the path as in `expected`. The target
    // is not listed, since the loop demands the same one of every record.
    std::vector<std::pair<Level, std::string>> logged;
};

// Puts the real path in place of each "P" between backticks. Looking for the backticks too keeps
// the P of other words intact.
std::string with_path(std::string text, const std::string& path)
{
    // Only the letter at `at + 1` is replaced and the backticks stay. The search resumes past the
    // start of the inserted path: with "/a" for a match at 0, the text becomes "`/a`" and the
    // search goes on from 2, so a replacement is not itself replaced.
    for (std::size_t at = text.find("`P`"); at != std::string::npos; at = text.find("`P`", at + path.size()))
        text.replace(at + 1, 1, path);
    return text;
}

TEST(LoadSettings, EveryKindOfFile)
{
    // What EmptyAuthorsAndColours must load: `[]` gives a list that is present and empty, while
    // the empty colour object and the two nulls leave their fields at the defaults.
    Settings template_only;
    template_only.default_project_template = ProjectTemplate::stack;
    template_only.default_authors.emplace();
    // Cut off after the comma, its 14th character, which is the column the error gives.
    const std::string not_json = "{\"version\": 1,";
    // Has both a version too high and an unknown member. The expected error speaks of the version
    // alone, so the version has to be judged before the other members are.
    const std::string newer = "{\"version\": 2, \"whatever\": true}";
    // The error's column 22 is the closing quote of `theme`: the member is refused at its name,
    // before its value is read.
    const std::string extra = "{\"version\": 1, \"theme\": \"dark\"}";
    // A file without a version is replaced by the defaults only if it has the old shape. Both
    // unversioned rows have authors and a template, and even values of the wrong type are accepted
    // there, because nothing is carried over: the "stack" template is lost. NoVersionNorOldShape
    // has authors alone and is an error. In every row that expects an error the file keeps its
    // bytes, so that a user's text is not lost to a failed load.
    const std::vector<LoadCase> cases = {
        {"Missing", std::nullopt, Settings{}, default_text, {}},
        {"Unversioned",
         R"({"default_authors": null, "default_project_template": "stack"})",
         Settings{},
         default_text,
         {{Level::info, "Replacing the unversioned settings at `P`"}}},
        {"UnversionedWithColours",
         R"({"default_authors": [1], "default_project_template": {}, "clip_core_default_colors": 5})",
         Settings{},
         default_text,
         {{Level::info, "Replacing the unversioned settings at `P`"}}},
        {"EveryMember", every_member_text, every_member(), every_member_text, {}},
        {"EmptyAuthorsAndColours",
         R"({"version": 1, "default_authors": [], "default_project_template": "stack", "clip_core_default_colors": {}, "output_device": null, "buffer_size": null})",
         template_only,
         "",
         {}},
        {"RepeatedColourKeepsTheLast",
         R"({"version": 1, "clip_core_default_colors": {"loop": 1, "loop": 2}})",
         []
         {
             // `loop` is given twice in the file, first 1 and then 2. The later value wins and the
             // repetition is no error.
             Settings s;
             s.clip_core_default_colors[ClipCoreKind::loop] = 2;
             return s;
         }(),
         "",
         {}},
        {"NotJson",
         not_json,
         "Could not parse `P`: EOF while parsing a value at line 1 column 14",
         not_json,
         {}},
        {"NewerVersion",
         newer,
         "Could not parse `P`: it is settings version 2, and this Vessik reads up to version 1; a newer "
         "Vessik "
         "wrote it",
         newer,
         {}},
        {"ExtraMember",
         extra,
         "Could not parse `P`: unknown field `theme`, expected one of `version`, `default_authors`, "
         "`default_project_template`, `clip_core_default_colors`, `output_device`, `buffer_size` at line 1 "
         "column 22",
         extra,
         {}},
        {"ZeroBufferSize",
         R"({"version": 1, "buffer_size": 0})",
         "Could not parse `P`: invalid value: integer `0`, expected a nonzero u32 at line 1 column 31",
         R"({"version": 1, "buffer_size": 0})",
         {}},
        {"ColourAbove255",
         R"({"version": 1, "clip_core_default_colors": {"loop": 300}})",
         "Could not parse `P`: invalid value: integer `300`, expected u8 at line 1 column 55",
         R"({"version": 1, "clip_core_default_colors": {"loop": 300}})",
         {}},
        {"UnknownKind",
         R"({"version": 1, "clip_core_default_colors": {"drum": 3}})",
         "Could not parse `P`: unknown variant `drum`, expected one of `audio`, `stack`, `sequence`, "
         "`choice`, "
         "`loop`, `notes`, `timeline` at line 1 column 50",
         R"({"version": 1, "clip_core_default_colors": {"drum": 3}})",
         {}},
        {"UnknownTemplate",
         R"({"version": 1, "default_project_template": "grid"})",
         "Could not parse `P`: unknown variant `grid`, expected one of `empty`, `sequence`, `stack`, "
         "`choice` "
         "at line 1 column 49",
         R"({"version": 1, "default_project_template": "grid"})",
         {}},
        {"DeviceWithExtraMember",
         R"({"version": 1, "output_device": {"id": "a", "name": "b", "rate": 1}})",
         "Could not parse `P`: unknown field `rate`, expected `id` or `name` at line 1 column 63",
         R"({"version": 1, "output_device": {"id": "a", "name": "b", "rate": 1}})",
         {}},
        {"TextAfterTheValue",
         "{\"version\": 1} x",
         "Could not parse `P`: trailing characters at line 1 column 16",
         "{\"version\": 1} x",
         {}},
        {"NoVersionNorOldShape",
         "{\"default_authors\": []}",
         "Could not parse `P`: missing field `version` at line 1 column 23",
         "{\"default_authors\": []}",
         {}},
    };
    // Each row gets a folder and a sink of its own, so neither files nor records pass from one row
    // to the next.
    for (const LoadCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Nothing creates `config` for the Missing row, yet its file must hold the default text
        // afterwards, so loading has to make the folder as well.
        const std::filesystem::path file = dir.path() / "config" / "settings.json";
        if (c.bytes)
            put_file(file, *c.bytes);
        // Installed after the file is put in place, so that the records checked below are those of
        // the load.
        RecordingSink sink;
        ScopedSink scoped(sink);
        auto loaded = load_settings(file);
        // The alternative held by `expected` decides whether the load must succeed. The ASSERT
        // lines in both branches leave the whole test on failure, since reading a value or an
        // error that is not there would be invalid; the remaining rows are then not run.
        if (const auto* expected = std::get_if<Settings>(&c.expected))
        {
            ASSERT_TRUE(loaded) << loaded.error().message();
            EXPECT_EQ(*loaded, *expected);
        }
        else
        {
            ASSERT_FALSE(loaded);
            EXPECT_EQ(loaded.error().message(), with_path(std::get<std::string>(c.expected), file.string()));
        }
        // An empty `file_after` is short for "the same bytes as before". It needs `bytes` to be
        // set, so the Missing row has to spell its text out. The rows that use it show that a
        // valid file is not rewritten in the form settings_text would give it.
        EXPECT_EQ(file_bytes(file), c.file_after.empty() ? *c.bytes : c.file_after);
        std::vector<std::pair<Level, std::string>> logged;
        for (const auto& record : sink.records())
        {
            EXPECT_EQ(record.target, "vessik::settings");
            logged.emplace_back(record.level, record.message);
        }
        // The real path is known only inside the loop, so the expected texts are completed here.
        std::vector<std::pair<Level, std::string>> expected_log;
        for (const auto& [level, text] : c.logged)
            expected_log.emplace_back(level, with_path(text, file.string()));
        EXPECT_EQ(logged, expected_log);
    }
}

// An unreadable path is an error, unlike a missing file, which gives the defaults.
TEST(LoadSettings, AFolderInThePlaceOfTheFileIsUnreadable)
{
    // A folder cannot be read even by root, unlike a file without permissions.
    TempDir dir;
    const std::filesystem::path file = dir.path() / "settings.json";
    // Makes settings.json itself the folder.
    std::filesystem::create_directories(file);
    auto loaded = load_settings(file);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().message(), "Could not read `" + file.string() + "`: not a regular file");
    // The load must not have put a file of defaults in its place.
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

// A disk on which every file operation fails as a read-only one does.
class ReadOnlyDisk final : public corvane::document::storage::SaveFiles
{
public:
    using Failed = base::Result<void, corvane::document::storage::IoFailure>;
    // The base::fail results carry the same failure, so the test does not depend on which
    // operation the writer tries first.
    Failed create_folders(const std::filesystem::path&) override { return base::fail(error()); }
    base::Result<File, corvane::document::storage::IoFailure>
    create_new(const std::filesystem::path&) override
    {
        return base::fail(error());
    }
    Failed write(File, std::string_view) override { return base::fail(error()); }
    Failed sync(File) override { return base::fail(error()); }
    // Returns nothing, so it has no failure to report; create_new never hands out a File that
    // would need closing.
    void close(File) override {}
    Failed rename(const std::filesystem::path&, const std::filesystem::path&) override
    {
        return base::fail(error());
    }
    Failed remove(const std::filesystem::path&) override { return base::fail(error()); }
    Failed sync_folder(const std::filesystem::path&) override { return base::fail(error()); }

private:
    // The text and the number both reach the log: the warning expected below ends in "Read-only
    // file system (os error 30)".
    static corvane::document::storage::IoFailure error()
    {
        return corvane::document::storage::IoFailure::io(wobrix::io::format::IoErrorKind::other,
                                                         "Read-only file system", 30);
    }
};

// Being unable to save the defaults must not keep the program from starting with them, so the load
// succeeds and the failure is only logged.
TEST(LoadSettings, AMissingFileThatCannotBeWrittenGivesTheDefaultsAndAWarning)
{
    TempDir dir;
    const std::filesystem::path file = dir.path() / "settings.json";
    ReadOnlyDisk disk;
    RecordingSink sink;
    ScopedSink scoped(sink);
    auto loaded = load_settings(file, disk);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, Settings{});
    // ASSERT, because the lines below index the first record.
    ASSERT_EQ(sink.records().size(), 1U);
    EXPECT_EQ(sink.records()[0].level, Level::warn);
    EXPECT_EQ(sink.records()[0].target, "vessik::settings");
    EXPECT_EQ(sink.records()[0].message,
              "Could not write settings to `" + file.string() + "`: Read-only file system (os error 30)");
}

// Checks for each mutation both the answer of `apply` and the settings it leaves.
TEST(SettingsApply, EachFieldWithItsEquality)
{
    using M = SettingsMutation;
    // These three serve as starting values in some rows and as expected results in others.
    Settings with_authors;
    with_authors.default_authors = std::vector<std::string>{"A", "B"};
    Settings with_device;
    with_device.output_device = OutputDevice{"hw:1", "One"};
    Settings with_size;
    with_size.buffer_size = 512;
    struct Case
    {
        const char* name;
        Settings before;
        M mutation;
        // What `apply` must return: true if the settings already had the value, false if they
        // changed.
        bool unchanged;
        Settings after;
    };
    // An empty author list and a size of 0 count as absent: on default settings they change
    // nothing, and the empty list clears authors that were set. Equality is strict otherwise:
    // another order of the same authors is a change, and so is another name for the same device
    // id.
    const std::vector<Case> cases = {
        {"EmptyAuthorsAreAbsent", {}, {M::SetDefaultAuthors{std::vector<std::string>{}}}, true, {}},
        {"AuthorsSet", {}, {M::SetDefaultAuthors{std::vector<std::string>{"A", "B"}}}, false, with_authors},
        {"SameAuthors",
         with_authors,
         {M::SetDefaultAuthors{std::vector<std::string>{"A", "B"}}},
         true,
         with_authors},
        {"AuthorsReordered",
         with_authors,
         {M::SetDefaultAuthors{std::vector<std::string>{"B", "A"}}},
         false,
         []
         {
             Settings s;
             s.default_authors = std::vector<std::string>{"B", "A"};
             return s;
         }()},
        {"EmptyAuthorsClear", with_authors, {M::SetDefaultAuthors{std::vector<std::string>{}}}, false, {}},
        {"SameDevice", with_device, {M::SetOutputDevice{OutputDevice{"hw:1", "One"}}}, true, with_device},
        {"SameIdOtherName",
         with_device,
         {M::SetOutputDevice{OutputDevice{"hw:1", "Two"}}},
         false,
         []
         {
             Settings s;
             s.output_device = OutputDevice{"hw:1", "Two"};
             return s;
         }()},
        {"DeviceToSystemDefault", with_device, {M::SetOutputDevice{std::nullopt}}, false, {}},
        {"NoDeviceStaysNone", {}, {M::SetOutputDevice{std::nullopt}}, true, {}},
        {"SizeSet", {}, {M::SetBufferSize{512}}, false, with_size},
        {"SameSize", with_size, {M::SetBufferSize{512}}, true, with_size},
        {"SizeCleared", with_size, {M::SetBufferSize{std::nullopt}}, false, {}},
        {"ZeroSizeIsAbsent", {}, {M::SetBufferSize{0}}, true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // `apply` changes the settings in place, so it works on a copy of the row's constant
        // value.
        Settings settings = c.before;
        EXPECT_EQ(settings.apply(c.mutation), c.unchanged);
        EXPECT_EQ(settings, c.after);
    }
}

// A colour is looked up in the map first, and the built-in one is used for a kind that has no
// entry.
TEST(SettingsApply, ClipColoursFallBackToTheBuiltInOnes)
{
    Settings settings;
    EXPECT_EQ(settings.clip_core_default_color(ClipCoreKind::loop), 14);
    EXPECT_EQ(settings.clip_core_default_color(ClipCoreKind::timeline), 2);
    settings.clip_core_default_colors[ClipCoreKind::loop] = 40;
    EXPECT_EQ(settings.clip_core_default_color(ClipCoreKind::loop), 40);
    // The entry for `loop` makes the map non-empty, but the other kinds still get their built-in
    // colours.
    EXPECT_EQ(settings.clip_core_default_color(ClipCoreKind::audio), 12);
}

// Follows one store through a change and a repetition of it, with a second subscriber recording
// what it is told.
TEST(PersistSettings, ChangesAreWrittenUnchangedOnesAreToldButNotWritten)
{
    TempDir dir;
    const std::filesystem::path file = dir.path() / "settings.json";
    auto loaded = load_settings(file);
    ASSERT_TRUE(loaded);
    SettingsStore store = SettingsStore::create("backend::settings::Settings", *loaded);
    // The last argument says whether changes may be written; here the load succeeded, so it is
    // true.
    auto persisting = persist_settings_on_change(store, file, true);
    std::vector<bool> told;
    auto watching =
        store.subscribe([&](const Settings&, const bool& unchanged) { told.push_back(unchanged); });

    // False means changed, as with `apply`. The file is read right afterwards, so the write must
    // be complete when the mutation returns.
    EXPECT_FALSE(mutate_settings_store(store, {SettingsMutation::SetBufferSize{128}}));
    EXPECT_EQ(file_bytes(file), "{\n  \"version\": 1,\n  \"buffer_size\": 128\n}");
    // An unchanged answer writes nothing, even over a file changed meanwhile.
    put_file(file, "edited by hand");
    // The size is already 128, so the answer is true and the text put in by hand must survive.
    EXPECT_TRUE(mutate_settings_store(store, {SettingsMutation::SetBufferSize{128}}));
    EXPECT_EQ(file_bytes(file), "edited by hand");
    // Subscribers hear of both mutations; the flag is how the writing one knows to leave the file
    // alone.
    EXPECT_EQ(told, (std::vector<bool>{false, true}));
}

// A file that could not be loaded may be a newer version's, so later changes must not overwrite
// it.
TEST(PersistSettings, AfterAFailedLoadChangesStayInTheStoreAndTheFileKeepsItsBytes)
{
    TempDir dir;
    const std::filesystem::path file = dir.path() / "settings.json";
    const std::string newer = "{\"version\": 2}";
    put_file(file, newer);
    ASSERT_FALSE(load_settings(file));
    SettingsStore store = SettingsStore::create("backend::settings::Settings", Settings{});
    // False stands for the failed load above: the subscriber must not write, although the mutation
    // below is a real change.
    auto persisting = persist_settings_on_change(store, file, false);
    EXPECT_FALSE(mutate_settings_store(
        store, {SettingsMutation::SetDefaultAuthors{std::vector<std::string>{"Someone"}}}));
    EXPECT_EQ(store.read()->default_authors, std::vector<std::string>{"Someone"});
    EXPECT_EQ(file_bytes(file), newer);
}

// Here writing is allowed but the disk refuses it.
TEST(PersistSettings, AFailedWriteIsLoggedAndTheValueKept)
{
    TempDir dir;
    // A plain file where the path needs a folder: nothing can be created beneath it, whatever the
    // user's permissions.
    put_file(dir.path() / "blocked", "");
    const std::filesystem::path file = dir.path() / "blocked" / "settings.json";
    SettingsStore store = SettingsStore::create("backend::settings::Settings", Settings{});
    auto persisting = persist_settings_on_change(store, file, true);
    RecordingSink sink;
    ScopedSink scoped(sink);
    // Still false: the answer tells of the change in the store and says nothing of the failed
    // write.
    EXPECT_FALSE(mutate_settings_store(store, {SettingsMutation::SetBufferSize{64}}));
    EXPECT_EQ(store.read()->buffer_size, 64U);
    ASSERT_EQ(sink.records().size(), 1U);
    EXPECT_EQ(sink.records()[0].level, Level::warn);
    // A failed write after a change is logged under "vessik", whereas one during a load goes under
    // "vessik::settings".
    EXPECT_EQ(sink.records()[0].target, "vessik");
    EXPECT_EQ(sink.records()[0].message,
              "Could not write settings to `" + file.string() + "`: Not a directory (os error 20)");
}

} // namespace settings_settings_test
