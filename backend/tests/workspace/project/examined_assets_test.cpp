// Recording the asset-file check's findings: a finding about the file as it is now is kept (with its hash
// for a read file), one about a file changed since is dropped, every examined asset is scanned again, and
// only assets whose scan changed are reported; findings about another folder are dropped whole.

#include "backend/src/workspace/project/project.h"
#include "backend/tests/support/audio_files.h"
#include "backend/tests/support/temp_dir.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "backend/tests/workspace/project/project_support.h"
#include "corvane/src/document/storage/bundle_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace workspace_project_examined_assets_test
{

using namespace backend::workspace::project;
using namespace document_edit_fixture;
using assets::ExaminedAssetFile;
using assets::ExaminedFacts;
using assets::ExaminedFiles;
using corvane::document::asset::ContentHash;
using corvane::document::asset_scans::AssetScan;
using corvane::document::asset_scans::AssetScanFailure;

// The fixture document registers no asset under this id, so a finding about it has no record to
// update: no fact is kept, no scan exists and the id is left out of the reported list.
const cd::AssetId unknown_asset = ids::id<cd::AssetId>(0x99);

// Builds a hash whose 32 bytes all hold the given value, so hash_of(0x01) equals the hash the
// fixture registers for the kick, and two different bytes give two unequal hashes.
ContentHash hash_of(std::uint8_t byte)
{
    std::array<std::uint8_t, 32> bytes{};
    bytes.fill(byte);
    return ContentHash(bytes);
}

// The fixture registers the kick as 48000 mono frames at 48 kHz with the hash of 0x01 bytes; the snare's
// file is never written.
const ContentHash kick_hash = hash_of(0x01);
// Its only need is to differ from kick_hash. When a finding carrying it is accepted, the kick's
// scan must turn from healthy to changed; when the finding is dropped, the scan must show no trace
// of it.
const ContentHash other_hash = hash_of(0x7f);

// The size and modification time by which a finding about a file is matched to the file on disk.
// The cases shift one of the two at a time to show that a difference in either is enough to drop
// the finding.
struct Stamp
{
    std::uint64_t size = 0;
    std::filesystem::file_time_type modified;
};

// A project saved in a folder whose kick file is in place and scanned healthy, the snare missing.
class ExaminedProject
{
public:
    // The order matters: the kick has to be on disk before the rescan, or it would be scanned as
    // missing and the tests would start from the wrong state. The location has to name the same
    // folder, because findings are recorded only for the folder the project is saved in.
    ExaminedProject() : project(project_support::unsaved_project(edit_document()))
    {
        std::filesystem::create_directories(kick_file().parent_path());
        // One channel of 48000 samples, the length the document registers for the kick. With
        // another length the first scan would not be healthy, as the rewritten case below relies
        // on.
        backend_test::write_float_wav(kick_file(), {std::vector<float>(48000, 0.25f)});
        project.location = ProjectLocation{ProjectLocation::Saved{folder.path()}};
        project.asset_scans.rescan_all(project.document.assets,
                                       corvane::document::storage::FolderReader(folder.path()));
    }

    // This must be the path at which a rescan looks for the kick under the project folder; the
    // healthy scan asserted at the start of each recorded case depends on it.
    std::filesystem::path kick_file() const { return folder.path() / "assets" / "assets" / "kick.wav"; }
    // Reads the disk at each call, so a stamp taken before a rewrite keeps the old size and time.
    // Both filesystem calls throw if the file is absent, so it can be used only while the kick is
    // in place.
    Stamp kick_stamp() const
    {
        return {std::filesystem::file_size(kick_file()), std::filesystem::last_write_time(kick_file())};
    }

    // Declared before the project so that it is constructed first and destroyed last: the
    // constructor body needs its path, and the project never outlives the folder it is saved in.
    backend_test::TempDir folder;
    Project project;
};

// The expected scans, compared by value. Healthy is the kick's starting state, changed is what a
// different hash leads to, and missing is the snare's state throughout.
const AssetScan healthy = AssetScan::healthy();
const AssetScan changed{AssetScanFailure{AssetScanFailure::Changed{}}};
const AssetScan missing{AssetScanFailure{AssetScanFailure::Missing{}}};

// One finding with everything it should leave behind: the fact in the project's table, the hash
// and scan in the asset scans, and the ids returned to the caller.
struct RecordCase
{
    std::string name;
    // A function and not a value, because the size and time it must quote exist only after the
    // test has written its own kick file.
    std::function<ExaminedAssetFile(const Stamp& kick)> finding;
    // The kick file is rewritten after it was examined, with other samples of the same shape.
    bool rewritten_since;
    // Empty means the finding is dropped and the table has no entry for the asset. The size and
    // time are left at their defaults here and filled in by with_stamp from the stamp the test
    // took.
    std::optional<ExaminedFacts> kept;
    std::optional<ContentHash> hash;
    // Separate from what is kept: a finding can be recorded without changing the scan, and a
    // dropped one can still be followed by a rescan that changes it.
    std::vector<cd::AssetId> reported;
    // The scan of the examined asset afterwards.
    std::optional<AssetScan> scan;
};

std::vector<RecordCase> record_cases()
{
    using Read = ExaminedAssetFile::Read;
    using Unreadable = ExaminedAssetFile::Unreadable;
    using Missing = ExaminedAssetFile::Missing;
    // A full second, so the two times differ even where the filesystem stores times coarsely. The
    // case below captures this lambda by copy, since its finding runs after this function has
    // returned.
    const auto a_second_before = [](std::filesystem::file_time_type time)
    { return time - std::chrono::seconds(1); };
    return {
        {"ReadAsImported",
         [](const Stamp& kick) {
             // Size, time and hash all agree with the import. The fact and hash are kept, yet
             // nothing is reported, because the scan was healthy before and is healthy after.
             return ExaminedAssetFile{ids::kick_asset, Read{kick.size, kick.modified, kick_hash}};
         },
         false,
         ExaminedFacts{ExaminedFacts::Read{}},
         kick_hash,
         {},
         healthy},
        {"ReadWithAnotherHash",
         [](const Stamp& kick) {
             // The stamp matches, so the hash is believed. It differs from the registered one,
             // which turns the healthy scan into changed and puts the kick in the reported list.
             return ExaminedAssetFile{ids::kick_asset, Read{kick.size, kick.modified, other_hash}};
         },
         false,
         ExaminedFacts{ExaminedFacts::Read{}},
         other_hash,
         {ids::kick_asset},
         changed},
        {"ReadOfAnotherSize",
         [](const Stamp& kick) {
             // One byte more than the file has. The other hash serves as a marker: had the finding
             // been used despite its size, the scan would end as changed, as in the case above.
             return ExaminedAssetFile{ids::kick_asset, Read{kick.size + 1, kick.modified, other_hash}};
         },
         false,
         std::nullopt,
         std::nullopt,
         {},
         healthy},
        {"ReadAtAnotherTime",
         [a_second_before](const Stamp& kick) {
             // The size agrees and only the time is off, so the time by itself has to be enough to
             // drop the finding.
             return ExaminedAssetFile{ids::kick_asset,
                                      Read{kick.size, a_second_before(kick.modified), other_hash}};
         },
         false,
         std::nullopt,
         std::nullopt,
         {},
         healthy},
        {"UnreadableAsItIsNow",
         [](const Stamp& kick) {
             // The fact is kept without a hash, since no content was read. The scan stays healthy:
             // it comes from the rescan, which can read the file, and not from the finding.
             return ExaminedAssetFile{ids::kick_asset, Unreadable{kick.size, kick.modified}};
         },
         false,
         ExaminedFacts{ExaminedFacts::Unreadable{}},
         std::nullopt,
         {},
         healthy},
        {"UnreadableOfAnotherSize",
         [](const Stamp& kick) {
             return ExaminedAssetFile{ids::kick_asset, Unreadable{kick.size + 1, kick.modified}};
         },
         false,
         std::nullopt,
         std::nullopt,
         {},
         healthy},
        {"MissingButThere",
         [](const Stamp&) {
             // A missing finding carries no size or time to compare, so the presence of the file
             // decides. The kick exists, so the finding no longer holds.
             return ExaminedAssetFile{ids::kick_asset, Missing{}};
         },
         false,
         std::nullopt,
         std::nullopt,
         {},
         healthy},
        // The rescan of a missing file stores its outcome again, which the scans count as a change.
        {"MissingAndStillMissing",
         [](const Stamp&) {
             return ExaminedAssetFile{ids::snare_asset, Missing{}};
         },
         false,
         ExaminedFacts{ExaminedFacts::Missing{}},
         std::nullopt,
         {ids::snare_asset},
         missing},
        // Its stamp no longer matches, so the finding is dropped; the rescan reads the new file, which no
        // longer has the registered length.
        {"ChangedSinceAndRescannedDifferent",
         [](const Stamp& kick) {
             // The finding is made before the rewrite and quotes the old stamp. The last field is
             // empty although a scan is expected: together with the rewritten flag it means that
             // some failure must be there, without pinning which.
             return ExaminedAssetFile{ids::kick_asset, Read{kick.size, kick.modified, other_hash}};
         },
         true,
         std::nullopt,
         std::nullopt,
         {ids::kick_asset},
         std::nullopt},
        {"UnknownAsset",
         [](const Stamp& kick) {
             // The size and time are those of a real file, so the id alone is the reason nothing
             // is kept. The empty scan here means that no scan exists at all.
             return ExaminedAssetFile{unknown_asset, Read{kick.size, kick.modified, other_hash}};
         },
         false,
         std::nullopt,
         std::nullopt,
         {},
         std::nullopt},
    };
}

// The facts the table keeps, with the size and time of the stamp filled in where the kind carries them.
std::optional<ExaminedFacts> with_stamp(std::optional<ExaminedFacts> facts, const Stamp& stamp)
{
    if (facts)
    {
        // At most one of the two lookups finds its kind. A missing fact matches neither and passes
        // through unchanged, as does an empty optional.
        if (auto* read = std::get_if<ExaminedFacts::Read>(&facts->value))
            *read = {stamp.size, stamp.modified};
        if (auto* unreadable = std::get_if<ExaminedFacts::Unreadable>(&facts->value))
            *unreadable = {stamp.size, stamp.modified};
    }
    return facts;
}

class RecordExamined : public testing::TestWithParam<RecordCase>
{
};

// Each case gets its own folder and project, so a rewritten file or a recorded fact cannot leak
// into the next case.
TEST_P(RecordExamined, KeepsWhatStillHoldsAndRescans)
{
    const RecordCase& test = GetParam();
    ExaminedProject fixture;
    Project& project = fixture.project;
    // The starting point for the reported list: without a healthy kick beforehand, an empty list
    // could also mean that a failure was there all along.
    ASSERT_EQ(*project.asset_scans.scan(ids::kick_asset), healthy);
    // Taken once, before any rewrite, and used both to build the finding and to complete the
    // expected fact.
    const Stamp stamp = fixture.kick_stamp();
    const ExaminedAssetFile finding = test.finding(stamp);
    if (test.rewritten_since)
    {
        // Half the registered 48000 samples, so the rescan finds a file that is not healthy even
        // though the finding and its hash are dropped.
        backend_test::write_float_wav(fixture.kick_file(), {std::vector<float>(24000, 0.5f)});
        // The time is set explicitly because the rewrite may fall within the same clock tick as
        // the first write, which would leave the two times equal.
        std::filesystem::last_write_time(fixture.kick_file(), stamp.modified + std::chrono::seconds(5));
    }

    const std::vector<cd::AssetId> reported =
        project.record_examined_assets(ExaminedFiles{fixture.folder.path(), {finding}});
    EXPECT_EQ(reported, test.reported);
    const auto kept = project.examined_asset_files.find(finding.asset);
    // An absent entry becomes an empty optional, so one comparison covers both the kept and the
    // dropped findings.
    EXPECT_EQ(kept == project.examined_asset_files.end() ? std::nullopt : std::optional(kept->second),
              with_stamp(test.kept, stamp));
    const ContentHash* hash = project.asset_scans.hash(finding.asset);
    EXPECT_EQ(hash ? std::optional(*hash) : std::nullopt, test.hash);
    const AssetScan* scan = project.asset_scans.scan(finding.asset);
    // Three outcomes are told apart: an exact scan where the case names one, any failure after a
    // rewrite, and no scan for the unregistered asset.
    if (test.scan)
    {
        ASSERT_NE(scan, nullptr);
        EXPECT_EQ(*scan, *test.scan);
    }
    else if (test.rewritten_since)
    {
        ASSERT_NE(scan, nullptr);
        EXPECT_FALSE(scan->is_healthy());
    }
    else
    {
        EXPECT_EQ(scan, nullptr);
    }
}

// The case names become part of the test names, so each has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Findings, RecordExamined, testing::ValuesIn(record_cases()),
                         [](const testing::TestParamInfo<RecordCase>& info) { return info.param.name; });

