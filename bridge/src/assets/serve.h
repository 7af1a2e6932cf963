#pragma once
// Answers a window's request for an asset from the table, decompressed, with the content type of its kind and
// the shell's content security policy; a miss is 404. Never reads the disk. Any thread.

#include "bridge/src/assets/asset_table.h"

#include <string>
#include <string_view>
#include <vector>

namespace bridge::assets
{

// Pages load only the embedded assets and call native code only through the shell's script interface, so
// nothing injected into a page may run or load from elsewhere.
inline constexpr std::string_view content_security_policy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
    "object-src 'none'; base-uri 'none'";

struct Header
{
    std::string name;
    std::string value;

    friend bool operator==(const Header&, const Header&) = default;
};

struct AssetResponse
{
    int status = 0;
    std::string content_type;
    std::vector<Header> headers;
    std::string body;
};

// The content type of a file by its extension; "application/octet-stream" for one not listed.
std::string_view content_type_for(std::string_view path);

AssetResponse serve(AssetTable table, std::string_view request_path);

} // namespace bridge::assets
