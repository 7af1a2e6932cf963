// The example projects listing: which entries count as examples, their byte order, and a folder that cannot
// be listed.

#include "backend/src/query/example_projects.h"

#include "backend/tests/support/log_sinks.h"
#include "backend/tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace query_example_projects_test
{

namespace fs = std::filesystem;
using backend::protocol::answer::ExampleProjectView;
using backend::protocol::answer::QueryError;
using backend::query::list_example_projects;
using backend_test::LoggedRecord;

// One row of the listing test: what is put into a new folder and which stems must come back.
struct FolderCase
{
    const char* name;
    // Made as folders, like the project folders the examples are, but for names ending in "/file".
    std::vector<std::string> entries;
    // Stems without the extension, in the order the listing must return them; the test adds
    // ".corvane" again to build the full path it expects.
    std::vector<std::string> examples;
};

TEST(ExampleProjects, ListsTheStemsOfProjectFoldersInByteOrder)
{
    // The last row fixes the order by byte value: "A" (0x41) and "Z" (0x5a) come before "_"
    // (0x5f), which comes before "a" (0x61). It is the stem that is compared, not the file name:
    // "beat" precedes "beat two", although a space (0x20) sorts before the dot (0x2e) in the full
    // names.
    const std::vector<FolderCase> cases = {
        {"empty", {}, {}},
        {"a stem and the extension", {"Drums.corvane"}, {"Drums"}},
        {"the extension in capitals", {"Drums.CORVANE", "Bass.Corvane"}, {}},
        {"only a dot and the extension", {".corvane"}, {}},
        {"a further extension", {"Drums.corvane.bak", "Drums.corvane~"}, {}},
        {"no extension", {"Drums", "corvane"}, {}},
        {"the last dot decides", {"Live.set.corvane"}, {"Live.set"}},
        {"a file is listed as well", {"Loose.corvane/file"}, {"Loose"}},
        {"bytes, not the alphabet",
         {"beat.corvane", "Zither.corvane", "alpha.corvane", "Apple.corvane", "beat two.corvane",
          "_x.corvane"},
         {"Apple", "Zither", "_x", "alpha", "beat", "beat two"}},
    };
    for (const FolderCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        // A new folder for each row, so that entries of an earlier row cannot appear in a later
        // listing.
        backend_test::TempDir folder;
        for (const std::string& entry : row.entries)
        {
            // The suffix is only a marker and is cut off before the entry is made:
            // "Loose.corvane/file" becomes a regular file named "Loose.corvane".
            const std::string file_suffix = "/file";
            if (entry.ends_with(file_suffix))
                backend_test::put_file(folder.path() / entry.substr(0, entry.size() - file_suffix.size()),
                                       "{}");
            else
                fs::create_directory(folder.path() / entry);
        }

        auto examples = list_example_projects(folder.path());

        ASSERT_TRUE(examples.ok()) << examples.error().message();
        std::vector<ExampleProjectView> expected;
        for (const std::string& name : row.examples)
            expected.push_back({folder.path() / (name + ".corvane"), name});
        // Compares the vectors whole, so a wrong order or an extra entry fails as well as a wrong
        // stem.
        EXPECT_EQ(*examples, expected);
    }
}

TEST(ExampleProjects, AFolderThatCannotBeListedIsLoggedAndRefusedWithTheSystemsText)
{
    backend_test::TempDir root;
    // Inside the temporary folder but never created, so listing it fails with "no such file".
    const fs::path gone = root.path() / "example-projects";
    backend_test::RecordingSink log;
    const backend_test::ScopedSink installed(log);

    auto examples = list_example_projects(gone);

    ASSERT_FALSE(examples.ok());
    // Taken from the standard library instead of being spelled out, because the same system text
    // must appear in both the answer and the log.
    const std::string reason = std::make_error_code(std::errc::no_such_file_or_directory).message();
    EXPECT_EQ(examples.error(), (QueryError{QueryError::ExampleList{reason}}));
    EXPECT_EQ(log.records(), (std::vector<LoggedRecord>{
                                 {base::log::Level::warn,
                                  "vessik",
                                  "Could not list the example projects in `" + gone.string() + "`: " + reason,
                                  {}}}));
}

} // namespace query_example_projects_test
