/*
 * Runs the whole upgrade chain on documents of versions 1 to 14 and checks which steps run, in
 * what order, and what comes out. SpySteps stands in for the step set handed to upgrade::upgrade:
 * it notes each step in ran and then lets the real step do the work, so order and result are
 * checked in one run. empty_of supplies the input and steps_from the expected list. The later
 * tests make one step refuse, or pass only an id source and compare the document that comes back.
 */
#include "corvane/src/document/storage/upgrade/upgrade.h"

#include "corvane/src/document/storage/records/document.h"
#include "corvane/tests/document/storage/stored_fixture.h"
#include "corvane/tests/document/storage/upgrade/upgrade_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace document_storage_upgrade_upgrade_chain_test
{

using namespace corvane::document;
using namespace corvane::document::storage;
using namespace corvane::document::storage::records;
using upgrade::UpgradeSteps;

// Records each step it is asked for, then runs the real one; a refusal can stand in for the two steps that
// may refuse.
class SpySteps final : public UpgradeSteps
{
public:
    explicit SpySteps(upgrade::IdSource& ids) : UpgradeSteps(ids) {}

    std::vector<std::string> ran;
    // When set, the step returns this error instead of running; when empty, the real step decides.
    std::optional<DocumentLoadError> refuse_v7_to_v8;
    std::optional<DocumentLoadError> refuse_v8_to_v9;

    StoredDocumentV2 v1_to_v2(DocumentV1 d) override
    {
        // Noted before the real step runs, so the entry stands whatever that step does.
        ran.push_back("1-2");
        return UpgradeSteps::v1_to_v2(std::move(d));
    }
    StoredDocumentV3 v2_to_v3(StoredDocumentV2 d) override
    {
        ran.push_back("2-3");
        return UpgradeSteps::v2_to_v3(std::move(d));
    }
    StoredDocumentV4 v3_to_v4(StoredDocumentV3 d) override
    {
        ran.push_back("3-4");
        return UpgradeSteps::v3_to_v4(std::move(d));
    }
    StoredDocumentV5 v4_to_v5(StoredDocumentV4 d) override
    {
        ran.push_back("4-5");
        return UpgradeSteps::v4_to_v5(std::move(d));
    }
    StoredDocumentV6 v5_to_v6(StoredDocumentV5 d) override
    {
        ran.push_back("5-6");
        return UpgradeSteps::v5_to_v6(std::move(d));
    }
    StoredDocumentV7 v6_to_v7(StoredDocumentV6 d) override
    {
        ran.push_back("6-7");
        return UpgradeSteps::v6_to_v7(std::move(d));
    }
    base::Result<StoredDocumentV8, DocumentLoadError> v7_to_v8(StoredDocumentV7 d) override
    {
        // Checked first, so a refusal never reaches the real step. The entry carries "refused",
        // which lets a test tell a refused step from one that ran.
        if (refuse_v7_to_v8)
        {
            ran.push_back("7-8 refused");
            return base::fail(*refuse_v7_to_v8);
        }
        ran.push_back("7-8");
        return UpgradeSteps::v7_to_v8(std::move(d));
    }
    // The result is already a version 12 document, unlike what the name suggests. A chain that
    // enters at version 8 or below therefore goes on with 12-13 and does not pass through 9-10,
    // 10-11 or 11-12.
    base::Result<StoredDocumentV12, DocumentLoadError> v8_to_v9(StoredDocumentV8 d) override
    {
        if (refuse_v8_to_v9)
        {
            ran.push_back("8-9 refused");
            return base::fail(*refuse_v8_to_v9);
        }
        ran.push_back("8-9");
        return UpgradeSteps::v8_to_v9(std::move(d));
    }
    StoredDocumentV10 v9_to_v10(StoredDocumentV9 d) override
    {
        ran.push_back("9-10");
        return UpgradeSteps::v9_to_v10(std::move(d));
    }
    StoredDocumentV11 v10_to_v11(StoredDocumentV10 d) override
    {
        ran.push_back("10-11");
        return UpgradeSteps::v10_to_v11(std::move(d));
    }
    StoredDocumentV12 v11_to_v12(StoredDocumentV11 d) override
    {
        ran.push_back("11-12");
        return UpgradeSteps::v11_to_v12(std::move(d));
    }
    StoredDocumentV13 v12_to_v13(StoredDocumentV12 d) override
    {
        ran.push_back("12-13");
        return UpgradeSteps::v12_to_v13(std::move(d));
    }
    StoredDocumentV14 v13_to_v14(StoredDocumentV13 d) override
    {
        ran.push_back("13-14");
        return UpgradeSteps::v13_to_v14(std::move(d));
    }
};

// An empty document of each stored version: every step takes it.
StoredDocument empty_of(int version)
{
    // Each return converts to the StoredDocument variant, so the alternative held tells the chain
    // where to enter. A number outside 1 to 13 ends in the default and gives version 14.
    switch (version)
    {
    case 1:
        return DocumentV1{};
    case 2:
        return StoredDocumentV2{};
    case 3:
        return StoredDocumentV3{};
    case 4:
        return StoredDocumentV4{};
    case 5:
        return StoredDocumentV5{};
    case 6:
        return StoredDocumentV6{};
    case 7:
        return StoredDocumentV7{};
    case 8:
        return StoredDocumentV8{};
    case 9:
        return StoredDocumentV9{};
    case 10:
        return StoredDocumentV10{};
    case 11:
        return StoredDocumentV11{};
    case 12:
        return StoredDocumentV12{};
    case 13:
        return StoredDocumentV13{};
    default:
        return StoredDocumentV14{};
    }
}

// The tail shared by every version up to 8; the jump from "8-9" to "12-13" follows from v8_to_v9
// returning version 12.
const std::vector<std::string> from_v8 = {"8-9", "12-13", "13-14"};

// Expected steps for a document of the given version, which must be at least 1, as the offsets
// below count from the start of a list. Versions up to 8 and those from 9 on take separate paths
// that meet again at 12-13.
std::vector<std::string> steps_from(int version)
{
    const std::vector<std::string> early = {"1-2", "2-3", "3-4", "4-5", "5-6", "6-7", "7-8"};
    const std::vector<std::string> late = {"9-10", "10-11", "11-12", "12-13", "13-14"};
    std::vector<std::string> steps;
    if (version <= 8)
    {
        // The offset drops the steps before the entry point: version 7 skips six and keeps "7-8",
        // version 8 skips all seven and is left with from_v8 alone.
        steps.assign(early.begin() + (version - 1), early.end());
        steps.insert(steps.end(), from_v8.begin(), from_v8.end());
    }
    else if (version <= 14)
        steps.assign(late.begin() + (version - 9), late.end());
    // Version 12 skips three of the late steps and leaves "12-13" and "13-14"; version 14 skips
    // all five, so the list is empty, as it is for a larger number.
    return steps;
}

TEST(UpgradeChain, EachStoredVersionRunsItsStepsOnceInOrder)
{
    // Written out, so that the table does not rest on steps_from alone.
    ASSERT_EQ(steps_from(1), (std::vector<std::string>{"1-2", "2-3", "3-4", "4-5", "5-6", "6-7", "7-8", "8-9",
                                                       "12-13", "13-14"}));
    ASSERT_EQ(steps_from(8), from_v8);
    ASSERT_EQ(steps_from(9), (std::vector<std::string>{"9-10", "10-11", "11-12", "12-13", "13-14"}));
    ASSERT_EQ(steps_from(14), std::vector<std::string>{});
    // The spy and the ids are made anew in each round, so ran holds the steps of one version only.
    for (int version = 1; version <= 14; ++version)
    {
        SCOPED_TRACE(version);
        upgrade::FreshIds ids;
        SpySteps spy(ids);
        auto upgraded = upgrade::upgrade(empty_of(version), spy);
        ASSERT_TRUE(upgraded.ok()) << upgraded.error().message();
        EXPECT_EQ(spy.ran, steps_from(version));
        // Every path ends with the default tempo, unless the document stored its own.
        if (version < 13)
        {
            // The whole map is compared, so a second context value would fail as well as a wrong
            // tempo. Version 13 is left out because its empty document stores no tempo; a test
            // below covers a stored one.
            EXPECT_EQ(upgraded->meta.context_values, (std::map<ContextKindV11, InputValueV8>{
                                                         {ContextKindV11::tempo, InputValueV8(120.0f)}}));
        }
    }
}

// A refusal from either step that may refuse must come back as the chain's own error, with no step
// run after it.
TEST(UpgradeChain, RefusalStopsTheChain)
{
    const DocumentLoadError refusal{DocumentLoadError::NoSampleRate{"assets/kick.wav"}};
    struct Case
    {
        int version;
        // Picks which of the spy's two refusals is set; the other stays empty, so that step runs
        // as usual.
        bool at_v7_to_v8;
        std::vector<std::string> ran;
    };
    // Each list ends at the refused step. The first and third cases enter earlier, so the steps
    // before the refusal must still run; the other two are refused at their very first step.
    const Case cases[] = {
        {2, true, {"2-3", "3-4", "4-5", "5-6", "6-7", "7-8 refused"}},
        {7, true, {"7-8 refused"}},
        {1, false, {"1-2", "2-3", "3-4", "4-5", "5-6", "6-7", "7-8", "8-9 refused"}},
        {8, false, {"8-9 refused"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        upgrade::FreshIds ids;
        SpySteps spy(ids);
        (c.at_v7_to_v8 ? spy.refuse_v7_to_v8 : spy.refuse_v8_to_v9) = refusal;
        auto upgraded = upgrade::upgrade(empty_of(c.version), spy);
        ASSERT_FALSE(upgraded.ok());
        EXPECT_EQ(upgraded.error(), refusal);
        // Equal lists also prove that nothing ran after the refusal, since a later step would have
        // added an entry.
        EXPECT_EQ(spy.ran, c.ran);
    }
}

TEST(UpgradeChain, CurrentVersionComesBackAsRead)
{
    const StoredDocumentV14 document = corvane_test::fixture_document();
    // With no ids pinned, a single draw fails the test, so a current document must pass without a
    // new id.
    corvane_test::PinnedIds ids({});
    auto upgraded = upgrade::upgrade(document, ids);
    ASSERT_TRUE(upgraded.ok());
    EXPECT_TRUE(*upgraded == document);
}

TEST(UpgradeChain, Version13KeepsItsContextValues)
{
    StoredDocumentV13 document;
    // Differs from the default of 120, so a step that overwrote the stored tempo would show.
    document.meta.context_values = {{ContextKindV11::tempo, InputValueV8(93.5f)}};
    corvane_test::PinnedIds ids({});
    auto upgraded = upgrade::upgrade(document, ids);
    ASSERT_TRUE(upgraded.ok());
    EXPECT_EQ(upgraded->meta, document.meta);
}

} // namespace document_storage_upgrade_upgrade_chain_test
