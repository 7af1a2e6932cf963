// The finding for one look at an asset's file, from what the project remembers, whether the metadata was read
// and how hashing went.

#include "backend/src/asset_file_checks/finding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace asset_file_checks_finding_test
{

using backend::asset_file_checks::finding_for;
using backend::asset_file_checks::is_unchanged;
using backend::asset_file_checks::Outcome;
using backend::workspace::project::assets::ExaminedAssetFile;
using backend::workspace::project::assets::ExaminedFacts;
using backend::workspace::project::assets::FileStamp;
using corvane::document::asset::ContentHash;
using Time = std::filesystem::file_time_type;

const Time earlier = Time(std::chrono::nanoseconds(1'000'000'000));
// One nanosecond later, so a comparison that rounded times to anything coarser would miss the
// change.
const Time later = earlier + std::chrono::nanoseconds(1);
const ContentHash hash = ContentHash(std::array<std::uint8_t, 32>{7});

// No facts means the file was never looked at, whereas the next constant means it was looked for
// and not found. The two lead to different findings for a file that is gone.
const std::optional<ExaminedFacts> none;
const std::optional<ExaminedFacts> missing = ExaminedFacts{ExaminedFacts::Missing{}};
const std::optional<ExaminedFacts> read_10 = ExaminedFacts{ExaminedFacts::Read{10, earlier}};
const std::optional<ExaminedFacts> unreadable_10 = ExaminedFacts{ExaminedFacts::Unreadable{10, earlier}};

// An empty stamp stands for metadata that could not be read.
const std::optional<FileStamp> gone;
const std::optional<FileStamp> same = FileStamp{10, earlier};
// Differs from the remembered facts in time alone, and the next one in size alone, so each part of
// the comparison is tested by itself.
const std::optional<FileStamp> touched = FileStamp{10, later};
const std::optional<FileStamp> grown = FileStamp{11, earlier};

struct Case
{
    std::string name;
    std::optional<ExaminedFacts> facts;
    std::optional<FileStamp> stamp;
    // Empty when hashing failed or there was no file to hash; the stamp tells the two apart.
    std::optional<ContentHash> hash;
    // None: skipped.
    std::optional<Outcome> finding;
};

TEST(FindingFor, DecidesFromTheFactsTheMetadataAndTheHash)
{
    const Outcome missing_now{ExaminedAssetFile::Missing{}};
    const auto read_now = [](const FileStamp& stamp) {
        // This is the hash at namespace scope, which a lambda can use without capturing it; the
        // member of the same name in Case is not involved.
        return Outcome{ExaminedAssetFile::Read{stamp.size, stamp.modified, hash}};
    };
    const auto unreadable_now = [](const FileStamp& stamp) {
        return Outcome{ExaminedAssetFile::Unreadable{stamp.size, stamp.modified}};
    };
    // Nothing is expected where the finding would only repeat what is remembered. Unreadable at
    // size 10 and the earlier time, then unreadable again with the same stamp, is skipped; with
    // the touched stamp it is recorded anew with the later time. A file read before with an
    // unchanged stamp has no row, as that is the question is_unchanged answers.
    const std::vector<Case> cases = {
        {"first look, read", none, same, hash, read_now(*same)},
        {"first look, gone", none, gone, std::nullopt, missing_now},
        {"first look, hash failed", none, same, std::nullopt, unreadable_now(*same)},
        {"read before, changed and read", read_10, touched, hash, read_now(*touched)},
        {"read before, gone", read_10, gone, std::nullopt, missing_now},
        {"read before, hash failed", read_10, grown, std::nullopt, unreadable_now(*grown)},
        {"missing before, still missing", missing, gone, std::nullopt, std::nullopt},
        {"missing before, back and read", missing, same, hash, read_now(*same)},
        {"missing before, back but unreadable", missing, same, std::nullopt, unreadable_now(*same)},
        {"unreadable before, gone", unreadable_10, gone, std::nullopt, missing_now},
        {"unreadable before, unreadable as before", unreadable_10, same, std::nullopt, std::nullopt},
        {"unreadable before, unreadable at another time", unreadable_10, touched, std::nullopt,
         unreadable_now(*touched)},
        {"unreadable before, unreadable at another size", unreadable_10, grown, std::nullopt,
         unreadable_now(*grown)},
        {"unreadable before, now read", unreadable_10, same, hash, read_now(*same)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(finding_for(c.facts, c.stamp, c.hash), c.finding);
    }
}

TEST(IsUnchanged, OnlyAReadFileWithTheSameSizeAndTime)
{
    EXPECT_TRUE(is_unchanged(read_10, same));
    EXPECT_FALSE(is_unchanged(read_10, touched));
    EXPECT_FALSE(is_unchanged(read_10, grown));
    EXPECT_FALSE(is_unchanged(read_10, gone));
    // Size and time agree here, but a file that could not be read never counts as unchanged, so a
    // later look can still turn it into a read one.
    EXPECT_FALSE(is_unchanged(unreadable_10, same));
    EXPECT_FALSE(is_unchanged(missing, same));
    EXPECT_FALSE(is_unchanged(none, same));
}

} // namespace asset_file_checks_finding_test
