#include "bridge/src/access/access_list.h"

#include "base/src/ascii_case.h"

#include <algorithm>
#include <array>
#include <string>

namespace bridge::access
{
namespace
{

// The commands' own names are the invoke handler's to check. No file-system, path, image, tray, updater or
// process operation exists: the front end needs none, and each would let an injected script reach the disk.
constexpr std::array<std::string_view, 16> operations = {
    "invoke",         "window.is_focused", "window.show", "window.set_focus",    "window.set_min_width",
    "window.close",   "window.destroy",    "window.list", "window.create",       "menu.set",
    "dialog.message", "dialog.open",       "dialog.save", "clipboard.read_text", "clipboard.write_text",
    "open_external",
};

constexpr std::array<std::string_view, 3> external_schemes = {"http", "https", "mailto"};

} // namespace

std::span<const std::string_view> allowed_operations() noexcept
{
    return operations;
}

base::Result<void> check_call(std::string_view op, std::string_view window_label)
{
    // All windows have equal rights: the label is where a per-window rule would look.
    static_cast<void>(window_label);
    if (std::find(operations.begin(), operations.end(), op) == operations.end())
        return base::fail_message(std::string(text::not_allowed) + std::string(op));
    return {};
}

base::Result<void> check_external_address(std::string_view address)
{
    const std::size_t colon = address.find(':');
    const std::string_view scheme =
        colon == std::string_view::npos ? std::string_view{} : address.substr(0, colon);
    const bool allowed =
        std::any_of(external_schemes.begin(), external_schemes.end(),
                    [&](std::string_view known) { return base::equal_ignoring_ascii_case(scheme, known); });
    if (!allowed)
        return base::fail_message(std::string(text::not_web_or_mail) + std::string(address));
    if (!base::equal_ignoring_ascii_case(scheme, "mailto"))
        return {};
    const std::size_t query = address.find('?');
    if (query == std::string_view::npos)
        return {};
    std::string_view rest = address.substr(query + 1);
    while (true)
    {
        const std::size_t end = rest.find('&');
        const std::string_view parameter = rest.substr(0, end);
        const std::string_view name = parameter.substr(0, parameter.find('='));
        // Names are compared as written: an encoded one ("%61ttach") is refused with the rest.
        if (!base::equal_ignoring_ascii_case(name, "subject") &&
            !base::equal_ignoring_ascii_case(name, "body"))
            return base::fail_message(std::string(text::mail_parameter) + std::string(address));
        if (end == std::string_view::npos)
            return {};
        rest.remove_prefix(end + 1);
    }
}

} // namespace bridge::access
