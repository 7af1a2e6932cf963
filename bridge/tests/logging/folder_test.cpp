/*
 * Covers where log files go, which names count as log files, and which old ones are deleted. The
 * folder tests pass a LogEnvironment filled by hand or read from the process. The retention tests
 * describe a folder as a list of Entry values, build it with make_entries, list it with
 * old_log_files, pass that list to delete_old_log_files and compare the names left. Age comes from
 * modification times set by hand, so no test has to wait.
 */
#include "bridge/src/logging/folder.h"

#include "bridge/tests/logging/fixture.h"

#include <gtest/gtest.h>

namespace logging_folder_test
{

namespace fs = std::filesystem;
using bridge::logging::LogEnvironment;

TEST(LogFolder, TakesTheStateFolderThenTheHome)
{
    struct FolderCase
    {
        const char* name;
        std::optional<std::string> state_home;
        std::optional<std::string> home;
        const char* folder; // nullptr: the error
    };
    // An empty or relative state folder counts as unset: "state" with home "/home/u" gives the
    // path under /home/u/.local/state. A home that is empty or relative is no use either, and with
    // nothing left the result is an error.
    const FolderCase cases[] = {
        {"StateHome", "/state", "/home/u", "/state/com.corvane.vessik/logs"},
        {"StateHomeUnset", std::nullopt, "/home/u", "/home/u/.local/state/com.corvane.vessik/logs"},
        {"StateHomeEmpty", "", "/home/u", "/home/u/.local/state/com.corvane.vessik/logs"},
        {"StateHomeRelative", "state", "/home/u", "/home/u/.local/state/com.corvane.vessik/logs"},
        {"Neither", std::nullopt, std::nullopt, nullptr},
        {"HomeRelative", std::nullopt, "home/u", nullptr},
        {"HomeEmpty", "", "", nullptr},
    };
    for (const FolderCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogEnvironment environment;
        environment.state_home = c.state_home;
        environment.home = c.home;
        base::Result<fs::path> folder = bridge::logging::log_folder("com.corvane.vessik", environment);
        // Puts the path or the error message into one string, so a row that goes the wrong way
        // shows what came back instead.
        if (c.folder)
            EXPECT_EQ(folder.ok() ? folder->string() : folder.error().message, c.folder);
        else
            EXPECT_EQ(folder.ok() ? folder->string() : folder.error().message,
                      "neither XDG_STATE_HOME nor HOME names an absolute folder for the user's state");
    }
}

TEST(LogFolder, ReadsTheProcessEnvironment)
{
    // NO_COLOR is unset on purpose, so that a value in the environment of whoever runs the tests
    // cannot change the result.
    bridge_test::ScopedEnvironment variables{{"XDG_STATE_HOME", "/state"},
                                             {"HOME", "/home/u"},
                                             {"VESSIK_LOG", "bridge=debug"},
                                             {"NO_COLOR", std::nullopt}};
    LogEnvironment environment = LogEnvironment::from_process();
    EXPECT_EQ(environment.state_home, "/state");
    EXPECT_EQ(environment.home, "/home/u");
    EXPECT_EQ(environment.filter, "bridge=debug");
    EXPECT_EQ(environment.no_color, std::nullopt);
}

TEST(LogFileName, NeedsThePrefixAndTheSuffixWithoutOverlap)
{
    struct NameCase
    {
        const char* name;
        bool counts;
    };
    // Nothing needs to stand between prefix and suffix, as "vessik-.log" shows, but "vessik.log"
    // lacks the hyphen. Case matters, and the byte \xff, which never occurs in UTF-8, rules a name
    // out.
    const NameCase cases[] = {
        {"vessik-2025-03-03_14-05-09.log", true},
        {"vessik-.log", true},
        {"vessik-x.log", true},
        {"vessik.log", false},
        {"vessik-", false},
        {"other.log", false},
        {"vessik-x.txt", false},
        {"Vessik-x.log", false},
        {"vessik-\xff.log", false}, // not text
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(bridge::logging::is_log_file_name(c.name), c.counts) << c.name;
}

enum class Kind
{
    file,
    folder,
    link,
};

struct Entry
{
    // Not owned: the text must outlive the entry, so it is a literal or comes from the static list
    // in log_files.
    const char* name;
    Kind kind;
    int age; // modification time, in seconds before a fixed instant
};

// Twelve log files, one second apart from old-11 (oldest) to old-00, with decoys that never count.
std::vector<Entry> log_files(int count)
{
    std::vector<Entry> entries;
    // Static and never changed after it is built, so the pointers handed out by c_str() stay valid
    // after the function returns. It holds twelve names, so count must not exceed 12.
    static const std::vector<std::string> names = []
    {
        std::vector<std::string> made;
        for (int i = 0; i < 12; ++i)
            made.push_back("vessik-old-" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".log");
        return made;
    }();
    for (int i = 0; i < count; ++i)
        entries.push_back({names[static_cast<std::size_t>(i)].c_str(), Kind::file, 100 + i});
    return entries;
}

// Each decoy fails one condition: the folder and the link have the name of a log file but are not
// regular files, and the other two are regular files with the wrong name.
std::vector<Entry> with_decoys(std::vector<Entry> entries)
{
    // Older than every log file, so that counting any of them would delete it first.
    entries.push_back({"vessik-folder.log", Kind::folder, 1000});
    entries.push_back({"vessik-link.log", Kind::link, 1000});
    entries.push_back({"other.log", Kind::file, 1000});
    entries.push_back({"vessik-old.txt", Kind::file, 1000});
    return entries;
}

void make_entries(const fs::path& folder, const std::vector<Entry>& entries)
{
    // Read once for the whole folder, so that entries of equal age get exactly equal times.
    const fs::file_time_type now = fs::file_time_type::clock::now();
    for (const Entry& entry : entries)
    {
        fs::path path = folder / entry.name;
        switch (entry.kind)
        {
        case Kind::file:
            std::fclose(std::fopen(path.c_str(), "w"));
            break;
        case Kind::folder:
            fs::create_directory(path);
            break;
        case Kind::link:
            // The target need not exist yet; in with_decoys "other.log" comes after the link. Its
            // age is 1000, so code that followed the link would take it for one of the oldest log
            // files.
            fs::create_symlink(folder / "other.log", path);
            break;
        }
        // Set last, because creating the file stamps it with the current time. Links are left out
        // because last_write_time follows them and would fail on a target that is not there yet.
        if (entry.kind != Kind::link)
            fs::last_write_time(path, now - std::chrono::seconds(entry.age));
    }
}

std::vector<std::string> names_of(std::vector<Entry> entries)
{
    std::vector<std::string> names;
    for (const Entry& entry : entries)
        names.push_back(entry.name);
    // Same order as entry_names, so the two lists can be compared directly.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OldLogFiles, KeepTheNineMostRecentlyModified)
{
    struct RetentionCase
    {
        const char* name;
        std::vector<Entry> entries;
        std::vector<Entry> remaining;
    };
    std::vector<Entry> newest_nine = log_files(9);
    std::vector<Entry> equal_times = log_files(8);
    // Eight newer files and these two make ten, one too many. "b" is created before "a", so that
    // the order of creation does not happen to give the expected answer.
    equal_times.push_back({"vessik-tie-b.log", Kind::file, 500});
    equal_times.push_back({"vessik-tie-a.log", Kind::file, 500});
    std::vector<Entry> equal_times_left = log_files(8);
    equal_times_left.push_back({"vessik-tie-b.log", Kind::file, 500});
    // The limit is nine: with nine files nothing goes, with ten the oldest goes, and with twelve
    // old-11, old-10 and old-09 go. The decoys appear on both sides, since they must neither be
    // deleted nor use up a place.
    const RetentionCase cases[] = {
        {"Below", with_decoys(log_files(8)), with_decoys(log_files(8))},
        {"AtTheCount", with_decoys(log_files(9)), with_decoys(log_files(9))},
        {"OneAbove", with_decoys(log_files(10)), with_decoys(newest_nine)},
        {"ThreeAbove", with_decoys(log_files(12)), with_decoys(newest_nine)},
        // Of two files modified at once, the one whose path sorts first goes.
        {"EqualTimes", with_decoys(equal_times), with_decoys(equal_times_left)},
        {"NameOfOnlyThePrefixAndSuffixCounts",
         []
         {
             std::vector<Entry> entries = log_files(9);
             entries.push_back({"vessik-.log", Kind::file, 1000});
             return entries;
         }(),
         log_files(9)},
    };
    for (const RetentionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        bridge_test::TempFolder folder("retention");
        make_entries(folder.path(), c.entries);
        base::Result<std::vector<bridge::logging::OldLogFile>> files =
            bridge::logging::old_log_files(folder.path());
        ASSERT_TRUE(files.ok()) << files.error().message;
        // Moves the list out of the result, which must not be read afterwards. The expected lists
        // hold nine log files, so they depend on kept_old_log_files being nine.
        std::vector<std::string> warnings = bridge::logging::delete_old_log_files(
            std::move(files).value(), bridge::logging::kept_old_log_files, bridge::logging::remove_file);
        EXPECT_EQ(warnings, std::vector<std::string>());
        EXPECT_EQ(bridge_test::entry_names(folder.path()), names_of(c.remaining));
    }
}

TEST(OldLogFiles, FailedDeleteWarnsAndTheOthersGoOn)
{
    bridge_test::TempFolder folder("retention");
    make_entries(folder.path(), log_files(12));
    base::Result<std::vector<bridge::logging::OldLogFile>> files =
        bridge::logging::old_log_files(folder.path());
    ASSERT_TRUE(files.ok());
    // The second oldest cannot be deleted; it stays, and still only the three oldest are tried.
    const fs::path stuck = folder.path() / "vessik-old-10.log";
    std::vector<fs::path> tried;
    std::vector<std::string> warnings = bridge::logging::delete_old_log_files(
        std::move(files).value(), 9,
        [&](const fs::path& path)
        {
            // Noted before the outcome is known, so that the failed attempt is in the list too.
            tried.push_back(path);
            if (path == stuck)
                return std::make_error_code(std::errc::permission_denied);
            return bridge::logging::remove_file(path);
        });
    EXPECT_EQ(warnings, std::vector<std::string>{"Failed to delete old log file " + stuck.string() +
                                                 ": Permission denied"});
    // Oldest first, and 12 - 9 = 3 attempts. The failure neither stops the third nor makes old-08
    // go in its place, so ten files remain.
    EXPECT_EQ(tried, (std::vector<fs::path>{folder.path() / "vessik-old-11.log", stuck,
                                            folder.path() / "vessik-old-09.log"}));
    std::vector<std::string> remaining = names_of(log_files(9));
    remaining.push_back("vessik-old-10.log");
    std::sort(remaining.begin(), remaining.end());
    EXPECT_EQ(bridge_test::entry_names(folder.path()), remaining);
}

TEST(OldLogFiles, FolderThatCannotBeListedIsAnError)
{
    bridge_test::TempFolder folder("retention");
    // A name inside a new empty folder is sure not to exist. The message is the system's text
    // alone, without the path.
    base::Result<std::vector<bridge::logging::OldLogFile>> files =
        bridge::logging::old_log_files(folder.path() / "missing");
    ASSERT_FALSE(files.ok());
    EXPECT_EQ(files.error().message, "No such file or directory");
}

} // namespace logging_folder_test
