// The check's broken expectation, with its exact text: a check thread whose project is not among the running
// checks when its pass ends.

#include "backend/src/asset_file_checks/asset_file_check.h"
#include "backend/src/vessik/job.h"
#include "backend/src/vessik/workspace_subscriber.h"
#include "base/testing/stop_pattern.h"

#include <gtest/gtest.h>

#include <memory>

namespace asset_file_checks_asset_file_check_death_test
{

using vessik_testing::stop_pattern;

// With the receiver gone the pass ends at its first job, and then the project is looked up.
void check_a_project_not_running()
{
    auto [sender, receiver] = backend::state_thread::make_channel<backend::vessik::JobMessage>();
    {
        [[maybe_unused]] auto gone = std::move(receiver);
    }
    backend::asset_file_checks::asset_file_check_loop(
        backend::vessik::check_job_sender(std::move(sender)),
        std::make_shared<backend::asset_file_checks::RunningChecks>(), backend::protocol::ProjectId{},
        &corvane::document::asset::ContentHash::of_file);
}

TEST(AssetFileCheckDeathTest, StopsWithExactMessage)
{
    EXPECT_DEATH(check_a_project_not_running(),
                 stop_pattern("vessik::asset_file_checks: a check thread's project left the running checks"));
}

} // namespace asset_file_checks_asset_file_check_death_test
