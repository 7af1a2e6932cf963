// Starting a check thread and its passes: every step that needs the project is a job, waited for before the
// next.

#include "backend/src/asset_file_checks/asset_file_check.h"

#include "backend/src/app_data/app_data.h"
#include "backend/src/asset_file_checks/finding.h"
#include "backend/src/asset_file_checks/jobs.h"
#include "backend/src/asset_file_checks/messages.h"
#include "backend/src/state_thread/thread_name.h"
#include "base/src/log.h"
#include "base/src/stop.h"

#include <memory>
#include <optional>
#include <utility>

namespace backend::asset_file_checks
{

namespace
{

using workspace::project::assets::ExaminedAssetFile;
using workspace::project::assets::FileStamp;

struct CheckStart
{
    CheckJobSender job_sender;
    SharedRunningChecks running;
    protocol::ProjectId project;
    HashFile hash;
};

void* run_check_thread(void* argument)
{
    std::unique_ptr<CheckStart> start(static_cast<CheckStart*>(argument));
    state_thread::name_this_thread(messages::thread_name);
    asset_file_check_loop(std::move(start->job_sender), std::move(start->running), start->project,
                          start->hash);
    return nullptr;
}

// Sends the job that `make` builds around a fresh reply channel and waits for the reply; none when the job
// dropped the channel unanswered or the state thread is gone (a job sent then comes back and is released
// here, closing its channel).
template <class Reply, class MakeJob> std::optional<Reply> ask(const CheckJobSender& job_sender, MakeJob make)
{
    auto [reply_sender, reply_receiver] = state_thread::make_channel<Reply>();
    job_sender(make(std::move(reply_sender)));
    return reply_receiver.receive();
}

// One pass over the project's assets.
void run_pass(const CheckJobSender& job_sender, protocol::ProjectId project, const HashFile& hash)
{
    std::optional<AssetsToExamine> listed =
        ask<AssetsToExamine>(job_sender, [&](state_thread::Sender<AssetsToExamine> reply)
                             { return list_assets_to_examine_job(project, std::move(reply)); });
    if (!listed)
        return;
    // A recorded finding's reply says whether the project still has the folder; after a skip it is asked.
    bool confirmed = true;
    for (ListedAsset& asset : listed->assets)
    {
        if (!confirmed)
        {
            std::optional<bool> current =
                ask<bool>(job_sender, [&](state_thread::Sender<bool> reply)
                          { return still_current_job(listed->folder, project, std::move(reply)); });
            if (!current.value_or(false))
                return;
        }
        const std::optional<FileStamp> stamp = workspace::project::assets::file_stamp_now(asset.file);
        if (is_unchanged(asset.facts, stamp))
        {
            confirmed = false;
            continue;
        }
        std::optional<corvane::document::asset::ContentHash> content;
        if (stamp)
            if (auto hashed = hash(asset.file); hashed.ok())
                content = *hashed;
        std::optional<Outcome> finding = finding_for(asset.facts, stamp, content);
        if (!finding)
        {
            confirmed = false;
            continue;
        }
        std::optional<bool> go_on =
            ask<bool>(job_sender,
                      [&](state_thread::Sender<bool> reply)
                      {
                          return record_examined_asset_job(
                              listed->folder, ExaminedAssetFile{asset.asset, std::move(*finding)}, project,
                              std::move(reply));
                      });
        if (!go_on.value_or(false))
            return;
        confirmed = true;
    }
}

} // namespace

bool spawn_asset_file_check(const CheckJobSender& job_sender, SharedRunningChecks running,
                            protocol::ProjectId project, HashFile hash, StartThread start)
{
    {
        std::lock_guard lock(running->mutex);
        if (auto found = running->again.find(project); found != running->again.end())
        {
            found->second = true;
            return false;
        }
        running->again.emplace(project, false);
    }
    auto check = std::make_unique<CheckStart>(CheckStart{job_sender, running, project, std::move(hash)});
    pthread_t thread{};
    // Null attributes: the system's default stack.
    if (const int failed = start(&thread, nullptr, &run_check_thread, check.get()); failed != 0)
    {
        {
            std::lock_guard lock(running->mutex);
            running->again.erase(project);
        }
        base::log::warn(
            messages::log_target, messages::start_failed,
            {{"error", corvane::document::storage::io_failure_text(app_data::io_failure_of(failed))}});
        return false;
    }
    check.release(); // the thread owns it now
    pthread_detach(thread);
    return true;
}

void asset_file_check_loop(CheckJobSender job_sender, SharedRunningChecks running,
                           protocol::ProjectId project, const HashFile& hash)
{
    for (;;)
    {
        run_pass(job_sender, project, hash);
        std::lock_guard lock(running->mutex);
        const auto found = running->again.find(project);
        base::check(found != running->again.end(), messages::check_not_running);
        if (!found->second)
        {
            running->again.erase(found);
            return;
        }
        found->second = false;
    }
}

} // namespace backend::asset_file_checks
