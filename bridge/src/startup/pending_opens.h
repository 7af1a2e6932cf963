#pragma once
// The project folders asked to be opened before the back end runs: on Linux, the program's arguments.
// Start-up registers them as managed state and set-up takes them for the first job. Any thread, under its
// lock.

#include <filesystem>
#include <mutex>
#include <vector>

namespace bridge::startup
{

class PendingOpens
{
public:
    explicit PendingOpens(std::vector<std::filesystem::path> paths = {}) : paths_(std::move(paths)) {}
    // Only for registering, before any other thread sees it.
    PendingOpens(PendingOpens&& other) noexcept : paths_(std::move(other.paths_)) {}

    // The whole list, leaving it empty.
    std::vector<std::filesystem::path> take();

private:
    std::mutex mutex_;
    std::vector<std::filesystem::path> paths_;
};

// Every argument after the program's name is a project folder; none is read as an option.
PendingOpens pending_opens_from_arguments(int argc, const char* const* argv);

} // namespace bridge::startup
