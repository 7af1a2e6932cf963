/*
 * Checks the step that turns a version-6 flat clip tree, rows keyed by id plus a list of roots,
 * into the nested folders of version 7. flat_document wraps given rows and roots in a fixed
 * document. One test compares the upgraded document part by part; the other feeds broken trees and
 * expects the process to stop.
 */
#include "corvane/src/document/storage/upgrade/chain_steps.h"

#include "corvane/src/document/storage/records/document.h"
#include "corvane/tests/document/storage/upgrade/upgrade_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace document_storage_upgrade_upgrade_v6_to_v7_test
{

using namespace corvane::document;
using namespace corvane::document::storage;
using namespace corvane::document::storage::records;
using corvane_test::id_of;
using corvane_test::uuid_of;

StoredDocumentV6 flat_document(TreeNodesV1 nodes, std::vector<base::Uuid> roots)
{
    StoredDocumentV6 document;
    document.meta = DocumentMetaV2{"Song", {"Ann"}, 44100};
    document.clips.emplace(id_of<ClipId>(1), ClipV6{});
    document.clip_tree = ClipTreeV2{std::move(nodes), std::move(roots)};
    document.assets.emplace(wobrix::core::AssetId{uuid_of(401)}, AssetEntryV1{});
    return document;
}

TEST(UpgradeV6ToV7, FlatTreeBecomesFolders)
{
    TreeNodesV1 nodes;
    nodes.emplace(uuid_of(201), TreeNodeV1{TreeNodeKindV1(id_of<ClipId>(1))});
    nodes.emplace(uuid_of(202), TreeNodeV1{TreeNodeKindV1(FolderNodeV1{" Drums ", {uuid_of(201)}})});
    const StoredDocumentV6 before = flat_document(nodes, {uuid_of(202)});
    const StoredDocumentV7 after = upgrade::upgrade_v6_to_v7(before);
    // Root row 202 has one child, row 201, which stands for clip 1. The clip's row id 201 is gone
    // from the result, while 202 lives on as the folder's id and the name keeps its outer spaces.
    EXPECT_EQ(after.clip_tree, (ClipTreeV7{{ClipTreeEntryV7(FolderV7{
                                   id_of<FolderId>(202), " Drums ", {ClipTreeEntryV7(id_of<ClipId>(1))}})}}));
    EXPECT_EQ(after.meta, before.meta);
    EXPECT_TRUE(after.clips == before.clips);
    EXPECT_TRUE(after.assets == before.assets);
}

using UpgradeChainDeathTest = ::testing::Test;

TEST(UpgradeChainDeathTest, StepsStopOnWhatReadingRefuses)
{
    TreeNodesV1 nodes;
    nodes.emplace(uuid_of(201), TreeNodeV1{TreeNodeKindV1(id_of<ClipId>(1))});
    struct Case
    {
        const char* name;
        StoredDocumentV6 document;
    };
    // A valid tree reaches each row exactly once. Here a root has no row, a row is under no root,
    // and a row is listed twice.
    const Case cases[] = {
        {"missing row", flat_document({}, {uuid_of(201)})},
        {"unreachable row", flat_document(nodes, {})},
        {"clip placed twice", flat_document(nodes, {uuid_of(201), uuid_of(201)})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The statement runs in a child process, so the loop goes on after each stop; the text is
        // matched against the child's stderr.
        EXPECT_DEATH((void)upgrade::upgrade_v6_to_v7(c.document), "reading checks every flat clip tree");
    }
}

} // namespace document_storage_upgrade_upgrade_v6_to_v7_test
