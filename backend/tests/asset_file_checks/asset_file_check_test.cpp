// The asset-file check against a back end whose jobs the test runs one by one: what a pass hashes and sends,
// what it records, how asking again, closing the project or moving its folder end it, and how a check thread
// is started.

#include "backend/src/asset_file_checks/asset_file_check.h"
#include "backend/src/asset_file_checks/jobs.h"
#include "backend/src/vessik/vessik.h"
#include "backend/src/vessik/workspace_subscriber.h"
#include "backend/src/workspace/workspace_store.h"
#include "backend/tests/state_thread/running_vessik.h"
#include "backend/tests/support/config_folder.h"
#include "backend/tests/support/log_sinks.h"
#include "backend/tests/support/temp_dir.h"
#include "backend/tests/workspace/workspace_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace asset_file_checks_asset_file_check_test
{

namespace cd = corvane::document;
namespace fs = std::filesystem;
namespace state_thread = backend::state_thread;
using backend::asset_file_checks::asset_file_check_loop;
using backend::asset_file_checks::HashFile;
using backend::asset_file_checks::RunningChecks;
using backend::asset_file_checks::SharedRunningChecks;
using backend::asset_file_checks::spawn_asset_file_check;
using backend::protocol::ProjectId;
using backend::vessik::check_job_sender;
using backend::workspace::Workspace;
using backend::workspace::WorkspaceRequest;
using backend::workspace::project::ProjectLocation;
using backend::workspace::project::assets::ExaminedFacts;
using backend_test::put_file;
using backend_test::TempDir;
using workspace_support::project_id;

// Every back end in these tests uses the same id; each has its own workspace, so they do not
// clash.
const ProjectId project = project_id(1);

// Bytes 6 and 8 carry the version and variant bits of a version 4 UUID, and n alone tells the ids
// apart: asset_id(2) is a5020000-0000-4000-8000-000000000000.
cd::AssetId asset_id(std::uint8_t n)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = 0xa5;
    bytes[1] = n;
    bytes[6] = 0x40;
    bytes[8] = 0x80;
    return cd::AssetId{base::Uuid(bytes)};
}

const cd::AssetId kick = asset_id(1);
const cd::AssetId snare = asset_id(2);
const cd::AssetId hat = asset_id(3);

// The name serves as both the bundle path and the display text, and must be a valid bundle path
// because the parsed result is dereferenced unchecked. The audio facts are made up; the files the
// fixture writes hold plain text.
cd::asset::AssetEntry entry_for(const std::string& name)
{
    cd::asset::AudioAssetMeta meta;
    meta.sample_rate = 48000;
    meta.duration_frames = 10;
    return cd::asset::AssetEntry{*cd::asset::BundlePath::from_text(name), name, {}, {}, 3, meta};
}

// Counts what the check thread hashes.
struct CountingHasher
{
    // Shared, so that every copy of the hash function counts into the same number, and atomic
    // because the check thread increments it.
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);

    HashFile hasher() const
    {
        return [calls = calls](const fs::path& file)
        {
            // Counted before hashing, so a file that fails to hash counts as well.
            ++*calls;
            return cd::asset::ContentHash::of_file(file);
        };
    }
};

// A back end whose jobs the test thread runs one at a time; between jobs the test may act on it as the state
// thread would. The check's channel closes when the check drops its sender.
class SteppedBackEnd
{
public:
    // The back end gets the sender of a spare channel whose receiver is kept but not drained here.
    // The jobs a test steps through arrive on channels of their own.
    SteppedBackEnd()
        : spare_(state_thread::make_channel<backend::vessik::JobMessage>()),
          owned_(backend::vessik::Vessik::create(backend_test::test_start_arguments(), spare_.first)),
          vessik_(*owned_),
          written_(vessik_.workspace.subscribe([this](const Workspace&, const auto&) { ++writes; }))
    {
        // The test starts and steps the checks itself, where the back end's own subscriber would start them
        // on threads of their own.
        brenloc::store::Subscription follower = std::move(vessik_.workspace_subscription);
    }

