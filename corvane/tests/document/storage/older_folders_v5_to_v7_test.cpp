/*
 * Checks the fixture folders of versions 5, 6 and 7 through the shared expectation, then compares
 * 6 and 7 directly. For that, the version-6 clip files are copied into the version-7 folder, so
 * both readers decode the same clips beside their own tree files.
 */
#include "corvane/tests/document/storage/older_folder_expect.h"

namespace document_storage_older_folders_v5_to_v7_test
{

using namespace corvane::document::storage;
using namespace corvane::document::storage::records;
using namespace corvane_test;

TEST(ReadOlderFolders, VersionsFiveToSevenReadTheirFixtureFolders)
{
    expect_older_fixture<StoredDocumentV5>(5, &read_bundle_v5, older_meta_v2(5));
    expect_older_fixture<StoredDocumentV6>(6, &read_bundle_v6, older_meta_v2(6));
    expect_older_fixture<StoredDocumentV7>(7, &read_bundle_v7, older_meta_v2(7));
}

TEST(ReadOlderFolders, VersionsSixAndSevenReadTheSameClipFilesAlike)
{
    const FakeFolder six = older_folder(6);
    FakeFolder seven = older_folder(7);
    // The version-6 clip files under the version-7 tree.
    for (const std::string& name : {older_file_a, older_file_b})
        seven.add(name, *read_bundle_file(six, name));
    // Both readers get the version-6 header, so the header comparison below can't fail on a
    // difference between the two fixtures.
    auto read_six = read_bundle_v6(six, older_meta_v2(6));
    auto read_seven = read_bundle_v7(seven, older_meta_v2(6));
    ASSERT_TRUE(read_six) << read_six.error().message();
    ASSERT_TRUE(read_seven) << read_seven.error().message();
    const auto& document_six = std::get<StoredDocumentV6>(*read_six);
    const auto& document_seven = std::get<StoredDocumentV7>(*read_seven);
    EXPECT_EQ(document_six.clips.size(), 2U);
    EXPECT_TRUE(document_six.clips == document_seven.clips);
    EXPECT_TRUE(document_six.meta == document_seven.meta);
    EXPECT_TRUE(document_six.assets == document_seven.assets);
    // The trees are different types, so each is compared with its own fixture's text and not with
    // the other.
    EXPECT_TRUE(document_six.clip_tree == parse_older<ClipTreeV2>(older_tree_text(6)));
    EXPECT_TRUE(document_seven.clip_tree == parse_older<ClipTreeV7>(older_tree_text(7)));
}

} // namespace document_storage_older_folders_v5_to_v7_test
