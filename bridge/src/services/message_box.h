#pragma once
// A message box that asks the user: what a page (or the shell itself) asks it to show and which button the
// user chose. Showing it is message_box_gtk.cpp's; this half reads requests and writes answers. Any thread.

#include "base/src/json/value.h"
#include "base/src/result.h"
#include "bridge/src/platform/app.h"

#include <functional>
#include <string>
#include <string_view>

namespace bridge::services
{

namespace text
{
inline constexpr std::string_view bad_message_box =
    "a message box takes a \"message\" and a \"title\" as texts, a \"kind\" of \"info\", \"warning\" or "
    "\"error\" and \"buttons\" of \"ok\", \"ok_cancel\" or \"save_dont_save_cancel\"";
} // namespace text

enum class MessageKind
{
    info,
    warning,
    error,
};

enum class MessageButtons
{
    ok,
    ok_cancel,
    save_dont_save_cancel,
};

enum class MessageAnswer
{
    ok,
    cancel,
    save,
    dont_save,
};

struct MessageBox
{
    std::string title;
    std::string message;
    MessageKind kind = MessageKind::info;
    MessageButtons buttons = MessageButtons::ok;
};

// The page's arguments {message, title, kind, buttons}; without "buttons" the box has only OK.
[[nodiscard]] base::Result<MessageBox> read_message_box(const base::json::Value& args);

// The answer's name as the page receives it: "ok", "cancel", "save" or "dont_save".
std::string_view answer_name(MessageAnswer answer);

// A box closed without a button: Cancel, or OK when that is the only button.
MessageAnswer closed_answer(MessageButtons buttons);

// Shows the box over `parent` (none, or a destroyed window: a box of its own) and returns at once; `done`
// receives the chosen button on the main thread, once, also when the box goes away unanswered (its
// parent destroyed) as closed_answer says. Main thread.
void show_message_box(const platform::Window* parent, const MessageBox& box,
                      std::function<void(MessageAnswer)> done);

} // namespace bridge::services
