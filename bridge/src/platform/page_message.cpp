/*
 * Turns a page's text into a PageMessage and native answers into script calls. Reading checks
 * size, JSON, object, id and op in that order, and a failure carries the id only once the id
 * itself has been accepted. The script builders pass each text through json_string, so data cannot
 * end the literal it stands in.
 */
#include "bridge/src/platform/page_message.h"

#include "base/src/json/writer.h"

#include <charconv>

namespace bridge::platform
{
namespace
{

// Numbers above this lose precision in the page, so its ids never exceed it.
constexpr std::uint64_t largest_page_id = (std::uint64_t{1} << 53) - 1;
constexpr std::string_view channel_prefix = "vessik-channel:";

UnreadableMessage unreadable(std::optional<std::uint64_t> id, std::string error)
{
    return {id, std::move(error)};
}

// The id of a message that starts {"id":<digits>, read without parsing the rest.
std::optional<std::uint64_t> leading_id(std::string_view text)
{
    constexpr std::string_view start = R"({"id":)";
    if (!text.starts_with(start))
        return std::nullopt;
    text.remove_prefix(start.size());
    std::uint64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // The comma proves the number is complete: {"id":7,... gives 7, while {"id":7.5 or a text
    // ending after the digits gives nothing. from_chars reports a number too large for 64 bits
    // through `error`.
    if (error != std::errc() || end == text.data() || end == text.data() + text.size() || *end != ',' ||
        id > largest_page_id)
        return std::nullopt;
    return id;
}

} // namespace

base::Result<PageMessage, UnreadableMessage> read_page_message(std::string_view text)
{
    if (text.size() > max_page_message_bytes)
        return base::fail(unreadable(leading_id(text), "the message is larger than 16 MiB"));
    auto parsed = base::json::parse_value(text);
    if (!parsed)
        return base::fail(unreadable(std::nullopt, "the message is not JSON: " + parsed.error().message));
    const base::json::Value& message = *parsed;
    if (message.kind() != base::json::Value::Kind::object)
        return base::fail(unreadable(std::nullopt, "the message is not an object"));
    const base::json::Value& id = message.member("id");
    // The kind is tested before as_unsigned is called. The id is settled before `op` is looked at,
    // so a message lacking only its operation can still be rejected by id.
    if (id.kind() != base::json::Value::Kind::unsigned_integer || id.as_unsigned() > largest_page_id)
        return base::fail(unreadable(std::nullopt, "the message has no whole-number id"));
    const base::json::Value& op = message.member("op");
    if (op.kind() != base::json::Value::Kind::string)
        return base::fail(unreadable(id.as_unsigned(), "the message names no operation"));
    return PageMessage{id.as_unsigned(), op.as_string(), message.member("args")};
}

std::string json_string(std::string_view text)
{
    base::json::Writer writer;
    writer.string(text);
    return *std::move(writer).finish();
}

// The JSON is quoted once more, as the page parses it itself: id 7, true and [1,"a"] give
// window.__vessik.resolve(7,true,"[1,\"a\"]").
std::string resolve_script(std::uint64_t id, bool ok, std::string_view json)
{
    return "window.__vessik.resolve(" + std::to_string(id) + (ok ? ",true," : ",false,") + json_string(json) +
           ")";
}

std::string event_script(std::string_view name, std::string_view json)
{
    return "window.__vessik.event(" + json_string(name) + "," + json_string(json) + ")";
}

std::string channel_script(std::uint64_t id, std::string_view json)
{
    return "window.__vessik.channel(" + std::to_string(id) + "," + json_string(json) + ")";
}

bool is_own_page(std::string_view uri)
{
    // The comparison is byte for byte, so a scheme or host in capitals does not match.
    if (!uri.starts_with(own_origin))
        return false;
    const std::string_view rest = uri.substr(own_origin.size());
    // "vessik://localhost.example/" or "vessik://localhost:1/" is another origin.
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::optional<std::uint64_t> read_channel_reference(std::string_view reference)
{
    if (!reference.starts_with(channel_prefix))
        return std::nullopt;
    const std::string_view digits = reference.substr(channel_prefix.size());
    std::uint64_t id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    // Unlike leading_id, the digits have to reach the end of the text: "vessik-channel:12" gives
    // 12, "vessik-channel:12x" and a bare "vessik-channel:" give nothing.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty() ||
        id > largest_page_id)
        return std::nullopt;
    return id;
}

} // namespace bridge::platform
