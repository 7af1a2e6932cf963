#pragma once
// A file's size and last-modification time, as the asset-file check compares them and as recording its
// findings reads them again. Any thread; reads the disk.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace backend::workspace::project::assets
{

struct FileStamp
{
    std::uint64_t size = 0;
    std::filesystem::file_time_type modified;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Links followed; none when the metadata cannot be read. A folder has no size of its own and counts as size
// 0.
std::optional<FileStamp> file_stamp_now(const std::filesystem::path& file);

} // namespace backend::workspace::project::assets