    backend::vessik::Vessik& vessik() { return vessik_; }
    const SharedRunningChecks& running() { return vessik_.running_asset_file_checks; }

    // ASSERT_TRUE needs a function returning void and leaves only this helper, so the calling test
    // runs on after a failure.
    void apply(WorkspaceRequest request)
    {
        auto applied = backend::workspace::mutate_workspace_store(vessik_.workspace, std::move(request),
                                                                  backend::settings::Settings{});
        ASSERT_TRUE(applied.ok()) << applied.error().message();
    }
    // Moves the project's home as a save to another folder does.
    void move_folder(const fs::path& folder)
    {
        // Changes the location directly, without saving any files, and reports success with no
        // changes. The project must be open, as find is dereferenced. The write still reaches the
        // subscriber that counts writes.
        auto moved = vessik_.workspace.mutate(
            [&](Workspace& workspace)
            {
                workspace.find(project)->location = ProjectLocation{ProjectLocation::Saved{folder}};
                return backend::workspace::WorkspaceOutcome(std::nullopt);
            });
        ASSERT_TRUE(moved.ok());
    }
    // Returns a copy, so the read guard is released when the call ends and the caller can go on to
    // run jobs that write.
    std::unordered_map<cd::AssetId, ExaminedFacts> examined()
    {
        return backend::workspace::read_workspace_store(vessik_.workspace)
            ->find(project)
            ->examined_asset_files;
    }

    // Runs the check loop on a thread of its own, as the project's check, and the jobs it sends here until it
    // ends; `before(n)` runs before the n-th job. Answers the number of jobs.
    int check(const HashFile& hash, const std::function<void(int)>& before = {})
    {
        {
            // Puts in the entry that the loop looks up when a pass ends; without it the loop would
            // stop the program, as the death test expects. False means that no further pass has
            // been asked for.
            std::lock_guard lock(running()->mutex);
            running()->again.emplace(project, false);
        }
        auto [sender, receiver] = state_thread::make_channel<backend::vessik::JobMessage>();
        // The sender is moved into the thread and on into the loop, so no copy stays here. A copy
        // left behind would keep the channel open and run_jobs would wait for ever.
        std::thread check_thread(
            [&, sender = std::move(sender)]() mutable
            { asset_file_check_loop(check_job_sender(std::move(sender)), running(), project, hash); });
        // The jobs must be run before the join: the check waits for answers that only this thread
        // can give, so joining first would deadlock.
        const int jobs = run_jobs(receiver, before);
        check_thread.join();
        return jobs;
    }

    int run_jobs(backend::vessik::JobReceiver& receiver, const std::function<void(int)>& before = {})
    {
        int jobs = 0;
        // receive answers nothing once the senders are gone and the queue is empty, which is what
        // ends the loop.
        while (std::optional<backend::vessik::JobMessage> message = receiver.receive())
        {
            // The count is passed before it goes up, so numbering starts at 0: before(1) runs once
            // the list job is done and ahead of the second job.
            if (before)
                before(jobs);
            ++jobs;
            std::move(**message).run(vessik_);
        }
        return jobs;
    }

    bool is_running()
    {
        std::lock_guard lock(running()->mutex);
        // The key's presence marks a running check; its value only says whether another pass was
        // asked for.
        return running()->again.contains(project);
    }

    // Store writes seen since the last reset. Opening, closing and moving a project count here as
    // well as recorded findings, so tests set it back to 0 after their preparation.
    int writes = 0;

private:
    // Declaration order matters. The configuration folder is in place before the back end is
    // created and outlives it, and the counting subscription is dropped before the back end goes.
    backend_test::ScopedConfigFolder config_;
    std::pair<backend::vessik::JobSender, backend::vessik::JobReceiver> spare_;
    std::unique_ptr<backend::vessik::Vessik> owned_;
    backend::vessik::Vessik& vessik_;
    brenloc::store::Subscription written_;
};

