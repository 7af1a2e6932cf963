// The same document with its hash maps filled in any order collects to one stored form, and the writer makes
// byte-identical project folders of it.

#include "corvane/src/document/storage/records/document.h"
#include "corvane/src/document/storage/save.h"
#include "corvane/tests/document/document_equality.h"
#include "corvane/tests/document/live_document.h"
#include "corvane/tests/document/temp_folder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace document_document_collect_files_test
{

using namespace corvane::document;
namespace records = corvane::document::storage::records;
using corvane_test::files_below;
using corvane_test::TempFolder;

// The same document with its hash maps filled in other orders and bucket counts collects to one stored form,
// and the writer makes byte-identical folders of it.
TEST(DocumentCollect, AnyInsertionOrderGivesTheSameStoredFormAndFiles)
{
    const Document original = corvane_test::every_variant_document();
    const records::StoredDocumentV14 expected = original.collect_for_save();
    const corvane::document::storage::Generator generator{"vessik", "test"};
    TempFolder first("collect");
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
        TempFolder folder("collect");
        ASSERT_TRUE(corvane::document::storage::write_bundle(folder.path(), stored, generator));
        EXPECT_TRUE(files_below(folder.path()) == expected_files);
    }
}

} // namespace document_document_collect_files_test
