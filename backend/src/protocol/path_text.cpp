// Replacing what is not UTF-8 in a path's bytes.

#include "backend/src/protocol/path_text.h"

#include "base/src/json/utf8.h"

namespace backend::protocol
{

std::string path_text(const std::filesystem::path& path)
{
    return base::json::utf8_lossy(path.native());
}

bool is_utf8_path(const std::filesystem::path& path) noexcept
{
    return base::json::is_valid_utf8(path.native());
}

} // namespace backend::protocol
