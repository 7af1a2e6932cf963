/*
 * Turns the program's arguments into a list of folder paths and hands that list out once: a second
 * take gets an empty vector.
 */
#include "bridge/src/startup/pending_opens.h"

#include <utility>

namespace bridge::startup
{

std::vector<std::filesystem::path> PendingOpens::take()
{
    std::lock_guard lock(mutex_);
    return std::exchange(paths_, {});
}

PendingOpens pending_opens_from_arguments(int argc, const char* const* argv)
{
    std::vector<std::filesystem::path> paths;
    for (int i = 1; i < argc; ++i)
        paths.emplace_back(argv[i]);
    return PendingOpens(std::move(paths));
}

} // namespace bridge::startup
