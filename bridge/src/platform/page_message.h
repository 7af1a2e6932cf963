#pragma once
// The texts that cross between a window's page and the native side: the page's messages {id, op, args}, the
// calls that answer it, and which pages may send them. GTK-free; any thread.

#include "base/src/json/value.h"
#include "base/src/result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bridge::platform
{

// Pages of our own come from here; nothing else may send messages.
inline constexpr std::string_view scheme_name = "vessik";
inline constexpr std::string_view own_origin = "vessik://localhost";

struct PageMessage
{
    std::uint64_t id = 0;
    std::string op;
    base::json::Value args;
};

// Why a message cannot be read, and its id when that much could be read, so the call can be rejected.
struct UnreadableMessage
{
    std::optional<std::uint64_t> id;
    std::string error;
};

// The largest message a page may send; a longer one is refused unparsed, as parsing it would hold the main
// thread and its memory for as long as the page likes.
inline constexpr std::size_t max_page_message_bytes = std::size_t{16} << 20;

// One JSON object: `id` a whole number the page can hold exactly, `op` a text, `args` any value (absent:
// null). Over max_page_message_bytes it is refused without parsing, keeping the id only where the text starts
// with it as the page script writes it ({"id":7,...).
base::Result<PageMessage, UnreadableMessage> read_page_message(std::string_view text);

// `text` as a JSON string literal, which is also a script string literal: the only form in which data enters
// the scripts below.
std::string json_string(std::string_view text);

// Calls of the page script's entry points. `json` is a JSON text the page parses.
std::string resolve_script(std::uint64_t id, bool ok, std::string_view json);
std::string event_script(std::string_view name, std::string_view json);
std::string channel_script(std::uint64_t id, std::string_view json);

// Whether `uri` is a page of our own scheme and host.
bool is_own_page(std::string_view uri);

// The page's reference to a channel it made ("vessik-channel:" and a number), as the number.
std::optional<std::uint64_t> read_channel_reference(std::string_view reference);

} // namespace bridge::platform
