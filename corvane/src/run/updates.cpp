// The update record's out-of-line members.

#include "corvane/src/run/updates.h"

namespace corvane::run
{

RunnerUpdate::RunnerUpdate() noexcept = default;
RunnerUpdate::RunnerUpdate(RunnerUpdate&&) noexcept = default;
RunnerUpdate& RunnerUpdate::operator=(RunnerUpdate&&) noexcept = default;
RunnerUpdate::~RunnerUpdate() = default;

} // namespace corvane::run
