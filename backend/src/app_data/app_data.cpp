// The per-user configuration folder and whole-file reads.

#include "backend/src/app_data/app_data.h"

#include "corvane/src/document/storage/save.h"
#include "wobrix/src/io/format/source.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <span>

#ifndef VESSIK_APP_ID
#error "the build defines VESSIK_APP_ID, the application's identifier"
#endif

namespace backend::app_data
{

namespace
{
bool absolute_value(const char* value)
{
    return value != nullptr && value[0] != '\0' && std::filesystem::path(value).is_absolute();
}
} // namespace

std::string_view app_id() noexcept
{
    return VESSIK_APP_ID;
}

std::optional<std::filesystem::path> config_folder()
{
    return config_folder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

std::optional<std::filesystem::path> config_folder(const char* xdg_config_home, const char* home)
{
    if (absolute_value(xdg_config_home))
        return std::filesystem::path(xdg_config_home) / app_id();
    if (absolute_value(home))
        return std::filesystem::path(home) / ".config" / app_id();
    return std::nullopt;
}

base::Result<std::string, corvane::document::storage::IoFailure> read_file(const std::filesystem::path& file)
{
    auto source = wobrix::io::format::FileSource::open(file.string());
    if (!source)
        return base::fail(std::move(source).error());
    std::string text;
    std::size_t used = 0;
    text.resize(4096);
    for (;;)
    {
        if (used == text.size())
            text.resize(text.size() * 2);
        auto got = (*source)->read(std::as_writable_bytes(std::span(text.data() + used, text.size() - used)));
        if (!got)
            return base::fail(std::move(got).error());
        if (*got == 0)
            break;
        used += *got;
    }
    text.resize(used);
    return text;
}

corvane::document::storage::IoFailure io_failure_of(int code)
{
    using wobrix::io::format::IoErrorKind;
    const IoErrorKind kind = code == ENOENT                    ? IoErrorKind::not_found
                             : code == EACCES || code == EPERM ? IoErrorKind::permission_denied
                                                               : IoErrorKind::other;
    return corvane::document::storage::IoFailure::io(kind, std::strerror(code), code);
}

base::Result<void, corvane::document::storage::IoFailure>
write_private_file(corvane::document::storage::SaveFiles& files, const std::filesystem::path& file,
                   std::string_view bytes)
{
    namespace fs = std::filesystem;
    const fs::path folder = file.parent_path();
    if (auto made = files.create_folders(folder); !made)
        return made;
    std::error_code error;
    fs::permissions(folder, fs::perms::owner_all, error);
    if (error)
        return base::fail(io_failure_of(error.value()));
    if (auto written = corvane::document::storage::replace_file(files, file, bytes); !written)
        return written;
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, error);
    if (error)
        return base::fail(io_failure_of(error.value()));
    return {};
}

} // namespace backend::app_data
