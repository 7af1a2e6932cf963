#pragma once
// The background check of a project's asset files: a thread per project ("asset-file-check") that reads each
// file's size and time, hashes the ones that may have changed, and hands every finding to the state thread,
// so that no file is hashed there. The thread holds only a sender of its jobs and the running checks; it runs
// detached until its passes end.

#include "backend/src/asset_file_checks/jobs.h"
#include "backend/src/asset_file_checks/running_checks.h"
#include "backend/src/protocol/project_id.h"
#include "base/src/result.h"
#include "corvane/src/document/asset/content_hash.h"
#include "corvane/src/document/asset/io_error.h"

#include <filesystem>
#include <functional>
#include <pthread.h>

namespace backend::asset_file_checks
{

// Hashes a whole file; tests count the calls. Called on check threads.
using HashFile =
    std::function<base::Result<corvane::document::asset::ContentHash, corvane::document::asset::IoError>(
        const std::filesystem::path&)>;

// Starts a thread as pthread_create does; tests make it fail.
using StartThread = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// State thread. Starts a check of the project, or, while one runs, has it check once more when its pass ends.
// Answers whether a thread was started; a thread that cannot start is logged and leaves the project idle.
bool spawn_asset_file_check(const CheckJobSender& job_sender, SharedRunningChecks running,
                            protocol::ProjectId project,
                            HashFile hash = &corvane::document::asset::ContentHash::of_file,
                            StartThread start = &pthread_create);

// The check thread's body, on the calling thread: passes over the project's assets until one ends with its
// again flag clear, then takes the project out of the running checks. The project must be in them. A pass
// ends early when the project is closed, has another folder, or the state thread is gone.
void asset_file_check_loop(CheckJobSender job_sender, SharedRunningChecks running,
                           protocol::ProjectId project, const HashFile& hash);

} // namespace backend::asset_file_checks
