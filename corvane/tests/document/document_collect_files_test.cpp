// The same document with its hash maps filled in any order collects to one stored form, and the writer makes
// byte-identical project folders of it.

#include "corvane/src/document/storage/records/document.h"
#include "corvane/src/document/storage/save.h"
#include "corvane/tests/document/document_equality.h"
#include "corvane/tests/document/live_document.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace document_document_collect_files_test
{

using namespace corvane::document;
namespace records = corvane::document::storage::records;
namespace fs = std::filesystem;

class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "vessik-collect-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Every file below `folder` by its relative name, with its bytes.
std::map<std::string, std::string> files_below(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
        {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            files[fs::relative(entry.path(), folder).string()] = bytes.str();
        }
    return files;
}

// The same document with its hash maps filled in other orders and bucket counts collects to one stored form,
// and the writer makes byte-identical folders of it.
TEST(DocumentCollect, AnyInsertionOrderGivesTheSameStoredFormAndFiles)
{
    const Document original = corvane_test::every_variant_document();
    const records::StoredDocumentV14 expected = original.collect_for_save();
    const corvane::document::storage::Generator generator{"vessik", "test"};
    TempFolder first;
    ASSERT_TRUE(corvane::document::storage::write_bundle(first.path(), expected, generator));
    const std::map<std::string, std::string> expected_files = files_below(first.path());
    // Eleven clip files and the four of the document.
    EXPECT_EQ(expected_files.size(), 15u);

    for (std::uint32_t seed = 1; seed <= 3; ++seed)
    {
        SCOPED_TRACE(seed);
        Document reordered = original;
        corvane_test::reinsert_hash_maps(reordered, seed);
        ASSERT_TRUE(corvane_test::documents_equal(original, reordered));
        const records::StoredDocumentV14 stored = reordered.collect_for_save();
        EXPECT_TRUE(stored == expected);
        TempFolder folder;
        ASSERT_TRUE(corvane::document::storage::write_bundle(folder.path(), stored, generator));
        EXPECT_TRUE(files_below(folder.path()) == expected_files);
    }
}

} // namespace document_document_collect_files_test
