#pragma once
// The peak pyramids of the audio files that queries have read, shared by the state thread, the workspace
// subscriber and the shell's query workers. Any thread; every use holds the one lock for its whole lookup.

#include "wobrix/src/analysis/peak/cache.h"

#include <filesystem>
#include <map>
#include <mutex>

namespace backend::peaks
{

struct PeakCacheFiles
{
    // Canonical file path → the file's peaks.
    std::map<std::filesystem::path, wobrix::analysis::peak::PeakCache> files;
    // A path a query named → the canonical path its peaks are filed under.
    std::map<std::filesystem::path, std::filesystem::path> aliases;

    // Every entry and alias, as when a project closes.
    void clear() noexcept;
    // The file's entry and every alias to it, as when a document change concerns its asset.
    void forget(const std::filesystem::path& canonical);
};

class PeakCacheRegistry
{
public:
    // The files, for as long as the lock is held.
    class Locked
    {
    public:
        PeakCacheFiles& operator*() const noexcept { return *files_; }
        PeakCacheFiles* operator->() const noexcept { return files_; }

    private:
        friend class PeakCacheRegistry;
        Locked(std::mutex& mutex, PeakCacheFiles& files) : lock_(mutex), files_(&files) {}

        std::unique_lock<std::mutex> lock_;
        PeakCacheFiles* files_;
    };

    Locked lock() { return Locked(mutex_, files_); }

private:
    std::mutex mutex_;
    PeakCacheFiles files_; // guarded by mutex_
};

} // namespace backend::peaks
