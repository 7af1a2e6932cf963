// Copying a folder tree through std::filesystem, its errors as the system's numbers.

#include "backend/src/workspace/project/assets/copy_folder.h"

#include "backend/src/app_data/app_data.h"

#include <system_error>

namespace backend::workspace::project::assets
{

namespace
{
base::Result<void, corvane::document::storage::IoFailure> copy_failure(const std::error_code& error)
{
    return base::fail(app_data::io_failure_of(error.value()));
}
} // namespace

base::Result<void, corvane::document::storage::IoFailure>
copy_folder_recursively(const std::filesystem::path& source, const std::filesystem::path& destination)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(destination, error);
    if (error)
        return copy_failure(error);

    fs::directory_iterator entry(source, error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error))
    {
        // The entry's own kind: a link is judged as a link, never by what it points at.
        const fs::file_status status = fs::symlink_status(entry->path(), error);
        if (error)
            return copy_failure(error);
        if (fs::is_symlink(status))
            continue;
        const fs::path target = destination / entry->path().filename();
        if (fs::is_directory(status))
        {
            if (auto copied = copy_folder_recursively(entry->path(), target); !copied)
                return copied;
            continue;
        }
        fs::copy_file(entry->path(), target, fs::copy_options::overwrite_existing, error);
        if (error)
            return copy_failure(error);
    }
    if (error)
        return copy_failure(error);
    return {};
}

} // namespace backend::workspace::project::assets