// A saved project of three assets whose files are in place.
class AssetFileCheck : public ::testing::Test
{
protected:
    // The project and its files are on disk before the project is opened, and the write made by
    // opening is then cleared from the count.
    AssetFileCheck()
    {
        cd::Document document = workspace_support::small_document("checked");
        document.assets.insert(kick, entry_for("kick.wav"));
        document.assets.insert(snare, entry_for("snare.wav"));
        document.assets.insert(hat, entry_for("hat.wav"));
        workspace_support::write_project(folder, document);
        put_file(file("kick.wav"), "kick");
        put_file(file("snare.wav"), "snare");
        put_file(file("hat.wav"), "hat");
        back_end.apply({WorkspaceRequest::OpenProject{folder, project}});
        back_end.writes = 0;
    }

    fs::path file(const std::string& name) const { return folder / "assets" / name; }
    // Reads the disk at the time of the call, so it matches a recorded finding only while the file
    // is as the check saw it.
    ExaminedFacts read_facts(const std::string& name) const
    {
        return {ExaminedFacts::Read{fs::file_size(file(name)), fs::last_write_time(file(name))}};
    }

    TempDir dir;
    const fs::path folder = dir.path() / "song";
    SteppedBackEnd back_end;
    CountingHasher hashes;
};

TEST_F(AssetFileCheck, HashesNewFilesOnceAndThenSendsOnlyStillCurrentBetweenUnchangedOnes)
{
    // The list, then a recorded finding per file.
    EXPECT_EQ(back_end.check(hashes.hasher()), 4);
    EXPECT_EQ(*hashes.calls, 3);
    EXPECT_EQ(back_end.writes, 3);
    const std::unordered_map<cd::AssetId, ExaminedFacts> expected = {
        {kick, read_facts("kick.wav")}, {snare, read_facts("snare.wav")}, {hat, read_facts("hat.wav")}};
    EXPECT_EQ(back_end.examined(), expected);
    EXPECT_FALSE(back_end.is_running());

    // The list, then a question before each file after the first.
    EXPECT_EQ(back_end.check(hashes.hasher()), 3);
    // Both counters run on from the first pass, so an unchanged 3 means the second pass hashed
    // nothing and recorded nothing.
    EXPECT_EQ(*hashes.calls, 3);
    EXPECT_EQ(back_end.writes, 3);
    EXPECT_EQ(back_end.examined(), expected);
}

TEST_F(AssetFileCheck, AProjectOpenedAsACopyIsCheckedInTheFolderItCameFrom)
{
    // A separate back end, since the fixture's already has this project open from its saved
    // folder. It remembers no facts, so the pass takes the full four jobs.
    SteppedBackEnd copied;
    copied.apply({WorkspaceRequest::OpenCopy{folder, project}});
    EXPECT_EQ(copied.check(hashes.hasher()), 4);
    EXPECT_EQ(copied.examined().at(kick), read_facts("kick.wav"));
}

TEST_F(AssetFileCheck, ADeletedFileIsRecordedMissingOnceAndReadWhenItComesBack)
{
    (void)back_end.check(hashes.hasher());
    fs::remove(file("snare.wav"));

    (void)back_end.check(hashes.hasher());
    // Three findings from the first pass and one for the missing file.
    EXPECT_EQ(back_end.writes, 4);
    EXPECT_EQ(back_end.examined().at(snare), ExaminedFacts{ExaminedFacts::Missing{}});

    // A file that is still missing is treated like an unchanged one: the list and two questions
    // make 3 jobs, with no new write and no hashing.
    EXPECT_EQ(back_end.check(hashes.hasher()), 3);
    EXPECT_EQ(back_end.writes, 4);
    EXPECT_EQ(*hashes.calls, 3);

    put_file(file("snare.wav"), "a new snare");
    (void)back_end.check(hashes.hasher());
    // Only the returned file is hashed and recorded, which takes writes from 4 to 5 and hash calls
    // from 3 to 4.
    EXPECT_EQ(back_end.writes, 5);
    EXPECT_EQ(*hashes.calls, 4);
    EXPECT_EQ(back_end.examined().at(snare), read_facts("snare.wav"));
}

