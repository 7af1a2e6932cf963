// Building the back end.

#include "backend/src/vessik/vessik.h"

namespace backend::vessik
{

Vessik Vessik::create(state_thread::StartArguments arguments, state_thread::JobSender job_sender)
{
    return Vessik(std::move(job_sender), std::move(arguments.example_projects_folder),
                  std::make_shared<peaks::PeakCacheRegistry>());
}

} // namespace backend::vessik
