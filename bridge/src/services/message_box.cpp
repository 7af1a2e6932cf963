/*
 * Reads a page's request for a message box from JSON and turns the user's answer back into a word
 * for the page. Two tables pair the page's words with the enum values, and one template searches
 * both. A separate rule gives the answer for a box closed without a button.
 */
#include "bridge/src/services/message_box.h"

#include <array>
#include <optional>
#include <utility>

namespace bridge::services
{
namespace
{
namespace message_box_local
{

// Names must match exactly, case included: "warning" is found, "Warning" is not. Anything but a
// string, null included, gives none.
template <class E, std::size_t N>
std::optional<E> named(const base::json::Value& value,
                       const std::array<std::pair<std::string_view, E>, N>& names)
{
    if (value.kind() != base::json::Value::Kind::string)
        return std::nullopt;
    for (const auto& [name, item] : names)
        if (value.as_string() == name)
            return item;
    return std::nullopt;
}

// These words are what pages send, so renaming one makes their requests fail. The count is written
// out and must grow with a new entry.
constexpr std::array<std::pair<std::string_view, MessageKind>, 3> kinds = {{
    {"info", MessageKind::info},
    {"warning", MessageKind::warning},
    {"error", MessageKind::error},
}};

constexpr std::array<std::pair<std::string_view, MessageButtons>, 3> button_sets = {{
    {"ok", MessageButtons::ok},
    {"ok_cancel", MessageButtons::ok_cancel},
    {"save_dont_save_cancel", MessageButtons::save_dont_save_cancel},
}};

} // namespace message_box_local
} // namespace

base::Result<MessageBox> read_message_box(const base::json::Value& args)
{
    using base::json::Value;
    const Value& message = args.member("message");
    const Value& title = args.member("title");
    const auto kind = message_box_local::named(args.member("kind"), message_box_local::kinds);
    const Value& buttons_value = args.member("buttons");
    // Only null falls back to a lone ok button; an unknown word gives none and is refused below.
    // `kind` has no such default and must be given.
    const auto buttons = buttons_value.kind() == Value::Kind::null
                             ? std::optional(MessageButtons::ok)
                             : message_box_local::named(buttons_value, message_box_local::button_sets);
    if (message.kind() != Value::Kind::string || title.kind() != Value::Kind::string || !kind || !buttons)
        return base::fail_message(std::string(text::bad_message_box));
    // The title goes before the message. Both are strings, so the compiler would not notice a
    // swap.
    return MessageBox{title.as_string(), message.as_string(), *kind, *buttons};
}

// The views point to string literals and stay valid for good.
std::string_view answer_name(MessageAnswer answer)
{
    switch (answer)
    {
    case MessageAnswer::ok:
        return "ok";
    case MessageAnswer::cancel:
        return "cancel";
    case MessageAnswer::save:
        return "save";
    case MessageAnswer::dont_save:
        return "dont_save";
    }
    // Reached only by a value outside the listed answers, such as one cast from an integer.
    base::fatal_stop("bridge::services: a message answer out of range");
}

// A box with a cancel button counts as cancelled, so closing save_dont_save_cancel gives cancel
// and not dont_save. The ok box has no other answer.
MessageAnswer closed_answer(MessageButtons buttons)
{
    return buttons == MessageButtons::ok ? MessageAnswer::ok : MessageAnswer::cancel;
}

} // namespace bridge::services
