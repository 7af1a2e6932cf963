// Every fixture folder, of each stored version, read, upgraded with pinned ids and saved, against the
// version-14 folder written for it by hand in upgraded/v<version> (the current version's is the golden one).

#include "base/testing/fixture_dirs.h"
#include "corvane/src/document/storage/read_bundle.h"
#include "corvane/src/document/storage/records/document.h"
#include "corvane/src/document/storage/save.h"
#include "corvane/src/document/storage/upgrade/upgrade.h"
#include "corvane/tests/document/storage/older_folder_fixture.h"
#include "corvane/tests/document/storage/stored_fixture.h"
#include "corvane/tests/document/storage/upgrade/upgrade_test_support.h"
#include "corvane/tests/document/temp_folder.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace document_storage_upgrade_upgrade_round_trip_test
{

namespace fs = std::filesystem;
using namespace corvane::document::storage;
using corvane_test::files_below;
using corvane_test::TempFolder;

fs::path storage_tests()
{
    return fs::path(vessik_testing::test_dir()) / "document/storage";
}

// Loads the input folder into memory. Versions 2 to 13 come from the shared older folders and
// version 1 from its own; any other number falls through to the golden folder, which is meant for
// 14.
corvane_test::FakeFolder stored_folder(int version)
{
    if (version >= 2 && version <= 13)
        return corvane_test::older_folder(version);
    corvane_test::FakeFolder folder;
    const fs::path root = version == 1 ? storage_tests() / "upgrade/folders/v1" : storage_tests() / "golden";
    for (const auto& [name, bytes] : files_below(root))
        folder.add(name, bytes);
    return folder;
}

fs::path expected_folder(int version)
{
    // Version 3 gives upgrade/upgraded/v3. For version 14 this is also the input folder, so that
    // round checks that reading and saving reproduce the same bytes.
    return version == 14 ? storage_tests() / "golden"
                         : storage_tests() / "upgrade/upgraded" / ("v" + std::to_string(version));
}

// "d0000000-0000-4000-8000-0000000000nn" for n from 1: the ids the steps draw, in the order they draw them.
std::vector<base::Uuid> drawn_ids()
{
    std::vector<base::Uuid> ids;
    // Eight is the upper limit for one document: a ninth draw fails the test. The ids end up in
    // the saved files, so a change in the order of draws can change the bytes compared.
    for (std::uint8_t n = 1; n <= 8; ++n)
    {
        std::array<std::uint8_t, 16> bytes{};
        bytes[0] = 0xd0;
        bytes[6] = 0x40;
        bytes[8] = 0x80;
        bytes[15] = n;
        ids.emplace_back(bytes);
    }
    return ids;
}

TEST(UpgradeRoundTrip, EveryVersionSavesAsWrittenByHand)
{
    for (int version = 1; version <= 14; ++version)
    {
        SCOPED_TRACE(version);
        const corvane_test::FakeFolder folder = stored_folder(version);
        auto stored = read_bundle(folder);
        ASSERT_TRUE(stored.ok()) << stored.error().message();
        // Makes sure the folder enters the chain at its own version; index 0 holds version 1.
        ASSERT_EQ(stored->index() + 1, static_cast<std::size_t>(version));
        corvane_test::PinnedIds ids(drawn_ids());
        auto upgraded = upgrade::upgrade(std::move(*stored), ids);
        ASSERT_TRUE(upgraded.ok()) << upgraded.error().message();

        // A new folder for each version, so files saved for one cannot be counted for the next.
        TempFolder temp("upgrade");
        auto saved = write_bundle(temp.path(), *upgraded, corvane_test::fixture_generator());
        ASSERT_TRUE(saved.ok()) << saved.error().message();
        const auto files = files_below(temp.path());
        // Where a changed format is written out for review by hand, never over the expected folders.
        if (const char* keep = ::getenv("VESSIK_UPGRADE_DUMP"))
            fs::copy(temp.path(), fs::path(keep) / ("v" + std::to_string(version)),
                     fs::copy_options::recursive);
        // Reports a missing expected folder as such, before its files are compared.
        ASSERT_TRUE(fs::is_directory(expected_folder(version)));
        const auto expected = files_below(expected_folder(version));
        // The loop below walks the expected names only, so an extra saved file shows up here
        // alone. The check does not stop the test, which lets the loop still name a file that is
        // absent.
        EXPECT_EQ(files.size(), expected.size());
        for (const auto& [name, bytes] : expected)
        {
            SCOPED_TRACE(name);
            auto found = files.find(name);
            // Must stop here, as found is dereferenced next. It ends the whole test, so later
            // versions are not tried.
            ASSERT_NE(found, files.end());
            EXPECT_EQ(found->second, bytes);
        }
    }
}

} // namespace document_storage_upgrade_upgrade_round_trip_test
