/*
 * Passes the fixture folders of versions 8, 9 and 10 to the shared expectation; each has its own
 * reader and document type, yet their headers still come from older_meta_v2.
 */
#include "corvane/tests/document/storage/older_folder_expect.h"

namespace document_storage_older_folders_v8_to_v10_test
{

using namespace corvane::document::storage;
using namespace corvane::document::storage::records;
using namespace corvane_test;

TEST(ReadOlderFolders, VersionsEightToTenReadTheirFixtureFolders)
{
    expect_older_fixture<StoredDocumentV8>(8, &read_bundle_v8, older_meta_v2(8));
    expect_older_fixture<StoredDocumentV9>(9, &read_bundle_v9, older_meta_v2(9));
    expect_older_fixture<StoredDocumentV10>(10, &read_bundle_v10, older_meta_v2(10));
}

} // namespace document_storage_older_folders_v8_to_v10_test
