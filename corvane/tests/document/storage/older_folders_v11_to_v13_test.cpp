/*
 * Passes the fixture folders of versions 11, 12 and 13 to the shared expectation, each with its
 * own reader and the header it is expected to carry.
 */
#include "corvane/tests/document/storage/older_folder_expect.h"

namespace document_storage_older_folders_v11_to_v13_test
{

using namespace corvane::document::storage;
using namespace corvane::document::storage::records;
using namespace corvane_test;

TEST(ReadOlderFolders, VersionsElevenToThirteenReadTheirFixtureFolders)
{
    expect_older_fixture<StoredDocumentV11>(11, &read_bundle_v11, older_meta_v11(11));
    expect_older_fixture<StoredDocumentV12>(12, &read_bundle_v12, older_meta_v11(12));
    // Version 13 has its own header type, so its expected header is filled in here, while 11 and
    // 12 share older_meta_v11.
    DocumentMetaV13 meta;
    meta.id = older_id<base::Uuid>("dd000000-0000-4000-8000-000000000001");
    meta.name = "Fixture 13";
    meta.authors = {"Ann"};
    meta.description = "Two clips";
    meta.sample_rate = 44100;
    meta.context_values[ContextKindV11::tempo] = InputValueV8(120.0F);
    expect_older_fixture<StoredDocumentV13>(13, &read_bundle_v13, meta);
}

} // namespace document_storage_older_folders_v11_to_v13_test
