// The system's file operations for saving, over the POSIX calls. Any thread; no state.

#include "corvane/src/document/storage/save_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::document::storage
{

namespace
{

namespace format = wobrix::io::format;

// The error number travels along with the kind, so a code with no kind of its own is still
// recognisable: EEXIST becomes `other`, and stage() picks its retry by os_error.
IoFailure system_failure(int error)
{
    format::IoErrorKind kind = format::IoErrorKind::other;
    if (error == ENOENT)
        kind = format::IoErrorKind::not_found;
    else if (error == EACCES || error == EPERM)
        kind = format::IoErrorKind::permission_denied;
    else if (error == EINTR)
        kind = format::IoErrorKind::interrupted;
    return IoFailure::io(kind, std::strerror(error), error);
}

// Call straight after the failed system call, since a later call may overwrite errno.
IoFailure last_failure()
{
    return system_failure(errno);
}

class SystemSaveFiles final : public SaveFiles
{
public:
    base::Result<void, IoFailure> create_folders(const std::filesystem::path& folder) override
    {
        // The error_code overload reports a failure as a value instead of throwing.
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error)
            return base::fail(system_failure(error.value()));
        return {};
    }

    base::Result<File, IoFailure> create_new(const std::filesystem::path& file) override
    {
        // O_EXCL makes a taken name fail with EEXIST rather than open the existing file, which
        // stage() answers with another name.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            return base::fail(last_failure());
        return fd;
    }

    base::Result<void, IoFailure> write(File file, std::string_view bytes) override
    {
        // One call may take only part of the bytes: if 4 of 10 are written, the next round offers
        // the remaining 6. Empty input makes no call.
        while (!bytes.empty())
        {
            const ssize_t written = ::write(file, bytes.data(), bytes.size());
            if (written < 0)
            {
                // Interrupted before anything was written, so the same bytes are offered again.
                if (errno == EINTR)
                    continue;
                return base::fail(last_failure());
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return {};
    }

    base::Result<void, IoFailure> sync(File file) override
    {
        if (::fsync(file) != 0)
            return base::fail(last_failure());
        return {};
    }

    void close(File file) override { ::close(file); }

    base::Result<void, IoFailure> rename(const std::filesystem::path& from,
                                         const std::filesystem::path& to) override
    {
        // Both paths must be on one file system, which stage() ensures by putting the temporary
        // file in the target's folder.
        if (::rename(from.c_str(), to.c_str()) != 0)
            return base::fail(last_failure());
        return {};
    }

    base::Result<void, IoFailure> remove(const std::filesystem::path& file) override
    {
        // ENOENT comes back as not_found, which write_bundle accepts for a dropped clip's file.
        if (::unlink(file.c_str()) != 0)
            return base::fail(last_failure());
        return {};
    }

    base::Result<void, IoFailure> sync_folder(const std::filesystem::path& folder) override
    {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return base::fail(last_failure());
        const int synced = ::fsync(fd);
        // Kept before the close, which may change errno; read only when the sync failed.
        const int error = errno;
        ::close(fd);
        if (synced != 0)
            return base::fail(system_failure(error));
        return {};
    }
};

} // namespace

SaveFiles& system_save_files()
{
    static SystemSaveFiles files;
    return files;
}

} // namespace corvane::document::storage
