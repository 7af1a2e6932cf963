// Copying a folder tree: links left behind, existing files replaced, and the first failure answered with the
// copies made before it kept.

#include "backend/src/workspace/project/assets/copy_folder.h"

#include "backend/tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace workspace_project_assets_copy_folder_test
{

using backend::workspace::project::assets::copy_folder_recursively;
using backend_test::file_bytes;
using backend_test::put_file;
using backend_test::TempDir;
namespace fs = std::filesystem;
namespace storage = corvane::document::storage;

// Every entry under `root` by its relative path: "folder", "link" or the file's bytes. Links are not
// followed.
std::map<std::string, std::string> tree_of(const fs::path& root)
{
    // The map sorts by name, so two trees compare equal whatever order the system lists their
    // entries in.
    std::map<std::string, std::string> tree;
    for (auto entry = fs::recursive_directory_iterator(root); entry != fs::recursive_directory_iterator();
         ++entry)
    {
        // symlink_status looks at the link itself. The plain status would follow it, and would
        // report a link to a folder as a folder.
        const fs::file_status status = fs::symlink_status(entry->path());
        const std::string name = fs::relative(entry->path(), root).string();
        if (fs::is_symlink(status))
            tree[name] = "link";
        else if (fs::is_directory(status))
            tree[name] = "folder";
        else
            tree[name] = file_bytes(entry->path());
    }
    return tree;
}

TEST(CopyFolderRecursively, CopiesFilesAndFoldersButNoLinkAndReplacesExistingFiles)
{
    TempDir dir;
    const fs::path source = dir.path() / "source";
    // Neither "made" nor "destination" is created up front as a folder of its own; put_file below
    // makes the parents it needs.
    const fs::path destination = dir.path() / "made" / "destination";
    put_file(source / "a.wav", "A");
    put_file(source / "sub" / "b.wav", "B");
    put_file(source / "sub" / "deeper" / "c.wav", "C");
    fs::create_directories(source / "empty");
    // This file lies outside the source and can be reached only through a link, so its absence
    // from the result shows that the link wasn't followed.
    put_file(dir.path() / "outside" / "secret.wav", "S");
    fs::create_symlink(source / "a.wav", source / "link_to_file");
    fs::create_directory_symlink(source / "sub", source / "link_to_folder");
    fs::create_directory_symlink(dir.path() / "outside", source / "sub" / "link_outside");
    // The two links point at each other, so following either never arrives at a file. The link to
    // the root, a few lines down, would make a copy that followed it descend into itself without
    // end.
    fs::create_symlink(source / "loop_b", source / "loop_a");
    fs::create_symlink(source / "loop_a", source / "loop_b");
    fs::create_directory_symlink(source, source / "sub" / "link_to_root");
    // The older content is longer than the single byte that replaces it, so leftover bytes from an
    // incomplete overwrite would show.
    put_file(destination / "a.wav", "an older A that is replaced");
    put_file(destination / "sub" / "b.wav", "an older B that is replaced");
    put_file(destination / "kept.wav", "K");

    ASSERT_TRUE(copy_folder_recursively(source, destination));
    // The six links are absent, the empty folder is present, and "kept.wav", which the source
    // doesn't have, survives: the copy merges into the destination and doesn't clear it.
    const std::map<std::string, std::string> expected = {
        {"a.wav", "A"},     {"empty", "folder"},      {"kept.wav", "K"},         {"sub", "folder"},
        {"sub/b.wav", "B"}, {"sub/deeper", "folder"}, {"sub/deeper/c.wav", "C"},
    };
    EXPECT_EQ(tree_of(destination), expected);
}

TEST(CopyFolderRecursively, ADestinationThroughAFileIsRefusedBeforeAnythingIsCopied)
{
    TempDir dir;
    put_file(dir.path() / "source" / "a.wav", "A");
    put_file(dir.path() / "file", "F");
    // The destination lies beneath a regular file, so its folder can't be made.
    auto copied = copy_folder_recursively(dir.path() / "source", dir.path() / "file" / "destination");
    ASSERT_FALSE(copied);
    EXPECT_EQ(storage::io_failure_text(copied.error()), "Not a directory (os error 20)");
    // The file that stands in the way keeps its content.
    EXPECT_EQ(file_bytes(dir.path() / "file"), "F");
}

TEST(CopyFolderRecursively, AMissingSourceIsRefused)
{
    TempDir dir;
    // The error is the system's own for the absent folder, number 2, and not an empty copy
    // reported as success.
    auto copied = copy_folder_recursively(dir.path() / "missing", dir.path() / "destination");
    ASSERT_FALSE(copied);
    EXPECT_EQ(storage::io_failure_text(copied.error()), "No such file or directory (os error 2)");
}

TEST(CopyFolderRecursively, TheFirstFailureEndsTheCopyAndEarlierCopiesStay)
{
    TempDir dir;
    const fs::path source = dir.path() / "source";
    const fs::path destination = dir.path() / "destination";
    for (const char* name : {"1.wav", "2.wav", "3.wav", "4.wav", "5.wav", "6.wav"})
        put_file(source / name, name);
    put_file(source / "blocked" / "inner.wav", "I");
    // A file where the folder's copy must go: the folder cannot be made there.
    put_file(destination / "blocked", "in the way");

    // The copy follows the system's order of the entries, which the test reads the same way.
    std::map<std::string, std::string> expected = {{"blocked", "in the way"}};
    // Stops at the entry that will fail. If the system lists 3.wav, 1.wav, blocked and then the
    // rest, only 3.wav and 1.wav are expected in the destination. The source isn't changed between
    // the two listings.
    for (const fs::directory_entry& entry : fs::directory_iterator(source))
    {
        const std::string name = entry.path().filename().string();
        if (name == "blocked")
            break;
        expected[name] = name;
    }

    auto copied = copy_folder_recursively(source, destination);
    ASSERT_FALSE(copied);
    EXPECT_EQ(storage::io_failure_text(copied.error()), "Not a directory (os error 20)");
    // Equality covers both sides: the earlier copies are still there, and nothing listed after the
    // failing folder was copied.
    EXPECT_EQ(tree_of(destination), expected);
}

} // namespace workspace_project_assets_copy_folder_test