// The findings are reported in the examination's order, each asset once.
TEST(RecordExaminedAssets, ReportsInTheExaminationsOrder)
{
    ExaminedProject fixture;
    const Stamp stamp = fixture.kick_stamp();
    // The unknown asset stands between the two known ones, so dropping it must not disturb the
    // order of the others. The kick carries the other hash because it would not be reported if its
    // scan stayed healthy.
    const std::vector<cd::AssetId> reported = fixture.project.record_examined_assets(
        ExaminedFiles{fixture.folder.path(),
                      {ExaminedAssetFile{ids::snare_asset, ExaminedAssetFile::Missing{}},
                       ExaminedAssetFile{unknown_asset, ExaminedAssetFile::Missing{}},
                       ExaminedAssetFile{ids::kick_asset,
                                         ExaminedAssetFile::Read{stamp.size, stamp.modified, other_hash}}}});
    EXPECT_EQ(reported, (std::vector<cd::AssetId>{ids::snare_asset, ids::kick_asset}));
    // Two entries from three findings: the snare's and the kick's.
    EXPECT_EQ(fixture.project.examined_asset_files.size(), 2u);
}

// The project's folder however it is spelled is recorded; another folder or a project without one records
// nothing.
TEST(RecordExaminedAssets, OnlyForTheProjectsOwnFolder)
{
    struct FolderCase
    {
        std::string name;
        // Turns the real folder into the spelling the examination claims to have used.
        std::function<std::filesystem::path(const std::filesystem::path&)> spell;
        bool recorded;
    };
    // The folders are compared by their parts as written. Trailing and repeated separators and
    // single dots make no difference, but a parent part is not resolved, so "assets/.." is refused
    // although it leads back to the same folder, and letter case counts.
    const std::vector<FolderCase> cases = {
        {"Same", [](const auto& folder) { return folder; }, true},
        {"TrailingSeparator", [](const auto& folder) { return folder / ""; }, true},
        {"DotParts", [](const auto& folder) { return folder.parent_path() / "." / folder.filename() / "."; },
         true},
        {"RepeatedSeparators",
         [](const auto& folder)
         { return std::filesystem::path(folder.parent_path().native() + "//" + folder.filename().native()); },
         true},
        {"Subfolder", [](const auto& folder) { return folder / "assets"; }, false},
        {"ParentPartNotResolved", [](const auto& folder) { return folder / "assets" / ".."; }, false},
        {"OtherCase",
         [](const auto& folder)
         {
             // Swaps the case of each letter in the last part only. Copying native() into a
             // std::string compiles where paths are stored as char, as on POSIX systems.
             std::string name = folder.filename().native();
             for (char& c : name)
                 c = static_cast<char>(std::islower(static_cast<unsigned char>(c)) ? std::toupper(c)
                                                                                   : std::tolower(c));
             return folder.parent_path() / name;
         },
         false},
    };
    for (const FolderCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        ExaminedProject fixture;
        // The snare is really missing, so in the right folder this finding would be kept and
        // reported; the spelling of the folder is left as the only thing that decides.
        const std::vector<cd::AssetId> reported = fixture.project.record_examined_assets(
            ExaminedFiles{test.spell(fixture.folder.path()),
                          {ExaminedAssetFile{ids::snare_asset, ExaminedAssetFile::Missing{}}}});
        EXPECT_EQ(reported,
                  test.recorded ? std::vector<cd::AssetId>{ids::snare_asset} : std::vector<cd::AssetId>{});
        EXPECT_EQ(fixture.project.examined_asset_files.size(), test.recorded ? 1u : 0u);
    }

    ExaminedProject fixture;
    // The files stay where they are and the examined folder is the one accepted above; only the
    // project's own record of its location is gone.
    fixture.project.location = ProjectLocation{ProjectLocation::Unsaved{}};
    EXPECT_TRUE(
        fixture.project
            .record_examined_assets(ExaminedFiles{
                fixture.folder.path(), {ExaminedAssetFile{ids::snare_asset, ExaminedAssetFile::Missing{}}}})
            .empty());
    EXPECT_TRUE(fixture.project.examined_asset_files.empty());
}

} // namespace workspace_project_examined_assets_test
