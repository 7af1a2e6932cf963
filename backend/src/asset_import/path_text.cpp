// Replacing what is not UTF-8 in a path's bytes.

#include "backend/src/asset_import/path_text.h"

#include "base/src/json/utf8.h"

#include <string_view>

namespace backend::asset_import
{

std::string path_text(const std::filesystem::path& path)
{
    const std::string& bytes = path.native();
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size())
    {
        const auto* at = reinterpret_cast<const unsigned char*>(bytes.data() + i);
        std::size_t length = *at < 0x80 ? 1 : base::json::utf8_sequence_length(at, bytes.size() - i);
        if (length == 0)
        {
            text += "\xef\xbf\xbd";
            ++i;
            continue;
        }
        text.append(bytes, i, length);
        i += length;
    }
    return text;
}

bool is_utf8_path(const std::filesystem::path& path) noexcept
{
    return base::json::is_valid_utf8(path.native());
}

} // namespace backend::asset_import
