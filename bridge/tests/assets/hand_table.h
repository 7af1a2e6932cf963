#pragma once
// A small asset table made by hand, for lookups and serving without the built front end. The two real streams
// were made with Node's zlib.brotliCompressSync at quality 11.

#include "bridge/src/assets/asset_table.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace bridge_tests
{

inline constexpr std::string_view hand_page = "<!doctype html><title>page</title>";
inline constexpr std::uint8_t hand_page_stream[] = {0x1b, 0x21, 0x00, 0xf0, 0xa5, 0x5e, 0x78,
                                                    0x5a, 0x90, 0x42, 0x28, 0x11, 0x46, 0x2f,
                                                    0xc0, 0xa0, 0x22, 0x89, 0xd3, 0xb8, 0x00};
inline constexpr std::string_view hand_script = "console.log(\"app\");";
inline constexpr std::uint8_t hand_script_stream[] = {0x0b, 0x09, 0x80, 0x63, 0x6f, 0x6e, 0x73, 0x6f,
                                                      0x6c, 0x65, 0x2e, 0x6c, 0x6f, 0x67, 0x28, 0x22,
                                                      0x61, 0x70, 0x70, 0x22, 0x29, 0x3b, 0x03};

// Lookups look at paths only, so most entries carry no stream.
inline constexpr std::array<bridge::assets::AssetEntry, 6> hand_table = {{
    {"/index.html", hand_page_stream, hand_page.size()},
    {"/assets/index-Ab12Cd34.js", hand_script_stream, hand_script.size()},
    {"/assets/my file.css", {}, 0},
    {"/assets/100%.txt", {}, 0},
    {"/docs.html", {}, 0},
    {"/guide/index.html", {}, 0},
}};

// The same without the page.
inline constexpr std::array<bridge::assets::AssetEntry, 2> pageless_table = {{
    {"/assets/index-Ab12Cd34.js", hand_script_stream, hand_script.size()},
    {"/docs.html", {}, 0},
}};

} // namespace bridge_tests
