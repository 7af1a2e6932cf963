// Reading a file's stamp through std::filesystem, failures as none.

#include "backend/src/workspace/project/assets/file_stamp.h"

#include <system_error>

namespace backend::workspace::project::assets
{

// Queries the disk in turn for status, size and time, and gives up at the first failure, so a
// returned stamp is never half filled.
std::optional<FileStamp> file_stamp_now(const std::filesystem::path& file)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    if (error || !std::filesystem::exists(status))
        return std::nullopt;
    FileStamp stamp;
    // Asking for the size of anything but a regular file may fail, so other kinds keep the initial
    // 0.
    if (std::filesystem::is_regular_file(status))
    {
        stamp.size = std::filesystem::file_size(file, error);
        if (error)
            return std::nullopt;
    }
    stamp.modified = std::filesystem::last_write_time(file, error);
    if (error)
        return std::nullopt;
    return stamp;
}

} // namespace backend::workspace::project::assets
