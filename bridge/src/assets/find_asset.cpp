/*
 * Resolves a request path by putting it into one normal form and comparing it, case-sensitively,
 * with the table's paths. find_asset leads: percent_decode rebuilds the text, then find_exact
 * scans the table once for each candidate until one matches. Nothing is kept between calls, and
 * the entry returned belongs to the caller's table.
 */
#include "bridge/src/assets/find_asset.h"

#include "base/src/log.h"

#include <array>

namespace bridge::assets
{
namespace
{

constexpr std::string_view find_log_target = "bridge::assets";

int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The table holds a dozen files, so a scan costs less than hashing the path would.
const AssetEntry* find_exact(AssetTable table, std::string_view path)
{
    for (const AssetEntry& entry : table)
    {
        if (entry.path == path)
            return &entry;
    }
    return nullptr;
}

} // namespace

std::string percent_decode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // The bound keeps both digits inside the text: "%41" gives 4 * 16 + 1 = 65, "A", while a
        // final "%4" is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
            hex_digit_value(text[i + 2]) >= 0)
        {
            out.push_back(
                static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2])));
            i += 2;
        }
        else
        {
            out.push_back(text[i]);
        }
    }
    return out;
}

const AssetEntry* find_asset(AssetTable table, std::string_view request_path)
{
    // Done before decoding, so an encoded slash at the end ("%2F") remains part of the path.
    if (request_path.ends_with('/'))
        request_path.remove_suffix(1);
    std::string path = percent_decode(request_path);
    if (path.empty())
        path = "index.html";
    if (!path.starts_with('/'))
        path.insert(path.begin(), '/');

    // For "/settings" these are "/settings", "/settings.html", "/settings/index.html" and the
    // page.
    const std::array<std::string, 4> tries = {path, path + ".html", path + "/index.html", "/index.html"};
    for (const std::string& candidate : tries)
    {
        if (const AssetEntry* entry = find_exact(table, candidate))
            return entry;
        base::log::debug(find_log_target, "no asset at this path", {{"path", candidate}});
    }
    return nullptr;
}

} // namespace bridge::assets
