/*
 * Passes the fixture folders of versions 2, 3 and 4 to the shared expectation, pairing each
 * version's reader and document type with the header older_meta_v2 gives for its number.
 */
#include "corvane/tests/document/storage/older_folder_expect.h"

namespace document_storage_older_folders_v2_to_v4_test
{

using namespace corvane::document::storage;
using namespace corvane::document::storage::records;
using namespace corvane_test;

TEST(ReadOlderFolders, VersionsTwoToFourReadTheirFixtureFolders)
{
    expect_older_fixture<StoredDocumentV2>(2, &read_bundle_v2, older_meta_v2(2));
    expect_older_fixture<StoredDocumentV3>(3, &read_bundle_v3, older_meta_v2(3));
    expect_older_fixture<StoredDocumentV4>(4, &read_bundle_v4, older_meta_v2(4));
}

} // namespace document_storage_older_folders_v2_to_v4_test
