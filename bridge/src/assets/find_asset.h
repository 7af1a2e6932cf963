#pragma once
// Finds the asset a window's request path names. Route addresses such as "/settings" or "/project/<id>"
// name no file and get the page, whose script then shows the route. Any thread.

#include "bridge/src/assets/asset_table.h"

#include <string>
#include <string_view>

namespace bridge::assets
{

// One trailing "/" dropped, then percent-decoded; "" means "index.html". Tried in order: the path, the path
// with ".html", the path with "/index.html", "/index.html"; each miss logged at debug level. A path without
// its leading "/" is taken as if it had one. Null when all four miss.
const AssetEntry* find_asset(AssetTable table, std::string_view request_path);

// "%" and two hex digits become that byte; any other "%" stays as it is.
std::string percent_decode(std::string_view text);

} // namespace bridge::assets
