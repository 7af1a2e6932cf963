/*
 * Turns a request path into a complete answer held in memory. serve lets find_asset choose the
 * entry, decodes its stream into a body of the recorded size and takes the content type from the
 * entry. Success and failure alike leave through answer, so error answers carry the policy header
 * too.
 */
#include "bridge/src/assets/serve.h"

#include "base/src/log.h"
#include "bridge/src/assets/find_asset.h"

#include <brotli/decode.h>

#include <array>
#include <utility>

namespace bridge::assets
{
namespace
{

constexpr std::string_view serve_log_target = "bridge::assets";

constexpr std::array<std::pair<std::string_view, std::string_view>, 13> content_types = {{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".webp", "image/webp"},
    {".ico", "image/x-icon"},
    {".woff2", "font/woff2"},
    {".woff", "font/woff"},
    {".ttf", "font/ttf"},
}};

AssetResponse answer(int status, std::string_view content_type, std::string body)
{
    return {status,
            std::string(content_type),
            {{"Content-Security-Policy", std::string(content_security_policy)}},
            std::move(body)};
}

} // namespace

std::string_view content_type_for(std::string_view path)
{
    // The dot must come after the last slash, or it belongs to a folder: "/v1.2/readme" has no
    // extension. Only the last dot counts, and case matters, so ".JS" is not found in the list.
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
    {
        const std::string_view extension = path.substr(dot);
        for (const auto& [known, type] : content_types)
        {
            if (extension == known)
                return type;
        }
    }
    return "application/octet-stream";
}

AssetResponse serve(AssetTable table, std::string_view request_path)
{
    const AssetEntry* entry = find_asset(table, request_path);
    if (entry == nullptr)
        return answer(404, "text/plain; charset=utf-8", "");

    // The decoder can't grow its output, so the body gets its full size first. A stream that is
    // too long fails to decode, and one that is too short shows in decoded_size.
    std::string body(entry->size, '\0');
    std::size_t decoded_size = body.size();
    const BrotliDecoderResult result =
        BrotliDecoderDecompress(entry->stream.size(), entry->stream.data(), &decoded_size,
                                reinterpret_cast<std::uint8_t*>(body.data()));
    // The table is made with the program, so a stream that does not decode to its size is a broken build;
    // the window gets an error for that one file and everything else goes on.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != entry->size)
    {
        base::log::error(serve_log_target, "an embedded asset does not decompress to its size",
                         {{"path", entry->path}, {"size", entry->size}});
        return answer(500, "text/plain; charset=utf-8", "");
    }
    // The entry's path decides, not the request's: "/settings" answered with "/index.html" is sent
    // as HTML.
    return answer(200, content_type_for(entry->path), std::move(body));
}

} // namespace bridge::assets