TEST_F(AssetFileCheck, AskingTwiceDuringAPassRunsExactlyOneMorePass)
{
    (void)back_end.check(hashes.hasher());
    std::vector<bool> started;
    const int jobs = back_end.check(
        hashes.hasher(),
        [&](int job)
        {
            // Job 1 is the first question after the list, so both requests arrive while the pass
            // is under way.
            if (job != 1)
                return;
            for (int ask = 0; ask < 2; ++ask)
                started.push_back(spawn_asset_file_check(check_job_sender(back_end.vessik().job_sender),
                                                         back_end.running(), project));
        });
    // Neither request starts a thread, because the project is already among the running checks.
    // They only mark that it should go round again, and two marks count as one.
    EXPECT_EQ(started, (std::vector<bool>{false, false}));
    // Two passes of three jobs over unchanged files.
    EXPECT_EQ(jobs, 6);
    EXPECT_FALSE(back_end.is_running());
}

TEST_F(AssetFileCheck, ClosingTheProjectOrMovingItsFolderEndsThePassAtItsNextJob)
{
    const fs::path moved = dir.path() / "moved";
    struct Case
    {
        std::string name;
        // Decides what job 1 is: a finding to record when the files are new, or the question
        // before the next file when an earlier pass has already recorded them.
        bool examined_before = false;
        bool close = false;
    };
    const std::vector<Case> cases = {
        {"closed before a finding is recorded", false, true},
        {"closed before the question after an unchanged file", true, true},
        {"moved before a finding is recorded", false, false},
        {"moved before the question after an unchanged file", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh back end for each case, so facts recorded in one do not turn the next one's
        // files into unchanged ones.
        SteppedBackEnd stepped;
        stepped.apply({WorkspaceRequest::OpenProject{folder, project}});
        if (c.examined_before)
            (void)stepped.check(hashes.hasher());
        // Reset after the optional first pass, whose three findings would otherwise be counted.
        stepped.writes = 0;
        const int jobs = stepped.check(hashes.hasher(),
                                       [&](int job)
                                       {
                                           if (job != 1)
                                               return;
                                           if (c.close)
                                               stepped.apply({WorkspaceRequest::CloseProject{project}});
                                           else
                                               stepped.move_folder(moved);
                                       });
        // The list, then the job that finds the project gone or moved. A full pass would take 4
        // jobs over new files or 3 over unchanged ones.
        EXPECT_EQ(jobs, 2);
        // This one write is the close or the move itself; job 1 added no finding.
        EXPECT_EQ(stepped.writes, 1);
        EXPECT_FALSE(stepped.is_running());
        // The other cases cannot be asked this: a closed project is no longer there to look up,
        // and one examined earlier still has the facts of its first pass.
        if (!c.close && !c.examined_before)
        {
            EXPECT_TRUE(stepped.examined().empty());
        }
    }
}

TEST_F(AssetFileCheck, ALaterCheckExaminesTheNewFolder)
{
    (void)back_end.check(hashes.hasher());
    const fs::path moved = dir.path() / "moved";
    // The new contents differ in length from the old ones, 15 bytes against 4 here and 16 against
    // 5 for the snare, so they count as changed whatever their times. The hat is left out on
    // purpose, to be found missing.
    put_file(moved / "assets" / "kick.wav", "the kick, moved");
    put_file(moved / "assets" / "snare.wav", "the snare, moved");
    back_end.move_folder(moved);

    (void)back_end.check(hashes.hasher());
    // Three files in the first folder and two in the new one; the missing hat is not hashed.
    EXPECT_EQ(*hashes.calls, 5);
    EXPECT_EQ(back_end.examined().at(kick),
              (ExaminedFacts{ExaminedFacts::Read{fs::file_size(moved / "assets" / "kick.wav"),
                                                 fs::last_write_time(moved / "assets" / "kick.wav")}}));
    EXPECT_EQ(back_end.examined().at(hat), ExaminedFacts{ExaminedFacts::Missing{}});
}

TEST(AssetFileCheckWithoutProject, EndsAtOnceForAProjectWithoutAFolderOrAGoneStateThread)
{
    CountingHasher hashes;
    {
        SteppedBackEnd back_end;
        // A new project has no folder yet, so the list job is the only one. The next block gets
        // the same result for a project that was never opened.
        back_end.apply({WorkspaceRequest::NewProject{project}});
        EXPECT_EQ(back_end.check(hashes.hasher()), 1);
        EXPECT_FALSE(back_end.is_running());
    }
    {
        SteppedBackEnd back_end;
        EXPECT_EQ(back_end.check(hashes.hasher()), 1);
        EXPECT_FALSE(back_end.is_running());
    }
    {
        // Every job comes back unsent.
        auto running = std::make_shared<RunningChecks>();
        // True asks for another pass, yet with the receiver gone the loop must still remove the
        // entry and return instead of going round again.
        running->again.emplace(project, true);
        auto [sender, receiver] = state_thread::make_channel<backend::vessik::JobMessage>();
        {
            [[maybe_unused]] auto gone = std::move(receiver);
        }
        // Run directly on the test's thread, which cannot block because no job is ever accepted.
        // That is also why the map is read below without its lock.
        asset_file_check_loop(check_job_sender(std::move(sender)), running, project, hashes.hasher());
        EXPECT_TRUE(running->again.empty());
    }
    EXPECT_EQ(*hashes.calls, 0);
}

// Has the signature of pthread_create, so it can be passed in its place. Like that function it
// returns the error code instead of setting errno.
int refuse_to_start(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
{
    return EAGAIN;
}

TEST_F(AssetFileCheck, StartsAThreadThatChecksTheProjectAndLeavesTheRunningChecks)
{
    auto [sender, receiver] = state_thread::make_channel<backend::vessik::JobMessage>();
    // Written on the check thread before each finding's job is sent, read here after the last one ran.
    std::string thread_name;
    const HashFile naming_hasher = [&](const fs::path& file)
    {
        // The 16 bytes hold a thread name of at most 15 and its terminator, the size
        // pthread_getname_np needs on Linux.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        thread_name = name;
        return cd::asset::ContentHash::of_file(file);
    };
    EXPECT_TRUE(spawn_asset_file_check(check_job_sender(sender), back_end.running(), project, naming_hasher));
    // This holds however fast the thread is: its first job waits until run_jobs below, so the pass
    // cannot have ended yet.
    EXPECT_TRUE(back_end.is_running());
    {
        // Destroys the test's own sender, leaving the thread's as the last one; otherwise run_jobs
        // would not return.
        [[maybe_unused]] auto dropped = std::move(sender);
    }
    // The channel closes when the thread has left the running checks and dropped its sender.
    EXPECT_EQ(back_end.run_jobs(receiver), 4);
    EXPECT_FALSE(back_end.is_running());
    EXPECT_EQ(back_end.examined().size(), 3u);
    // The system keeps 15 bytes of "asset-file-check".
    EXPECT_EQ(thread_name, "asset-file-chec");
}

TEST_F(AssetFileCheck, AThreadThatCannotStartLeavesTheProjectIdleAndIsLogged)
{
    backend_test::RecordingSink sink;
    backend_test::ScopedSink installed(sink);
    EXPECT_FALSE(spawn_asset_file_check(check_job_sender(back_end.vessik().job_sender), back_end.running(),
                                        project, hashes.hasher(), &refuse_to_start));
    EXPECT_FALSE(back_end.is_running());
    // The error text is the system's wording for the EAGAIN that refuse_to_start returns, which is
    // number 11 on Linux.
    const std::vector<backend_test::LoggedRecord> expected = {
        {base::log::Level::warn,
         "vessik::asset_file_checks",
         "Failed to start checking asset files",
         {{"error", "Resource temporarily unavailable (os error 11)"}}}};
    EXPECT_EQ(sink.records(), expected);
}

} // namespace asset_file_checks_asset_file_check_test
