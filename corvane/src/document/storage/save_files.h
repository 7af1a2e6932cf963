#pragma once
// The file operations a save makes, behind one small interface so that tests can fail any of them: make
// folders, create a new file, write, sync, rename over a target, remove, sync a folder. The system's one is
// stateless and serves any thread; a save uses its files from the calling thread only.

#include "corvane/src/document/storage/errors.h"

#include <filesystem>
#include <string_view>

namespace corvane::document::storage
{

class SaveFiles
{
public:
    // An open file, as the system numbers it.
    using File = int;

    virtual ~SaveFiles() = default;

    // The folder and every missing one above it; a folder that exists is no failure.
    virtual base::Result<void, IoFailure> create_folders(const std::filesystem::path& folder) = 0;
    // A new file for writing, mode 0666 under the umask. A name already taken fails with os_error EEXIST.
    virtual base::Result<File, IoFailure> create_new(const std::filesystem::path& file) = 0;
    virtual base::Result<void, IoFailure> write(File file, std::string_view bytes) = 0;
    // The file's content on stable storage.
    virtual base::Result<void, IoFailure> sync(File file) = 0;
    // Never fails: what matters was synced before.
    virtual void close(File file) = 0;
    // One rename that replaces an existing target.
    virtual base::Result<void, IoFailure> rename(const std::filesystem::path& from,
                                                 const std::filesystem::path& to) = 0;
    // A missing file fails with kind not_found.
    virtual base::Result<void, IoFailure> remove(const std::filesystem::path& file) = 0;
    // The folder's entries (the renames into it) on stable storage.
    virtual base::Result<void, IoFailure> sync_folder(const std::filesystem::path& folder) = 0;
};

// The operating system's files.
SaveFiles& system_save_files();

} // namespace corvane::document::storage
