#pragma once
// What pages may call of the shell: the application's commands through op "invoke" and the few services the
// front end uses. Every window has the same rights; that a message comes from a page of our own is the window
// layer's sender check. Any thread: the list is fixed when the program is built.

#include "base/src/result.h"

#include <span>
#include <string_view>

namespace bridge::access
{

// Refusal texts, as the page's call receives them.
namespace text
{
inline constexpr std::string_view not_allowed = "the page may not call ";
inline constexpr std::string_view not_web_or_mail = "only web and mail addresses can be opened: ";
inline constexpr std::string_view mail_parameter = "a mail address may carry only a subject and a body: ";
} // namespace text

// Every operation a page may call, in no particular order.
std::span<const std::string_view> allowed_operations() noexcept;

// Whether the page in the window labelled `window_label` may call `op`. A refused call never reaches its
// operation.
[[nodiscard]] base::Result<void> check_call(std::string_view op, std::string_view window_label);

// Whether "open_external" may hand `address` to the system: http, https and mailto addresses only (the scheme
// in any letter case), so that no page can launch a local file or program. A mailto address may carry only
// the "subject" and "body" parameters: others ("attach", "cc") some mail clients honour.
[[nodiscard]] base::Result<void> check_external_address(std::string_view address);

} // namespace bridge::access
