#pragma once
// The import listing's texts, exactly as the front end receives them.

#include <string_view>

namespace backend::asset_import::messages
{

// The reason of a skipped entry whose path cannot be sent as text.
inline constexpr std::string_view path_not_utf8 = "the path isn't valid UTF-8";

} // namespace backend::asset_import::messages
