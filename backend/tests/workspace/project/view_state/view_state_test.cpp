// The view-state sidecar: its text byte for byte, what each kind of file reads as and logs, the ".gitignore"
// line, and the failures a write answers.

#include "backend/src/workspace/project/view_state/view_state.h"

#include "backend/tests/support/log_sinks.h"
#include "backend/tests/support/temp_dir.h"
#include "base/src/json/uuid_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace workspace_project_view_state_view_state_test
{

using namespace backend::workspace::project::view_state;
using backend_test::file_bytes;
using backend_test::LoggedRecord;
using backend_test::put_file;
using backend_test::RecordingSink;
using backend_test::ScopedSink;
using backend_test::TempDir;
using base::log::Level;
using corvane::document::FolderId;
namespace fs = std::filesystem;
namespace storage = corvane::document::storage;

FolderId folder(std::string_view text)
{
    return FolderId{*base::json::parse_uuid(text)};
}

const std::string id_a = "0b5b7c2e-4f1a-4c3d-9e8f-112233445566";
const std::string id_b = "7f000000-0000-4000-8000-000000000001";
const std::string id_c = "f0e1d2c3-b4a5-4968-8776-655443322110";

TEST(ViewStateText, GoldenTexts)
{
    EXPECT_EQ(view_state_text({}), "{\n  \"clip_tree\": {\n    \"expanded\": []\n  }\n}");
    EXPECT_EQ(view_state_text({folder(id_b)}),
              "{\n  \"clip_tree\": {\n    \"expanded\": [\n      \"" + id_b + "\"\n    ]\n  }\n}");
    // Inserted out of order; written ascending.
    EXPECT_EQ(view_state_text({folder(id_c), folder(id_a), folder(id_b)}),
              "{\n  \"clip_tree\": {\n    \"expanded\": [\n      \"" + id_a + "\",\n      \"" + id_b +
                  "\",\n      \"" + id_c + "\"\n    ]\n  }\n}");
}

// A record as "<level> <target>: <message>", which a failed comparison shows readably.
std::string line_of(const LoggedRecord& record)
{
    return std::string(base::log::level_name(record.level)) + " " + record.target + ": " + record.message;
}

std::vector<std::string> lines_of(const RecordingSink& sink)
{
    std::vector<std::string> lines;
    for (const LoggedRecord& record : sink.records())
    {
        EXPECT_TRUE(record.fields.empty());
        lines.push_back(line_of(record));
    }
    return lines;
}

std::string warning(const std::string& message)
{
    return line_of({Level::warn, std::string(log_target), message, {}});
}

struct ReadCase
{
    const char* name;
    // None: no file.
    std::optional<std::string> bytes;
    ExpandedFolders expected;
    // The warning's text after "Failed to parse view-state sidecar '<path>': "; none: nothing logged.
    std::optional<std::string> parse_error;
};

TEST(ReadViewState, EveryKindOfFile)
{
    const std::vector<ReadCase> cases = {
        {"Missing", std::nullopt, {}, std::nullopt},
        {"EmptyObject", "{}", {}, std::nullopt},
        {"EmptyClipTree", R"({"clip_tree": {}})", {}, std::nullopt},
        {"IdsInAnyOrderWithRepeatsAndUnknownKeys",
         " \n{\"theme\": [1, {\"x\": null}], \"clip_tree\": {\"expanded\": [\"" + id_c + "\", \"" + id_a +
             "\", \"" + id_c + "\"], \"scroll\": 12}}\n\t",
         {folder(id_a), folder(id_c)},
         std::nullopt},
        {"Empty", "", {}, "EOF while parsing a value at line 1 column 0"},
        {"RepeatedKey",
         R"({"clip_tree": {}, "clip_tree": {}})",
         {},
         "duplicate field `clip_tree` at line 1 column 29"},
        {"RepeatedInnerKey",
         R"({"clip_tree": {"expanded": [], "expanded": []}})",
         {},
         "duplicate field `expanded` at line 1 column 41"},
        {"NumberAmongTheIds",
         "{\"clip_tree\": {\"expanded\": [\"" + id_a + "\", 5]}}",
         {},
         "invalid type: integer `5`, expected a formatted UUID string at line 1 column 69"},
        {"NotAnId",
         R"({"clip_tree": {"expanded": ["folder-1"]}})",
         {},
         "UUID parsing failed: invalid character: expected a hexadecimal digit or `-`, found `o` at 2 at "
         "line 1 column 38"},
        {"ExpandedNotAList",
         R"({"clip_tree": {"expanded": {}}})",
         {},
         "invalid type: map, expected a sequence at line 1 column 27"},
        {"ClipTreeNull",
         R"({"clip_tree": null})",
         {},
         "invalid type: null, expected struct ClipTreeViewState at line 1 column 18"},
        {"NotAnObject",
         R"("clip_tree")",
         {},
         "invalid type: string \"clip_tree\", expected struct ViewState at line 1 column 11"},
        {"TrailingText", "{} {}", {}, "trailing characters at line 1 column 4"},
    };
    for (const ReadCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir.path() / ".user" / "view.json";
        if (c.bytes)
            put_file(file, *c.bytes);
        RecordingSink sink;
        ExpandedFolders read;
        {
            ScopedSink scoped(sink);
            read = read_view_state(dir.path());
        }
        EXPECT_EQ(read, c.expected);
        std::vector<std::string> expected_log;
        if (c.parse_error)
            expected_log.push_back(
                warning("Failed to parse view-state sidecar '" + file.string() + "': " + *c.parse_error));
        EXPECT_EQ(lines_of(sink), expected_log);
    }
}

TEST(ReadViewState, AnUnreadableSidecarWarnsAndReadsEmpty)
{
    TempDir dir;
    const fs::path file = dir.path() / ".user" / "view.json";
    // A folder in the file's place: opening or reading it fails with the system's error.
    put_file(file / "inner", "x");
    RecordingSink sink;
    ExpandedFolders read;
    {
        ScopedSink scoped(sink);
        read = read_view_state(dir.path());
    }
    EXPECT_TRUE(read.empty());
    const std::vector<std::string> expected = {
        warning("Failed to read view-state sidecar '" + file.string() + "': not a regular file")};
    EXPECT_EQ(lines_of(sink), expected);
}

TEST(WriteViewState, WritesWhatReadsBackAndKeepsTheFileWhenNothingIsExpanded)
{
    TempDir dir;
    const ExpandedFolders several = {folder(id_c), folder(id_a), folder(id_b)};
    ASSERT_TRUE(write_view_state(several, dir.path()));
    EXPECT_EQ(file_bytes(dir.path() / ".user" / "view.json"), view_state_text(several));
    EXPECT_EQ(read_view_state(dir.path()), several);

    ASSERT_TRUE(write_view_state({}, dir.path()));
    EXPECT_EQ(file_bytes(dir.path() / ".user" / "view.json"), view_state_text({}));
    EXPECT_TRUE(read_view_state(dir.path()).empty());
}

ino_t inode_of(const fs::path& file)
{
    struct stat status
    {
    };
    if (::stat(file.c_str(), &status) != 0)
        return 0;
    return status.st_ino;
}

struct GitignoreCase
{
    const char* name;
    // None: no file.
    std::optional<std::string> before;
    std::string after;
};

TEST(WriteViewState, AddsTheGitignoreLineOnlyWhenNoLineSaysIt)
{
    const std::vector<GitignoreCase> cases = {
        {"Missing", std::nullopt, "/.user/\n"},
        {"Empty", "", "/.user/\n"},
        {"NoFinalLineFeed", "build/", "build/\n/.user/\n"},
        {"FinalLineFeed", "build/\n", "build/\n/.user/\n"},
        {"PaddedWithSpaces", "build/\n  /.user/ \t\nout/\n", "build/\n  /.user/ \t\nout/\n"},
        {"CarriageReturnLineFeeds", "build/\r\n/.user/\r\n", "build/\r\n/.user/\r\n"},
        {"LastLineWithoutLineFeed", "build/\n/.user/", "build/\n/.user/"},
        {"WithoutTheFinalSlash", "/.user\n", "/.user\n/.user/\n"},
        {"WithoutTheLeadingSlash", ".user/", ".user/\n/.user/\n"},
    };
    for (const GitignoreCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path gitignore = dir.path() / ".gitignore";
        if (c.before)
            put_file(gitignore, *c.before);
        ASSERT_TRUE(write_view_state({folder(id_a)}, dir.path()));
        EXPECT_EQ(file_bytes(gitignore), c.after);
        EXPECT_EQ(file_bytes(dir.path() / ".user" / "view.json"), view_state_text({folder(id_a)}));
        // The second write finds its line and leaves the file alone: not even replaced by the same bytes.
        const ino_t first = inode_of(gitignore);
        ASSERT_TRUE(write_view_state({folder(id_b)}, dir.path()));
        EXPECT_EQ(file_bytes(gitignore), c.after);
        EXPECT_EQ(inode_of(gitignore), first);
        EXPECT_EQ(file_bytes(dir.path() / ".user" / "view.json"), view_state_text({folder(id_b)}));
    }
}

TEST(WriteViewState, WritesTheGitignoreALinkPointsTo)
{
    const struct
    {
        const char* name;
        // Where the link points, from the project folder; None: no file there.
        const char* target;
        std::optional<std::string> before;
        std::string after;
    } cases[] = {
        {"RelativeLink", "shared/ignore", "build/\n", "build/\n/.user/\n"},
        {"LinkWithTheLine", "shared/ignore", "/.user/\n", "/.user/\n"},
        {"DanglingLink", "shared/ignore", std::nullopt, "/.user/\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path target = dir.path() / c.target;
        fs::create_directories(target.parent_path());
        if (c.before)
            put_file(target, *c.before);
        // A link to a link, the first relative to its folder.
        fs::create_symlink(target, dir.path() / "middle");
        fs::create_symlink("middle", dir.path() / ".gitignore");
        const ino_t first = inode_of(target);
        ASSERT_TRUE(write_view_state({folder(id_a)}, dir.path()));
        EXPECT_TRUE(fs::is_symlink(dir.path() / ".gitignore"));
        EXPECT_TRUE(fs::is_symlink(dir.path() / "middle"));
        EXPECT_EQ(file_bytes(target), c.after);
        if (c.before && *c.before == c.after)
        {
            EXPECT_EQ(inode_of(target), first);
        }
    }
}

TEST(WriteViewState, TheFirstFailureIsAnsweredAndWhatCameBeforeStays)
{
    {
        SCOPED_TRACE("the user folder cannot be made");
        TempDir dir;
        put_file(dir.path() / ".user", "a file");
        auto written = write_view_state({folder(id_a)}, dir.path());
        ASSERT_FALSE(written);
        EXPECT_EQ(storage::io_failure_text(written.error()), "Not a directory (os error 20)");
        EXPECT_EQ(file_bytes(dir.path() / ".user"), "a file");
        EXPECT_FALSE(fs::exists(dir.path() / ".gitignore"));
    }
    {
        SCOPED_TRACE("the sidecar cannot be replaced");
        TempDir dir;
        put_file(dir.path() / ".user" / "view.json" / "inner", "x");
        auto written = write_view_state({folder(id_a)}, dir.path());
        ASSERT_FALSE(written);
        EXPECT_EQ(storage::io_failure_text(written.error()), "Is a directory (os error 21)");
        EXPECT_EQ(file_bytes(dir.path() / ".user" / "view.json" / "inner"), "x");
        EXPECT_FALSE(fs::exists(dir.path() / ".gitignore"));
    }
    {
        SCOPED_TRACE("the .gitignore cannot be read");
        TempDir dir;
        put_file(dir.path() / ".gitignore" / "inner", "kept");
        auto written = write_view_state({folder(id_a)}, dir.path());
        ASSERT_FALSE(written);
        EXPECT_EQ(storage::io_failure_text(written.error()), "not a regular file");
        EXPECT_EQ(file_bytes(dir.path() / ".user" / "view.json"), view_state_text({folder(id_a)}));
        EXPECT_EQ(file_bytes(dir.path() / ".gitignore" / "inner"), "kept");
    }
}

} // namespace workspace_project_view_state_view_state_test
